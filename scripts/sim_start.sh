# Sourced by the scripts that run hlx520-radio-sim in the background (demo, terminal capture). They set
# SIM and WORK and clean up SIM_PID on exit.

# Starts the simulator with the given options and waits for the first line it prints, its pseudo-terminal's
# path; sets SIM_PID and PTY (empty when the simulator printed nothing within 5 s).
start_sim() {
  "$SIM" "$@" >"$WORK/sim.out" &
  SIM_PID=$!
  PTY=
  for _ in $(seq 100); do
    PTY=$(head -n 1 "$WORK/sim.out" 2>/dev/null || true)
    [ -n "$PTY" ] && return 0
    sleep 0.05
  done
}
