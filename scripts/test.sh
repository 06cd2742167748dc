#!/usr/bin/env bash
# Runs every test of the build in ./build, HLX520_JOBS at a time (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
# Writes made by tests keep their service records in the build, not in the user's own log.
export XDG_STATE_HOME=$PWD/build/test-state
unset HLX520_LOG
ctest --test-dir build --output-on-failure -j"${HLX520_JOBS:-2}"
