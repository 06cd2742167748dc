#!/usr/bin/env bash
# Pictures of the station window over six slots of simulated radios, for README: on Linux (wx, a virtual X
# server with a window manager) and on Windows (the native window under Wine). The slots show what a bench
# shows: a radio written, one refused at a record, two being written at the pace of a real line, one
# waiting for a radio, and a cable that is not plugged in. The picture is taken while the paced two write.
#
#   scripts/station_window_capture.sh [linux|windows]...   (both by default; build folders: $BUILD_DIR or
#                                                          build/, and build-win/ for Windows)
#
# Writes docs/station-window.png and docs/station-window-windows.png. Takes about a minute each.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
build=${BUILD_DIR:-build}
SIM=$ROOT/$build/tools/radio_sim/hlx520-radio-sim
systems=("$@")
((${#systems[@]})) || systems=(linux windows)
for tool in xvfb-run import xdotool; do
  command -v "$tool" >/dev/null || { echo "station_window_capture.sh: no $tool: run scripts/deps.sh" >&2; exit 1; }
done
[ -x "$SIM" ] || { echo "station_window_capture.sh: $SIM is missing; build first" >&2; exit 1; }
# shellcheck source=testing/sh/sim_lib.sh
source testing/sh/sim_lib.sh

# A fixed folder, so that the header shows the same log path in every picture.
WORK=/tmp/hlx520-station-capture
pids=()
stop_all() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  pids=()
}
trap 'stop_all; rm -rf "$WORK"' EXIT

# start_bench: five simulated radios, each on a pseudo-terminal linked as $WORK/cable-N; cable-6 leads
# nowhere.
start_bench() {
  stop_all
  rm -rf "$WORK"
  mkdir -p "$WORK/shop-log"
  local n=0 options
  while IFS= read -r options; do
    n=$((n + 1))
    mkdir -p "$WORK/sim-$n"
    # shellcheck disable=SC2086  # each line is a list of options
    start_sim_in "$WORK/sim-$n" "$WORK/sim-$n/err" $options || { echo "station_window_capture.sh: no simulator" >&2; exit 1; }
    pids+=("$SIM_PID")
    ln -s "$PTY" "$WORK/cable-$n"
  done <<'SLOTS'
--serial 520000120001
--serial 520000120002 --nak-record 300
--serial 520000120003 --pace --erase-ms 2
--serial 520000120004 --pace --erase-ms 2
--serial 520000120005 --appear-after 3600
SLOTS
}

# The picture is taken once the log holds the written and the refused radio, with the paced two well under
# way.
records() { cat "$WORK"/shop-log/*/*.jsonl 2>/dev/null | wc -l; }

linux() {
  local station=$ROOT/$build/station/hlx520-station
  [ -x "$station" ] || { echo "station_window_capture.sh: $station is missing; build first" >&2; exit 1; }
  start_bench
  # The inner script runs on the virtual display and takes its folders as arguments.
  # shellcheck disable=SC2016
  xvfb-run -a -s "-screen 0 1366x768x24" scripts/with_wm.sh bash -c '
    set -u
    work=$1 station=$2 out=$3
    shift 3
    XDG_CONFIG_HOME=$work/config "$station" "$@" >"$work/station.out" 2>&1 &
    pid=$!
    for _ in $(seq 600); do
      [ "$(cat "$work"/shop-log/*/*.jsonl 2>/dev/null | wc -l)" -ge 2 ] && break
      sleep 0.1
    done
    sleep 6
    window=$(xdotool search --name "HLX-520 Station" | head -n 1)
    import -frame -window "$window" "$out"
    kill "$pid"
    wait "$pid" 2>/dev/null
    [ -s "$out" ]' _ "$WORK" "$station" "$ROOT/docs/station-window.png" "${slot_options[@]}" \
    --log "$WORK/shop-log" --name bench-1 --work-order WO-2027-0113 --interval 0.5 --start
  echo docs/station-window.png
}

windows() {
  local win=$ROOT/build-win
  local station=$win/station/hlx520-station.exe flash=$win/cli/hlx520-flash.exe
  for f in "$station" "$flash"; do
    [ -e "$f" ] || { echo "station_window_capture.sh: $f is missing; run scripts/build-windows.sh" >&2; exit 1; }
  done
  start_bench
  # shellcheck source=scripts/wine_lib.sh
  source scripts/wine_lib.sh
  local out=$win/station-capture
  mkdir -p "$out"
  wine_start "$out"
  # Wine's own display is 1024x768; the station is a bench PC's 1366x768.
  kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  Xvfb "$DISPLAY" -screen 0 1366x768x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  # COM5 to COM10 lead to the six cables; the sixth has none.
  local n slots=()
  for n in 1 2 3 4 5 6; do
    wine_map_com $((n + 4)) "$WORK/cable-$n" "$out"
    slots+=(--slot "COM$((n + 4))=bench $n")
  done
  # Wine fills its table of serial ports as its server starts.
  wineserver -k || true
  wineserver -w
  wineserver -p >>"$out/wineserver.log" 2>&1 || true
  local log_w
  log_w=$(winepath -w "$WORK/shop-log")
  # The station looks for hlx520-flash beside itself; in the build tree it is in cli/.
  HLX520_FLASH=$(winepath -w "$flash") wine explorer /desktop=station,1366x768 "$station" "${slots[@]}" --log "$log_w" --name bench-1 \
    --work-order WO-2027-0113 --interval 0.5 --start >"$out/station.out" 2>&1 &
  local wine_pid=$!
  for _ in $(seq 900); do
    [ "$(records)" -ge 2 ] && break
    sleep 0.1
  done
  [ "$(records)" -ge 2 ] || { echo "station_window_capture.sh: the Windows station wrote nothing; see $out" >&2; exit 1; }
  sleep 6
  # The window inside Wine's desktop: the picture is the desktop cut to it.
  local window geometry
  window=$(xdotool search --name "HLX-520 Station" | head -n 1)
  geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { printf "%dx%d+%d+%d", w, h, x, y }')
  import -window root -crop "$geometry" +repage "$ROOT/docs/station-window-windows.png"
  wine_stop
  wait "$wine_pid" 2>/dev/null || true
  [ -s "$ROOT/docs/station-window-windows.png" ] || { echo "station_window_capture.sh: no Windows picture" >&2; exit 1; }
  echo docs/station-window-windows.png
}

slot_options=()
for n in 1 2 3 4 5 6; do slot_options+=(--slot "$WORK/cable-$n=bench $n"); done
for system in "${systems[@]}"; do "$system"; done
