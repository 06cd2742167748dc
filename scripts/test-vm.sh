#!/usr/bin/env bash
# Writes through the kernel's own serial drivers: boots Debian's kernel under QEMU (TCG, one CPU) with an
# emulated FTDI adapter and a 16550 UART joined to simulated radios, and runs hlx520-flash in the guest
# (tests/vm/vm_write_test.sh). Uses the programs in ./build (run scripts/build.sh first); the kernel package
# is downloaded once into build/vm-kernel. Names of cases as arguments run only those.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
FLASH="$BUILD/cli/hlx520-flash"
SIM="$BUILD/tools/radio_sim/hlx520-radio-sim"
BIN="$BUILD/resources/sample/sample_firmware.bin"
# shellcheck source=testing/sh/sim_lib.sh
source testing/sh/sim_lib.sh
need_built test-vm "$FLASH" "$SIM" "$BIN"
exec tests/vm/vm_write_test.sh "$FLASH" "$SIM" "$BIN" "$BUILD/vm-kernel" "$@"
