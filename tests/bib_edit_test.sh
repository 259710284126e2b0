#!/usr/bin/env bash
# An edit of the bibliography reaches the PDF: a changed title, an added and
# a removed entry of the block, and a changed entry of a .bib file the
# document names, once by runs of folio --pdf and once under --pdf --watch.
# A missing .bib file stops the run before LaTeX.
# usage: bib_edit_test.sh FOLIO WORKDIR
set -u
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" || exit 1
folio=$1
work=$2
install_hint="install latexmk, biber and poppler-utils to run the typesetting tests"
require_tools latexmk biber pdftotext
scratch "$work" runs watch missing

# doc TITLE [EXTRA_CITE EXTRA_ENTRY]: the source, with the block's entry
# titled TITLE and, when given, a second entry and its citation.
doc() {
  printf '!--\nbibliography: fremd.bib\n--!\n# Quellen\nZitiert [@a] und [@f]%s.\n' "${2:-}"
  printf '```bib\n[a]: book {\n  author: Anna Abel\n  title: %s\n  year: 2001\n}\n%sbib```\n' "$1" "${3:-}"
}
extra_cite=' und [@b]'
extra_entry=$'[b]: book {\n  author: Bert Berg\n  title: Hinzugekommen\n  year: 2002\n}\n'
fremd() { printf '@book{f,\n\ttitle = {%s},\n\tauthor = {Frei, Fritz},\n\tyear = {2003},\n}\n' "$1" > fremd.bib; }
pdf_text() { pdftotext latex/tex/doc.pdf - 2>/dev/null | tr -s ' \n' '  '; }
# shows NAME PHRASE / lacks NAME PHRASE: the PDF's text holds it, or not.
shows() { if [[ "$(pdf_text)" == *"$2"* ]]; then pass; else fail "$1" "the PDF lacks \"$2\": $(pdf_text)"; fi; }
lacks() { if [[ "$(pdf_text)" != *"$2"* ]]; then pass; else fail "$1" "the PDF holds \"$2\""; fi; }

# By runs of --pdf, one after each edit.
cd "$work/runs" || exit 1
build() { "$folio" doc.md --pdf > out.txt 2> err.txt || fail "$1" "folio exited with $?: $(tail -5 err.txt)"; }
fremd 'Fremde Erste'
doc 'Erste Fassung' > doc.md
build first
shows first-block 'Erste Fassung'
shows first-file 'Fremde Erste'
doc 'Zweite Fassung' > doc.md
build edited
shows edited-title 'Zweite Fassung'
lacks edited-old-title 'Erste Fassung'
doc 'Zweite Fassung' "$extra_cite" "$extra_entry" > doc.md
build added
shows added-entry 'Hinzugekommen'
doc 'Zweite Fassung' > doc.md
build removed
lacks removed-entry 'Hinzugekommen'
fremd 'Fremde Zweite'
build file-edited
shows file-edited 'Fremde Zweite'

# Under --watch, each save a build.
pid=
cleanup() { [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; }
trap cleanup EXIT
cd "$work/watch" || exit 1
written_re='^folio: \[[0-9:]+\] latex/tex/doc\.pdf (written in [0-9.]+ s|up to date)$'
builds() { grep -cE "$written_re" err.txt; }
wait_builds() {
  local i
  for ((i = 0; i < 2400; i++)); do
    [ "$(builds)" -ge "$1" ] && return 0
    sleep 0.05
  done
  return 1
}
fremd 'Fremde Erste'
doc 'Erste Fassung' > doc.md
"$folio" doc.md --pdf --watch > out.txt 2> err.txt &
pid=$!
if wait_builds 1; then shows watch-first 'Erste Fassung'; else fail watch-first "$(cat err.txt)"; fi
sleep 1.1  # a later modification time than the first build's files
doc 'Zweite Fassung' > doc.md
if wait_builds 2; then shows watch-edited 'Zweite Fassung'; else fail watch-edited "$(cat err.txt)"; fi
sleep 1.1
doc 'Zweite Fassung' "$extra_cite" "$extra_entry" > doc.md
if wait_builds 3; then shows watch-added 'Hinzugekommen'; else fail watch-added "$(cat err.txt)"; fi
sleep 1.1
doc 'Zweite Fassung' > doc.md
if wait_builds 4; then lacks watch-removed 'Hinzugekommen'; else fail watch-removed "$(cat err.txt)"; fi
sleep 1.1
fremd 'Fremde Zweite'
if wait_builds 5; then shows watch-file-edited 'Fremde Zweite'; else fail watch-file-edited "$(cat err.txt)"; fi
kill -INT "$pid"
wait "$pid"
pid=

# A .bib file that is not there: an error on the parameter's line, no LaTeX run.
cd "$work/missing" || exit 1
printf '!--\nbibliography: da.bib, fehlt.bib\n--!\nText [@k].\n' > doc.md
printf '@misc{k, title = {T}}\n' > da.bib
capture "$folio" doc.md --pdf
expect_run missing-file 1 "" $'folio: wrote latex/tex/doc.tex\ndoc.md:2: error: bibliography file not found: fehlt.bib\n'
expect no-latex-after-missing-file test ! -e latex/tex/doc.log

finish
