#!/usr/bin/env bash
# Command-line behaviour of the folio binary: arguments, folders, exit
# statuses and messages, and that a failed run leaves earlier output alone.
# usage: cli_test.sh FOLIO WORKDIR VERSION
set -u
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" || exit 1
folio=$1
work=$2
version=$3
scratch "$work" proj/sub
cd "$work/proj/sub" || exit 1

usage="usage: folio [OPTION]... SOURCE
       folio --version | --help
Writes latex/tex/NAME.tex from SOURCE, or from standard input if SOURCE is -.
  -o, --output DIR  write DIR/latex/tex/NAME.tex instead
  --dev             the same as -o ..
  --name NAME       call the output NAME.tex (for -, stdin by default)
  --pdf             then typeset it with latexmk into NAME.pdf
  --watch           build again whenever SOURCE or an image or CSV file it
                    names changes, until Ctrl-C
  --open            with --watch and --pdf, open the PDF once it is first made
  --                end of the options: the next argument is the source
  --version         print the version
  --help, -h        print this help
Options go before or after SOURCE. Colour codes go to terminals only;
NO_COLOR=1 or TERM=dumb turns them off, FORCE_COLOR=1 on.
"

nolatex="folio: latexmk not found; to typeset PDF files install the Debian packages
  texlive-latex-base texlive-latex-recommended texlive-latex-extra texlive-science texlive-pictures texlive-bibtex-extra biber latexmk lmodern
"

check version 0 "v$version"$'\n' "" -- "$folio" --version
check version-extra 0 "v$version"$'\n' "" -- "$folio" --version --dev
expect version-makes-no-folder test ! -e latex
check no-argument 2 "" "$usage" -- "$folio"
check help 0 "$usage" "" -- "$folio" --help
check help-short 0 "$usage" "" -- "$folio" -h
check version-after 0 "v$version"$'\n' "" -- "$folio" doc.md --version

# Arguments that build nothing: the status, the stream that speaks and its
# first line; after an error on standard error the usage follows. No folder
# is made, here nor for -o.
scratch "$work/args" sub
cd "$work/args/sub" || exit 1
printf '# Hi\n' > doc.md
printf '# B\n' > b.md
while IFS=';' read -r name args want_status stream first; do
  read -ra argv <<< "$args"
  capture "$folio" "${argv[@]}" < doc.md
  case $stream in
    out) want_out="$first"$'\n'; [ "$first" = "${usage%%$'\n'*}" ] && want_out=$usage; want_err= ;;
    err) want_out=; want_err="$first"$'\n'$usage ;;
  esac
  expect_run "args-$name" "$want_status" "$want_out" "$want_err"
  expect "args-$name-no-folder" test "$(ls -A . ..)" = "$(printf '.:\nb.md\ndoc.md\n\n..:\nsub')"
done <<'EOF'
typo;--pfd doc.md;2;err;folio: unknown option --pfd (did you mean --pdf?)
typo-case;doc.md --DEV;2;err;folio: unknown option --DEV (did you mean --dev?)
cut-short;doc.md --wat;2;err;folio: unknown option --wat (did you mean --watch?)
single-dash;-pdf doc.md;2;err;folio: unknown option -pdf (did you mean --pdf?)
flag-with-value;--pdf=yes doc.md;2;err;folio: unknown option --pdf=yes (did you mean --pdf?)
far-from-all;doc.md --colour;2;err;folio: unknown option --colour
short-unknown;-x doc.md;2;err;folio: unknown option -x
second-source;doc.md b.md;2;err;folio: a second source: b.md (one document at a time)
second-after-end;doc.md -- b.md;2;err;folio: a second source: b.md (one document at a time)
second-stdin;- doc.md;2;err;folio: a second source: doc.md (one document at a time)
no-source;--pdf;2;err;folio: no source (give a file, or - for standard input)
only-end;--;2;err;folio: no source (give a file, or - for standard input)
output-missing;doc.md -o;2;err;folio: -o needs a folder
output-long-missing;doc.md --output;2;err;folio: --output needs a folder
output-empty;--output= doc.md;2;err;folio: --output needs a folder
output-attached;-o=out doc.md;2;err;folio: unknown option -o=out (did you mean -o?)
name-missing;doc.md --name;2;err;folio: --name needs a name
name-folder;--name a/b doc.md;2;err;folio: --name needs a file name without a folder: "a/b"
dev-and-output;--dev -o out doc.md;2;err;folio: --dev and -o/--output both say where to write; give one
watch-stdin;--watch -;2;err;folio: --watch cannot watch standard input (-)
help-after;doc.md --help;0;out;usage: folio [OPTION]... SOURCE
help-over-faults;--pfd a b -o out -h;0;out;usage: folio [OPTION]... SOURCE
help-before-version;-h --version;0;out;usage: folio [OPTION]... SOURCE
EOF
check args-missing-output 1 "" "folio: cannot read nope.md: No such file or directory
" -- "$folio" -o out nope.md
expect args-missing-output-no-folder test ! -e out

# Where the output goes and what it is called.
while IFS=';' read -r name args product; do
  rm -rf ./* ../latex && printf '# Hi\n' > doc.md && printf 'x\n' > ./-weird.md
  read -ra argv <<< "$args"
  check "output-$name" 0 "" "" -- "$folio" "${argv[@]}" < doc.md
  expect "output-$name-file" test "$(cat "$product" 2>&1)" = $'\\documentclass{article}\n\n\\begin{document}\n\n\t\\section*{Hi}\n\\end{document}'
  expect "output-$name-only" test "$(find .. -name '*.tex')" = "$product"
done <<'EOF'
stdin;-;../sub/latex/tex/stdin.tex
stdin-named;- --name x;../sub/latex/tex/x.tex
stdin-after-end;-- -;../sub/latex/tex/stdin.tex
named;--name=y.z doc.md;../sub/latex/tex/y.z.tex
output;-o out doc.md;../sub/out/latex/tex/doc.tex
output-after;doc.md --output out;../sub/out/latex/tex/doc.tex
output-deep;--output=a/b/ doc.md;../sub/a/b/latex/tex/doc.tex
output-up;-o .. doc.md;../latex/tex/doc.tex
dev-after-source;doc.md --dev;../latex/tex/doc.tex
EOF
rm -rf ../latex
check weird-after-end 0 "" "" -- "$folio" -- -weird.md
expect weird-after-end-name test -f latex/tex/-weird.tex
check output-pdf 1 "" "folio: wrote out/latex/tex/doc.tex
$nolatex" -- env PATH=/nonexistent "$folio" -o out --pdf doc.md
expect output-images test -d out/latex/images
printf '# Hi\n\351bad\n' > bad.md
check stdin-error 1 "" "Line 2: invalid character
   2 | ?bad
     | ^ byte 0xE9
" -- env -u FORCE_COLOR "$folio" - < bad.md
cd "$work/proj/sub" || exit 1

printf '# Hi\n' > doc.md
check plain 0 "" "" -- "$folio" doc.md
expect plain-output test -f latex/tex/doc.tex
expect folders test -d latex/images
expect folder-mode test "$(stat -c %a latex/tex)" = 700
expect plain-content test "$(cat latex/tex/doc.tex)" = $'\\documentclass{article}\n\n\\begin{document}\n\n\t\\section*{Hi}\n\\end{document}'

# Temporary files that killed runs left: those of a process that is gone are
# removed by the next run; one of a live process, and other names, stay.
sh -c 'exit 0' & dead=$!
wait "$dead"
for f in latex/tex/doc.tex.tmp.$dead latex/bib/bibliography.bib.tmp.$dead latex/tex/doc.tex.tmp.$$ \
  latex/tex/notes.tmp.x latex/tex/.tmp.$dead; do
  mkdir -p "${f%/*}" && printf 'cut' > "$f"
done
ln -sf ../../doc.md "latex/tex/link.tmp.$dead"
check stale-temporaries 0 "" "" -- "$folio" doc.md
expect stale-temporaries-removed test ! -e "latex/tex/doc.tex.tmp.$dead" -a ! -e "latex/bib/bibliography.bib.tmp.$dead"
expect stale-temporaries-others-stay test -e "latex/tex/doc.tex.tmp.$$" -a -e latex/tex/notes.tmp.x -a \
  -e "latex/tex/.tmp.$dead" -a -L "latex/tex/link.tmp.$dead"
rm -f latex/tex/*.tmp.* latex/tex/.tmp.* latex/bib/*.tmp.*

check dev 0 "" "" -- "$folio" doc.md --dev
expect dev-output test -f ../latex/tex/doc.tex
expect dev-images test -d ../latex/images

# Options before or after the source. A PATH without latexmk stops the run
# after the .tex is written.
rm -rf latex ../latex
check pdf-no-latexmk 1 "" "folio: wrote latex/tex/doc.tex
$nolatex" -- env PATH=/nonexistent "$folio" doc.md --pdf
expect pdf-tex-written test -f latex/tex/doc.tex
check pdf-dev-after 1 "" "folio: wrote ../latex/tex/doc.tex
$nolatex" -- env PATH=/nonexistent "$folio" doc.md --pdf --dev
expect pdf-dev-output test -f ../latex/tex/doc.tex
rm -rf latex ../latex
check pdf-before 1 "" "folio: wrote latex/tex/doc.tex
$nolatex" -- env PATH=/nonexistent "$folio" --pdf doc.md
expect pdf-before-output test -f latex/tex/doc.tex
rm -rf latex
check pdf-dev-before 1 "" "folio: wrote ../latex/tex/doc.tex
$nolatex" -- env PATH=/nonexistent "$folio" --pdf --dev doc.md
expect pdf-dev-before-normal-untouched test ! -e latex
rm -rf ../latex
check dev-before 0 "" "" -- "$folio" --dev doc.md
expect dev-before-output test -f ../latex/tex/doc.tex
expect dev-before-normal-untouched test ! -e latex
rm -rf ../latex

mkdir -p in.dir
printf 'x\n' > in.dir/a.b.c
check dots 0 "" "" -- "$folio" in.dir/a.b.c
expect dots-name test -f latex/tex/a.b.tex
printf 'x\n' > notes.
check trailing-dot 0 "" "" -- "$folio" notes.
expect trailing-dot-name test -f latex/tex/notes.tex
printf 'x\n' > README
check no-dot 0 "" "" -- "$folio" README
expect no-dot-name test -f latex/tex/README.tex
printf 'x\n' > ./--dev
check dev-as-source 0 "" "" -- "$folio" -- --dev
expect dev-as-source-name test -f latex/tex/--dev.tex
expect dev-as-source-no-dev-layout test ! -e ../latex

check missing 1 "" "folio: cannot read nope.md: No such file or directory
" -- "$folio" nope.md
expect missing-no-output test ! -e latex/tex/nope.tex
# A source that cannot be read makes no folder, in either layout.
mkdir -p "$work/bare/sub/dir.md"
cd "$work/bare/sub" || exit 1
while IFS=';' read -r name args reason; do
  read -ra argv <<< "$args"
  check "unreadable-$name" 1 "" "folio: cannot read ${argv[0]}: $reason
" -- "$folio" "${argv[@]}"
  expect "unreadable-$name-no-folder" test "$(ls -A . ..)" = "$(printf '.:\ndir.md\n\n..:\nsub')"
done <<'EOF'
missing;nope.md;No such file or directory
missing-dev;nope.md --dev;No such file or directory
missing-pdf-dev;nope.md --pdf --dev;No such file or directory
folder;dir.md;Is a directory
EOF
cd "$work/proj/sub" || exit 1
check folder 1 "" "folio: cannot read in.dir: Is a directory
" -- "$folio" in.dir
: > empty.md
check empty 1 "" "${esc}[1;31mLine 1${esc}[0m: syntax error, unexpected EoF
   1 |
     | ^
" -- env FORCE_COLOR=1 "$folio" empty.md
expect empty-no-output test ! -e latex/tex/empty.tex

# A failed run leaves the earlier output as it was.
before=$(cat latex/tex/doc.tex)
printf '# Hi\n\351bad\n' > doc.md
check syntax-error 1 "" "${esc}[1;31mLine 2${esc}[0m: invalid character
   2 | ?bad
     | ^ byte 0xE9
" -- env FORCE_COLOR=1 "$folio" doc.md
expect earlier-output-kept test "$(cat latex/tex/doc.tex)" = "$before"
expect no-temp-left test -z "$(ls latex/tex | grep -v '\.tex$')"

# Running twice overwrites.
printf '# Second\n' > doc.md
check rerun 0 "" "" -- "$folio" doc.md
expect rerun-content grep -q 'Second' latex/tex/doc.tex
# The same output again leaves the file and its time stamp alone.
touch -d '2001-02-03 04:05:06' latex/tex/doc.tex
check rerun-same 0 "" "" -- "$folio" doc.md
expect rerun-same-kept test "$(stat -c %Y latex/tex/doc.tex)" = "$(date -d '2001-02-03 04:05:06' +%s)"
expect rerun-same-no-temp test -z "$(ls latex/tex | grep -v '\.tex$')"
# Output of the same length but other bytes is written.
printf '# Secunt\n' > doc.md
check rerun-same-size 0 "" "" -- "$folio" doc.md
expect rerun-same-size-content grep -q 'Secunt' latex/tex/doc.tex

# An output folder that cannot be written (file permissions do not bind root).
if [ "$(id -u)" != 0 ]; then
  chmod 500 latex/tex
  check unwritable 1 "" "folio: cannot write latex/tex/doc.tex: Permission denied
" -- "$folio" doc.md
  chmod 700 latex/tex
else
  rm -rf latex/tex && printf 'not a folder' > latex/tex
  check unwritable 1 "" "folio: cannot write latex/tex/doc.tex: Not a directory
" -- "$folio" doc.md
  rm -f latex/tex
fi

# A database file that cannot be written fails the run; the document is still written.
printf '```bib\n[k]: misc {\n  note: n\n}\nbib```\n' > bib.md
rm -rf latex/bib && printf 'not a folder' > latex/bib
check bib-unwritable 1 "" "folio: cannot write latex/bib/bibliography.bib: Not a directory
" -- "$folio" bib.md
expect bib-unwritable-tex grep -q printbibliography latex/tex/bib.tex
rm -f latex/bib
rm -rf ../latex/bib && mkdir -p ../latex && printf 'not a folder' > ../latex/bib
check bib-unwritable-dev 1 "" "folio: cannot write ../latex/bib/bibliography.bib: Not a directory
" -- "$folio" bib.md --dev
rm -rf ../latex
check bib-written 0 "" "" -- "$folio" bib.md
expect bib-file grep -q '^@MISC {$' latex/bib/bibliography.bib
touch -d '2001-02-03 04:05:06' latex/bib/bibliography.bib
check bib-same 0 "" "" -- "$folio" bib.md
expect bib-same-kept test "$(stat -c %Y latex/bib/bibliography.bib)" = "$(date -d '2001-02-03 04:05:06' +%s)"

# Colour codes only where someone sees them: a terminal (here a pty made by
# script), or any stream with FORCE_COLOR; never a file or pipe, nor with
# NO_COLOR or TERM=dumb. FORCE_COLOR wins, so that the exact texts can be
# checked anywhere.
printf '!--\nnumbered: maybe\n--!\n# Uno\ndos\177\n' > color.md
plain="Line 5: invalid character
   5 | dos?
     |    ^ byte 0x7F (DEL)
"
colored="${esc}[1;31mLine 5${esc}[0m: invalid character
   5 | dos?
     |    ^ byte 0x7F (DEL)
"
uncolored=(env -u FORCE_COLOR -u NO_COLOR)
check color-file 1 "" "$plain" -- "${uncolored[@]}" "$folio" color.md
check color-no-color 1 "" "$plain" -- "${uncolored[@]}" NO_COLOR=1 "$folio" color.md
check color-empty-force 1 "" "$plain" -- "${uncolored[@]}" FORCE_COLOR= "$folio" color.md
check color-force 1 "" "$colored" -- "${uncolored[@]}" FORCE_COLOR=1 "$folio" color.md
check color-force-wins 1 "" "$colored" -- "${uncolored[@]}" NO_COLOR=1 FORCE_COLOR=1 "$folio" color.md
check color-dumb-force-wins 1 "" "$colored" -- "${uncolored[@]}" TERM=dumb FORCE_COLOR=1 "$folio" color.md
# Every kind of warning: an unused footnote, a value replaced, a language
# without highlighting.
printf '!--\nnumbered: maybe\n--!\n# Uno\nSee[^u].\n\n[^u]: used\n[^x]: never used\n\n```klingon\nx\n```\n' > warn.md
warn_colored="${esc}[1;33mLine 8${esc}[0m: footnote [^x] is defined but never referenced
The ${esc}[1;33mnumbered${esc}[0m parameter will take the default value
${esc}[1;33mLine 10${esc}[0m: no highlighting for the language \"klingon\": the code is printed plain
"
warn_plain=$(printf '%s' "$warn_colored" | sed 's/\x1b\[[0-9;]*m//g'; echo x)
warn_plain=${warn_plain%x}
printf '%s' "$warn_plain" > warn.want
check warning-file 0 "$warn_plain" "" -- "${uncolored[@]}" "$folio" warn.md
check warning-no-color 0 "$warn_plain" "" -- "${uncolored[@]}" NO_COLOR=1 "$folio" warn.md
check warning-force 0 "$warn_colored" "" -- "${uncolored[@]}" FORCE_COLOR=1 "$folio" warn.md

# A source read through a pipe comes in pieces, and the scanner moves what it
# holds at every refill: lines are still counted right far down a long one.
for i in $(seq 1 2000); do printf '# Part %d\n\n| a | b |\n| c | d |\n\n' "$i"; done > long.md
printf 'text \377\n' >> long.md
check pipe-line-count 1 "" "Line 10001: invalid character
10001 | text ?
      |      ^ byte 0xFF
" -- "${uncolored[@]}" sh -c "cat long.md | '$folio' /dev/stdin"
# A pipe cannot be read back: the line an error names comes from what the
# scanner holds, also when it opened a block far above the end.
printf 'Intro.\n$$\nx = 1\n' > open-display.md
check pipe-open-display 1 "" 'Line 2: unbalanced "$$": the display has no closing "$$"
   2 | $$
     | ^
' -- "${uncolored[@]}" sh -c "cat open-display.md | '$folio' -"
# On a terminal standard output and standard error are both the pty, whose
# line feeds come out as CR LF.
if have script; then
  crlf() { sed 's/$/\r/'; }
  check color-terminal 1 "$(printf '%s' "$colored" | crlf)
" "" -- "${uncolored[@]}" timeout 20 script -qec "$folio color.md" /dev/null </dev/null
  check color-terminal-no-color 1 "$(printf '%s' "$plain" | crlf)
" "" -- "${uncolored[@]}" NO_COLOR=1 timeout 20 script -qec "$folio color.md" /dev/null </dev/null
  check color-terminal-dumb 1 "$(printf '%s' "$plain" | crlf)
" "" -- "${uncolored[@]}" TERM=dumb timeout 20 script -qec "$folio color.md" /dev/null </dev/null
  check warning-terminal 0 "$(printf '%s' "$warn_colored" | crlf)
" "" -- "${uncolored[@]}" timeout 20 script -qec "$folio warn.md" /dev/null </dev/null
  check warning-terminal-no-color 0 "$(printf '%s' "$warn_plain" | crlf)
" "" -- "${uncolored[@]}" NO_COLOR=1 timeout 20 script -qec "$folio warn.md" /dev/null </dev/null
  # Only the terminal stream gets colour: the warnings to a pipe or a file stay plain.
  check warning-terminal-stdout-piped 0 "" "" -- "${uncolored[@]}" timeout 20 script -qec \
    "$folio warn.md | cmp -s - warn.want" /dev/null </dev/null
  rm -f warn.out
  check warning-terminal-stdout-to-file 0 "" "" -- "${uncolored[@]}" timeout 20 script -qec \
    "$folio warn.md > warn.out" /dev/null </dev/null
  expect warning-terminal-stdout-to-file-plain cmp -s warn.out warn.want
else
  echo "SKIP terminal colour cases: script (util-linux) not found"
fi

finish
