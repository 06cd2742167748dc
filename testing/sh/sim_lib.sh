# shellcheck shell=bash
# Sourced by every script that runs hlx520-radio-sim in the background: the demo, the terminal capture, the
# soak and the end-to-end tests. The script sets SIM (the program) and ends SIM_PID itself.

# start_sim_in DIR ERR [option...]: starts $SIM with the options, its standard output in DIR/sim.out and its
# standard error in the file ERR ("-": where the script's own goes), and waits up to 5 s for the first line
# it prints, its pseudo-terminal's path. Sets SIM_PID and PTY; returns 1, PTY empty, when no line came.
start_sim_in() {
  local dir=$1 err=$2
  shift 2
  if [ "$err" = - ]; then
    "$SIM" "$@" >"$dir/sim.out" &
  else
    "$SIM" "$@" >"$dir/sim.out" 2>"$err" &
  fi
  # shellcheck disable=SC2034  # the sourcing script reads it
  SIM_PID=$!
  PTY=
  for _ in $(seq 250); do
    PTY=$(head -n 1 "$dir/sim.out" 2>/dev/null || true)
    [ -n "$PTY" ] && return 0
    sleep 0.02
  done
  return 1
}

# need_built NAME FILE...: ends the script with status 1, naming the first of the files that the build has
# not made yet.
need_built() {
  local name=$1 f
  shift
  for f in "$@"; do
    [ -e "$f" ] || { echo "$name: $f is missing; run scripts/build.sh first" >&2; exit 1; }
  done
}
