#!/usr/bin/env bash
# Configures and builds everything into ./build (extra arguments go to cmake's configure step), with
# HLX520_JOBS parallel jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build -j"${HLX520_JOBS:-$(nproc)}"
