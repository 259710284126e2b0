#!/usr/bin/env bash
# Compiles one document with folio, typesets the result with latexmk (biber
# included when the document has a bibliography) and checks the words of the
# PDF against EXPECT (default: NAME.expect beside the source), one check a
# line: a phrase that must appear; "!phrase" that must not; "=N phrase" that
# appears exactly N times; "@font NAME" a font the PDF uses; "@images N" the
# number of images it draws; "@no-log TEXT" a message the LaTeX log must not
# hold; "@line-start PHRASE" a line that begins with PHRASE (a new
# paragraph); "@raw PHRASE" a phrase as pdftotext gives it, typographic quotes
# unfolded. NAME.bib beside the source is copied beside it. Images come from ASSETS/images, CSV files from ASSETS/data (read by
# LaTeX as data/NAME.csv from latex/tex).
# usage: run_latex_test.sh FOLIO SOURCE.md WORKDIR ASSETS [EXPECT]
# Exits 77 (skipped) when latexmk is not installed.
set -u
# shellcheck source=SCRIPTDIR/../lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../lib.sh" || exit 1
folio=$1
source=$2
work=$3
assets=$4
name=$(basename "$source" .md)
expect=$(realpath "${5:-${source%.md}.expect}")
source=$(realpath "$source")
assets=$(realpath "$assets")

install_hint="apt-get install texlive-latex-extra texlive-science texlive-pictures"
install_hint+=" texlive-bibtex-extra biber latexmk poppler-utils"
require_tools latexmk pdflatex biber pdftotext

# die MESSAGE: the document cannot be checked further.
die() {
  fail "$name" "$*"
  exit 1
}

scratch "$work"
cp "$source" "$work/"
# A database the document names beside it: NAME.bib.
[ -f "${source%.md}.bib" ] && cp "${source%.md}.bib" "$work/"
cd "$work" || exit 1

"$folio" "$name.md" >folio.out 2>folio.err || die "folio exited with $?: $(cat folio.err)"
[ -s folio.err ] && die "folio wrote to standard error: $(cat folio.err)"
cp "$assets"/images/*.png latex/images/
mkdir -p latex/tex/data
cp "$assets"/data/*.csv latex/tex/data/

cd latex/tex || exit 1
if ! latexmk -pdf -interaction=nonstopmode -halt-on-error "$name.tex" >latexmk.out 2>&1; then
  fail "$name" "latexmk failed"
  grep -A6 '^!' "$name.log" 2>/dev/null | head -40
  grep -E 'ERROR|WARN' "$name.blg" 2>/dev/null | head -20
  tail -20 latexmk.out
  exit 1
fi
# Errors that do not stop LaTeX but leave something else on the page than
# the source asked for.
if [ -f "$name.blg" ] && grep -q 'ERROR' "$name.blg"; then
  grep 'ERROR' "$name.blg"
  die "biber reported an error"
fi
undefined=$(grep -E "Citation .* undefined|There were undefined references|Missing character" "$name.log")
[ -n "$undefined" ] && die "$undefined"

# Compare words, not layout: fold white space, ligatures, typographic
# quotes and accents set alone, the math font's names of Omega and Delta
# (the Ohm and increment signs), and also try with line-end hyphenation undone.
pdftotext "$name.pdf" "$name.txt" || die "pdftotext failed"
text=$(sed -e 's/ﬁ/fi/g; s/ﬂ/fl/g; s/ﬀ/ff/g; s/ﬃ/ffi/g; s/ﬄ/ffl/g' \
  -e "s/[’‘]/'/g" -e 's/[“”]/"/g' -e 's/ˆ/^/g; s/˜/~/g' \
  -e 's/\xe2\x84\xa6/\xce\xa9/g; s/\xe2\x88\x86/\xce\x94/g' "$name.txt")
flat=$(printf '%s\n' "$text" | tr -s ' \n\f\t' '    ')
raw=$(tr -s ' \n\f\t' '    ' <"$name.txt")
joined=$(printf '%s\n' "$text" | sed -e ':a' -e '/-$/{N;s/-\n//;ba' -e '}' | tr -s ' \n\f\t' '    ')
# pdftotext's reading order can split a line of widely spaced words (a cover's
# authors) into blocks, depending on what stands around them (the date): the
# layout mode keeps such a line whole.
layout=$(pdftotext -layout "$name.pdf" - | tr -s ' \n\f\t' '    ')

miss() { fail "$name" "$*"; }
fonts=$(pdffonts "$name.pdf" 2>/dev/null)
images=$(pdfimages -list "$name.pdf" 2>/dev/null | tail -n +3 | wc -l)
while IFS= read -r phrase || [ -n "$phrase" ]; do
  case $phrase in
    '') ;;
    '!'*)  # must not appear
      [[ "$flat" == *"${phrase#!}"* ]] && miss "the PDF holds \"${phrase#!}\"" ;;
    '='*)  # =N phrase: appears exactly N times
      count=${phrase%% *}
      count=${count#=}
      phrase=${phrase#* }
      found=$(printf '%s\n' "$flat" | grep -oF -- "$phrase" | wc -l)
      [ "$found" = "$count" ] || miss "\"$phrase\" appears $found times, not $count" ;;
    '@line-start '*)  # a line of the PDF begins so: a paragraph starts there
      start=${phrase#@line-start }
      found=0
      while IFS= read -r l; do
        [[ "${l#"${l%%[! ]*}"}" == "$start"* ]] && found=1 && break
      done <<<"$text"
      [ "$found" = 1 ] || miss "no line of the PDF starts with \"$start\"" ;;
    '@raw '*)  # a phrase of the PDF as it is, typographic quotes and all
      [[ "$raw" == *"${phrase#@raw }"* ]] || miss "the PDF lacks \"${phrase#@raw }\" as it stands" ;;
    '@font '*)  # a font the PDF must use (emphasis shows only there)
      grep -q -- "${phrase#@font }" <<<"$fonts" || miss "the PDF uses no font ${phrase#@font }" ;;
    '@no-log '*)  # a message the LaTeX log must not hold
      grep -qF -- "${phrase#@no-log }" "$name.log" && miss "the log holds \"${phrase#@no-log }\"" ;;
    '@images '*)  # number of images drawn
      [ "$images" = "${phrase#@images }" ] || miss "the PDF draws $images images, not ${phrase#@images }" ;;
    *)
      [[ "$flat" != *"$phrase"* && "$joined" != *"$phrase"* && "$layout" != *"$phrase"* ]] && miss "the PDF lacks \"$phrase\"" ;;
  esac
done <"$expect"
if [ "$fails" != 0 ]; then
  echo "PDF text ($work/latex/tex/$name.txt):"
  printf '%s\n' "$flat" | fold -w 100
  exit 1
fi
echo "$name: typeset $(pdfinfo "$name.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}') pages, words checked"
