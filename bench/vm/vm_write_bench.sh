#!/usr/bin/env bash
# How much the guest's drivers and QEMU's emulated FTDI adapter add to a Write: a paced full update
# (hlx520-radio-sim --pace takes as long as a real 19200-baud line) through /dev/ttyUSB0 in the QEMU guest
# of scripts/test-vm.sh, then the same straight on the host's pseudo-terminal; prints both times and the
# ratio guest/host. Uses the programs in ./build; the kernel comes from the cache in build/vm-kernel.
set -u
cd "$(dirname "$0")/../.." || exit 1
BUILD=${BUILD:-build}
FLASH=$BUILD/cli/hlx520-flash SIM=$BUILD/tools/radio_sim/hlx520-radio-sim BIN=$BUILD/resources/sample/sample_firmware.bin
VM_CACHE=$BUILD/vm-kernel
# shellcheck source=tests/e2e/sim_lib.sh
source tests/e2e/sim_lib.sh
# shellcheck source=tests/vm/vm_lib.sh
source tests/vm/vm_lib.sh
stop_others() { vm_stop; }
VM_TIMEOUT=600
CASE=bench
now() { date +%s.%N; }

vm_prepare "$WORK" || exit 1
start_sim --once --pace || exit 1
with_ftdi ftdi1 "$PTY" HLX52A0001
vm_start "$WORK/vm" || { vm_dump; exit 1; }
guest 'while [ ! -e /dev/ttyUSB0 ]; do sleep 0.05; done'
t0=$(now)
guest "hlx520-flash write --port /dev/ttyUSB0 --yes --no-log"
t1=$(now)
[ "$GUEST_RC" -eq 0 ] || { fail "the write in the guest ended with $GUEST_RC"; vm_dump; exit 1; }
wait "$SIM_PID"; SIM_PID=
expect_flash_is_image
vm_stop

start_sim --once --pace || exit 1
t2=$(now)
"$FLASH" write --port "$PTY" --yes --no-log >/dev/null 2>&1 || fail "the write on the host failed"
t3=$(now)
wait "$SIM_PID"; SIM_PID=
expect_flash_is_image
finish
awk -v g0="$t0" -v g1="$t1" -v h0="$t2" -v h1="$t3" 'BEGIN { g = g1 - g0; h = h1 - h0
  printf "paced full update: guest %.2f s, host %.2f s, guest/host %.3f\n", g, h, g / h }'
