# Shared by the end-to-end scripts: the simulator on its pseudo-terminal and the checks of a run.
# The script sets WORK (a scratch folder), SIM, BIN (the sample image as binary), CASE and FAILURES=0.

fail() { echo "FAIL [$CASE]: $*"; FAILURES=$((FAILURES + 1)); }

# Starts the simulator with the given options; sets PTY and SIM_PID. Its log is $WORK/sim.log, its flash at
# exit $WORK/flash.bin.
start_sim() {
  "$SIM" --log "$WORK/sim.log" --flash-out "$WORK/flash.bin" "$@" >"$WORK/sim.out" 2>"$WORK/sim.err" &
  SIM_PID=$!
  PTY=
  for _ in $(seq 100); do
    PTY=$(head -n 1 "$WORK/sim.out" 2>/dev/null)
    [ -n "$PTY" ] && return 0
    sleep 0.05
  done
  fail "the simulator printed no terminal path: $(cat "$WORK/sim.err")"
  return 1
}

stop_sim() {
  kill "$SIM_PID" 2>/dev/null
  wait "$SIM_PID" 2>/dev/null
  SIM_PID=
}

# On a run whose standard error is in $WORK/flash.err and exit status in STATUS.
expect_status() { [ "$STATUS" -eq "$1" ] || fail "exit status $STATUS, expected $1; stderr: $ERR"; }
expect_err() { grep -qF -- "$1" "$WORK/flash.err" || fail "standard error lacks '$1': $ERR"; }

count_log() { grep -c -- "$1" "$WORK/sim.log"; }
expect_count() {
  local n
  n=$(count_log "$1")
  [ "$n" -eq "$2" ] || fail "'$1' $n times in the simulator's log, expected $2"
}

# The simulated flash holds the image over 0x000400-0x01FFFF.
expect_flash_is_image() {
  cmp -s <(tail -c +1025 "$BIN") <(tail -c +1025 "$WORK/flash.bin") || fail "the simulated flash differs from the image"
}

GENERIC="Error: Ensure that all connections between the transceiver and the PC as well as the COM port settings are in place."
