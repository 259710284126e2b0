#!/usr/bin/env bash
# Benchmark: installs what is missing (through scripts/setup.sh, which also
# makes the default build), builds folio in Release mode and the floor program
# (bench/floor.cc) into build-bench/, generates the documents into
# build-bench/work/docs/ and times folio on 1 to 64 MB of every document kind,
# headed prose side by side with the floor, cmark and cat, then the very large
# and deep inputs, the start-up on the showcase and --pdf against latexmk.
# Writes the results into bench/README.md.
#   bench/run.sh           full run (a few minutes)
#   bench/run.sh --quick   1 to 8 MB only, README left alone
#   bench/run.sh --quick --kinds line,list1,table1   only those kinds
#   bench/run.sh --edits   edit to PDF only (bench/edit_pdf.py), README left alone
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh python3=python3 cmark=cmark /usr/bin/time=time pdftotext=poppler-utils pdftoppm=poppler-utils >/dev/null

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLIO_TESTS=OFF >/dev/null
cmake --build build-bench >/dev/null
"${CXX:-c++}" -std=c++20 -O2 -o build-bench/floor bench/floor.cc
mkdir -p build-bench/work
exec python3 bench/measure.py "$PWD/build-bench/folio" "$PWD/build-bench/floor" "$PWD/build-bench/work" \
  bench/README.md "$@"
