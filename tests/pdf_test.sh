#!/usr/bin/env bash
# "folio SOURCE --pdf": the checks before typesetting (MODE checks, no TeX
# needed) and real latexmk runs with errors mapped to source lines (MODE latex).
# usage: pdf_test.sh FOLIO WORKDIR MODE
set -u
folio=$1
work=$2
mode=$3
if [ "$mode" = latex ] && ! command -v latexmk >/dev/null; then
  echo "latexmk not found: install latexmk and TeX Live to run the typesetting tests"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work/proj"
cd "$work/proj" || exit 1

fails=0
passes=0
png() { printf '\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xff\xff\x3f\x00\x05\xfe\x02\xfe\x0d\xef\x46\xb8\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82' > "$1"; }
# run SOURCE_TEXT ARGS...: writes doc.md, runs folio in a fresh project whose
# only image is plot.png, and leaves status, out and err.
run() {
  rm -rf latex ../latex
  mkdir -p latex/images latex/tex
  png latex/images/plot.png
  printf '%s' "$1" > doc.md
  shift
  out=$("$folio" "$@" 2>err.txt; echo "#$?")
  status=${out##*#}
  out=${out%#*}
  err=$(cat err.txt; echo x)
  err=${err%x}
}
ok() { passes=$((passes + 1)); }
fail() {
  echo "FAIL $1"
  echo "  status: $status"
  echo "  stdout: $(printf %q "$out")"
  echo "  stderr: $(printf %q "$err")"
  fails=$((fails + 1))
}
# check NAME STATUS STDOUT STDERR: the last run's results, exactly.
check() {
  if [ "$status" = "$2" ] && [ "$out" = "$3" ] && [ "$err" = "$4" ]; then ok; else fail "$1"; fi
}
# check_err NAME STATUS TEXT: status, nothing on stdout, TEXT inside stderr.
check_err() {
  case $err in
    *"$3"*) if [ "$status" = "$2" ] && [ -z "$out" ]; then ok; else fail "$1"; fi ;;
    *) fail "$1" ;;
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
  check missing-images 1 "" "${wrote}doc.md:2: image not found: latex/images/chart.png
doc.md:3: image not found: latex/images/right.png
"
  [ ! -e latex/tex/doc.log ] && ok || fail no-latex-after-problems
  run $'!--\ncover: report {\ntitle: T\nlogo: crest.png\n}\n--!\n' doc.md --pdf
  check missing-logo 1 "" "${wrote}doc.md:4: image not found: latex/images/crest.png
"
  run $'Data\n![Runs;style2;csv]{\n  data/runs.csv\n}\n' doc.md --pdf
  check missing-csv 1 "" "${wrote}doc.md:2: CSV file not found: latex/tex/data/runs.csv
"
  run $'As shown in [1] and [2].\n# More [3]\n'"$bib" doc.md --pdf
  check unknown-citations 1 "" "${wrote}doc.md:1: unknown citation [2]: no bibliography entry has this key
doc.md:2: unknown citation [3]: no bibliography entry has this key
"
  # References to labels the document never defines, in source order with the other problems.
  run $'# A {#sec:a}\nSee @sec:a and @fig:none.\n![Chart, h](chart.png)\n[^1]: Also @tbl:none [4].\nText[^1]\n' doc.md --pdf
  check unknown-labels 1 "" "${wrote}doc.md:2: unknown label @fig:none: no {#fig:none} in the document
doc.md:3: image not found: latex/images/chart.png
doc.md:4: unknown citation [4]: the document has no bibliography
doc.md:4: unknown label @tbl:none: no {#tbl:none} in the document
"
  run $'See [1].\n' doc.md --pdf
  check no-bibliography 1 "" "${wrote}doc.md:1: unknown citation [1]: the document has no bibliography
"
  # With --dev the images are looked for one level up.
  mkdir -p ../latex/images
  run $'![Plot](plot.png)\n' doc.md --dev --pdf
  check dev-images 1 "" "folio: wrote ../latex/tex/doc.tex
doc.md:1: image not found: ../latex/images/plot.png
"
  rm -rf ../latex
fi

if [ "$mode" = latex ]; then
  # A whole document: cover, figure, citation and bibliography (biber runs).
  doc=$'!--\ncover: default {\ntitle: Report\nauthor: Ann\n}\n--!\n# Results\nAs [1] showed.\n![Plot, width=2cm, h](plot.png)\n'"$bib"
  run "$doc" doc.md --pdf
  case $err in *"folio: running biber"*) ok ;; *) fail build-runs-biber ;; esac
  [ "$status" = 0 ] && [ "$out" = $'latex/tex/doc.pdf\n' ] && [ -s latex/tex/doc.pdf ] && ok ||
    fail build
  grep -q "Rule\|Running\|Latexmk" err.txt && fail build-progress-is-short || ok
  # Biber's entries and the cover's labels settle in three passes; the run
  # flag that biblatex rewrites each pass asks for no fourth.
  [ "$(grep -c 'folio: running pdflatex' err.txt)" = 3 ] && ok || fail build-three-passes
  # Once more without a change: nothing runs.
  "$folio" doc.md --pdf >/dev/null 2>err.txt
  grep -q "running" err.txt && fail unchanged-runs-nothing || ok

  # LaTeX errors name the source line and show it.
  run $'# Title\n!--\nclass: nosuchclass\n--!\nText\n' doc.md --pdf
  check_err missing-class 1 "doc.md:3: LaTeX Error: File \`nosuchclass.cls' not found.
  class: nosuchclass
"
  # A character the fonts cannot set is named with its code point, on its line.
  run $'Primera l\xc3\xadnea.\nUn mu\xc3\xb1eco \xe2\x98\x83 aqu\xc3\xad.\n' doc.md --pdf
  check_err unsupported-character 1 $'doc.md:2: LaTeX Error: Unicode character \xe2\x98\x83 (U+2603)
  Un mu\xc3\xb1eco \xe2\x98\x83 aqu\xc3\xad.
'
  run $'# Title\nText\n\n![Plot, width=3x, h](plot.png)\n' doc.md --pdf
  check_err bad-figure-option 1 "doc.md:4: Illegal unit of measure (pt inserted).
  ![Plot, width=3x, h](plot.png)
"

  # Biber fails on an entry type with a blank in it; the block is named.
  run $'See [1].\n```bib\n[1]: art icle {\ntitle: ab\n}\nbib```\n' doc.md --pdf
  check_err biber-error 1 $'doc.md:2: biber: BibTeX subsystem: bibliography.bib, line'
  case $err in *$'\n  ```bib\n'*) ok ;; *) fail biber-error-source-line ;; esac

  # --dev anywhere after the source; a name that looks like an option.
  mkdir -p sub && cd sub || exit 1
  run $'# Up\n' doc.md --pdf --dev
  check dev 0 $'../latex/tex/doc.pdf\n' "folio: wrote ../latex/tex/doc.tex
folio: typesetting ../latex/tex/doc.tex
folio: running pdflatex
"
  cd .. || exit 1
  printf '# Dash\n' > -dash.md
  out=$("$folio" -dash.md --pdf 2>err.txt; echo "#$?")
  status=${out##*#}
  [ "$status" = 0 ] && [ -s latex/tex/-dash.pdf ] && ok || fail dash-name
fi

echo "$passes passed, $fails failed"
[ "$fails" = 0 ]
