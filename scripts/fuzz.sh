#!/usr/bin/env bash
# Builds the firmware fuzz target with clang, AddressSanitizer and UndefinedBehaviorSanitizer into
# build-fuzz and runs it briefly, seeded with the sample firmware texts. Exits non-zero on a crash.
# FUZZ_SECONDS sets the run time (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$sanitize -fsanitize=fuzzer-no-link" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
  -DHLX520_WITH_FUZZ=ON -DHLX520_WITH_WX=OFF -DHLX520_WITH_TESTS=OFF -DHLX520_FIRMWARE= >/dev/null
cmake --build build-fuzz -j2 --target fuzz_firmware hlx_sample_firmware

corpus=build-fuzz/fuzz/firmware/corpus
mkdir -p "$corpus"
cp build-fuzz/resources/sample/sample_firmware.mot build-fuzz/resources/sample/sample_firmware.hex "$corpus/"
# Small seeds reach the edges of the formats quicker than the full images.
printf 'S0030000FC\nS20800400101020304AC\nS804000000FB\n' >"$corpus/small.mot"
printf ':0400100001020304E2\n:020000040001F9\n:0400000005060708E2\n:00000001FF\n' >"$corpus/small.hex"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The fuzzer's messages pass a filter in the pipeline, so that they have all come out when the script ends.
{ build-fuzz/fuzz/firmware/fuzz_firmware -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -artifact_prefix=build-fuzz/fuzz/firmware/ "$corpus" 2>&1 1>&3 3>&- |
  { grep -v '^File unknown\|: File unknown$' || true; } >&2; } 3>&1
