#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer into build-fuzz and
# runs each briefly: the firmware reader seeded with the sample firmware texts, the doctor's readings of a
# machine's texts seeded with small ones of each kind. Exits non-zero on a crash. FUZZ_SECONDS sets the run
# time of each (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$sanitize -fsanitize=fuzzer-no-link" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
  -DHLX520_WITH_FUZZ=ON -DHLX520_WITH_WX=OFF -DHLX520_WITH_TESTS=OFF -DHLX520_FIRMWARE= >/dev/null
cmake --build build-fuzz -j2 --target fuzz_firmware fuzz_doctor hlx_sample_firmware

corpus=build-fuzz/fuzz/firmware/corpus
mkdir -p "$corpus"
cp build-fuzz/resources/sample/sample_firmware.mot build-fuzz/resources/sample/sample_firmware.hex "$corpus/"
# Small seeds reach the edges of the formats quicker than the full images.
printf 'S0030000FC\nS20800400101020304AC\nS804000000FB\n' >"$corpus/small.mot"
printf ':0400100001020304E2\n:020000040001F9\n:0400000005060708E2\n:00000001FF\n' >"$corpus/small.hex"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

doctor_corpus=build-fuzz/fuzz/doctor/corpus
mkdir -p "$doctor_corpus"
printf 'Name:\tbash\nUid:\t1000\t1000\t1000\t1000\nGid:\t1000\t1000\t1000\t1000\nGroups:\t20 1000\n' >"$doctor_corpus/status"
printf 'root:x:0:0::/root:/bin/sh\nop:x:1000:1000::/home/op:/bin/sh\ndialout:x:20:op,other\n' >"$doctor_corpus/passwd"
printf 'S:serial/by-id/usb-FTDI_FT232R_USB_UART_A10K-if00-port0\nE:ID_MM_DEVICE_IGNORE=1\n' >"$doctor_corpus/udev"
printf 'ENV{PRODUCT}=="1a86/7523/*", ATTRS{manufacturer}=="QinHeng|W[C]H*", ENV{X}="y", GOTO="run"\n' >"$doctor_corpus/rule"
printf 'ATTRS{idVendor}=="1a86", ATTRS{idProduct}!="7523", ATTRS{product}=="a\\"b"\n' >"$doctor_corpus/rule2"
printf 'pos:\t0\nflags:\t02\ntty-index:\t7\n' >"$doctor_corpus/fdinfo"
printf '/usr/bin/minicom\0-D\0/dev/ttyUSB0\0' >"$doctor_corpus/cmdline"
printf 'tty0 ttyS0\n' >"$doctor_corpus/console"

# The fuzzer's messages pass a filter in the pipeline, so that they have all come out when the script ends.
fuzz() {
  local target=$1 corpus=$2
  { "build-fuzz/fuzz/$target/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -artifact_prefix="build-fuzz/fuzz/$target/" "$corpus" 2>&1 1>&3 3>&- |
    { grep -v '^File unknown\|: File unknown$' || true; } >&2; } 3>&1
}
fuzz firmware "$corpus"
fuzz doctor "$doctor_corpus"
