#!/usr/bin/env bash
# A capture of hlx520-flash station on a terminal with three simulated slots: one radio written and still
# connected, one that refuses a record, and one being written at the pace of a real line. The screen is taken
# while the third one writes and rendered as text (scripts/render_screen.py), as README shows it.
#
#   scripts/station_capture.sh [folder]     (default: docs/; build folder: $BUILD_DIR or build/)
#
# Writes <folder>/terminal-station.txt and, with ImageMagick, terminal-station.png. Takes about half a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/capture_lib.sh
source scripts/capture_lib.sh
capture_setup station_capture.sh "${1:-docs}"

WORK=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$WORK"' EXIT
# shellcheck source=testing/sh/sim_lib.sh
source testing/sh/sim_lib.sh
ports=()
slot() {
  mkdir -p "$WORK/$1"
  start_sim_in "$WORK/$1" /dev/null "${@:2}" || { echo "station_capture.sh: the simulator did not start" >&2; exit 1; }
  pids+=("$SIM_PID")
  ports+=(--port "$PTY")
}
slot a --appear-after 1 --serial 520000123456
slot b --appear-after 2 --serial 520000123457 --nak-record 300
slot c --appear-after 4 --serial 520000123458 --pace --erase-ms 2

# A terminal of 80 columns; the station runs until the interrupt a timeout sends it, as Ctrl-C would.
script -q -f -e -c "stty cols 80 rows 24; timeout -s INT 26 '$FLASH' station --yes --interval 1 --no-log ${ports[*]}" \
  "$WORK/typescript" >/dev/null </dev/null &
script_pid=$!
sleep 22
cp "$WORK/typescript" "$WORK/snapshot"
wait "$script_pid" || true

mkdir -p "$folder"
python3 scripts/render_screen.py "$WORK/snapshot" 80 >"$folder/terminal-station.txt"
echo "$folder/terminal-station.txt"
text_picture "$folder/terminal-station.txt" "$folder/terminal-station.png"
