#!/usr/bin/env bash
# hlx520-flash in a Linux guest under QEMU, where the kernel's own ftdi_sio (QEMU's emulated FTDI adapter on
# xHCI) and 8250 (a 16550 UART) drivers carry its bytes to hlx520-radio-sim on host pseudo-terminals. Each
# case boots its own guest with the devices it needs and is judged by the simulated flash and by the exit
# statuses in the guest; a case that fails prints the guest's console.
# Usage: vm_write_test.sh FLASH SIM SAMPLE_BIN CACHE_DIR [case...]
set -u
FLASH=$1 SIM=$2 BIN=$3 VM_CACHE=$4
shift 4
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../e2e/sim_lib.sh
source "$here/../e2e/sim_lib.sh"
# shellcheck source=SCRIPTDIR/vm_lib.sh
source "$here/vm_lib.sh"

SIM2_PID='' PTY2=''
stop_others() { vm_stop; stop_pid -TERM SIM2_PID; }

# A second simulator, for the second adapter of a batch: its log and flash in $WORK/b; sets PTY2, SIM2_PID.
start_sim2() {
  local pid=$SIM_PID pty=$PTY
  mkdir -p "$WORK/b"
  start_sim_in "$WORK/b" "$WORK/b/sim.err" --log "$WORK/b/sim.log" --flash-out "$WORK/b/flash.bin" "$@" ||
    { fail "the second simulator did not start: $(cat "$WORK/b/sim.err")"; return 1; }
  PTY2=$PTY SIM2_PID=$SIM_PID PTY=$pty SIM_PID=$pid
}

# wait_count PATTERN N: waits until the simulator's log has N lines with PATTERN.
wait_count() {
  local deadline=$((SECONDS + VM_TIMEOUT))
  until [ "$(count_log "$1")" -ge "$2" ]; do
    ((SECONDS < deadline)) || { fail "the simulator's log never had $2 lines with '$1'"; return 1; }
    sleep 0.02
  done
}

# The guest's devices appear a moment after its modules load: waits for each path.
guest_devices() {
  guest_expect 0 "for d in $*; do n=0; while [ ! -e \$d ] && [ \$n -lt 600 ]; do sleep 0.05; n=\$((n + 1)); done; done; ls $*"
}

TIMER=/sys/bus/usb-serial/devices/ttyUSB0/latency_timer
FTDI_SERIAL=HLX52A0001
# boot_with_devices PATH...: boots the guest with the devices added and waits for these to appear.
boot_with_devices() { vm_start "$WORK/vm" && guest_devices "$@"; }
boot_ftdi() {
  with_ftdi ftdi1 "$PTY" "$FTDI_SERIAL"
  boot_with_devices /dev/ttyUSB0
}
WRITE_USB0="hlx520-flash write --port /dev/ttyUSB0 --yes"
# expect_timer MS: the adapter's latency timer reads MS in the guest now.
expect_timer() {
  guest_expect 0 "cat $TIMER" || return
  [ "$GUEST_OUT" = "$1" ] || fail "the latency timer reads '$GUEST_OUT', expected $1"
}
# A write started in the background; its output in /tmp/w.out and its pid in /tmp/w.pid.
start_write() { guest_expect 0 "$WRITE_USB0 >/tmp/w.out 2>&1 & echo \$! >/tmp/w.pid"; }
# end_write STATUS MESSAGE: waits for it, then checks its status and its cause (fixed text) and that it left
# no lock file.
end_write() {
  guest "wait \$(cat /tmp/w.pid); echo \$?; cat /tmp/w.out" || return
  local status out=$GUEST_OUT
  status=$(head -n 1 <<<"$out")
  [ "$status" = "$1" ] || fail "the write ended with $status, expected $1: $out"
  grep -qF -- "$2" <<<"$out" || fail "the write's output lacks '$2': $out"
  guest_expect 0 "[ ! -e /run/lock/LCK..ttyUSB0 ]" || fail "the write left its lock file"
}
# A write on /dev/ttyUSB0 that succeeds.
write_ok() { guest_expect 0 "$WRITE_USB0" && expect_out "Updater for HLX-520: Writing completed."; }
# Stops the simulator (QEMU then unplugs the adapter it joins) and compares its flash with the image.
judge_flash() {
  stop_sim
  expect_flash_is_image
}

case_full_ttyUSB0() {
  start_sim --once || return
  boot_ftdi || return
  write_ok
  wait "$SIM_PID"; SIM_PID=
  expect_count " erase " $((1 + 30 + 224))
  expect_flash_is_image
}

case_main_ttyS1() {
  start_sim --once --flash-in "$BIN" || return
  with_uart uart1 "$PTY"
  vm_start "$WORK/vm" || return
  guest_expect 0 "hlx520-flash write --port /dev/ttyS1 --yes" && expect_out "Updater for HLX-520: Writing completed."
  wait "$SIM_PID"; SIM_PID=
  expect_count " erase " 224
  expect_flash_is_image
}

# The latency timer, set to 16 first, reads 16 again after a write that failed (the radio falls silent
# mid-write); a write that succeeds follows and leaves it at 16 too.
case_latency_failed_write() {
  start_sim --silent-after 40 --flash-in "$BIN" || return
  boot_ftdi || return
  guest_expect 0 "echo 16 >$TIMER"
  guest_expect 16 "$WRITE_USB0" && expect_out "hlx520-flash: erase of block"
  expect_timer 16
  write_ok
  expect_timer 16
  judge_flash
}

# The timer reads 1 while a write looks for a radio that does not answer (its simulator stopped) and 16 again
# after SIGINT, as Ctrl-C sends it, has interrupted the write (17), which leaves no lock file. The radio
# back, the same write succeeds.
case_latency_interrupt() {
  start_sim --flash-in "$BIN" || return
  boot_ftdi || return
  guest_expect 0 "echo 16 >$TIMER"
  kill -STOP "$SIM_PID"
  start_write || return
  guest_file_has /tmp/w.out "Connecting on /dev/ttyUSB0" || return
  expect_timer 1
  guest_expect 0 "kill -INT \$(cat /tmp/w.pid)"
  end_write 17 "hlx520-flash: interrupted while connecting"
  expect_timer 16
  kill -CONT "$SIM_PID"
  write_ok
  judge_flash
}

# The adapter is unplugged during the transfer: the write ends with the cause and its status and leaves no
# lock file; plugged in again, the same write completes.
case_unplug_mid_write() {
  start_sim --flash-in "$BIN" || return
  boot_ftdi || return
  start_write || return
  wait_count " record " 20 || return
  monitor "device_del ftdi1"
  end_write 16 ": line hung up"
  monitor "device_add $(ftdi_device ftdi1 "$FTDI_SERIAL")"
  guest_devices /dev/ttyUSB0 || return
  write_ok
  judge_flash
}

# Another program holds the port: the write is refused and names it; once it has gone, the write completes.
case_port_held() {
  start_sim --flash-in "$BIN" || return
  boot_ftdi || return
  guest_expect 0 "cat /dev/ttyUSB0 >/dev/null & echo \$!" || return
  local holder=$GUEST_OUT
  guest_expect 11 "$WRITE_USB0" && expect_out "/dev/ttyUSB0 is busy: held by cat (pid $holder)"
  guest_expect 0 "kill $holder; wait $holder; true"
  write_ok
  judge_flash
}

# One batch over two FTDI adapters, each on its own simulator, writes both.
case_batch_two_adapters() {
  start_sim --once || return
  start_sim2 --once || return
  with_ftdi ftdi1 "$PTY" "$FTDI_SERIAL"
  with_ftdi ftdi2 "$PTY2" HLX52A0002
  boot_with_devices /dev/ttyUSB0 /dev/ttyUSB1 || return
  guest_expect 0 "hlx520-flash write --port /dev/ttyUSB0 --port /dev/ttyUSB1 --yes"
  wait "$SIM_PID"; SIM_PID=
  wait "$SIM2_PID"; SIM2_PID=
  expect_flash_is_image
  holds_image "$WORK/b/flash.bin" || fail "the second adapter's flash differs from the image"
}

# shellcheck source=SCRIPTDIR/port_name_cases.sh
source "$here/port_name_cases.sh"

CASES=(full_ttyUSB0 main_ttyS1 latency_failed_write latency_interrupt unplug_mid_write port_held batch_two_adapters
  ports_and_doctor names_find_adapter station_usb_serial station_usb_path)
[ $# -gt 0 ] && CASES=("$@")

vm_prepare "$WORK" || { echo "vm: the guest cannot be made"; exit 1; }
for c in "${CASES[@]}"; do
  CASE=$c
  before=$FAILURES
  run_case "case_$c"
  [ "$FAILURES" -eq "$before" ] || vm_dump
done
finish
