#!/usr/bin/env bash
# Builds hlx520-flash, hlx520-radio-sim and the sample firmware without the window toolkit, once with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan) and once with ThreadSanitizer (build-tsan), and
# runs the end-to-end Writes on each: a full update, a main update and three faults. Every program of a run
# writes its findings into the build's san/ folder; any finding, or a case that fails, fails the script.
# Usage: scripts/sanitize.sh [asan|tsan]...   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
cases=(full_embedded main_embedded nak_record unacknowledged_erase bad_final_end)

run() {
  local name=$1 flags=$2 dir=build-$1
  echo "== $name: building"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHLX520_WITH_WX=OFF -DHLX520_WITH_TESTS=OFF \
    -DHLX520_FIRMWARE= -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
  cmake --build "$dir" -j2 --target hlx520-flash hlx520-radio-sim hlx_sample_firmware >/dev/null
  local reports=$dir/san sample=$dir/resources/sample/sample_firmware
  rm -rf "$reports" && mkdir -p "$reports"
  echo "== $name: end-to-end Writes"
  local status=0
  ASAN_OPTIONS="log_path=$PWD/$reports/asan:detect_leaks=1:abort_on_error=0" \
    UBSAN_OPTIONS="log_path=$PWD/$reports/ubsan:print_stacktrace=1:halt_on_error=1" \
    TSAN_OPTIONS="log_path=$PWD/$reports/tsan:halt_on_error=0:second_deadlock_stack=1" \
    tests/e2e/write_e2e_test.sh "$dir/cli/hlx520-flash" "$dir/tools/radio_sim/hlx520-radio-sim" \
    "$sample.mot" "$sample.hex" "$sample.bin" "${cases[@]}" || status=1
  if compgen -G "$reports/*" >/dev/null; then
    echo "== $name: findings"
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
    asan) run asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" || failed=1 ;;
    tsan) run tsan "-fsanitize=thread -fno-omit-frame-pointer" || failed=1 ;;
    *) echo "unknown sanitizer: $kind (asan or tsan)" >&2; exit 2 ;;
  esac
done
[ $failed -eq 0 ] && echo "sanitizers: no findings"
exit $failed
