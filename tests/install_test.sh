#!/usr/bin/env bash
# The install: "cmake --install" into a scratch prefix puts the program, the
# manual page and the bash completion in place, and each works from there;
# "cpack -G DEB" packs the same files with what Debian asks beside them, and
# lintian, where installed, finds nothing to object to. A build without
# GoogleTest configures too.
# usage: install_test.sh CMAKE CPACK BUILD_DIR WORKDIR VERSION
set -u
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" || exit 1
cmake=$1
cpack=$2
build=$3
work=$4
version=$5
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch "$work" doc
prefix=$work/prefix
# cache_var NAME: the build's value of a CMake cache variable.
cache_var() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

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

# The completion: options around the source, each once.
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _folio; echo "${COMPREPLY[*]}"' \
    _ "$completion" "$@"
}
expect completion-options test "$(complete_words folio bericht.md --)" = "--dev --name --output --pdf --watch"
expect completion-once test "$(complete_words folio bericht.md --pdf --)" = "--dev --name --output --watch"
expect completion-first test "$(complete_words folio --v)" = "--version"
expect completion-source test "$(complete_words folio be)" = "bericht.md"

# The Debian package holds the same files under /usr, the manual pages
# compressed, and the copyright file, changelog and README.
if have dpkg-deb; then
  "$cpack" -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1
  expect cpack test $? = 0
  deb=$(ls "$work"/package/folio_*.deb 2>/dev/null | head -1)
  expect deb-made test -n "$deb"
  if [ -n "$deb" ]; then
    files=$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { print $NF }')
    docs=./usr/share/doc/folio
    for f in ./usr/bin/folio ./usr/share/man/man1/folio.1.gz \
        ./usr/share/bash-completion/completions/folio \
        $docs/copyright $docs/changelog.gz $docs/README.md; do
      grep -qxF "$f" <<<"$files" || fail deb "no $f"
    done
    plain_pages=$(grep '^\./usr/share/man/' <<<"$files" | grep -v '\.gz$')
    expect deb-pages-compressed test -z "$plain_pages"
    expect deb-depends sh -c "dpkg-deb -f '$deb' Depends | grep -q libstdc++6"
    expect deb-version test "$(dpkg-deb -f "$deb" Version)" = "$version"
    expect deb-contact sh -c "dpkg-deb -f '$deb' Maintainer | grep -qv localhost"
    expect deb-recommends-lmodern sh -c "dpkg-deb -f '$deb' Recommends | grep -qw lmodern"
    for lang in spanish german french italian portuguese european; do
      dpkg-deb -f "$deb" Recommends Suggests | grep -qw "texlive-lang-$lang" ||
        fail deb "texlive-lang-$lang neither recommended nor suggested"
    done

    unpacked=$work/unpacked
    dpkg-deb -x "$deb" "$unpacked"
    expect deb-page-same sh -c "gzip -dc '$unpacked/usr/share/man/man1/folio.1.gz' | cmp -s - '$page'"
    # The changelog's newest entry is the version packed.
    top=$(gzip -dc "$unpacked/usr/share/doc/folio/changelog.gz" | head -1)
    case $top in
      "folio ($version) "*) pass ;;
      *) fail deb-changelog "newest entry \"$top\", want version $version" ;;
    esac
    # The copyright file is machine-readable and carries LICENSE's text.
    copyright=$unpacked/usr/share/doc/folio/copyright
    expect deb-copyright-format test "$(head -1 "$copyright")" = \
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    licence=$(sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//')
    expect deb-copyright-licence test "$licence" = "$(sed -n '/^Permission/,$p' "$source_dir/LICENSE")"

    # The program is stripped and hardened (_FORTIFY_SOURCE only where
    # optimised and without sanitizers, as the build sets it).
    if have readelf; then
      program=$unpacked/usr/bin/folio
      expect deb-stripped sh -c "! readelf -SW '$program' | grep -qE '\.(symtab|debug_info) '"
      expect deb-pie sh -c "readelf -hW '$program' | grep -q 'Type: *DYN'"
      expect deb-relro sh -c "readelf -lW '$program' | grep -q GNU_RELRO"
      expect deb-bind-now sh -c "readelf -dW '$program' | grep -q BIND_NOW"
      case $(cache_var CMAKE_BUILD_TYPE) in
        Release | RelWithDebInfo | MinSizeRel)
          if [ -z "$(cache_var FOLIO_SANITIZE)" ]; then
            expect deb-fortify sh -c "readelf -sW --dyn-syms '$program' | grep -q '__[a-z]*_chk'"
          fi ;;
      esac
    else
      echo "SKIP hardening: readelf not found (Debian package binutils)"
    fi

    # Debian's own check. No suppressions here: the one hint lintian raises
    # on folio, German words in the program, is overridden in the package
    # (packaging/lintian-overrides) with its reason.
    if have lintian; then
      lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1
      expect lintian test $? = 0
      if grep -E '^[EW]: ' "$work/lintian.log"; then fail lintian-tags; else pass; fi
    else
      echo "SKIP lintian: not found (Debian package lintian)"
    fi
  fi
else
  echo "SKIP Debian package: dpkg-deb not found"
fi

# Without GoogleTest the build configures, says that the unit tests are off
# and keeps the tests of the program.
no_gtest=$work/no-gtest
"$cmake" -S "$source_dir" -B "$no_gtest" -G "$(cache_var CMAKE_GENERATOR)" \
  -DCMAKE_CXX_COMPILER="$(cache_var CMAKE_CXX_COMPILER)" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >"$no_gtest.log" 2>&1
expect no-gtest-configure test $? = 0
expect no-gtest-message grep -q "GoogleTest not found" "$no_gtest.log"
listed=$(cd "$no_gtest" && "$(dirname "$cmake")/ctest" -N)
case $listed in
  *folio_test*) fail no-gtest "unit tests listed" ;;
  *" cli"*) pass ;;
  *) fail no-gtest "the tests of the program are missing" ;;
esac

finish
