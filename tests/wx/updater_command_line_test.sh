#!/usr/bin/env bash
# hlx520-updater's command line without a display: a lone --help prints what an operator may pass and
# exits 0 without a window, and never names the designer keyword; any other command line (the keyword,
# unknown words, --help among other words) still goes on to open the window, which fails here.
#   updater_command_line_test.sh <hlx520-updater> <designer keyword>
set -uo pipefail
program=$1
keyword=$2
failed=0
fail() { echo "FAIL: $*"; failed=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the program with no display at all; sets status, out and err.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$@" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

run --help
[ "$status" -eq 0 ] || fail "--help exited $status; stderr: $err"
[ -z "$err" ] || fail "--help wrote to standard error: $err"
grep -q '^Usage: hlx520-updater' <<<"$out" || fail "--help prints no usage line: $out"
for option in --help --version; do
  grep -qE "^ +$option " <<<"$out" || fail "--help does not list $option: $out"
done
grep -qiw -- "$keyword" <<<"$out" && fail "--help names the designer keyword: $out"

# words (separated by |)     every one of them must reach the window
window_cases=(
  "$keyword"
  "frobnicate"
  "--help|$keyword"
  "--help|--help"
  "-h"
)
for words in "${window_cases[@]}"; do
  IFS='|' read -r -a args <<<"$words"
  run "${args[@]}"
  [ "$status" -eq 1 ] || fail "'${args[*]}' exited $status, expected 1 (no display)"
  grep -qF "hlx520-updater: cannot open the display" <<<"$err" || fail "'${args[*]}' did not try the window: $err"
  [ -z "$out" ] || fail "'${args[*]}' printed: $out"
done
[ $failed -eq 0 ] && echo "hlx520-updater: --help without a display, every other command line to the window"
exit $failed
