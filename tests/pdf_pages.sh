#!/usr/bin/env bash
# The pages of "folio --pdf" with the format of the preamble against latexmk
# alone on the same .tex: the examples, the typesetting test documents and
# COUNT random documents (seed SEED, the generator's first stream only:
# --classic), each rendered with pdftoppm -gray both
# ways; every page must be the same bytes. What folio adds around latexmk
# (the format, its own settings, the guard calls, the build folder) must not
# show on a page, nor the passes folio runs itself after an edit that adds a
# heading, a label and a citation.
# usage: pdf_pages.sh FOLIO WORKDIR COUNT [SEED] [JOBS]
# Exits 77 (skipped) when latexmk or pdftoppm is not installed.
set -u
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" || exit 1
folio=$(realpath "$1")
work=$2
count=$3
seed=${4:-1}
jobs=${5:-4}
here=$(dirname "$(realpath "$0")")
assets=$(realpath "$here/../examples")

install_hint="apt-get install latexmk biber poppler-utils"
require_tools latexmk pdflatex biber pdftoppm python3

scratch "$work" sources/random
work=$(realpath "$work")
cp "$assets"/*.md "$here"/latex/*.md "$work/sources/"
python3 "$here/gen_random_docs.py" --classic "$work/sources/random" "$count" "$seed" || exit 1
mv "$work"/sources/random/*.md "$work/sources/"

# one SOURCE: a file failed.NAME tells what differs; nothing when the pages agree.
one() {
  local src=$1 name dir page
  name=$(basename "$src" .md)
  dir=$work/runs/$name
  mkdir -p "$dir/latex/images" "$dir/latex/tex/data"
  cp "$src" "$dir/"
  cp "$assets"/images/*.png "$dir/latex/images/"
  cp "$assets"/data/*.csv "$dir/latex/tex/data/"
  cd "$dir" || return
  if ! FOLIO_FORMAT=wait "$folio" "$name.md" --pdf >folio.out 2>folio.err; then
    # A document that the checks before typesetting refuse has no pages.
    if [ ! -e "latex/build/$name.log" ]; then
      echo "$name" >"$work/refused.$name"
      return
    fi
    echo "$name: folio --pdf failed: $(grep -v '^folio: running\|^folio: typesetting' folio.err | head -c 300)" \
      >"$work/failed.$name"
    return
  fi
  # Typeset again from nothing, every pass with the format the first build made.
  find latex/build -mindepth 1 -delete
  if ! "$folio" "$name.md" --pdf >folio.out 2>folio.err; then
    echo "$name: folio --pdf failed with the format: $(head -c 300 folio.err)" >"$work/failed.$name"
    return
  fi
  if ! grep -q "with the preamble's format" folio.err; then
    echo "$name: the format was not used: $(grep typesetting folio.err)" >"$work/failed.$name"
    return
  fi
  same_pages "$name" "" || return
  # An edit that moves the rest: a heading with its label at the end (the
  # contents and the references change) and, where the document has a
  # bibliography, a citation of its first entry (biber runs again). folio
  # runs these passes itself; the pages must still be latexmk's.
  python3 - "$name.md" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
block = re.search(r"^```bib\n(.*?)^bib```", text, re.M | re.S)
key = re.search(r"^\[([^\]]+)\]:", block.group(1), re.M) if block else None
cite = " [@%s]" % key.group(1) if key else ""
text = text.rstrip("\n") + "\n\n# Nachtrag {#sec:nachtrag}\nSiehe @sec:nachtrag%s.\n" % cite
open(path, "w", encoding="utf-8").write(text)
PY
  if ! "$folio" "$name.md" --pdf >folio.out 2>folio.err; then
    echo "$name: folio --pdf failed after the edit: $(head -c 300 folio.err)" >"$work/failed.$name"
    return
  fi
  if ! grep -q "with the preamble's format, without latexmk" folio.err; then
    echo "$name: the edit was not typeset without latexmk: $(grep typesetting folio.err)" >"$work/failed.$name"
    return
  fi
  if grep -q "latexmk takes over" folio.err; then
    echo "$name: after the edit $(grep 'latexmk takes over' folio.err)" >"$work/failed.$name"
    return
  fi
  same_pages "$name" " after the edit"
}

# same_pages NAME WHEN: latexmk alone, in a copy of the project that folio's
# build never touched, makes the pages folio made.
same_pages() {
  local name=$1 when=$2 page
  rm -rf alone pages.folio pages.alone
  mkdir alone
  cp -r latex/images latex/bib alone/ 2>/dev/null
  mkdir -p alone/tex/data
  cp latex/tex/"$name.tex" alone/tex/
  cp latex/tex/data/* alone/tex/data/
  (cd alone/tex && latexmk -pdf -interaction=nonstopmode -halt-on-error "$name.tex" >latexmk.out 2>&1) ||
    { echo "$name: latexmk alone failed$when" >"$work/failed.$name"; return 1; }
  # latexmk takes a file rewritten within the same second at the same size
  # for unchanged ("1" becoming "2" in the .toc) and may stop one pass short,
  # its log still asking for a rerun: it is then made to finish.
  if grep -q 'Rerun to get\|may have changed' "alone/tex/$name.log"; then
    (cd alone/tex && latexmk -g -pdf -interaction=nonstopmode -halt-on-error "$name.tex" >>latexmk.out 2>&1) ||
      { echo "$name: latexmk alone failed$when" >"$work/failed.$name"; return 1; }
  fi
  mkdir pages.folio pages.alone
  pdftoppm -gray -r 72 "latex/tex/$name.pdf" pages.folio/p
  pdftoppm -gray -r 72 "alone/tex/$name.pdf" pages.alone/p
  if [ "$(ls pages.folio | wc -l)" != "$(ls pages.alone | wc -l)" ]; then
    echo "$name: $(ls pages.folio | wc -l) pages against latexmk's $(ls pages.alone | wc -l)$when" \
      >"$work/failed.$name"
    return 1
  fi
  local differ=0
  for page in pages.alone/*; do
    if ! cmp -s "$page" "pages.folio/${page#pages.alone/}"; then
      echo "$name: page ${page#pages.alone/p-} differs from latexmk's$when" >>"$work/failed.$name"
      differ=1
    fi
  done
  return $differ
}
export -f one same_pages
export folio work assets

ls "$work"/sources/*.md | xargs -P "$jobs" -I{} bash -c 'one "$1"' _ {}
total=$(ls "$work"/sources/*.md | wc -l)
refused=$(ls "$work"/refused.* 2>/dev/null | wc -l)
[ "$refused" = 0 ] || echo "refused by the checks of --pdf, not compared: $(cat "$work"/refused.* | tr '\n' ' ')"
echo "$((total - refused)) documents compared page by page"
if ls "$work"/failed.* >/dev/null 2>&1; then
  cat "$work"/failed.*
  fail pages "$(ls "$work"/failed.* | wc -l) of $total documents differ"
else
  pass
fi
finish
