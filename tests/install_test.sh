#!/usr/bin/env bash
# The install: "cmake --install" into a scratch prefix puts the program, the
# manual page and the bash completion in place, and each works from there;
# "cpack -G DEB" packs the same files.
# usage: install_test.sh CMAKE CPACK BUILD_DIR WORKDIR VERSION
set -u
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" || exit 1
cmake=$1
cpack=$2
build=$3
work=$4
version=$5
scratch "$work" doc
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1
expect install test $? = 0
folio=$prefix/bin/folio
page=$prefix/share/man/man1/folio.1
completion=$prefix/share/bash-completion/completions/folio
expect binary test -x "$folio"
expect manual-page test -f "$page"
expect completion test -f "$completion"

# The installed program compiles a document where it is run.
cd "$work/doc" || exit 1
expect version test "$("$folio" --version)" = "v$version"
printf '# Ergebnisse\nDie Messung ist **genau**.\n' > bericht.md
expect compile "$folio" bericht.md
expect compile-output grep -qF '\section*{Ergebnisse}' latex/tex/bericht.tex
expect help-lists-watch sh -c "'$folio' --help | grep -q -- --watch"

# The manual page: it formats without warnings and tells every option, the
# exit status, the message formats and an example.
if have man; then
  text=$(MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.err" | col -b)
  expect man-no-warnings test ! -s "$work/man.err"
  for want in NAME SYNOPSIS '--dev' '--pdf' '--watch' '--version' '--help, -h' 'EXIT STATUS' \
      'Line 2: invalid character' '| ^ byte 0x0D (CR)' 'parameter will take the default value' \
      NO_COLOR FORCE_COLOR EXAMPLES 'written in'; do
    case $text in
      *"$want"*) pass ;;
      *) fail man "no \"$want\"" ;;
    esac
  done
else
  echo "SKIP manual page: man not found (Debian package man-db)"
fi

# The completion: options after the source, each once.
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _folio; echo "${COMPREPLY[*]}"' \
    _ "$completion" "$@"
}
expect completion-options test "$(complete_words folio bericht.md --)" = "--dev --pdf --watch"
expect completion-once test "$(complete_words folio bericht.md --pdf --)" = "--dev --watch"
expect completion-first test "$(complete_words folio --v)" = "--version"
expect completion-source test "$(complete_words folio be)" = "bericht.md"

# The Debian package holds the same files under /usr.
if have dpkg-deb; then
  "$cpack" -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1
  expect cpack test $? = 0
  deb=$(ls "$work"/package/folio_*.deb 2>/dev/null | head -1)
  expect deb-made test -n "$deb"
  if [ -n "$deb" ]; then
    contents=$(dpkg-deb -c "$deb")
    for f in ./usr/bin/folio ./usr/share/man/man1/folio.1 ./usr/share/bash-completion/completions/folio; do
      case $contents in
        *" $f"*) pass ;;
        *) fail deb "no $f" ;;
      esac
    done
    expect deb-depends sh -c "dpkg-deb -f '$deb' Depends | grep -q libstdc++6"
    expect deb-version test "$(dpkg-deb -f "$deb" Version)" = "$version"
  fi
else
  echo "SKIP Debian package: dpkg-deb not found"
fi

finish
