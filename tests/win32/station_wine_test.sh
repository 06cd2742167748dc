#!/usr/bin/env bash
# hlx520-station.exe under Wine, end to end: two COM ports mapped to simulated radios on the Linux side, the
# station started with --start writes the first radio and fails the second one (a record refused), and the
# service log holds exactly one record of each, with the station's name and the work order.
# Usage: tests/win32/station_wine_test.sh   (after scripts/build.sh and scripts/build-windows.sh; HLX520_WIN_DIR
# names the Windows build folder, build-win by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
win=$(realpath -m "${HLX520_WIN_DIR:-build-win}")
SIM=$ROOT/build/tools/radio_sim/hlx520-radio-sim
station=$win/station/hlx520-station.exe
flash=$win/cli/hlx520-flash.exe
for f in "$SIM" "$station" "$flash"; do [ -e "$f" ] || { echo "no $f: build first" >&2; exit 1; }; done
out=$win/station-wine-test
rm -rf "$out"
mkdir -p "$out/log"
export WINEPREFIX=${WINEPREFIX:-$win/wine}
# shellcheck source=testing/sh/sim_lib.sh
. testing/sh/sim_lib.sh
# shellcheck source=scripts/wine_lib.sh
. scripts/wine_lib.sh
pids=()
cleanup() {
  local p
  wine_stop
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  return 0
}
trap cleanup EXIT
fail() { echo "station_wine_test: $*" >&2; exit 1; }

wine_start "$out"
n=0
while IFS= read -r options; do
  n=$((n + 1))
  mkdir -p "$out/sim-$n"
  # shellcheck disable=SC2086  # each line is a list of options
  start_sim_in "$out/sim-$n" "$out/sim-$n/err" $options || fail "no simulator"
  pids+=("$SIM_PID")
  wine_map_com $((n + 4)) "$PTY" "$out"
done <<'RADIOS'
--serial 520000130001
--serial 520000130002 --nak-record 300
RADIOS
# Wine fills its table of serial ports as its server starts.
wineserver -k || true
wineserver -w

records() { cat "$out"/log/*/*.jsonl 2>/dev/null; }
HLX520_FLASH=$(winepath -w "$flash") wine "$station" --slot COM5 --slot COM6=right --log "$(winepath -w "$out/log")" \
  --name bench-wine --work-order WO-W1 --interval 0.5 --start >"$out/station.out" 2>&1 &
station_pid=$!
for _ in $(seq 1800); do
  [ "$(records | wc -l)" -ge 2 ] && break
  kill -0 "$station_pid" 2>/dev/null || fail "the station ended: $(tail -5 "$out/station.out")"
  sleep 0.1
done
got=$(records)
[ "$(wc -l <<<"$got")" -eq 2 ] || fail "not two records: $got"
grep -q '"serial": "520000130001".*"result": "written"' <<<"$got" || fail "the first radio was not written: $got"
grep -q '"serial": "520000130002".*"result": "failed"' <<<"$got" || fail "the second radio did not fail: $got"
[ "$(grep -c '"station": "bench-wine"' <<<"$got")" -eq 2 ] || fail "records not of bench-wine: $got"
[ "$(grep -c '"work_order": "WO-W1"' <<<"$got")" -eq 2 ] || fail "records without the work order: $got"
echo "station under Wine: one radio written, one failed, each recorded once with the station and the work order"
