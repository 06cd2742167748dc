#!/usr/bin/env bash
# Cross-builds the Windows programs into ./build-win with MinGW-w64 (cmake/toolchain-mingw64.cmake). The
# build-time tools run from the host build in ./build, which this makes first.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -x build/tools/resource_pack/hlx520-resource-pack && -x build/resources/art/hlx520-art ]] ||
  { cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    cmake --build build -j"$(nproc)" --target hlx520-resource-pack hlx520-sample-firmware hlx520-art; }
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DHLX520_HOST_BUILD="$PWD/build" -DHLX520_WITH_WX=OFF -DHLX520_WITH_TESTS=OFF "$@"
cmake --build build-win -j"$(nproc)"
