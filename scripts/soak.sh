#!/usr/bin/env bash
# Soak: N Writes of hlx520-flash, each against a fresh hlx520-radio-sim that carries one random fault (or none)
# and random line noise of 1e-5 to 1e-3 errors per byte, unpaced. Prints how the Writes ended: completed,
# failed with a code, completed with a flash unlike the image (each named with the addresses that differ and
# what they look like), hangs (no end within three times the expected time) and the longest run.
# Not part of the test command: it takes about 2 s to 20 s a Write.
# Usage: scripts/soak.sh [N] [--jobs J] [--seed S] [--build DIR] [--keep DIR]
#   N       Writes (default 500)          --jobs  Writes at once (default 1; the machine's cores are shared)
#   --seed  the soak's own seed (default: the time); a run's options follow from it and the run's number
#   --build the build folder (default build)   --keep  where runs that went wrong are kept (default soak-runs)
set -uo pipefail
cd "$(dirname "$0")/.."
N=500 JOBS=1 SEED=$(date +%s) BUILD=build KEEP=soak-runs
while [ $# -gt 0 ]; do
  case $1 in
    --jobs) JOBS=$2; shift 2 ;;
    --seed) SEED=$2; shift 2 ;;
    --build) BUILD=$2; shift 2 ;;
    --keep) KEEP=$2; shift 2 ;;
    *) N=$1; shift ;;
  esac
done
FLASH=$BUILD/cli/hlx520-flash SIM=$BUILD/tools/radio_sim/hlx520-radio-sim
BIN=$BUILD/resources/sample/sample_firmware.bin
for f in "$FLASH" "$SIM" "$BIN"; do
  [ -e "$f" ] || { echo "soak: $f is missing; build hlx520-flash, hlx520-radio-sim and hlx_sample_firmware" >&2; exit 2; }
done
# shellcheck source=testing/sh/sim_lib.sh
source testing/sh/sim_lib.sh
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$KEEP"

now() { date +%s.%N; }

# One Write against a fresh simulator. Arguments: run number, hang limit in seconds, then the simulator's
# options. Prints: status seconds noise-errors
write_once() {
  local dir=$1 limit=$2
  shift 2
  mkdir -p "$dir"
  start_sim_in "$dir" "$dir/sim.err" --log "$dir/sim.log" --flash-out "$dir/flash.bin" --tally "$dir/tally" "$@"
  local sim=$SIM_PID pty=$PTY
  local start status end
  start=$(now)
  timeout -k 5 "$limit" "$FLASH" write --port "$pty" --yes --no-log </dev/null >"$dir/flash.out" 2>"$dir/flash.err"
  status=$?
  end=$(now)
  kill "$sim" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$sim" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$sim" 2>/dev/null
  wait "$sim" 2>/dev/null
  local errors
  errors=$(awk '/^noise-(up|down) / { n += $2 } END { print n + 0 }' "$dir/tally" 2>/dev/null)
  echo "$status $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') ${errors:-0}"
}

# Where the simulated flash differs from the image, and what the difference looks like: runs of differing
# addresses; a record moved by a bit error in its address shows as data lost at A and the same data at A^bit
# where the image has nothing.
name_cause() {
  paste <(od -An -v -tu1 -w1 "$BIN") <(od -An -v -tu1 -w1 "$1") | awk '
    function bitxor(a, b,   r, bit) {
      r = 0; bit = 1
      while (a > 0 || b > 0) {
        if (a % 2 != b % 2) r += bit
        a = int(a / 2); b = int(b / 2); bit *= 2
      }
      return r
    }
    { img[NR - 1] = $1 + 0; fl[NR - 1] = $2 + 0 }
    END {
      n = 0
      for (a = 1024; a < NR; a++) {
        if (img[a] == fl[a]) continue
        if (n > 0 && a == hi[n] + 1) { hi[n] = a; continue }
        n++; lo[n] = a; hi[n] = a
      }
      for (r = 1; r <= n; r++) {
        lost = 1; stray = 1; delta = 0
        for (a = lo[r]; a <= hi[r]; a++) {
          if (fl[a] != 255) lost = 0
          if (img[a] != 255) stray = 0
          delta += fl[a] - img[a]
        }
        kind[r] = lost ? "lost" : stray ? "written where the image has nothing" : "other data"
        change[r] = delta
      }
      # A lost run whose data sits, one address bit away, where the image has nothing: a moved record.
      text = ""
      for (s = 1; s <= n; s++) {
        if (kind[s] != "lost") continue
        for (bit = 1; bit < 17; bit++) {
          t = bitxor(lo[s], 2 ^ bit)
          same = 1
          for (k = 0; k <= hi[s] - lo[s] && same; k++) {
            if (t + k >= NR || fl[t + k] != img[lo[s] + k] || img[t + k] != 255) same = 0
          }
          if (!same) continue
          text = text sprintf("; record 0x%06X moved to 0x%06X (address bit %d)", lo[s], t, bit)
          moved[s] = 1
          for (r = 1; r <= n; r++) if (lo[r] >= t && hi[r] <= t + hi[s] - lo[s]) moved[r] = 1
        }
      }
      total = 0; first = -1
      for (r = 1; r <= n; r++) {
        if (moved[r]) continue
        text = text sprintf("; 0x%06X-0x%06X %s", lo[r], hi[r], kind[r])
        total += change[r]
        if (first < 0) first = lo[r]
        last = hi[r]
      }
      # Changes inside one record that add up to nothing pass both its own sum and the area sum.
      if (first >= 0 && total % 256 == 0 && last - first < 128) text = text " (the changes cancel in the sums)"
      print n " runs of differing bytes" text
    }'
}

# Options of run i, drawn from the soak's seed and i.
draw_options() {
  RANDOM=$(( (SEED * 7919 + $1 * 104729) % 32768 ))
  local opts=() rate
  rate=$(awk -v u=$RANDOM 'BEGIN { printf "%.2e", 10 ^ (-5 + 2 * u / 32767) }')
  opts+=(--noise "$rate" --noise-seed $((RANDOM * 32768 + RANDOM)))
  case $((RANDOM % 2)) in 0) opts+=(--noise-kinds flip) ;; 1) opts+=(--noise-kinds flip,byte,drop,dup) ;; esac
  case $((RANDOM % 4)) in 0) opts+=(--noise-dir up) ;; 1) opts+=(--noise-dir down) ;; *) opts+=(--noise-dir both) ;; esac
  [ $((RANDOM % 2)) -eq 0 ] && opts+=(--flash-in "$BIN")  # a main update; blank flash: a full update
  case $((RANDOM % 10)) in
    0) opts+=(--nak-record $((1 + RANDOM % 1100))) ;;
    1) opts+=(--silent-after $((1 + RANDOM % 1400))) ;;
    2) opts+=(--bad-end $((1 + RANDOM % 2))) ;;
    3) opts+=(--short-id $((1 + RANDOM % 3))) ;;
    4) opts+=(--stray $((1 + RANDOM % 1400)) --stray-count $((1 + RANDOM % 4))) ;;
    5) opts+=(--drop-at-record $((1 + RANDOM % 1100))) ;;
    6) opts+=(--flip-erase "$(printf '0x%06X:0x%06X' $((0x4000 + 0x200 * (RANDOM % 224))) $((0x100 << (RANDOM % 9))))") ;;
    *) ;;  # noise alone
  esac
  echo "${opts[@]}"
}

# The expected time: a clean full update, plus one whole speed hunt (about 19 s) that a failure may wait for.
echo "soak: measuring a clean full update"
read -r status seconds _ < <(write_once "$WORK/clean" 300)
if [ "$status" -ne 0 ] || ! cmp -s <(tail -c +1025 "$BIN") <(tail -c +1025 "$WORK/clean/flash.bin"); then
  echo "soak: a clean Write failed (status $status); see $WORK/clean" >&2
  cp -r "$WORK/clean" "$KEEP/clean"
  exit 1
fi
EXPECTED=$(awk -v s="$seconds" 'BEGIN { printf "%d", s + 20.5 }')
LIMIT=$((3 * EXPECTED))
echo "soak: $N Writes, seed $SEED, $JOBS at once; clean full update ${seconds} s, expected at most ${EXPECTED} s, hang after ${LIMIT} s"

# Runs i and records one line: i status seconds errors class cause | options
run_one() {
  local i=$1 dir=$WORK/run$1 opts
  opts=$(draw_options "$i")
  # shellcheck disable=SC2086
  read -r status seconds errors < <(write_once "$dir" "$LIMIT" $opts)
  local class cause=
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    class=hang
  elif [ "$status" -eq 0 ]; then
    if cmp -s <(tail -c +1025 "$BIN") <(tail -c +1025 "$dir/flash.bin"); then
      class=completed
    else
      class=wrong-flash
      cause=$(name_cause "$dir/flash.bin")
    fi
  elif [ "$status" -ge 10 ] && [ "$status" -le 17 ]; then
    class=failed
  else
    class=other
  fi
  if [ "$class" = completed ] || [ "$class" = failed ]; then
    rm -rf "$dir"
  else
    rm -rf "${KEEP:?}/run$i" && mv "$dir" "$KEEP/run$i"
  fi
  echo "$i $status $seconds $errors $class ${cause:--} | $opts" >>"$WORK/results"
}

started=$(now)
for i in $(seq 1 "$N"); do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n; done
  run_one "$i" &
  [ $((i % 50)) -eq 0 ] && echo "soak: $i started"
done
wait
total=$(awk -v a="$started" -v b="$(now)" 'BEGIN { printf "%.0f", b - a }')

awk -v total="$total" -v keep="$KEEP" '
  { status[$2]++; class[$5]++; errors += $4
    if ($3 + 0 > longest) { longest = $3 + 0; longestRun = $1 }
    if ($5 == "completed") { completedErrors += $4 }
    if ($5 == "wrong-flash" || $5 == "hang" || $5 == "other") { line = $0; sub(/^[^ ]+ [^ ]+ [^ ]+ [^ ]+ /, "", line); bad[++nbad] = "  run " $1 ": " line } }
  END {
    printf "runs: %d (%d s)\n", NR, total
    printf "completed: %d\n", class["completed"]
    printf "failed with a code: %d (", class["failed"]
    sep = ""; for (s = 10; s <= 17; s++) if (status[s]) { printf "%s%d x%d", sep, s, status[s]; sep = ", " }
    printf ")\n"
    printf "completed with a wrong flash: %d\n", class["wrong-flash"]
    printf "hangs: %d\n", class["hang"]
    printf "other endings: %d\n", class["other"]
    printf "longest run: %.1f s (run %d)\n", longest, longestRun
    printf "line errors made: %d (%d in Writes that completed)\n", errors, completedErrors
    for (k = 1; k <= nbad; k++) print bad[k]
    if (nbad) print "kept in " keep "/"
  }' "$WORK/results"
