#!/usr/bin/env bash
# The station window's figures on a virtual X server, with simulated radios on lines paced as real ones
# (hlx520-radio-sim --pace): the time of one radio alone in the window, the time of sixteen slots written
# together and their ratio, and the window process's own CPU (utime + stime from /proc/<pid>/stat, its
# children's not included) over the sixteen's run, as a share of one core. It prints figures and checks
# nothing.
# Usage: bench/station/station_bench.sh [BUILD_DIR]   (default build/; needs xvfb-run and xdotool)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
station=$build/station/hlx520-station
SIM=$build/tools/radio_sim/hlx520-radio-sim
for f in "$station" "$SIM" "$build/cli/hlx520-flash"; do
  [ -x "$f" ] || { echo "station_bench.sh: no $f: build first" >&2; exit 2; }
done
# The run itself is on a virtual X server of its own, a bench PC's screen.
if [ -z "${STATION_BENCH_IN_DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "station_bench.sh: no xvfb-run: run scripts/deps.sh" >&2; exit 2; }
  STATION_BENCH_IN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1366x768x24" "$0" "$@"
fi
command -v xdotool >/dev/null || { echo "station_bench.sh: no xdotool: run scripts/deps.sh" >&2; exit 2; }
# shellcheck source=testing/sh/sim_lib.sh
source testing/sh/sim_lib.sh

work=$(mktemp -d)
pids=()
stop_all() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT
ticks=$(getconf CLK_TCK)
# cpu_ticks PID: the process's own user and system time, in clock ticks; the name in field 2 may hold
# spaces, so the fields are counted from its closing parenthesis.
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat")
  stat=${stat##*) }
  awk '{ print $12 + $13 }' <<<"$stat"
}
now() { date +%s.%N; }

# run N: the window over N paced slots until the log holds N records; sets WALL (launch to last record),
# WRITE (the longest record's own seconds), CPU (the window's seconds of CPU from its window showing to the
# last record) and SPAN (that span's wall time).
run() {
  local n=$1 i
  stop_all
  rm -rf "$work/run"
  mkdir -p "$work/run/log"
  local slots=()
  for i in $(seq "$n"); do
    mkdir -p "$work/run/sim-$i"
    start_sim_in "$work/run/sim-$i" "$work/run/sim-$i/err" --pace --serial "5200001300$(printf %02d "$i")" ||
      { echo "station_bench.sh: no simulator" >&2; exit 1; }
    pids+=("$SIM_PID")
    ln -s "$PTY" "$work/run/cable-$i"
    slots+=(--slot "$work/run/cable-$i=slot $i")
  done
  local start
  start=$(now)
  XDG_CONFIG_HOME=$work/run/config "$station" "${slots[@]}" --log "$work/run/log" --name bench \
    --interval 0.5 --start >"$work/run/station.out" 2>&1 &
  local pid=$!
  pids+=("$pid")
  timeout 60 xdotool search --sync --name "HLX-520 Station" >/dev/null
  local shown cpu0
  shown=$(now)
  cpu0=$(cpu_ticks "$pid")
  until [ "$(cat "$work"/run/log/*/*.jsonl 2>/dev/null | wc -l)" -ge "$n" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "station_bench.sh: the window ended: $(cat "$work/run/station.out")" >&2; exit 1; }
    sleep 0.1
  done
  local done_at cpu1
  done_at=$(now)
  cpu1=$(cpu_ticks "$pid")
  WALL=$(awk -v a="$start" -v b="$done_at" 'BEGIN { printf "%.1f", b - a }')
  SPAN=$(awk -v a="$shown" -v b="$done_at" 'BEGIN { printf "%.1f", b - a }')
  CPU=$(awk -v t="$((cpu1 - cpu0))" -v hz="$ticks" 'BEGIN { printf "%.2f", t / hz }')
  WRITE=$(python3 -c '
import glob, json
rs = [json.loads(l) for f in glob.glob("'"$work"'/run/log/*/*.jsonl") for l in open(f)]
bad = [r["serial"] for r in rs if r["result"] != "written"]
print("%.1f" % max(r["seconds"] for r in rs) + (" (not written: %s)" % " ".join(bad) if bad else ""))')
  stop_all
}

echo "station window, paced simulated radios ($(nproc) cores)"
run 1
one_wall=$WALL one_write=$WRITE
printf '1 radio alone:     %6s s from launch to its record (its write: %s s)\n' "$one_wall" "$one_write"
run 16
printf '16 slots together: %6s s from launch to the last record (the longest write: %s s)\n' "$WALL" "$WRITE"
awk -v a="$WALL" -v b="$one_wall" 'BEGIN { printf "ratio 16 / 1:      %6.3f\n", a / b }'
awk -v c="$CPU" -v s="$SPAN" 'BEGIN { printf "window CPU:        %6.2f s over %.1f s while the 16 wrote = %.2f %% of one core\n", c, s, 100 * c / s }'
