#!/usr/bin/env bash
# Sets up, builds and compiles the bundled examples into out/example/latex/,
# then typesets them to PDF when latexmk is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
rm -rf out/example
mkdir -p out/example/latex/images out/example/latex/tex/data
cp examples/*.md out/example/
# Images go to latex/images; CSV files are read by LaTeX relative to latex/tex.
cp examples/images/*.png out/example/latex/images/
cp examples/data/*.csv out/example/latex/tex/data/
cd out/example

pdf=(--pdf)
if ! command -v latexmk >/dev/null; then
  pdf=()
  echo "example: latexmk not found, so no PDF. To typeset, install (Debian):"
  echo "  apt-get install --no-install-recommends texlive-latex-base texlive-latex-recommended" \
    "texlive-latex-extra texlive-science texlive-pictures texlive-bibtex-extra biber latexmk lmodern" \
    "texlive-lang-spanish"
  echo "then run scripts/example.sh again."
fi
for doc in showcase report tesis; do
  ../../build/folio "$doc.md" "${pdf[@]}" >/dev/null
  echo "example: wrote out/example/latex/tex/$doc.tex${pdf[0]:+ and $doc.pdf}"
done
