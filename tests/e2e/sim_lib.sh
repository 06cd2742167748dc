# shellcheck shell=bash
# Shared by the end-to-end scripts: their scratch folder and clean-up, the simulator on its pseudo-terminal,
# the run of each case and the checks of a run. The script sets SIM, BIN (the sample image as binary) and
# CASE, and may define stop_others to end its own background processes after each case and at exit.
# shellcheck source=SCRIPTDIR/../../testing/sh/sim_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../testing/sh/sim_lib.sh"

# stop_pid SIGNAL NAME: ends the background process whose pid the variable NAME holds, if any, and empties it.
stop_pid() {
  local pid=${!2}
  [ -n "$pid" ] || return 0
  kill "$1" "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  printf -v "$2" ''
}

WORK=$(mktemp -d)
# The writes of a test keep their service records in its own folder, not in the developer's log.
export HLX520_LOG=$WORK/service-log
SIM_PID=
FAILURES=0
cleanup() {
  declare -F stop_others >/dev/null && stop_others
  [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL [$CASE]: $*"; FAILURES=$((FAILURES + 1)); }

# exec_on_terminal ANSWER COMMAND...: becomes the command (so a background job's $! is the command's pid),
# with a pseudo-terminal on its standard input as an operator's shell gives it and ANSWER already typed there
# ("" types nothing, so a question waits until a signal ends it). A write asks its question only at a
# terminal. on_terminal runs it in a subshell and waits for it.
exec_on_terminal() {
  exec python3 -c 'import os, sys
master, terminal = os.openpty()
os.set_inheritable(master, True)
if sys.argv[1]:
    os.write(master, sys.argv[1].encode() + b"\n")
os.dup2(terminal, 0)
os.execvp(sys.argv[2], sys.argv[2:])' "$@"
}
on_terminal() { (exec_on_terminal "$@"); }

# Starts the simulator with the given options; sets PTY, PORT (the port a Write opens for it; a script's
# on_sim_started may give another) and SIM_PID. Its log is $WORK/sim.log, its flash at exit $WORK/flash.bin.
start_sim() {
  if start_sim_in "$WORK" "$WORK/sim.err" --log "$WORK/sim.log" --flash-out "$WORK/flash.bin" "$@"; then
    PORT=$PTY
    if declare -F on_sim_started >/dev/null; then on_sim_started; fi
    return 0
  fi
  fail "the simulator printed no terminal path: $(cat "$WORK/sim.err")"
  return 1
}

stop_sim() {
  kill "$SIM_PID" 2>/dev/null
  wait "$SIM_PID" 2>/dev/null
  SIM_PID=
}

# Runs the case function $1 (CASE names it in the messages), ends what it left running, and says "ok" when
# it failed nothing.
run_case() {
  local before=$FAILURES
  "$1"
  declare -F stop_others >/dev/null && stop_others
  [ -n "$SIM_PID" ] && stop_sim
  [ "$FAILURES" -eq "$before" ] && echo "ok   $CASE"
}

# The end of a run: status 1 after any failure.
finish() { [ "$FAILURES" -eq 0 ] || { echo "$FAILURES failure(s)"; exit 1; }; }

# On a run whose standard error is in $WORK/flash.err and exit status in STATUS.
expect_status() { [ "$STATUS" -eq "$1" ] || fail "exit status $STATUS, expected $1; stderr: $ERR"; }
expect_err() { grep -qF -- "$1" "$WORK/flash.err" || fail "standard error lacks '$1': $ERR"; }

count_log() { grep -c -- "$1" "$WORK/sim.log"; }
expect_count() {
  local n
  n=$(count_log "$1")
  [ "$n" -eq "$2" ] || fail "'$1' $n times in the simulator's log, expected $2"
}

# holds_image FLASH: the flash file holds the image over 0x000400-0x01FFFF.
holds_image() { cmp -s <(tail -c +1025 "$BIN") <(tail -c +1025 "$1"); }
expect_flash_is_image() { holds_image "$WORK/flash.bin" || fail "the simulated flash differs from the image"; }

GENERIC="Error: Ensure that all connections between the transceiver and the PC as well as the COM port settings are in place."
