#!/usr/bin/env bash
# The bash completion: the function is called as bash calls it, with
# COMP_WORDS and COMP_CWORD set, in a folder of sources, other files and a
# subfolder; it needs bash only, not the bash-completion package.
# usage: completion_test.sh COMPLETION WORKDIR
set -u
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" || exit 1
completion=$1
work=$2
scratch "$work" chapters
cd "$work" || exit 1
touch doc.md notes.md 'my notes.md' plot.png chapters/one.md

# shellcheck source=/dev/null
. "$completion" || exit 1
case $(complete -p folio 2>/dev/null) in
  *"-F _folio"*) pass ;;
  *) fail registered "complete -p folio: $(complete -p folio 2>&1)" ;;
esac

# offered INDEX WORD...: the candidates, sorted and joined by commas, for
# the command line "folio WORD..." with the cursor at the end of word INDEX.
offered() {
  COMP_CWORD=$1
  shift
  COMP_WORDS=(folio "$@")
  COMP_LINE="folio $*"
  COMP_POINT=${#COMP_LINE}
  _folio folio "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  [ "${#COMPREPLY[@]}" -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd, -
}

# The words after folio, the cursor at the end of the last ("." for an empty
# word after a blank) | the candidates.
while IFS='|' read -r line want; do
  read -ra words <<<"$line"
  [ "${words[-1]}" = . ] && words[-1]=
  got=$(offered "${#words[@]}" "${words[@]}")
  if [ "$got" = "$want" ]; then pass; else fail "folio $line" "got \"$got\", want \"$want\""; fi
done <<'CASES'
.|chapters,doc.md,my notes.md,notes.md
n|notes.md
m|my notes.md
c|chapters
chapters/|chapters/one.md
p|plot.png
-|--dev,--help,--name,--output,--pdf,--version,--watch,-h
--p|--pdf
--v|--version
--help .|
doc.md --help .|
doc.md .|--dev,--name,--output,--pdf,--watch
doc.md --p|--pdf
doc.md -|--dev,--name,--output,--pdf,--watch
doc.md --pdf .|--dev,--name,--output,--watch
doc.md --dev .|--name,--pdf,--watch
doc.md --pdf --watch --d|--dev
doc.md --watch --dev .|--name,--pdf
doc.md --pdf --watch .|--dev,--name,--open,--output
--watch doc.md --pdf --o|--open,--output
doc.md --watch --o|--output
doc.md --pdf --o|--output
doc.md --pdf --watch --open .|--dev,--name,--output
--pdf .|chapters,doc.md,my notes.md,notes.md
--pdf --d|--dev
--pdf doc.md .|--dev,--name,--output,--watch
-o .|chapters
doc.md --output c|chapters
--output=x doc.md --|--name,--pdf,--watch
doc.md -o chapters .|--name,--pdf,--watch
--name .|
--name x .|chapters,doc.md,my notes.md,notes.md
--name x doc.md -|--dev,--output,--pdf,--watch
doc.md extra .|
doc.md extra --d|
-- .|chapters,doc.md,my notes.md,notes.md
-- --|
doc.md -- .|
CASES

# The cursor before words already typed: these count as used.
got=$(offered 2 doc.md '' --pdf)
if [ "$got" = "--dev,--name,--output,--watch" ]; then pass; else fail "folio doc.md _ --pdf" "got \"$got\""; fi
# Before a source already typed: the options.
got=$(offered 1 '' doc.md)
if [ "$got" = "--dev,--name,--output,--pdf,--watch" ]; then pass; else fail "folio _ doc.md" "got \"$got\""; fi

finish
