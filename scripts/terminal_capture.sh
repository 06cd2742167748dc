#!/usr/bin/env bash
# A capture of hlx520-flash writing the simulated radio on a terminal, at the pace of a real 19200-baud line:
# the run goes through `script` (so hlx520-flash sees a terminal and draws its bar in place), and the screen
# it leaves is rendered as text (carriage returns and line clears applied) and, when ImageMagick is there,
# as a PNG. scripts/console_capture.sh checks the same write's screen in a real terminal, on Linux and Wine.
#
#   scripts/terminal_capture.sh [folder]     (default: docs/; build folder: $BUILD_DIR or build/)
#
# Writes <folder>/terminal-write.txt (the screen at the end), terminal-write-running.txt (the screen while
# the high area is written) and, with ImageMagick, terminal-write.png. Takes about a minute and a half.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/capture_lib.sh
source scripts/capture_lib.sh
capture_setup terminal_capture.sh "${1:-docs}"

WORK=$(mktemp -d)
SIM_PID=
trap '[ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
# shellcheck source=testing/sh/sim_lib.sh
source testing/sh/sim_lib.sh
start_sim_in "$WORK" - --once --pace --erase-ms 2 ||
  { echo "terminal_capture.sh: the simulator did not start" >&2; exit 1; }

# The typescript keeps every byte the terminal got; a terminal of 80 columns, as `script` gives one here.
script -q -e -c "stty cols 80 rows 24; '$FLASH' write --port '$PTY' --yes --no-log" "$WORK/typescript" >/dev/null </dev/null
wait "$SIM_PID" || true
SIM_PID=

# The screen a terminal shows for these bytes: each line as its last redraw left it.
render() {
  tr -d '\000' | sed 's/\x1b\[K//g' | awk '{ sub(/\r$/, ""); n = split($0, parts, "\r"); print parts[n] }' |
    grep -v '^Script \(started\|done\)' | sed 's/ *$//'
}
mkdir -p "$folder"
render <"$WORK/typescript" | sed '/^$/d' >"$folder/terminal-write.txt"
# The screen while the high area is written: the typescript cut after the first redraw past 60 %.
at=$(grep -abo $'\r\\[[#.]*\\]  *6[0-9]%' "$WORK/typescript" | head -n 1 | cut -d: -f1)
if [ -n "$at" ]; then
  length=$(tail -c +"$((at + 2))" "$WORK/typescript" | grep -abo -m 1 $'\r' | head -n 1 | cut -d: -f1)
  head -c "$((at + 1 + length))" "$WORK/typescript" | render | sed '/^$/d' >"$folder/terminal-write-running.txt"
fi
echo "$folder/terminal-write.txt"

source="$folder/terminal-write-running.txt"
[ -f "$source" ] || source="$folder/terminal-write.txt"
text_picture "$source" "$folder/terminal-write.png"
