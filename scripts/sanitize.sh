#!/usr/bin/env bash
# Builds hlx520-flash, hlx520-radio-sim and the sample firmware without the window toolkit, once with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan) and once with ThreadSanitizer (build-tsan), and
# runs the end-to-end Writes on each: a full update, a main update and three faults. The AddressSanitizer
# build also runs the command line's unit tests and one run of every subcommand (the table below). Every
# program of a run writes its findings into the build's san/ folder; any finding, or a case that fails, fails
# the script.
# Usage: scripts/sanitize.sh [asan|tsan]...   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
cases=(full_embedded main_embedded nak_record unacknowledged_erase bad_final_end)

# The unit tests of the command line, the shop and the station window that need neither the window toolkit
# nor an embedded image.
unit_tests=(cli_unit_tests cli_doctor_tests cli_doctor_linux_tests cli_batch_tests cli_log_tests cli_log_writers_tests cli_port_tests
            cli_process_tests cli_write_tests station_tests)

# One run of each subcommand: a name, the exit statuses it may end with (comma-separated), the seconds after
# which it gets Ctrl-C (- for never), and its arguments. In the arguments @RADIO@ is a fresh simulated
# radio's terminal, @FIXTURE@ the service-log fixture, @SREC@ the sample firmware, @DIR@ the run's own
# folder (its service log goes there too). Adding a subcommand is one line.
subcommand_runs=(
  "log           0     -  log --log @FIXTURE@"
  "log-failed    0,1   -  log --log @FIXTURE@ --failed --since 2026-12-15"
  "log-csv       0     -  log --log @FIXTURE@ --csv"
  "log-serial    0,1   -  log --log @FIXTURE@ --serial 520000123456"
  "log-verify    0,22  -  log --log @FIXTURE@ --verify"
  "log-who       0,1   -  log --log @FIXTURE@ --user ana --station bench-1 --work-order WO-1"
  "ports         0,1   -  ports --json"
  "doctor        0,20  -  doctor"
  "doctor-json   0,20  -  doctor --json"
  "doctor-radio  0,20  -  doctor --port @RADIO@ --radio"
  "info          0     -  info --file @SREC@ --records"
  "identify      0     -  identify --port @RADIO@"
  "write         0     -  write --port @RADIO@ --yes --file @SREC@"
  "write-verbose 0     -  write --port @RADIO@ --yes --file @SREC@ -v --trace - --work-order WO-1"
  "batch         0     -  write --port @RADIO@ --yes --file @SREC@ --retry 1 --json @DIR@/report.json"
  "station       17    6  station --port @RADIO@ --yes --file @SREC@ --interval 0.5"
)

# Runs the subcommand table with hlx520-flash of dir; prints each run that ended otherwise than allowed.
run_subcommands() {
  local dir=$1 status=0
  local work
  work=$(mktemp -d)
  SIM=$dir/tools/radio_sim/hlx520-radio-sim
  # shellcheck source=testing/sh/sim_lib.sh
  source testing/sh/sim_lib.sh
  local line name allowed stop args
  for line in "${subcommand_runs[@]}"; do
    read -r name allowed stop args <<<"$line"
    local run=$work/$name
    mkdir -p "$run"
    SIM_PID=
    if [[ $args == *@RADIO@* ]]; then
      start_sim_in "$run" "$run/sim.err" --flash-out "$run/flash.bin" ||
        { echo "$name: the simulator did not start"; status=1; continue; }
    fi
    args=${args//@RADIO@/${PTY:-}}
    args=${args//@FIXTURE@/$PWD/tests/cli/log/service_log_fixture.jsonl}
    args=${args//@SREC@/$PWD/$dir/resources/sample/sample_firmware.mot}
    args=${args//@DIR@/$run}
    local -a argv
    read -r -a argv <<<"$args"
    local ended=0
    if [ "$stop" = - ]; then
      HLX520_LOG=$run/service.jsonl "$dir/cli/hlx520-flash" "${argv[@]}" </dev/null >"$run/out" 2>"$run/err" || ended=$?
    else
      HLX520_LOG=$run/service.jsonl timeout --preserve-status -s INT -k 30 "$stop" "$dir/cli/hlx520-flash" "${argv[@]}" </dev/null \
        >"$run/out" 2>"$run/err" || ended=$?
    fi
    [ -n "$SIM_PID" ] && { kill "$SIM_PID" 2>/dev/null; wait "$SIM_PID" 2>/dev/null || true; }
    if [[ ",$allowed," != *",$ended,"* ]]; then
      echo "$name: hlx520-flash ${argv[*]} ended with $ended, not $allowed"
      tail -n 5 "$run/err"
      status=1
    fi
  done
  rm -rf "$work"
  return $status
}

run() {
  local name=$1 flags=$2 tests=$3 dir=build-$1
  echo "== $name: building"
  local targets=(hlx520-flash hlx520-radio-sim hlx_sample_firmware)
  [ "$tests" = with-tests ] && targets+=("${unit_tests[@]}")
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHLX520_WITH_WX=OFF \
    -DHLX520_WITH_TESTS="$([ "$tests" = with-tests ] && echo ON || echo OFF)" \
    -DHLX520_FIRMWARE= -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
  # The sanitizers make the compiler warn of the standard library's own code: only a failed build is shown.
  cmake --build "$dir" -j2 --target "${targets[@]}" >"$dir/build.log" 2>&1 || { cat "$dir/build.log"; return 1; }
  local reports=$dir/san sample=$dir/resources/sample/sample_firmware
  rm -rf "$reports" && mkdir -p "$reports"
  local status=0
  # Nothing of a run reaches the user's own service log.
  export XDG_STATE_HOME=$PWD/$dir/test-state
  unset HLX520_LOG
  # A string_view left on a returned temporary is read from the returned frame: only the stack kept after the
  # return shows it.
  export ASAN_OPTIONS="log_path=$PWD/$reports/asan:detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1"
  export UBSAN_OPTIONS="log_path=$PWD/$reports/ubsan:print_stacktrace=1:halt_on_error=1"
  export TSAN_OPTIONS="log_path=$PWD/$reports/tsan:halt_on_error=0:second_deadlock_stack=1"
  echo "== $name: end-to-end Writes (at ${SECONDS} s)"
  tests/e2e/write_e2e_test.sh "$dir/cli/hlx520-flash" "$dir/tools/radio_sim/hlx520-radio-sim" \
    "$sample.mot" "$sample.hex" "$sample.bin" "${cases[@]}" || status=1
  if [ "$tests" = with-tests ]; then
    echo "== $name: the command line's unit tests (at ${SECONDS} s)"
    local t
    for t in "${unit_tests[@]}"; do
      "$(find "$dir/tests" -name "$t" -type f -executable | head -n 1)" --gtest_brief=1 >"$reports.$t.out" 2>&1 ||
        { echo "$t failed:"; tail -n 20 "$reports.$t.out"; status=1; }
    done
    echo "== $name: every subcommand (at ${SECONDS} s)"
    run_subcommands "$dir" || status=1
  fi
  unset ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS
  if compgen -G "$reports/*" >/dev/null; then
    echo "== $name: findings (at ${SECONDS} s)"
    cat "$reports"/*
    status=1
  fi
  return $status
}

kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(asan tsan)
failed=0
for kind in "${kinds[@]}"; do
  case $kind in
    asan) run asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" with-tests ||
            failed=1 ;;
    tsan) run tsan "-fsanitize=thread -fno-omit-frame-pointer" without-tests || failed=1 ;;
    *) echo "unknown sanitizer: $kind (asan or tsan)" >&2; exit 2 ;;
  esac
done
[ $failed -eq 0 ] && echo "sanitizers: no findings"
exit $failed
