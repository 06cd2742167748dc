#!/usr/bin/env bash
# Builds the Windows programs and tests from Linux into ./build-win (or the folder HLX520_WIN_DIR names)
# with MinGW-w64 (cmake/toolchain-mingw64.cmake). The build-time tools (resource packer, sample firmware,
# firmware check, pictures) are built for this machine first, in <folder>/host, and the cross build runs
# them.
# Extra arguments go to the cross build's configure step (-DCMAKE_BUILD_TYPE=RelWithDebInfo for a build that
# winedbg can show source lines of; -DHLX520_FIRMWARE=FILE for a release's firmware: without it the sample
# image is embedded, whatever an earlier run embedded).
# The programs name no build folder and carry no link time, so that one commit and firmware give the same
# programs wherever they are built.
set -euo pipefail
# The same bytes whatever the caller's umask, language and time zone: every folder and file made is readable
# by everyone, names compare byte by byte (a Turkish dotless i folds otherwise), and times are UTC.
umask 022
export LC_ALL=C.UTF-8 TZ=UTC
cd "$(dirname "$0")/.."
jobs=${HLX520_JOBS:-$(nproc)}
dir=$(realpath -m "${HLX520_WIN_DIR:-build-win}")
host=$dir/host
cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=Release -DHLX520_WITH_WX=OFF -DHLX520_WITH_TESTS=OFF >/dev/null
cmake --build "$host" -j"$jobs" --target hlx520-resource-pack hlx520-sample-firmware hlx520-firmware-check hlx520-art
# -O2 as on Linux: at -O3 this compiler warns falsely about string copies it inlined.
# The later map wins where both match.
prefix_map="-ffile-prefix-map=$PWD=. -ffile-prefix-map=$dir=build"
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS="$prefix_map" -DCMAKE_CXX_FLAGS="$prefix_map" \
  -DHLX520_HOST_TOOLS="$host" -DHLX520_FIRMWARE= "$@"
cmake --build "$dir" -j"$jobs"
