#!/usr/bin/env bash
# Writers of the service log killed with SIGKILL mid-record while others go on, many times over: the test
# suite's short version (cli.LogFileTest.WritersKilledMidRecordCostOnlyTheirOwnLastLine) with many kills a
# run, run again and again. Every record of a writer that was not killed must be read back whole.
# Usage: bench/log/kill_writers.sh [BUILD_DIR] [RUNS] [KILLS_A_RUN]
set -u
BUILD=${1:-build}
RUNS=${2:-20}
KILLS=${3:-200}
TESTS=$BUILD/tests/cli/cli_log_tests
[ -x "$TESTS" ] || { echo "no $TESTS: build cli_log_tests first" >&2; exit 2; }
failed=0
for run in $(seq 1 "$RUNS"); do
  if ! out=$(HLX520_KILL_ROUNDS=$KILLS "$TESTS" --gtest_filter='LogFileTest.WritersKilledMidRecord*' 2>&1); then
    failed=$((failed + 1))
    echo "$out" | grep -E "Failure|Which is|Expected" | head -n 6
  fi
  echo "run $run: $(echo "$out" | grep -E '^[0-9]+ kills')"
done
echo "$RUNS runs of $KILLS kills: $failed failed"
[ "$failed" -eq 0 ]
