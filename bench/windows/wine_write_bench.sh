#!/usr/bin/env bash
# The paced full update of the embedded image, once by hlx520-flash on Linux straight to the simulator's
# pseudo-terminal and once by hlx520-flash.exe under Wine through the Wine COM port COM5 (mapped by
# scripts/test-windows.sh), each as its wall time over the line time of the bytes it carried (the
# simulator's tally). One run of each, in the Windows tests' Wine prefix.
# Usage: bench/windows/wine_write_bench.sh [build] [build-win]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build} win=${2:-build-win}
export WINEPREFIX=$PWD/$win/wine
SIM=$PWD/$build/tools/radio_sim/hlx520-radio-sim
# shellcheck source=../../testing/sh/sim_lib.sh
source testing/sh/sim_lib.sh
ROOT=$PWD
# shellcheck source=../../scripts/wine_lib.sh
source scripts/wine_lib.sh
work=$(mktemp -d)
trap 'wine_stop; rm -rf "$work"' EXIT
link=$PWD/$win/ports/com5

# run NAME PORT_OR_EMPTY COMMAND...: one paced full update; @PORT@ in the command is the port to use.
run() {
  local name=$1 link_it=$2
  shift 2
  start_sim_in "$work" "$work/sim.err" --once --pace --tally "$work/tally" || { echo "$name: no simulator"; return 1; }
  local port=$PTY
  if [ "$link_it" = yes ]; then ln -sfn "$PTY" "$link"; port=COM5; fi
  local start end status=0
  start=$(date +%s.%N)
  "${@//@PORT@/$port}" </dev/null >/dev/null 2>"$work/flash.err" || status=$?
  end=$(date +%s.%N)
  # A write that failed may have left the simulator waiting for a client.
  [ "$status" -eq 0 ] || kill "$SIM_PID" 2>/dev/null
  wait "$SIM_PID" || true
  [ "$status" -eq 0 ] || { echo "$name: the write ended with $status: $(tail -n 2 "$work/flash.err")"; return 1; }
  local line
  line=$(awk '$1 == "line-time-ns" {print $2 / 1e9}' "$work/tally")
  awk -v n="$name" -v w="$(echo "$end - $start" | bc)" -v l="$line" \
    'BEGIN { printf "%-28s wall %7.2f s  line %7.2f s  wall/line %.4f\n", n, w, l, w / l }'
}

run "Linux hlx520-flash" no "$build/cli/hlx520-flash" write --port @PORT@ --yes --quiet --no-log
wine_start "$work/wine"
wine_map_com 5 /dev/null "$PWD/$win/ports"
run "Wine hlx520-flash.exe COM5" yes wine "$win/cli/hlx520-flash.exe" write --port @PORT@ --yes --quiet --no-log
ln -sfn /dev/null "$link"
