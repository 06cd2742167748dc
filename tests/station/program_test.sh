#!/usr/bin/env bash
# hlx520-station as built, on a virtual X server: it answers --help and refuses a bad option without a
# display, and with --start it writes the radios on its slots through the hlx520-flash the build made beside
# it (build/cli/), keeping one record a radio in its own file of the log folder.
# Usage: program_test.sh STATION SIM   (run under xvfb-run)
set -uo pipefail
STATION=$1
SIM=$2
# shellcheck source=testing/sh/sim_lib.sh
source "$(dirname "$0")/../../testing/sh/sim_lib.sh"
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "program_test: $*" >&2; exit 1; }

"$STATION" --help | grep -q -- "--slot PORT" || fail "--help names no --slot"
"$STATION" --colour red 2>"$work/err"
[ $? -eq 2 ] || fail "a bad option does not end with 2"
grep -q "Run with --help" "$work/err" || fail "a bad option does not say where help is: $(cat "$work/err")"

mkdir -p "$work/a" "$work/b" "$work/log"
start_sim_in "$work/a" "$work/a/err" --serial 520000000041 || fail "no simulator"
pids+=("$SIM_PID")
ln -s "$PTY" "$work/cable-a"
start_sim_in "$work/b" "$work/b/err" --serial 520000000042 --nak-record 300 || fail "no simulator"
pids+=("$SIM_PID")
ln -s "$PTY" "$work/cable-b"

XDG_CONFIG_HOME=$work/config "$STATION" --slot "$work/cable-a=left" --slot "$work/cable-b" --log "$work/log" \
  --name bench-sh --interval 0.5 --start >"$work/out" 2>&1 &
station=$!
pids+=("$station")
for _ in $(seq 1200); do
  [ "$(cat "$work"/log/*/*.jsonl 2>/dev/null | wc -l)" -ge 2 ] && break
  kill -0 "$station" 2>/dev/null || fail "the station ended: $(cat "$work/out")"
  sleep 0.1
done
records=$(cat "$work"/log/*/*.jsonl 2>/dev/null)
grep -q '"serial": "520000000041".*"result": "written"' <<<"$records" || fail "radio 41 not written: $records"
grep -q '"serial": "520000000042".*"result": "failed"' <<<"$records" || fail "radio 42 not failed: $records"
[ "$(grep -c '"station": "bench-sh"' <<<"$records")" -eq 2 ] || fail "records not of bench-sh: $records"
[ ! -e "$work/config/hlx520/station.ini" ] || fail "a setup from the command line was saved"
echo "program_test: the station wrote through the hlx520-flash beside it"
