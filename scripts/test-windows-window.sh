#!/usr/bin/env bash
# The Windows window under Wine: a whole Write through the real main dialog (win32_write_drive.exe) into
# the Linux simulator through COM5, in Wine's 1024x768 virtual desktop. With --shots, the main dialog, the
# question and the closing box are also saved as docs/windows-main.png, docs/windows-question.png and
# docs/windows-write.png.
# Usage: scripts/test-windows-window.sh [--shots]   (after scripts/build.sh and scripts/build-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
shots=0
[ "${1:-}" = --shots ] && shots=1
drive=build-win/tests/win32/win32_write_drive.exe
SIM=$ROOT/build/tools/radio_sim/hlx520-radio-sim
for f in "$drive" "$SIM"; do [ -e "$f" ] || { echo "no $f: build first" >&2; exit 1; }; done
out=$ROOT/build-win/window-test
rm -rf "$out"
mkdir -p "$out/shots"
# shellcheck source=testing/sh/sim_lib.sh
. testing/sh/sim_lib.sh
# shellcheck source=scripts/wine_lib.sh
. scripts/wine_lib.sh

SIM_PID=
cleanup() {
  [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null && wait "$SIM_PID" 2>/dev/null
  wine_stop
}
trap cleanup EXIT
wine_start "$out"
start_sim_in "$out" "$out/sim.err" || { echo "the simulator did not start" >&2; exit 1; }
wine_map_com 5 "$PTY" "$out"

# The drive leaves <name>.wait in the folder at each picture; the picture is taken and the marker removed.
export HLX520_SHOT_DIR=
((shots)) && HLX520_SHOT_DIR=$(winepath -w "$out/shots")
# COM5 is pinned for the port list of this build (the Windows port search names COM ports by number).
export HLX520_COM5='\\.\COM5'
wine explorer /desktop=hlx,1024x768 "$drive" 5 >"$out/drive.out" 2>"$out/drive.err" &
wine_pid=$!
while kill -0 "$wine_pid" 2>/dev/null; do
  for marker in "$out"/shots/*.wait; do
    [ -e "$marker" ] || continue
    name=$(basename "$marker" .wait)
    sleep 0.5  # the last paint of the box reaches the screen
    import -window root "docs/windows-$name.png"
    rm -f "$marker"
  done
  sleep 0.1
done
wait "$wine_pid" || true
tr -d '\r' <"$out/drive.out" >"$out/drive.txt"  # the program writes Windows line ends
cat "$out/drive.txt"
grep -qx PASSED "$out/drive.txt" || { echo "FAIL: the Write through the Windows window (see $out)" >&2; exit 1; }
echo "windows window: a Write through the real dialog ends in \"Writing completed.\""
