#!/usr/bin/env bash
# Sets up, builds and runs every test: once with g++ and warnings as errors,
# once with clang++ under the address and undefined-behaviour sanitizers,
# which also builds the fuzzer and runs it for a minute (the test "fuzz"),
# and the unit and golden tests once more with the plain byte loops in place
# of the fast scans (FOLIO_FAST_SCAN=OFF), which no other build compiles in,
# and the watch test once more with the polling watcher (FOLIO_WATCH=poll).
set -euo pipefail
cd "$(dirname "$0")/.."
# clang for the sanitizer and fuzz build; lintian for the install test's
# check of the Debian package; the TeX distribution for the typesetting
# tests (label latex), which are skipped where it is missing.
tex=texlive-latex-base,texlive-latex-recommended,texlive-latex-extra,texlive-science
tex=$tex,texlive-pictures,texlive-bibtex-extra,biber,latexmk,lmodern
# babel for the language parameter
tex=$tex,texlive-lang-spanish,texlive-lang-german,texlive-lang-french,texlive-lang-italian
tex=$tex,texlive-lang-portuguese,texlive-lang-european
scripts/setup.sh clang++=clang latexmk=$tex pdftotext=poppler-utils setpriv=util-linux \
  man=man-db script=bsdutils dpkg-shlibdeps=dpkg-dev lintian=lintian \
  tex:lmodern.sty=lmodern tex:spanish.ldf=texlive-lang-spanish tex:ngerman.ldf=texlive-lang-german \
  tex:french.ldf=texlive-lang-french tex:italian.ldf=texlive-lang-italian \
  tex:portuges.ldf=texlive-lang-portuguese tex:dutch.ldf=texlive-lang-european
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-plain -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DFOLIO_FAST_SCAN=OFF >/dev/null
cmake --build build-plain
# Only the unit and golden tests: the scripts around the binary (command
# line, watch, install, failures, --pdf) would add time, not scans.
(cd build-plain && ctest --output-on-failure -j "$jobs" -LE latex -E '^(cli|watch|install|failure|pdf\..*)$')

# The portable watcher (stat() polling), which a Linux build does not pick
# by itself: only the watch test, which is all that changes.
cmake -S . -B build-poll -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DFOLIO_TESTS=ON -DFOLIO_WATCH=poll >/dev/null
cmake --build build-poll --target folio
(cd build-poll && ctest --output-on-failure -R '^watch$')

if command -v clang++ >/dev/null; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DFOLIO_SANITIZE=address,undefined -DFOLIO_FUZZ=ON >/dev/null
  cmake --build build-asan
  (cd build-asan && ctest --output-on-failure -j "$jobs")
else
  echo "test: clang++ not found, sanitizer build skipped"
fi
