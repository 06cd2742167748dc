#!/usr/bin/env bash
# Builds the Windows programs and tests from Linux into ./build-win with MinGW-w64
# (cmake/toolchain-mingw64.cmake). The build-time tools (resource packer, sample firmware, pictures) are
# built for this machine first, in build-win/host, and the cross build runs them.
# Extra arguments go to the cross build's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${HLX520_JOBS:-$(nproc)}
host=build-win/host
cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=Release -DHLX520_WITH_WX=OFF -DHLX520_WITH_TESTS=OFF >/dev/null
cmake --build "$host" -j"$jobs" --target hlx520-resource-pack hlx520-sample-firmware hlx520-art
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHLX520_HOST_TOOLS="$PWD/$host" "$@"
cmake --build build-win -j"$jobs"
