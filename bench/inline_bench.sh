#!/usr/bin/env bash
# Times the inline markup conversion on one huge text line and on one huge
# list body, both dense with characters to escape. Linear conversion shows as
# a time that roughly doubles with the input size.
#   bench/inline_bench.sh [FOLIO] [SIZES_MB...]   (default: build/folio, 1 2 4 8)
set -euo pipefail
cd "$(dirname "$0")/.."
folio=${1:-build/folio}
shift || true
sizes=${*:-1 2 4 8}
runs=5
[ -x "$folio" ] || { echo "inline_bench: no binary at $folio (build first)" >&2; exit 1; }
folio=$(realpath "$folio")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes a document of about $2 MB of kind $1 to stdout.
generate() {
  python3 - "$1" "$2" <<'PY'
import sys
kind, mb = sys.argv[1], int(sys.argv[2])
size = mb * 1024 * 1024
if kind == "line":
    unit = "a_b **bold** 50% & #1 {x} x^2 ~y <t> C:\\d it's [12] *i* ~~u~~ "
    sys.stdout.write("Start " + unit * (size // len(unit)) + "\n")
else:
    unit = "- a_b **bold** 50% & #1 x^2 ~y <t> C:\\d it's [12] *i* ~~u~~\n"
    sys.stdout.write("[unordered-list]{\n" + unit * (size // len(unit)) + "}\n")
PY
}

for kind in line list; do
  prev=""
  for mb in $sizes; do
    generate "$kind" "$mb" > "$work/doc.md"
    times=()
    for _ in $(seq "$runs"); do
      start=$(date +%s%N)
      (cd "$work" && "$folio" doc.md >/dev/null)
      end=$(date +%s%N)
      times+=($(( (end - start) / 1000000 )))
    done
    sorted=($(printf '%s\n' "${times[@]}" | sort -n))
    median=${sorted[$((runs / 2))]}
    ratio=""
    if [ -n "$prev" ] && [ "$prev" -gt 0 ]; then
      ratio=$(awk -v a="$median" -v b="$prev" 'BEGIN { printf "  x%.2f", a / b }')
    fi
    printf '%-4s %3d MB  median %6d ms over %d runs%s\n' "$kind" "$mb" "$median" "$runs" "$ratio"
    prev=$median
  done
done
