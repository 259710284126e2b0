#!/usr/bin/env bash
# Checks that two folio binaries write the same bytes, the same messages and
# the same exit status for every generated document (or the ones named):
#   bench/compare.sh REFERENCE CANDIDATE [DOCS...]
set -euo pipefail
ref=$(realpath "$1") new=$(realpath "$2")
shift 2
docs=("$@")
[ ${#docs[@]} -gt 0 ] || docs=(build-bench/work/docs/*-[12].md)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
for d in "${docs[@]}"; do
  d=$(realpath "$d")
  name=$(basename "${d%.*}")
  for side in ref new; do
    # A failing run is compared too: its status, its messages, what it left.
    mkdir -p "$tmp/$side" && (cd "$tmp/$side" && { "${!side}" "$d" >stdout 2>stderr && echo 0 >rc || echo $? >rc; })
  done
  if ! diff -r -q "$tmp/ref" "$tmp/new" >/dev/null; then
    echo "differs: $name"
    status=1
  fi
  rm -rf "$tmp/ref" "$tmp/new"
done
[ $status = 0 ] && echo "same output for ${#docs[@]} documents"
exit $status
