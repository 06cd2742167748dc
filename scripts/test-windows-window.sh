#!/usr/bin/env bash
# The Windows window under Wine, in Wine's 1024x768 virtual desktop (win32_window_drive.exe): a whole Write
# through the real main dialog into the Linux simulator through COM5, the start-up window, a box that
# handles a worker's send, the splash and the hidden gesture. With --shots, the main dialog, the
# question and the closing box are also saved as docs/windows-main.png, docs/windows-question.png and
# docs/windows-write.png.
# Usage: scripts/test-windows-window.sh [--shots]   (after scripts/build.sh and scripts/build-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
shots=0
[ "${1:-}" = --shots ] && shots=1
drive=build-win/tests/win32/win32_window_drive.exe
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

# COM5 is pinned for the port list of this build (the Windows port search names COM ports by number).
export HLX520_COM5='\\.\COM5'
failed=0
# run_drive NAME ARGS...: one scenario of the drive in Wine's virtual desktop; with --shots, the write's
# markers (<name>.wait) are turned into pictures as they come.
run_drive() {
  local name=$1
  shift
  HLX520_SHOT_DIR=
  ((shots)) && [ "$name" = write ] && HLX520_SHOT_DIR=$(winepath -w "$out/shots")
  export HLX520_SHOT_DIR
  wine explorer /desktop=hlx,1024x768 "$drive" "$@" >"$out/$name.out" 2>"$out/$name.err" &
  local wine_pid=$!
  while kill -0 "$wine_pid" 2>/dev/null; do
    for marker in "$out"/shots/*.wait; do
      [ -e "$marker" ] || continue
      sleep 0.5  # the last paint of the box reaches the screen
      import -window root "docs/windows-$(basename "$marker" .wait).png"
      rm -f "$marker"
    done
    sleep 0.1
  done
  wait "$wine_pid" || true
  tr -d '\r' <"$out/$name.out" >"$out/$name.txt"  # the program writes Windows line ends
  if grep -qx PASSED "$out/$name.txt"; then
    echo "ok: $name"
  else
    cat "$out/$name.txt"
    echo "FAIL: $name (see $out)"
    failed=1
  fi
}
run_drive write write 5
run_drive startup startup
run_drive sends sends
run_drive splash splash
run_drive gesture gesture
((failed == 0)) && echo "windows window: a Write through the real dialog ends in \"Writing completed.\"; start-up, boxes, splash and gesture as on Linux"
exit "$failed"
