#!/usr/bin/env bash
# Sets up, builds and compiles the bundled examples into out/example/latex/,
# then typesets them to PDF when latexmk is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
rm -rf out/example
mkdir -p out/example
cp examples/*.md out/example/
cd out/example
for doc in showcase report; do
  ../../build/folio "$doc.md"
  echo "example: wrote out/example/latex/tex/$doc.tex"
done
# Images go to latex/images; CSV files are read by LaTeX relative to latex/tex.
cp ../../examples/images/*.png latex/images/
mkdir -p latex/tex/data
cp ../../examples/data/*.csv latex/tex/data/

if ! command -v latexmk >/dev/null; then
  echo "example: latexmk not found, so no PDF. To typeset, install (Debian):"
  echo "  apt-get install --no-install-recommends texlive-latex-base texlive-latex-recommended" \
    "texlive-latex-extra texlive-science texlive-pictures texlive-bibtex-extra biber latexmk poppler-utils"
  echo "then run: cd out/example/latex/tex && latexmk -pdf showcase.tex report.tex"
  exit 0
fi
cd latex/tex
for doc in showcase report; do
  if ! latexmk -pdf -interaction=nonstopmode -halt-on-error "$doc.tex" >"$doc.latexmk.out" 2>&1; then
    grep -A6 '^!' "$doc.log" || tail -20 "$doc.latexmk.out"
    echo "example: typesetting $doc.tex failed, see out/example/latex/tex/$doc.log" >&2
    exit 1
  fi
  echo "example: typeset out/example/latex/tex/$doc.pdf"
done
