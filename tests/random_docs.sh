#!/usr/bin/env bash
# Typesets COUNT random documents (tests/gen_random_docs.py, seed SEED) with
# folio and latexmk, JOBS at a time, and fails when folio rejects one or LaTeX
# or biber stops on one, or its log names an undefined reference or citation,
# or its PDF lacks a word the generator listed for it.
# The failing documents and the first lines of their errors are listed;
# everything stays in WORKDIR.
# usage: random_docs.sh FOLIO WORKDIR COUNT [SEED] [JOBS] [GENERATOR OPTION]...
# (the options, such as --without=code, go to the generator)
# Exits 77 (skipped) when latexmk is not installed.
set -u
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" || exit 1
folio=$(realpath "$1")
work=$2
count=$3
seed=${4:-1}
jobs=${5:-4}
shift $(($# < 5 ? $# : 5))
here=$(dirname "$(realpath "$0")")
assets=$(realpath "$here/../examples")

require_tools latexmk pdflatex biber pdftotext python3

scratch "$work" sources
work=$(realpath "$work")
python3 "$here/gen_random_docs.py" "$@" "$work/sources" "$count" "$seed" || exit 1

one() {
  local src=$1 name dir
  name=$(basename "$src" .md)
  dir=$work/runs/$name
  mkdir -p "$dir"
  cp "$src" "$dir/"
  cd "$dir" || return
  if ! "$folio" "$name.md" >folio.out 2>folio.err; then
    echo "$name: folio rejected it: $(head -c 300 folio.err)" >"$work/failed.$name"
    return
  fi
  cp "$assets"/images/*.png latex/images/
  mkdir -p latex/tex/data
  cp "$assets"/data/*.csv latex/tex/data/
  cd latex/tex || return
  if ! latexmk -pdf -interaction=nonstopmode -halt-on-error "$name.tex" >latexmk.out 2>&1; then
    { echo "$name: latexmk failed"; grep -a -A4 '^!' "$name.log" | head -8
      grep ERROR "$name.blg" 2>/dev/null | head -3; } >"$work/failed.$name"
  elif [ -f "$name.blg" ] && grep -q ERROR "$name.blg"; then
    { echo "$name: biber reported an error"; grep ERROR "$name.blg" | head -3; } >"$work/failed.$name"
  elif grep -aq "There were undefined references\|Citation .* undefined" "$name.log"; then
    # Every label and key that a document names is its own: an undefined one
    # was lost on the way (a running head, a copy of a caption).
    { echo "$name: undefined references or citations"
      grep -a "Reference .* undefined\|Citation .* undefined" "$name.log" | sort -u | head -3; } >"$work/failed.$name"
  elif [ -s "${src%.md}.words" ]; then
    # Words the document holds where a fault would lose them silently.
    pdftotext -enc UTF-8 "$name.pdf" "$name.txt"
    local lost
    lost=$(grep -vxF -f <(grep -oE 'zq[0-9]{4}' "$name.txt") "${src%.md}.words" | tr '\n' ' ')
    [ -z "$lost" ] || echo "$name: words missing from the PDF: $lost" >"$work/failed.$name"
  fi
}
export -f one
export folio work assets
find "$work/sources" -name '*.md' | sort | xargs -P "$jobs" -I{} bash -c 'one {}'

failed=$(find "$work" -maxdepth 1 -name 'failed.*' | wc -l)
if [ "$failed" != 0 ]; then
  cat "$work"/failed.*
  echo "$failed of $count random documents failed (seed $seed; sources in $work/sources)"
  exit 1
fi
echo "$count random documents typeset (seed $seed)"
