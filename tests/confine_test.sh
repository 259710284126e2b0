#!/usr/bin/env bash
# A document from someone else, typeset with --pdf: its raw LaTeX and the
# project folder it came in cannot reach the rest of the machine. Each way in
# (shell escape, writes and reads outside the project, a biber.conf, a
# latexmkrc) is tried and must fail safely: nothing outside is touched, and
# a read outside ends the build with a message and no PDF.
# usage: confine_test.sh FOLIO WORKDIR
set -u
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" || exit 1
folio=$1
work=$2
install_hint="install latexmk, TeX Live and biber to run the typesetting tests"
require_tools latexmk pdflatex biber
scratch "$work" proj outside
outside="$work/outside"
cd "$work/proj" || exit 1

bib='```bib
[1]: article {
    author: Jürgen Weiß
    title: Über Körper
    journal: Annalen
    year: 1905
}
bib```
'
# run SOURCE_TEXT [ENV...]: a fresh project, doc.md typeset (capture).
run() {
  local text=$1
  shift
  rm -rf latex
  printf '%s' "$text" > doc.md
  capture env "$@" "$folio" doc.md --pdf
}
# untouched NAME: nothing was made in the folder outside the project.
untouched() {
  if [ -z "$(ls -A "$outside")" ]; then pass; else fail "$1" "written outside: $(ls -A "$outside")"; fi
  rm -rf "${outside:?}"/*
}

# Shell escape, even when the environment asks for it.
run $'Text.\n\n$$\n\\immediate\\write18{touch '"$outside"$'/shell}\n$$\n' shell_escape=t
untouched shell-escape

# A write to an absolute name or out of the project by "..".
run $'Text.\n\n$$\n\\immediate\\openout5='"$outside"$'/abs.txt \\immediate\\write5{x}\\immediate\\closeout5\n$$\n' openout_any=a
untouched write-absolute
run $'Text.\n\n$$\n\\immediate\\openout5=../../../outside/up.txt \\immediate\\write5{x}\\immediate\\closeout5\n$$\n' openout_any=a
untouched write-up

# A biber.conf written by the document names an output file outside.
conf="<config><output_file>$outside/victim</output_file></config>"
run $'See [@1].\n\n$$\n\\immediate\\openout5=biber.conf \\immediate\\write5{'"$conf"$'}\\immediate\\closeout5\n$$\n\n'"$bib"
untouched biber-conf-written
mkdir -p latex/tex && printf '%s\n' "$conf" > latex/tex/biber.conf
printf 'See [@1].\n\n%s' "$bib" > doc.md
capture "$folio" doc.md --pdf
[ "$status" = 0 ] && pass || fail_run biber-conf-in-project-builds
untouched biber-conf-in-project

# A latexmkrc that came with the project folder runs none of its Perl.
rm -rf latex && mkdir -p latex/tex
printf 'system("touch %s/latexmkrc");\n' "$outside" > latex/tex/latexmkrc
cp latex/tex/latexmkrc latex/tex/.latexmkrc
printf 'Text.\n' > doc.md
capture "$folio" doc.md --pdf
[ "$status" = 0 ] && pass || fail_run latexmkrc-builds
untouched latexmkrc

# A read outside: the build ends with the file named, no PDF, and no copy
# of what was read in the files the pass wrote.
printf 'geheim\n' > "$outside/secret.txt"
# TeX's own \input, which expands inside \write: the pass copies the file.
printf 'Text.\n\n$$\n\\immediate\\openout5=copy.txt \\immediate\\write5{\\csname @@input\\endcsname %s/secret.txt }\\immediate\\closeout5\n$$\n' "$outside" > doc.md
rm -rf latex
capture env openin_any=a "$folio" doc.md --pdf
rm -f "$outside/secret.txt"
case $err in
  *"doc.md: error: pdflatex opened $outside/secret.txt, which lies outside the project: no PDF is made"*)
    [ "$status" = 1 ] && [ ! -e latex/tex/doc.pdf ] && [ ! -e latex/build/doc.pdf ] &&
      ! grep -rq geheim latex && pass || fail_run read-outside ;;
  *) fail_run read-outside ;;
esac
untouched read-outside

# The same read in an edit that folio typesets without latexmk: the pass
# is checked as latexmk's are, and the PDF of the last build stays.
rm -rf latex
printf 'Text.\n\n$$\nx\n$$\n' > doc.md
FOLIO_FORMAT=wait capture "$folio" doc.md --pdf
capture "$folio" doc.md --pdf
cp latex/tex/doc.pdf last.pdf
printf 'geheim\n' > "$outside/secret.txt"
printf 'Text.\n\n$$\n\\immediate\\openout5=copy.txt \\immediate\\write5{\\csname @@input\\endcsname %s/secret.txt }\\immediate\\closeout5\n$$\n' "$outside" > doc.md
capture env openin_any=a "$folio" doc.md --pdf
rm -f "$outside/secret.txt"
case $err in
  *"with the preamble's format, without latexmk"*"doc.md: error: pdflatex opened $outside/secret.txt, which lies outside the project: no PDF is made"*)
    [ "$status" = 1 ] && cmp -s latex/tex/doc.pdf last.pdf && [ ! -e latex/build/doc.pdf ] &&
      ! grep -rq geheim latex && pass || fail_run read-outside-without-latexmk ;;
  *) fail_run read-outside-without-latexmk ;;
esac
rm -f last.pdf
untouched read-outside-without-latexmk

# An image beside the source that is a link to a file elsewhere.
printf 'x' > "$outside/private.png"
ln -sf "$outside/private.png" bild.png
run $'![Bild](bild.png)\n'
rm -f bild.png "$outside/private.png"
case $err in
  *"doc.md:1: error: image "*"bild.png is a link to a file outside the project"*)
    [ "$status" = 1 ] && pass || fail_run image-link-outside ;;
  *) fail_run image-link-outside ;;
esac

finish
