#!/usr/bin/env bash
# Benchmark: builds folio in Release mode into build-bench/, generates the
# documents into build-bench/docs/ and times folio on 1 to 64 MB of every
# document kind, headed prose side by side with cmark and cat, then the very
# large and deep inputs. Writes the results into bench/README.md.
#   bench/run.sh           full run (a few minutes)
#   bench/run.sh --quick   1 to 8 MB only, README left alone
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v ninja >/dev/null || need+=(ninja-build)
command -v flex >/dev/null || need+=(flex)
command -v bison >/dev/null || need+=(bison)
[ -f /usr/include/FlexLexer.h ] || need+=(libfl-dev)
command -v python3 >/dev/null || need+=(python3)
command -v cmark >/dev/null || need+=(cmark)
[ -x /usr/bin/time ] || need+=(time)
if [ "${#need[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  echo "bench: installing ${need[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLIO_TESTS=OFF >/dev/null
cmake --build build-bench >/dev/null
mkdir -p build-bench/work
exec python3 bench/measure.py "$PWD/build-bench/folio" "$PWD/build-bench/work" bench/README.md "$@"
