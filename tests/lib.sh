# shellcheck shell=bash
# Helpers shared by the shell tests; each sources it from its own folder:
#   . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# A script counts its checks with pass/fail/expect and ends with finish.

passes=0
fails=0
# The expected messages carry a terminal's colour codes.
# shellcheck disable=SC2034  # used by the scripts
esc=$'\e'

pass() { passes=$((passes + 1)); }
# fail NAME [DETAIL]
fail() {
  if [ $# -gt 1 ]; then echo "FAIL $1: $2"; else echo "FAIL $1"; fi
  fails=$((fails + 1))
}
# expect NAME COMMAND...: passes when COMMAND succeeds.
expect() {
  local name=$1
  shift
  if "$@"; then pass; else fail "$name"; fi
}
# finish: the tally, and the script's status.
finish() {
  echo "$passes passed, $fails failed"
  [ "$fails" = 0 ]
  exit
}

# scratch DIR [SUBDIR...]: DIR made empty for this run, with the SUBDIRs
# under it. What a run leaves there stays to be looked at until the next.
scratch() {
  local dir=$1 sub
  shift
  rm -rf "$dir" && mkdir -p "$dir" || exit 1
  for sub in "$@"; do mkdir -p "$dir/$sub" || exit 1; done
}

# capture COMMAND...: runs it and leaves status, out and err, each exactly as
# written, final line feeds included.
capture() {
  local err_file
  err_file=$(mktemp "${TMPDIR:-/tmp}/folio_test_err.XXXXXX") || exit 1
  out=$("$@" 2>"$err_file"; echo "#$?")
  status=${out##*#}
  out=${out%#*}
  err=$(cat "$err_file"; echo x)
  err=${err%x}
  rm -f "$err_file"
}
# show_run: the last capture, for a failure message.
show_run() {
  echo "  status: $status"
  echo "  stdout: $(printf %q "$out")"
  echo "  stderr: $(printf %q "$err")"
}
# fail_run NAME: a failed check, with the last capture.
fail_run() {
  fail "$1"
  show_run
}
# expect_run NAME STATUS STDOUT STDERR: the last capture, exactly.
expect_run() {
  if [ "$status" = "$2" ] && [ "$out" = "$3" ] && [ "$err" = "$4" ]; then
    pass
  else
    fail "$1"
    echo "  status: $status (want $2)"
    echo "  stdout: $(printf %q "$out") (want $(printf %q "$3"))"
    echo "  stderr: $(printf %q "$err") (want $(printf %q "$4"))"
  fi
}
# check NAME STATUS STDOUT STDERR -- COMMAND...: capture, then expect_run.
check() {
  local name=$1 want_status=$2 want_out=$3 want_err=$4
  shift 5
  capture "$@"
  expect_run "$name" "$want_status" "$want_out" "$want_err"
}

have() { command -v "$1" >/dev/null; }
# require_tools TOOL...: exits 77 (ctest's skip) when one is missing;
# $install_hint, if set, says how to get them.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! have "$tool"; then
      echo "SKIPPED: $tool is not installed${install_hint:+ ($install_hint)}"
      exit 77
    fi
  done
}
