#!/usr/bin/env bash
# The window layer's run-time additions on the Win32 backend under Wine (win32_dynamic_drive.exe, in Wine's
# 1024x768 virtual desktop): controls made on a shown dialog, their fonts, colours and names, a frame
# resized and a scroll bar moved, as the native windows show them.
# Usage: tests/win32/dynamic_drive.sh   (after scripts/build-windows.sh; HLX520_WIN_DIR names its folder as
# there, build-win by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
win=$(realpath -m "${HLX520_WIN_DIR:-build-win}")
drive=$win/tests/win32/win32_dynamic_drive.exe
[ -e "$drive" ] || { echo "no $drive: build first" >&2; exit 1; }
out=$win/dynamic-test
rm -rf "$out"
mkdir -p "$out"
export WINEPREFIX=${WINEPREFIX:-$win/wine}
# shellcheck source=scripts/wine_lib.sh
. scripts/wine_lib.sh
trap wine_stop EXIT
wine_start "$out"
status=0
timeout 300 wine explorer /desktop=hlx,1024x768 "$drive" >"$out/drive.out" 2>"$out/drive.err" || status=$?
tr -d '\r' <"$out/drive.out" >"$out/drive.txt"  # the program writes Windows line ends
cat "$out/drive.txt"
if [ "$status" -eq 0 ] && grep -qx PASSED "$out/drive.txt"; then
  echo "ok: the dynamic window layer on Win32"
else
  echo "FAIL: the dynamic window layer on Win32 (exit status $status, see $out)"
  exit 1
fi
