#!/usr/bin/env bash
# The manual pages: folio(5) is written from the README's section "The source
# language"; a small README gives exactly the roff expected, both pages format
# without warnings, and folio(5) holds every heading and every line of every
# code example of that section, so that a change to either shows.
# usage: manpage_test.sh CMAKE GENERATOR SOURCE_DIR BUILD_DIR WORKDIR
set -u
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" || exit 1
cmake=$1
generator=$2
source_dir=$3
build=$4
work=$5
scratch "$work"
fixture=$source_dir/tests/man/markup.md

"$cmake" -DREADME="$fixture" -DOUT="$work/markup.5" -DVERSION=9.9 -P "$generator"
expect fixture-written test -f "$work/markup.5"
if diff -u "$source_dir/tests/man/markup.5" "$work/markup.5"; then pass; else fail fixture-roff; fi

# A README without the section is an error, not an empty page.
printf '# folio\n\n## Install\n' > "$work/nosection.md"
if "$cmake" -DREADME="$work/nosection.md" -DOUT="$work/nosection.5" -DVERSION=9.9 \
    -P "$generator" 2>/dev/null; then
  fail no-section "a README without the section gave a page"
else
  pass
fi

if ! have groff; then
  echo "SKIP formatting: groff not found (Debian package groff-base)"
  [ "$fails" = 0 ] && exit 77
  finish
fi
export LC_ALL=C.UTF-8
for page in "$build/folio.1" "$build/folio.5" "$work/markup.5"; do
  warnings=$(groff -Tutf8 -man -ww -z "$page" 2>&1)
  if [ -z "$warnings" ]; then pass; else fail "warnings ${page##*/}" "$warnings"; fi
  if have man; then
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -z "$warnings" ]; then pass; else fail "man warnings ${page##*/}" "$warnings"; fi
  fi
done

# The text as a reader sees it, one output line per line, blanks squeezed.
render() {
  groff -Tutf8 -man -rLL=250n -P-cbou "$1" | sed -e 's/[[:space:]]\+/ /g' -e 's/^ //' -e 's/ $//'
}
page_text=$(render "$build/folio.5")
case $(render "$build/folio.1") in
  *"folio(5)"*) pass ;;
  *) fail see-also "folio(1) does not point at folio(5)" ;;
esac

# The README's section: its ### headings ("H" lines) and the lines of its
# fenced code ("C" lines), blanks squeezed as in the rendered page.
section=$(awk '
  fence != "" {
    if (match($0, "^" fence_char "+ *$") && RLENGTH >= length(fence)) { fence = ""; next }
    line = $0; gsub(/[[:space:]]+/, " ", line); sub(/^ /, "", line); sub(/ $/, "", line)
    if (line != "") print "C" line
    next
  }
  /^## The source language$/ { inside = 1; next }
  !inside { next }
  /^## / { exit }
  match($0, /^(```+|~~~+)/) { fence = substr($0, 1, RLENGTH); fence_char = substr(fence, 1, 1); next }
  /^### / { heading = substr($0, 5); gsub(/`/, "", heading); print "H" heading }
' "$source_dir/README.md")
headings=0
code_lines=0
while IFS= read -r item; do
  want=${item#?}
  case $item in H*) headings=$((headings + 1)) ;; C*) code_lines=$((code_lines + 1)) ;; esac
  if grep -qxF -- "$want" <<<"$page_text"; then
    pass
  else
    fail "folio.5 lacks a README line" "$want"
  fi
done <<<"$section"
# An empty extraction would pass everything above.
expect readme-section-read test "$headings" -gt 0 -a "$code_lines" -gt 0

finish
