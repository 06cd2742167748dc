#!/usr/bin/env bash
# hlx520-flash.exe under Wine against hlx520-radio-sim through a Wine COM port: the full and the main
# update with the simulated flash equal to the image, the faults with the same exit statuses and cause lines
# as on Linux (each followed by a Write that succeeds), an interrupt (exit 17, then a Write that succeeds),
# a port taken by another program, a port that is not there, and `ports` listing the port with the
# pseudo-terminal Wine maps it to and an FTDI adapter's latency timer, the doctor on that port (and on a
# Wine link that leads nowhere), a batch of two ports and a station.
# The caller has mapped COM5 to LINK (HKLM\Software\Wine\Ports); each simulator's terminal is linked there.
# Usage: wine_e2e_test.sh FLASH_EXE SIM SAMPLE_SREC SAMPLE_BIN LINK [case...]
set -u
FLASH_EXE=$1 SIM=$2 SREC=$3 BIN=$4 LINK=$5
shift 5
# shellcheck source=SCRIPTDIR/sim_lib.sh
source "$(dirname "$0")/sim_lib.sh"
# shellcheck source=SCRIPTDIR/write_cases.sh
source "$(dirname "$0")/write_cases.sh"
# The service log of these writes, by the name the Windows program knows it by.
HLX520_LOG=$(winepath -w "$HLX520_LOG" 2>/dev/null)
FLASH_PID=
stop_others() { stop_pid -TERM FLASH_PID; }

# Every simulator is reached through COM5.
on_sim_started() {
  ln -sfn "$PTY" "$LINK"
  PORT=COM5
}

# Runs hlx520-flash.exe write; sets STATUS and ERR (its standard error, line ends made Unix ones).
flash() {
  wine "$FLASH_EXE" write "$@" </dev/null >"$WORK/flash.out" 2>"$WORK/flash.raw"
  STATUS=$?
  tr -d '\r\0' <"$WORK/flash.raw" >"$WORK/flash.err"
  ERR=$(cat "$WORK/flash.err")
}

# Waits up to 60 s for a pattern in a file.
await() {
  for _ in $(seq 600); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "no '$2' in $1"
  return 1
}

# stop_when FILE PATTERN: once FILE shows PATTERN, Ctrl-C for the hlx520-flash.exe in the background; sets
# STATUS.
stop_when() {
  await "$1" "$2" || return 1
  kill -INT "$FLASH_PID"
  wait "$FLASH_PID"
  STATUS=$? FLASH_PID=
}

# The port as a number and as a device path, the file by its Windows path.
case_full_srec_port_number() {
  start_sim --once || return
  PORT=5
  write_to_end 255 --file "$(winepath -w "$SREC" 2>/dev/null)"
  expect_flash_is_image
}

case_main_device_path() {
  start_sim --once --flash-in "$BIN" || return
  PORT='\\.\COM5'
  write_to_end 224
  expect_flash_is_image
}

case_port_missing() {
  flash --port COM29 --yes
  expect_status 11
  expect_err "Error: The COM port cannot be opened."
  expect_err 'no such device: \\.\COM29'
}

# Ctrl-C (SIGINT reaches a Wine program as the console's Ctrl-C) during the transfer: the stop line and exit
# status 17, then a Write that succeeds.
case_interrupt() {
  start_sim --pace --flash-in "$BIN" || return
  wine "$FLASH_EXE" write --port "$PORT" --yes </dev/null >"$WORK/flash.out" 2>"$WORK/flash.raw" &
  FLASH_PID=$!
  stop_when "$WORK/sim.log" "record 0x00A" || return
  tr -d '\r\0' <"$WORK/flash.raw" >"$WORK/flash.err"
  ERR=$(cat "$WORK/flash.err")
  expect_status 17
  tail -n 1 "$WORK/flash.err" | grep -qx 'hlx520-flash: interrupted during the high area, record [0-9]* of [0-9]* at 0x[0-9A-F]\{6\}; the radio is waiting in its boot loader - run the same write again' ||
    fail "last line of standard error: '$(tail -n 1 "$WORK/flash.err")'"
  [ "$(grep -c 'hlx520-flash: interrupted' "$WORK/flash.err")" -eq 1 ] || fail "not one stop line: $ERR"
  grep -q '^Error:' "$WORK/flash.err" && fail "an error box after an interrupt: $ERR"
  flash --port "$PORT" --yes --quiet
  expect_status 0
  stop_sim
  expect_flash_is_image
}

# While one Write has COM5, a second cannot open it and says so.
case_port_in_use() {
  start_sim --pace --flash-in "$BIN" || return
  wine "$FLASH_EXE" write --port "$PORT" --yes --quiet </dev/null >/dev/null 2>"$WORK/first.err" &
  FLASH_PID=$!
  await "$WORK/sim.log" " erase " || return
  flash --port "$PORT" --yes
  expect_status 11
  expect_err "Error: The COM port cannot be opened."
  expect_err '\\.\COM5 is in use by another program'
  wait "$FLASH_PID"
  local first=$?
  FLASH_PID=
  [ "$first" -eq 0 ] || fail "the first Write ended with $first: $(cat "$WORK/first.err")"
  stop_sim
  expect_flash_is_image
}

# COM5 as an FTDI adapter whose latency timer is 16 ms, as its driver keeps it: `ports` shows the timer and a
# write says how to lower it, then writes all the same.
FTDI_KEY='HKLM\SYSTEM\CurrentControlSet\Enum\FTDIBUS\VID_0403+PID_6001+HLX52001\0000'
case_ports_lists_com5() {
  wine reg add "$FTDI_KEY\Device Parameters" /v PortName /d COM5 /f >/dev/null 2>&1
  wine reg add "$FTDI_KEY\Device Parameters" /v LatencyTimer /t REG_DWORD /d 16 /f >/dev/null 2>&1
  start_sim --once --flash-in "$BIN" || return
  wine "$FLASH_EXE" ports >"$WORK/ports.raw" 2>&1
  STATUS=$?
  tr -d '\r\0' <"$WORK/ports.raw" >"$WORK/ports.out"
  [ "$STATUS" -eq 0 ] || fail "ports ended with $STATUS: $(cat "$WORK/ports.out")"
  grep -q '^5	\\\\\.\\COM5' "$WORK/ports.out" || fail "ports does not list COM5: $(cat "$WORK/ports.out")"
  grep -q '	latency timer 16 ms$' "$WORK/ports.out" || fail "ports does not show the latency timer: $(cat "$WORK/ports.out")"
  # Wine's COM5 is a link to the simulator's pseudo-terminal, which ports names.
  grep -qF "$(printf '5\t\\\\.\\COM5\tmapped by Wine to %s\t' "$PTY")" "$WORK/ports.out" ||
    fail "ports does not name $PTY for COM5: $(cat "$WORK/ports.out")"
  write_to_end 224
  expect_err "hlx520-flash: COM5: the USB adapter holds each answer up to 16 ms (its latency timer)"
  expect_flash_is_image
  wine reg delete "$FTDI_KEY" /f >/dev/null 2>&1
}

# doctor --port COM5: the port and its FTDI latency timer of 16 ms with the way to lower it (a warning, exit
# 0); while a write waits at its question with the port open, the line that another updater holds it, and
# exit 20.
doctor() {
  wine "$FLASH_EXE" doctor "$@" </dev/null >"$WORK/doctor.raw" 2>&1
  STATUS=$?
  tr -d '\r\0' <"$WORK/doctor.raw" >"$WORK/doctor.out"
}
case_doctor() {
  wine reg add "$FTDI_KEY\Device Parameters" /v PortName /d COM5 /f >/dev/null 2>&1
  wine reg add "$FTDI_KEY\Device Parameters" /v LatencyTimer /t REG_DWORD /d 16 /f >/dev/null 2>&1
  start_sim --flash-in "$BIN" || return
  doctor --port COM5
  [ "$STATUS" -eq 0 ] || fail "doctor ended with $STATUS: $(cat "$WORK/doctor.out")"
  grep -q '^ok   COM5 device: ' "$WORK/doctor.out" || fail "no device line: $(cat "$WORK/doctor.out")"
  grep -q '^ok   COM5 holders: no other program has it open$' "$WORK/doctor.out" || fail "no holders line: $(cat "$WORK/doctor.out")"
  grep -qx "ok   COM5 wine: leads to $PTY (a pseudo-terminal, as the simulated radio gives) through Wine's link /.*/dosdevices/com5" "$WORK/doctor.out" ||
    fail "no line for Wine's link: $(cat "$WORK/doctor.out")"
  grep -q '^warn COM5 latency: latency timer 16 ms: .*; fix: COM5: .*LatencyTimer under HKEY_LOCAL_MACHINE' "$WORK/doctor.out" ||
    fail "no latency line: $(cat "$WORK/doctor.out")"
  # A terminal nobody types on: the write holds the port at its question.
  exec_on_terminal "" wine "$FLASH_EXE" write --port "$PORT" >/dev/null 2>"$WORK/first.err" &
  FLASH_PID=$!
  await "$WORK/first.err" "continue" || return
  doctor -p COM5 --json
  [ "$STATUS" -eq 20 ] || fail "doctor on a held port ended with $STATUS: $(cat "$WORK/doctor.out")"
  grep -q '"port": "COM5", "check": "holders", "status": "fail", "text": "in use by another updater' "$WORK/doctor.out" ||
    fail "no held line: $(cat "$WORK/doctor.out")"
  kill -INT "$FLASH_PID"
  wait "$FLASH_PID"
  local first=$?
  FLASH_PID=
  [ "$first" -eq 17 ] || fail "the write stopped at its question ended with $first: $(cat "$WORK/first.err")"
  stop_sim
  wine reg delete "$FTDI_KEY" /f >/dev/null 2>&1
}

# Wine's COM5 leading nowhere (its simulator has ended) still opens as a port; the doctor says where the link
# is and fails (20), and ports no longer lists it.
case_doctor_wine_link_nowhere() {
  ln -sfn /nonexistent/pts/9 "$LINK"
  doctor --port COM5
  [ "$STATUS" -eq 20 ] || fail "doctor on a link that leads nowhere ended with $STATUS: $(cat "$WORK/doctor.out")"
  grep -q "^fail COM5 wine: Wine's link /.*/dosdevices/com5 leads to no device" "$WORK/doctor.out" ||
    fail "no failing line for Wine's link: $(cat "$WORK/doctor.out")"
  grep -q "fix: .*ln -sfn /dev/pts/N /.*/dosdevices/com5$" "$WORK/doctor.out" || fail "no fix: $(cat "$WORK/doctor.out")"
  wine "$FLASH_EXE" ports >"$WORK/ports.raw" 2>&1
  tr -d '\r\0' <"$WORK/ports.raw" >"$WORK/ports.out"
  grep -q '^5	' "$WORK/ports.out" && fail "ports lists COM5, which leads nowhere: $(cat "$WORK/ports.out")"
  ln -sfn /dev/null "$LINK"
}

# COM5 as an FTDI adapter with a USB serial number, plugged in at port 3 of hub 2, as the driver and the USB
# device keep it in the registry's device tree: `ports` shows its usb: and usb-path: names, a write finds it by
# either, and a name no adapter answers to fails as a missing port, naming the ports there are.
USB_KEY='HKLM\SYSTEM\CurrentControlSet\Enum\USB\VID_0403&PID_6001\HLX52002'
FTDI_PORT_KEY='HKLM\SYSTEM\CurrentControlSet\Enum\FTDIBUS\VID_0403+PID_6001+HLX52002A\0000'
case_usb_names() {
  wine reg add "$USB_KEY" /v LocationInformation /d 'Port_#0003.Hub_#0002' /f >/dev/null 2>&1
  wine reg add "$FTDI_PORT_KEY\Device Parameters" /v PortName /d COM5 /f >/dev/null 2>&1
  start_sim --flash-in "$BIN" || return
  wine "$FLASH_EXE" ports >"$WORK/ports.raw" 2>&1
  tr -d '\r\0' <"$WORK/ports.raw" >"$WORK/ports.out"
  grep -q '^5	\\\\\.\\COM5	.*usb:HLX52002 usb-path:2-3' "$WORK/ports.out" || fail "ports does not name COM5 by USB: $(cat "$WORK/ports.out")"
  local name
  for name in usb:HLX52002 usb-path:2-3; do
    flash --port "$name" --yes --quiet
    [ "$STATUS" -eq 0 ] || fail "--port $name ended with $STATUS: $ERR"
  done
  flash --port usb:NOSUCHADAPTER --yes
  expect_status 11
  expect_err "Error: The COM port cannot be opened."
  expect_err 'no such device: nothing answers to --port usb:NOSUCHADAPTER; the ports there are: '
  expect_err '5 \\.\COM5'
  stop_sim
  expect_flash_is_image
  wine reg delete "$USB_KEY" /f >/dev/null 2>&1
  wine reg delete "$FTDI_PORT_KEY" /f >/dev/null 2>&1
}

# COM34, above the window's list: `ports` lists it and marks it, and a write takes it by its name.
case_ports_above_20() {
  local com34
  com34=$(dirname "$LINK")/com34
  start_sim --once --flash-in "$BIN" || return
  ln -sfn "$PTY" "$com34"
  wine "$FLASH_EXE" ports >"$WORK/ports.raw" 2>&1
  tr -d '\r\0' <"$WORK/ports.raw" >"$WORK/ports.out"
  grep '^34	' "$WORK/ports.out" | grep -F '\\.\COM34' | grep -qF "not in the window's list, which ends at 20" ||
    fail "ports does not list COM34 as above the window's list: $(cat "$WORK/ports.out")"
  grep -q '^5	.*not in the window' "$WORK/ports.out" && fail "COM5 is marked: $(cat "$WORK/ports.out")"
  PORT=COM34
  write_to_end 224
  expect_flash_is_image
  ln -sfn /dev/null "$com34"
}

# Two radios at once through COM5 and COM6, each written by a child process of its own; the report names
# both as written.
case_batch_two_ports() {
  rm -f "$WORK/service-log"
  local two=$WORK/two com6
  com6=$(dirname "$LINK")/com6
  mkdir -p "$two"
  SIM_PID=
  start_sim_in "$two" "$two/sim.err" --once --flash-out "$two/flash.bin" || { fail "no second simulator"; return; }
  local other=$SIM_PID
  ln -sfn "$PTY" "$com6"
  start_sim --once || { kill "$other"; return; }
  wine "$FLASH_EXE" write --port COM5 --port COM6 --yes --json "$(winepath -w "$WORK/report.json" 2>/dev/null)" \
    </dev/null >"$WORK/batch.out" 2>"$WORK/batch.raw"
  STATUS=$?
  wait "$other"
  wait "$SIM_PID"; SIM_PID=
  ln -sfn /dev/null "$com6"
  [ "$STATUS" -eq 0 ] || fail "the batch ended with $STATUS: $(tr -d '\r\0' <"$WORK/batch.raw" | tail -n 5)"
  [ "$(grep -c '"written": true' "$WORK/report.json" 2>/dev/null)" -eq 2 ] ||
    fail "the report does not name both ports as written: $(cat "$WORK/report.json" 2>/dev/null)"
  expect_flash_is_image
  cmp -s <(tail -c +1025 "$BIN") <(tail -c +1025 "$two/flash.bin") || fail "COM6's flash differs from the image"
  [ "$(grep -c '"result": "written"' "$WORK/service-log" 2>/dev/null)" -eq 2 ] ||
    fail "the service log lacks the two records: $(cat "$WORK/service-log" 2>/dev/null) $(tr -d '\r\0' <"$WORK/batch.raw")"
}

# A station on COM5: a radio that comes on the cable after two seconds is written once, the same radio still
# answering is not written again, and Ctrl-C ends the station with 17.
case_station() {
  rm -f "$WORK/service-log"
  start_sim --appear-after 2 --flash-in "$BIN" || return
  wine "$FLASH_EXE" station --yes --port COM5 --interval 1 </dev/null >"$WORK/station.raw" 2>&1 &
  FLASH_PID=$!
  stop_when "$WORK/station.raw" "not written twice" || return
  tr -d '\r\0' <"$WORK/station.raw" >"$WORK/station.out"
  [ "$STATUS" -eq 17 ] || fail "the station ended with $STATUS: $(tail -n 5 "$WORK/station.out")"
  grep -q 'PASS 520000123456' "$WORK/station.out" || fail "no PASS: $(cat "$WORK/station.out")"
  grep -q '^1 written, 0 failed' "$WORK/station.out" || fail "no count at the end: $(tail -n 3 "$WORK/station.out")"
  [ "$(grep -c '"result": "written"' "$WORK/service-log" 2>/dev/null)" -eq 1 ] ||
    fail "not one service record: $(cat "$WORK/service-log" 2>/dev/null)"
  stop_sim
  expect_flash_is_image
}

cases=("$@")
((${#cases[@]})) || mapfile -t cases < <(declare -F | awk '{print $3}' | grep '^case_' | sed 's/^case_//')
for c in "${cases[@]}"; do
  CASE=$c
  run_case "case_$c"
done
ln -sfn /dev/null "$LINK"
finish
