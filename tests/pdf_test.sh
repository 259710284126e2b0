#!/usr/bin/env bash
# "folio SOURCE --pdf": the checks before typesetting (MODE checks, no TeX
# needed) and real latexmk runs with errors mapped to source lines (MODE latex).
# usage: pdf_test.sh FOLIO WORKDIR MODE
set -u
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" || exit 1
folio=$1
work=$2
mode=$3
examples=$(cd "$(dirname "${BASH_SOURCE[0]}")/../examples" && pwd) || exit 1
if [ "$mode" = latex ]; then
  install_hint="install latexmk and TeX Live to run the typesetting tests"
  require_tools latexmk
fi
scratch "$work" proj
cd "$work/proj" || exit 1

png() { printf '\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xff\xff\x3f\x00\x05\xfe\x02\xfe\x0d\xef\x46\xb8\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82' > "$1"; }
# run SOURCE_TEXT ARGS...: writes doc.md, runs folio in a fresh project whose
# only image is plot.png, and leaves status, out and err (capture).
run() {
  rm -rf latex ../latex
  mkdir -p latex/images latex/tex
  png latex/images/plot.png
  printf '%s' "$1" > doc.md
  shift
  capture "$folio" "$@"
}
# expect_err NAME STATUS TEXT: status, nothing on stdout, TEXT inside stderr.
expect_err() {
  case $err in
    *"$3"*) if [ "$status" = "$2" ] && [ -z "$out" ]; then pass; else fail_run "$1"; fi ;;
    *) fail_run "$1" ;;
  esac
}

bib='```bib
[1]: article {
author: Vizure Derudedi
title: On Moving Bodies
year: 1905
}
bib```
'

if [ "$mode" = checks ]; then
  wrote=$'folio: wrote latex/tex/doc.tex\n'
  # Every problem is named; LaTeX is not started.
  run $'# Figures\n![Chart, h](chart.png)\n![{Pair}: A; B](\nplot.png, right.png)\n' doc.md --pdf
  expect_run missing-images 1 "" "${wrote}doc.md:2: error: image not found: latex/images/chart.png, chart.png or images/chart.png
doc.md:3: error: image not found: latex/images/right.png, right.png or images/right.png
"
  [ ! -e latex/tex/doc.log ] && pass || fail_run no-latex-after-problems
  run $'!--\ncover: report {\ntitle: T\nlogo: crest.png\n}\n--!\n' doc.md --pdf
  expect_run missing-logo 1 "" "${wrote}doc.md:4: error: image not found: latex/images/crest.png, crest.png or images/crest.png
"
  run $'Data\n![Runs;style2;csv]{\n  data/runs.csv\n}\n' doc.md --pdf
  expect_run missing-csv 1 "" "${wrote}doc.md:2: error: CSV file not found: latex/tex/data/runs.csv, data/runs.csv or images/data/runs.csv
"
  run $'As shown in [1] and [2].\n# More [3]\n'"$bib" doc.md --pdf
  expect_run unknown-citations 1 "" "${wrote}doc.md:1: error: unknown citation [2]: no bibliography entry has this key
doc.md:2: error: unknown citation [3]: no bibliography entry has this key
"
  # References to labels the document never defines, in source order with the other problems.
  run $'# A {#sec:a}\nSee @sec:a and @fig:none.\n![Chart, h](chart.png)\n[^1]: Also @tbl:none [4].\nText[^1]\n' doc.md --pdf
  expect_run unknown-labels 1 "" "${wrote}doc.md:2: error: unknown label @fig:none: no {#fig:none} in the document
doc.md:3: error: image not found: latex/images/chart.png, chart.png or images/chart.png
doc.md:4: error: unknown citation [4]: the document has no bibliography
doc.md:4: error: unknown label @tbl:none: no {#tbl:none} in the document
"
  run $'See [1].\n' doc.md --pdf
  expect_run no-bibliography 1 "" "${wrote}doc.md:1: error: unknown citation [1]: the document has no bibliography
"
  # With --dev the images are looked for one level up.
  mkdir -p ../latex/images
  run $'![Plot](plot.png)\n' doc.md --dev --pdf
  expect_run dev-images 1 "" "folio: wrote ../latex/tex/doc.tex
doc.md:1: error: image not found: ../latex/images/plot.png, plot.png or images/plot.png
"
  rm -rf ../latex

  # Files beside the source, or in its images/ folder, are copied into the
  # project before latexmk is looked for; a run without it shows the copies.
  nolatexmk() { capture env PATH=/nonexistent "$folio" "$@"; }
  mkdir -p images data
  png images/side.png
  png beside.png
  printf 'a,b\n1,2\n' > data/runs.csv
  both=$'![Side](side.png)\n![Beside](beside)\n![Runs;;csv]{\ndata/runs.csv\n}\n'
  run "$both"
  nolatexmk doc.md --pdf
  case $err in
    *$'folio: copied images/side.png to latex/images/side.png\nfolio: copied beside.png to latex/images/beside.png\nfolio: copied data/runs.csv to latex/tex/data/runs.csv\n'*"latexmk not found"*)
      [ "$status" = 1 ] && pass || fail_run copies ;;
    *) fail_run copies ;;
  esac
  cmp -s images/side.png latex/images/side.png && cmp -s beside.png latex/images/beside.png &&
    cmp -s data/runs.csv latex/tex/data/runs.csv && pass || fail copies-hold-the-files
  # The copies keep the time of their originals: up to date, nothing to copy.
  nolatexmk doc.md --pdf
  [[ $err != *copied* ]] && pass || fail_run copies-up-to-date
  # A newer file in the project is the user's and stays; an older one is replaced.
  printf 'mine\n' > latex/images/side.png
  touch -d '+1 hour' latex/images/side.png
  touch -d '2000-01-01' latex/images/beside.png
  nolatexmk doc.md --pdf
  [ "$(cat latex/images/side.png)" = mine ] && cmp -s beside.png latex/images/beside.png &&
    [[ $err != *"copied images/side.png"* && $err == *"copied beside.png"* ]] && pass ||
    fail_run newer-copy-stays
  # Plain runs copy nothing.
  run "$both" doc.md
  [ "$status" = 0 ] && [ ! -e latex/images/side.png ] && [ ! -e latex/tex/data ] && pass ||
    fail_run plain-run-copies-nothing
  # The copy does not follow a link out of the project.
  mkdir -p images/sub outside
  png images/sub/deep.png
  run $'![Deep](sub/deep.png)\n'
  ln -s ../../outside latex/images/sub
  nolatexmk doc.md --pdf
  expect_run copy-through-link 1 "" "${wrote}doc.md:1: error: cannot copy images/sub/deep.png to latex/images/sub/deep.png: latex/images/sub is a link
"
  [ -z "$(ls outside)" ] && pass || fail copy-through-link-writes-nothing
  rm -rf images data beside.png outside
fi

if [ "$mode" = latex ]; then
  # A whole document: cover, figure, citation and bibliography (biber runs).
  doc=$'!--\ncover: default {\ntitle: Report\nauthor: Ann\n}\n--!\n# Results\nAs [1] showed.\n![Plot, width=2cm, h](plot.png)\n'"$bib"
  run "$doc" doc.md --pdf
  case $err in *"folio: running biber"*) pass ;; *) fail_run build-runs-biber ;; esac
  [ "$status" = 0 ] && [ "$out" = $'latex/tex/doc.pdf\n' ] && [ -s latex/tex/doc.pdf ] && pass ||
    fail_run build
  grep -q "Rule\|Running\|Latexmk" <<<"$err" && fail_run build-progress-is-short || pass
  # Biber's entries and the cover's labels settle in three passes; the run
  # flag that biblatex rewrites each pass asks for no fourth.
  [ "$(grep -c 'folio: running pdflatex' <<<"$err")" = 3 ] && pass || fail_run build-three-passes
  # Once more without a change: nothing runs.
  capture "$folio" doc.md --pdf
  grep -q "running" <<<"$err" && fail_run unchanged-runs-nothing || pass

  # LaTeX errors name the source line and show it.
  run $'# Title\n!--\nclass: nosuchclass\n--!\nText\n' doc.md --pdf
  expect_err missing-class 1 "doc.md:3: error: LaTeX Error: File \`nosuchclass.cls' not found.
  class: nosuchclass
"
  # Every character the fonts cannot set is named with its code point, on its
  # line, before LaTeX starts.
  run $'Primera l\xc3\xadnea \xe2\x98\x85.\nUn mu\xc3\xb1eco \xe2\x98\x83 aqu\xc3\xad.\n' doc.md --pdf
  expect_err unsupported-character 1 $'doc.md:1: error: a character that LaTeX\'s fonts cannot set: "\xe2\x98\x85" (U+2605)
doc.md:2: error: a character that LaTeX\'s fonts cannot set: "\xe2\x98\x83" (U+2603)
'
  # Causes folio knows get a hint, indented so that problem matchers skip it.
  run $'!--\nchapters: yes\n--!\n# One\nText\n' doc.md --pdf
  expect_err chapter-in-article 1 "doc.md:4: error: Undefined control sequence \\chapter
  # One
  hint: the article class has no chapters: use class: report or class: book
"
  run $'Intro\n\nWe have $\\frac{1}{x$ here\nand more.\n\nNext.\n' doc.md --pdf
  expect_err math-not-closed 1 "doc.md:3: error: File ended while scanning use of \\frac.
  We have \$\\frac{1}{x\$ here
  hint: a \$ is missing: the math around \\frac is not closed on its line
"
  run $'# Title\nText\n\n![Plot, width=3x, h](plot.png)\n' doc.md --pdf
  expect_err bad-figure-option 1 "doc.md:4: error: Illegal unit of measure (pt inserted).
  ![Plot, width=3x, h](plot.png)
"

  # Biber fails on an entry type with a blank in it; the block is named.
  run $'See [1].\n```bib\n[1]: art icle {\ntitle: ab\n}\nbib```\n' doc.md --pdf
  expect_err biber-error 1 $'doc.md:2: error: biber: BibTeX subsystem: bibliography.bib, line'
  case $err in *$'\n  ```bib\n'*) pass ;; *) fail_run biber-error-source-line ;; esac
  # A broken .bib file of the parameter is named as written, on the parameter's line.
  mkdir -p lit && printf '@book{k, title = {T},\n@book{j}\n' > lit/refs.bib
  run $'!--\nbibliography: lit/refs.bib\n--!\nSee [@k].\n' doc.md --pdf
  expect_err biber-error-in-file 1 $'doc.md:2: error: biber: BibTeX subsystem: lit/refs.bib, line 2'
  rm -r lit

  # --dev anywhere after the source; a name that looks like an option.
  mkdir -p sub && cd sub || exit 1
  run $'# Up\n' doc.md --pdf --dev
  expect_run dev 0 $'../latex/tex/doc.pdf\n' "folio: wrote ../latex/tex/doc.tex
folio: typesetting ../latex/tex/doc.tex without the preamble's format (not made yet)
folio: running pdflatex
"
  cd .. || exit 1
  printf '# Dash\n' > -dash.md
  # A name that starts with "-" comes after "--", as for every tool.
  capture "$folio" --pdf -- -dash.md
  [ "$status" = 0 ] && [ -s latex/tex/-dash.pdf ] && pass || fail_run dash-name

  # The format of the preamble: made after the first PDF, used while the
  # preamble stays, given up for a preamble it fails with; the PDF is made
  # all the same every time.
  typesetting() { printf '%s\n' "$err" | grep '^folio: typesetting latex'; }
  rm -rf latex
  mkdir -p latex/images
  png latex/images/plot.png
  printf '# Primero\nUna palabra.\n' > doc.md
  FOLIO_FORMAT=wait capture "$folio" doc.md --pdf
  [ "$status" = 0 ] && [ -s latex/tex/doc.fmt ] && [ -s latex/tex/doc.fmt.deps ] && pass ||
    fail_run format-made
  printf '# Primero\nOtra palabra.\n' > doc.md
  capture "$folio" doc.md --pdf
  [ "$status" = 0 ] && [ "$(typesetting)" = "folio: typesetting latex/tex/doc.tex with the preamble's format, without latexmk" ] &&
    pdftotext latex/tex/doc.pdf - | grep -q 'Otra palabra' && pass || fail_run format-used
  # Back to the first text, left to latexmk: its record, made for that
  # text, must not let it keep the PDF of the other one.
  printf '# Primero\nUna palabra.\n' > doc.md
  FOLIO_LATEXMK=always capture "$folio" doc.md --pdf
  [ "$status" = 0 ] && [ "$(typesetting)" = "folio: typesetting latex/tex/doc.tex with the preamble's format" ] &&
    case $err in *"running pdflatex"*) true ;; *) false ;; esac &&
    pdftotext latex/tex/doc.pdf - | grep -q 'Una palabra' && pass || fail_run latexmk-after-own-passes
  # A package file newer than the format: the .tex typeset again without
  # it, though the .tex is the same, and the format made again.
  name=$(grep -m1 '^file .*/article\.cls$' latex/tex/doc.fmt.deps | cut -d' ' -f4)
  sed -i 's|^\(file \)[^ ]*\( .*/article\.cls\)$|\10.0\2|' latex/tex/doc.fmt.deps
  FOLIO_FORMAT=wait capture "$folio" doc.md --pdf
  [ "$status" = 0 ] && [ -n "$name" ] &&
    [ "$(typesetting)" = "folio: typesetting latex/tex/doc.tex without the preamble's format ($name changed)" ] &&
    case $err in *"running pdflatex"*) true ;; *) false ;; esac && pass || fail_run format-package-changed
  printf '# Primero\nOtra **palabra** $x^2$.\n\n![Plot](plot.png)\n' > doc.md
  FOLIO_FORMAT=wait capture "$folio" doc.md --pdf
  [ "$status" = 0 ] && [ "$(typesetting)" = "folio: typesetting latex/tex/doc.tex without the preamble's format (the preamble changed)" ] &&
    pass || fail_run format-preamble-changed
  # A damaged format: the plain run makes the PDF, and this preamble gets none.
  printf 'not a format' > latex/tex/doc.fmt
  printf '# Primero\nUna **palabra** $x^2$.\n\n![Plot](plot.png)\n' > doc.md
  capture "$folio" doc.md --pdf
  [ "$status" = 0 ] && [ "$out" = $'latex/tex/doc.pdf\n' ] && [ ! -e latex/tex/doc.fmt ] &&
    pdftotext latex/tex/doc.pdf - | grep -q 'Una palabra' && pass || fail_run format-damaged
  printf '# Primero\nDos **palabras** $x^2$.\n\n![Plot](plot.png)\n' > doc.md
  capture "$folio" doc.md --pdf
  [ "$status" = 0 ] && [ "$(typesetting)" = "folio: typesetting latex/tex/doc.tex without the preamble's format (it failed for this preamble)" ] &&
    pass || fail_run format-given-up
  # An error in the body is reported as without the format, which stays.
  printf '# Primero\nUna palabra.\n' > doc.md
  FOLIO_FORMAT=wait capture "$folio" doc.md --pdf
  printf '# Primero\nUna palabra.\n\n```{=latex}\n\\nosuchcommand\n```\n' > doc.md
  capture "$folio" doc.md --pdf
  [ "$status" = 1 ] && [ "$(typesetting)" = "folio: typesetting latex/tex/doc.tex with the preamble's format, without latexmk" ] &&
    case $err in *"doc.md:4: error: Undefined control sequence"*) true ;; *) false ;; esac &&
    pass || fail_run format-body-error
  printf '# Primero\nUna palabra.\n\n```{=latex}\n\\relax\n```\n' > doc.md
  capture "$folio" doc.md --pdf
  [ "$status" = 0 ] && [ "$(typesetting)" = "folio: typesetting latex/tex/doc.tex with the preamble's format" ] &&
    pass || fail_run format-after-body-error
  FOLIO_FORMAT=off capture "$folio" doc.md --pdf
  [ "$(typesetting)" = "folio: typesetting latex/tex/doc.tex without the preamble's format (FOLIO_FORMAT=off)" ] &&
    pass || fail_run format-off

  # A citation added runs biber in folio's own passes; latexmk, taking over
  # afterwards, knows that run and runs no biber for a word.
  cited() {
    printf '# Primero\n%s\n\n```bib\n[a]: book {\n    author: Ana Ruiz\n    title: Libro\n' "$1"
    printf '    publisher: Sur\n    year: 2001\n}\n[b]: book {\n    author: Luis Gil\n'
    printf '    title: Otro\n    publisher: Sur\n    year: 2002\n}\nbib```\n'
  }
  rm -rf latex
  cited 'Una palabra [@a].' > doc.md
  FOLIO_FORMAT=wait capture "$folio" doc.md --pdf
  cited 'Una palabra [@a] [@b].' > doc.md
  capture "$folio" doc.md --pdf
  [ "$status" = 0 ] && [ "$(typesetting)" = "folio: typesetting latex/tex/doc.tex with the preamble's format, without latexmk" ] &&
    case $err in *"running biber"*) true ;; *) false ;; esac &&
    pdftotext latex/tex/doc.pdf - | grep -q 'Otro' && pass || fail_run citation-without-latexmk
  cited 'Otra palabra [@a] [@b].' > doc.md
  FOLIO_LATEXMK=always capture "$folio" doc.md --pdf
  [ "$status" = 0 ] && case $err in *"running biber"*) false ;; *"running pdflatex"*) true ;; *) false ;; esac &&
    pdftotext latex/tex/doc.pdf - | grep -q 'Otra palabra' && pass || fail_run latexmk-knows-biber-run
  # Nothing changed since: no pass, the PDF left as it is.
  pdf_time=$(stat -c %y latex/tex/doc.pdf)
  capture "$folio" doc.md --pdf
  [ "$status" = 0 ] && case $err in *"running pdflatex"*) false ;; *"nothing changed since the last build"*) true ;; *) false ;; esac &&
    [ "$(stat -c %y latex/tex/doc.pdf)" = "$pdf_time" ] && pass || fail_run nothing-changed-without-latexmk
  # A file the pass read changed, though the .tex is the same: typeset again.
  sed -i 's/year: 2002/year: 2003/' doc.md
  capture "$folio" doc.md --pdf
  [ "$status" = 0 ] && case $err in *"running pdflatex"*) true ;; *) false ;; esac &&
    pdftotext latex/tex/doc.pdf - | grep -q '2003' && pass || fail_run database-changed

  # The examples as they are kept, images and data beside the source.
  rm -rf latex examples
  cp -r "$examples" examples
  capture "$folio" examples/showcase.md --pdf
  [ "$status" = 0 ] && [ "$out" = $'latex/tex/showcase.pdf\n' ] && [ -s latex/tex/showcase.pdf ] &&
    [ -f latex/images/chart.png ] && [ -f latex/tex/data/planets.csv ] && pass ||
    fail_run examples-beside-the-source
fi

finish
