#!/usr/bin/env bash
# hlx520-flash write into the simulated radio in a real terminal (a tmux pane of 80 columns), on Linux and,
# with the Windows build, as hlx520-flash.exe under Wine through a Wine COM port: the screen each leaves is
# taken with tmux capture-pane and checked. A terminal that draws in place shows the bar once, as its last
# redraw left it, one column short of the width and ending with the job's time; no escape shows as text.
#
#   scripts/console_capture.sh [folder]     (default: build/console-capture; Linux build: $BUILD_DIR or
#                                            build/, Windows build: build-win/ when it has hlx520-flash.exe)
#
# Writes <folder>/linux.txt and <folder>/wine.txt (the screens) and exits 1 when a check fails. Takes about
# half a minute, Wine's start included.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
folder=${1:-build/console-capture}
EXE="build-win/cli/hlx520-flash.exe"
# shellcheck source=scripts/capture_lib.sh
source scripts/capture_lib.sh
capture_programs console_capture.sh
command -v tmux >/dev/null || { echo "console_capture.sh: tmux is needed" >&2; exit 1; }
mkdir -p "$folder"

WORK=$(mktemp -d)
SIM_PID=
TMUX_SOCKET=hlx520-capture-$$
wine_up=
cleanup() {
  tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null || true
  [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null
  [ -n "$wine_up" ] && wine_stop
  rm -rf "$WORK"
}
trap cleanup EXIT
# shellcheck source=testing/sh/sim_lib.sh
source testing/sh/sim_lib.sh

# capture NAME COMMAND...: runs the command in a fresh 80x30 pane and keeps the screen once it has ended.
capture() {
  local name=$1
  shift
  tmux -L "$TMUX_SOCKET" new-session -d -x 80 -y 30 "$*; echo \"exit \$?\"; sleep 600"
  for _ in $(seq 300); do
    tmux -L "$TMUX_SOCKET" capture-pane -p | grep -q '^exit [0-9]' && break
    sleep 0.2
  done
  tmux -L "$TMUX_SOCKET" capture-pane -p | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$folder/$name.txt"
  tmux -L "$TMUX_SOCKET" kill-server
  echo "$folder/$name.txt"
}

failures=0
check() {
  local name=$1 screen=$folder/$1.txt bars
  bad() { echo "console_capture.sh: $name: $*" >&2; failures=$((failures + 1)); }
  grep -q '^exit 0$' "$screen" || bad "the write did not succeed"
  grep -q $'\e\|\[K\|\[2K' "$screen" && bad "an escape shows as text"
  bars=$(grep -c '^\[[#.]*\]' "$screen" || true)
  [ "$bars" -eq 1 ] || bad "$bars bar lines, expected one redrawn in place"
  grep '^\[[#.]*\]' "$screen" | grep -q '^\[#*\] 100% .* written in [0-9]*:[0-9][0-9] *$' || bad "the bar does not end with the job's time"
  grep '^\[' "$screen" | awk 'length($0) > 79 { exit 1 }' || bad "the bar is wider than 79 columns"
}

start_sim_in "$WORK" /dev/null --once --erase-ms 2 || { echo "console_capture.sh: the simulator did not start" >&2; exit 1; }
capture linux "'$FLASH' write --port '$PTY' --yes"
wait "$SIM_PID" || true
SIM_PID=
check linux

if [ -f "$EXE" ]; then
  # shellcheck source=scripts/wine_lib.sh
  . scripts/wine_lib.sh
  ports=$WORK/ports
  mkdir -p "$ports"
  export WINEPREFIX=$ROOT/build-win/wine
  wine_start "$WORK/logs"
  wine_up=1
  start_sim_in "$WORK" /dev/null --once --erase-ms 2 || { echo "console_capture.sh: the simulator did not start" >&2; exit 1; }
  wine_map_com 5 "$PTY" "$ports"
  # A fresh server lists the port just mapped.
  wineserver -k || true
  wineserver -w
  wineserver -p >>"$WORK/logs/wineserver.log" 2>&1 || true
  wine cmd /c exit >/dev/null 2>&1
  capture wine "env WINEPREFIX='$WINEPREFIX' DISPLAY='$DISPLAY' WINEDEBUG=-all wine '$EXE' write --port 5 --yes"
  wait "$SIM_PID" || true
  SIM_PID=
  check wine
else
  echo "console_capture.sh: $EXE is missing; the Wine capture is left out (scripts/build-windows.sh builds it)"
fi
((failures == 0)) || exit 1
echo "both screens show one bar redrawn in place"
