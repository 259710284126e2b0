#!/usr/bin/env bash
# Sets up, builds and compiles the bundled example into out/example/latex/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
rm -rf out/example
mkdir -p out/example
cp -r examples/. out/example/
cd out/example
../../build/folio showcase.md
echo "example: wrote out/example/latex/tex/showcase.tex"
