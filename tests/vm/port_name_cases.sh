# shellcheck shell=bash
# The cases of tests/vm/vm_write_test.sh that look at the adapter as the system names it: what `ports` and
# `doctor` see through the real drivers, usb:SERIAL and usb-path:LOCATION finding the cable, and a station
# slot so named that finds its cable again after it is unplugged and comes back under another device name.

# The other adapter's simulator heard nothing.
expect_other_untouched() { [ ! -s "$WORK/b/sim.log" ] || fail "the other adapter's radio was sent: $(head -n 3 "$WORK/b/sim.log")"; }

# `ports` and `doctor` name the adapter by its ids, its driver, its USB names and its latency timer, and the
# 16550 by its driver; the doctor fails ttyS0, which carries the guest's console; neither sends anything on
# a line.
case_ports_and_doctor() {
  start_sim || return
  start_sim2 || return
  with_ftdi ftdi1 "$PTY" "$FTDI_SERIAL" 1
  with_uart uart1 "$PTY2"
  boot_with_devices /dev/ttyUSB0 || return
  guest_expect 0 "echo 16 >$TIMER"
  guest_expect 0 "hlx520-flash ports"
  expect_out "$(printf '/dev/ttyUSB0\t0403:6001 ')"
  expect_out "usb:$FTDI_SERIAL usb-path:1-1"
  expect_out "latency timer 16 ms"
  expect_out "/dev/ttyS1"
  guest_expect 20 "hlx520-flash doctor"
  expect_out "fail /dev/ttyS0 device: ttyS0 is the kernel's console"
  expect_out "ok   /dev/ttyUSB0 device: FTDI 0403:6001"
  expect_out ", driver ftdi_sio"
  expect_out "ok   /dev/ttyUSB0 latency: latency timer 16 ms"
  expect_out "ok   /dev/ttyS1 device: 16550 UART"
  [ ! -s "$WORK/sim.log" ] || fail "the adapter's radio was sent: $(head -n 3 "$WORK/sim.log")"
  expect_other_untouched
}

# With a second adapter plugged in before it, the named one is found by its serial and by where it is
# plugged in; the other one's radio hears nothing.
case_names_find_adapter() {
  start_sim --flash-in "$BIN" || return
  start_sim2 || return
  with_ftdi ftdi2 "$PTY2" HLX52A0002 1
  with_ftdi ftdi1 "$PTY" "$FTDI_SERIAL" 2
  boot_with_devices /dev/ttyUSB0 /dev/ttyUSB1 || return
  guest_expect 0 "hlx520-flash write --port usb:$FTDI_SERIAL --yes" && expect_out "Writing completed."
  guest_expect 0 "hlx520-flash write --port usb-path:1-2 --yes" && expect_out "Writing completed."
  expect_count " erase " $((224 * 2))
  expect_other_untouched
  judge_flash
}

# station_after_replug SLOT BACK_AT: a station with the slot writes the first radio; the cable is unplugged,
# another adapter is plugged in first (it becomes ttyUSB0), the next radio is connected and the cable comes
# back on root port BACK_AT (as ttyUSB1): the slot writes the next radio and never touches the other adapter.
station_after_replug() {
  rm -f "$WORK/control" "$WORK"/flash.bin.*
  start_sim --control "$WORK/control" || return
  start_sim2 || return
  with_ftdi ftdi1 "$PTY" "$FTDI_SERIAL" 2
  with_chardev ftdi2 "$PTY2"
  boot_with_devices /dev/ttyUSB0 || return
  guest_expect 0 "hlx520-flash station --yes --interval 0.5 --port $1 >/tmp/s.out 2>&1 & echo \$! >/tmp/s.pid"
  guest_file_has /tmp/s.out "PASS 520000123456" || return
  monitor "device_del ftdi1"
  guest_gone /dev/ttyUSB0 || return
  echo "serial 520000777777" >"$WORK/control"
  monitor "device_add $(ftdi_device ftdi2 HLX52A0002 1)"
  guest_devices /dev/ttyUSB0 || return
  monitor "device_add $(ftdi_device ftdi1 "$FTDI_SERIAL" "$2")"
  guest_devices /dev/ttyUSB1 || return
  guest_file_has /tmp/s.out "PASS 520000777777" || return
  guest "kill -INT \$(cat /tmp/s.pid); wait \$(cat /tmp/s.pid); echo \$?"
  [ "$GUEST_OUT" = 17 ] || fail "the station ended with $GUEST_OUT, expected 17"
  expect_other_untouched
  judge_flash
  holds_image "$WORK/flash.bin.520000123456" || fail "the first radio's flash differs from the image"
}
case_station_usb_serial() { station_after_replug "usb:$FTDI_SERIAL" 3; }
case_station_usb_path() { station_after_replug usb-path:1-2 2; }
