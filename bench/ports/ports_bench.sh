#!/usr/bin/env bash
# The serial side's figures for one build, and for a build from before a change when one is given:
# CPU and wall time of `hlx520-flash ports` beside `hlx520-flash doctor`'s wall time, time from the start of
# `hlx520-flash write --port PTY` to the first wake-up byte, CPU and wall time of a whole paced write, and
# the paced main update's wall/line ratio from the write benchmark.
# Usage: bench/ports/ports_bench.sh [BUILD_DIR] [BEFORE_BUILD_DIR]   (each built with its benches)
set -u
BUILD=${1:-build}
BEFORE=${2:-}
BENCH=$BUILD/bench/ports/hlx520-ports-bench
[ -x "$BENCH" ] || { echo "no $BENCH: build the target hlx520-ports-bench first" >&2; exit 2; }

for dir in $BEFORE $BUILD; do
  echo "=== $dir"
  "$BENCH" --flash "$dir/cli/hlx520-flash" --write
  if [ -x "$dir/bench/write/hlx520-write-bench" ]; then
    "$dir/bench/write/hlx520-write-bench" --only paced | grep -E "wall / line time|CPU / wall \(updater\)"
  fi
done
