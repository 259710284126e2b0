#!/usr/bin/env bash
# Times folio on one pipe table of 1, 2, 4 and 8 MB. The cost per row should
# stay about the same from size to size; a growing figure means a quadratic path.
#   bench/table_bench.sh [FOLIO] [RUNS]    (defaults: build/folio, 5 runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folio=$(realpath "${1:-$root/build/folio}")
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

printf '%6s %9s %10s %10s %12s\n' MB rows median_s mean_s ns_per_row
for mb in 1 2 4 8; do
  # Header, alignment row, then data rows of about 32 bytes until the size is reached.
  awk -v bytes=$((mb * 1024 * 1024)) 'BEGIN {
    print "![Bench;style2-teal]{"
    print "Name|Value|Unit|Note"
    print ":--|<->|:-:|--:"
    n = 0
    while (size < bytes) {
      line = sprintf("row%d|%d.%02d|kg|note %d", n, n, n % 100, n % 7)
      print line
      size += length(line) + 1
      n++
    }
    print "}"
    print n > "rows.txt"
  }' > "table$mb.md"
  rows=$(cat rows.txt)
  times=()
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$folio" "table$mb.md" >/dev/null
    end=$(date +%s%N)
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v mb="$mb" -v rows="$rows" '
    { t[NR] = $1; sum += $1 }
    END {
      median = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
      printf "%6d %9d %10.3f %10.3f %12.0f\n", mb, rows, median / 1e9, sum / NR / 1e9, median / rows
    }'
done
