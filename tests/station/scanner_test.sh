#!/usr/bin/env bash
# A work order scanned into the running station as a scanner in keyboard mode types it: xdotool types
# "WO-123" and Enter into the window while the focus is on a tile's button, not in the work order field.
# The radio written before the scan carries no work order; the next three radios put on the same cable (the
# simulator's control file swaps them) carry WO-123, and the log lists exactly those three for it.
# Usage: scanner_test.sh STATION SIM FLASH   (run under xvfb-run, with a window manager: scripts/with_wm.sh)
set -uo pipefail
STATION=$1
SIM=$2
FLASH=$3
# shellcheck source=testing/sh/sim_lib.sh
source "$(dirname "$0")/../../testing/sh/sim_lib.sh"
work=$(mktemp -d)
pids=()
end_all() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap end_all EXIT
fail() { echo "scanner_test: $*" >&2; exit 1; }
command -v xdotool >/dev/null || fail "no xdotool: run scripts/deps.sh"

records() { cat "$work"/log/*/*.jsonl 2>/dev/null; }
# wait_records N: until the log holds N records, while the station runs.
wait_records() {
  for _ in $(seq 1200); do
    [ "$(records | wc -l)" -ge "$1" ] && return 0
    kill -0 "$station" 2>/dev/null || fail "the station ended: $(cat "$work/out")"
    sleep 0.1
  done
  fail "no record $1 in two minutes: $(records)"
}
# Another radio on the cable, blank and faultless: the station takes it as new.
swap_in() {
  echo "serial $1" >"$work/control.new"
  mv "$work/control.new" "$work/control"
}

mkdir -p "$work/a" "$work/log"
start_sim_in "$work/a" "$work/a/err" --serial 520000000050 --control "$work/control" || fail "no simulator"
pids+=("$SIM_PID")
ln -s "$PTY" "$work/cable"
XDG_CONFIG_HOME=$work/config HLX520_FLASH=$FLASH "$STATION" --slot "$work/cable=bench" --log "$work/log" \
  --name bench-wo --interval 0.3 --start >"$work/out" 2>&1 &
station=$!
pids+=("$station")
wait_records 1

window=$(timeout 30 xdotool search --sync --name "HLX-520 Station" | head -n 1)
[ -n "$window" ] || fail "no window named HLX-520 Station"
xdotool windowactivate --sync "$window" || fail "the window cannot be activated"
# The work order field is the first control and has the focus; Shift+Tab takes it round to the last tile's
# button, so that no field is focused and Enter lands on a button, as it does on a bench.
xdotool key --clearmodifiers shift+Tab
sleep 0.3
xdotool type --delay 15 "WO-123"
xdotool key Return
# The keys go through the X server's queue; the next radio comes once the window has had a moment to take
# them.
sleep 1

for serial in 520000000051 520000000052 520000000053; do
  swap_in "$serial"
  wait_records $(($(records | wc -l) + 1))
done

# Each record with its serial and work order (none for the first).
table=$(records | python3 -c '
import json, sys
for line in sys.stdin:
    r = json.loads(line)
    print(r["serial"], r.get("work_order", "-"), r["result"])')
expected="520000000050 - written
520000000051 WO-123 written
520000000052 WO-123 written
520000000053 WO-123 written"
[ "$table" = "$expected" ] || fail "the records are not the scan's:
$table
expected:
$expected"

# The log filtered by the work order, where hlx520-flash log has the filter.
if "$FLASH" log --help 2>/dev/null | grep -q -- '--work-order'; then
  listed=$("$FLASH" log --log "$work/log" --work-order WO-123) || fail "log --work-order ended with $?"
  for serial in 520000000051 520000000052 520000000053; do
    grep -q "$serial" <<<"$listed" || fail "log --work-order WO-123 does not list $serial: $listed"
  done
  ! grep -q 520000000050 <<<"$listed" || fail "log --work-order WO-123 lists the radio before the scan: $listed"
  echo "scanner_test: log --work-order WO-123 lists exactly the three"
else
  echo "scanner_test: hlx520-flash log has no --work-order; the records' work_order fields were checked"
fi
echo "scanner_test: the scanned work order reached the next three records"
