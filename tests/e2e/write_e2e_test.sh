#!/usr/bin/env bash
# hlx520-flash write against hlx520-radio-sim on a real pseudo-terminal: the main and the full update from
# the embedded image and from S-record and Intel HEX files, each ending with the simulated flash equal to the
# image; the faults with their one message and exit status, each followed by a Write that succeeds; files
# that are not files and output pipes that close early.
# Usage: write_e2e_test.sh FLASH SIM SAMPLE_SREC SAMPLE_IHEX SAMPLE_BIN [case...]
set -u
FLASH=$1 SIM=$2 SREC=$3 IHEX=$4 BIN=$5
shift 5
# shellcheck source=SCRIPTDIR/sim_lib.sh
source "$(dirname "$0")/sim_lib.sh"
# shellcheck source=SCRIPTDIR/write_cases.sh
source "$(dirname "$0")/write_cases.sh"
HOLDER_PID=
stop_others() { stop_pid -TERM HOLDER_PID; }

# Runs hlx520-flash write; sets STATUS and ERR (its standard error).
flash() {
  "$FLASH" write "$@" </dev/null >"$WORK/flash.out" 2>"$WORK/flash.err"
  STATUS=$?
  ERR=$(cat "$WORK/flash.err")
}

case_full_srec() {
  start_sim --once || return
  write_to_end 255 --file "$SREC"
  expect_flash_is_image
}

case_main_ihex() {
  start_sim --once --flash-in "$BIN" || return
  write_to_end 224 --file "$IHEX"
  expect_flash_is_image
}

case_boot_id_silent() {
  start_sim --once --boot-id silent --flash-in "$BIN" || return
  flash --port "$PTY" --yes
  expect_status 0
  wait "$SIM_PID"; SIM_PID=
  expect_count " erase " 255
  expect_flash_is_image
}

# A bit error makes the blank radio's boot identity answer equal the image's: the main update's first check
# of the low area is refused and the same Write takes the full update.
case_flipped_boot_identity() {
  local image_id
  image_id=$(od -An -tx1 -j $((0x3F20)) -N16 "$BIN" | tr -d ' \n')
  start_sim --once --boot-id-hex "$image_id" || return
  write_to_end $((1 + 30 + 224))
  expect_err "Updater for HLX-520: Writing completed."
  expect_count "check 0x000400 0x003FFF .* -> NAK" 1
  expect_flash_is_image
}

# The main session's erase of 0x010400 arrives as 0x000400 and erases the low area's first block: the Write
# fails with the cause line that suggests --full, and a Write with --full leaves the flash equal to the image.
erase_into_low_area() {
  local erases=$1
  shift
  start_sim "$@" --flip-erase 0x010400:0x010000 || return
  flash --port "$PTY" --yes
  expect_status 16
  expect_err "$GENERIC"
  expect_err "hlx520-flash: the radio's low area no longer matches the image after the erases; write again with a full update (--full)"
  expect_err "hlx520-flash: the radio is waiting in its boot loader with its low area unlike the image - run the same write with --full"
  flash --port "$PTY" --yes --full
  expect_status 0
  stop_sim
  expect_count "erase 0x000400 (sent as 0x010400, fault) -> ACK" 1
  expect_count "check 0x000400 0x003FFF .* -> NAK" 1
  expect_count " erase " "$erases"
  expect_flash_is_image
}
# The second Write is a full update although the boot identities are equal.
case_erase_into_low_main() { erase_into_low_area $((224 + 255)) --flash-in "$BIN"; }
case_erase_into_low_full() { erase_into_low_area $((255 + 255)); }

# A reader that goes away early does not turn a good Write into a failure.
case_broken_pipe() {
  start_sim --once --flash-in "$BIN" || return
  "$FLASH" write --port "$PTY" --yes </dev/null 2>&1 | head -c 20 >/dev/null
  STATUS=${PIPESTATUS[0]} ERR=
  expect_status 0
  wait "$SIM_PID"; SIM_PID=
  expect_flash_is_image
}

# A FIFO as the designer's file is refused at once instead of waiting for a writer.
case_fifo_file() {
  mkfifo "$WORK/fifo.mot"
  local cause="hlx520-flash: cannot read $WORK/fifo.mot: not a regular file"
  timeout 10 "$FLASH" info --file "$WORK/fifo.mot" >"$WORK/flash.out" 2>"$WORK/flash.err"
  STATUS=$? ERR=$(cat "$WORK/flash.err")
  expect_status 10
  expect_err "Error: The firmware file selected is not valid for this model."
  expect_err "$cause"
  timeout 10 "$FLASH" write --port 1 --yes --file "$WORK/fifo.mot" </dev/null >"$WORK/flash.out" 2>"$WORK/flash.err"
  STATUS=$? ERR=$(cat "$WORK/flash.err")
  expect_status 10
  expect_err "$cause"
}

case_cancel() {
  start_sim || return
  # Without a terminal nobody could answer: refused before the radio hears anything.
  flash --port "$PTY"
  expect_status 2
  expect_err "hlx520-flash: the question needs a terminal or --yes: standard input is not a terminal"
  expect_count " wake " 0
  on_terminal n "$FLASH" write --port "$PTY" >"$WORK/flash.out" 2>"$WORK/flash.err"
  STATUS=$? ERR=$(cat "$WORK/flash.err")
  expect_status 17
  expect_err "Vortane Updater: Operation has been canceled"
  grep -q "^Error:" "$WORK/flash.err" && fail "an error box after a cancel: $ERR"
  stop_sim
  expect_count " end -> ACK" 1
  expect_count " erase " 0
}

case_plain_one_stop_bit() {
  start_sim --once --flash-in "$BIN" || return
  flash --port "$PTY" --yes --plain --stop-bits 1
  expect_status 0
  wait "$SIM_PID"; SIM_PID=
  expect_count "seed 0x00 key 0x00" 1
  expect_flash_is_image
}

# --trace - puts the trace's lines on standard error (no file named "-"), and -v each step of the
# conversation; each Write still ends with the flash equal to the image.
see_the_wire() {
  local option=$1  # the option and its value, as one word
  shift
  start_sim --once --flash-in "$BIN" || return
  pushd "$WORK" >/dev/null || return
  # shellcheck disable=SC2086
  flash --port "$PTY" --yes $option
  popd >/dev/null || return
  expect_status 0
  wait "$SIM_PID"; SIM_PID=
  expect_flash_is_image
  local line
  for line in "${@//@PTY@/$PTY}"; do
    grep -qE -- "$line" "$WORK/flash.err" || fail "$option: standard error lacks a line like '$line': $ERR"
  done
  [ -e "$WORK/-" ] && fail "$option wrote a file named -"
  return 0
}
case_trace_to_stderr() {
  see_the_wire "--trace -" "^[0-9.]+ # hlx520-flash write on @PTY@\$" "^[0-9.]+ # open @PTY@\$" "^[0-9.]+ = 9600,N,8,2\$" \
    "^[0-9.]+ > 464C415348565AA5\$" "^[0-9.]+ # exit 0\$"
}
case_verbose() {
  see_the_wire -v "^  wake-up at 9600 baud\$" "^  answered at [0-9]+ baud: model PZR7190E, serial [0-9]+, boot identity" \
    "^  erase middle and high areas\$" "^  send middle area: [0-9]+ records, [0-9]+ bytes\$" \
    "^  send high area: [0-9]+ records, [0-9]+ bytes\$" "^  check low area\$" "^  end: the boot loader ends its work\$"
}

case_port_missing() {
  flash --port /dev/hlx520-no-such-port --yes
  expect_status 11
  expect_err "Error: The COM port cannot be opened."
  expect_err "no such device: /dev/hlx520-no-such-port"
}

# A program started with the given command holds the simulator's terminal: the Write cannot open it and
# names the holder (the cause's %d is the holder's pid); once the holder is gone a Write succeeds.
held_then_free() {
  local cause=$1
  shift
  start_sim || return
  "${@//@PTY@/$PTY}" >/dev/null &
  HOLDER_PID=$!
  sleep 0.3
  flash --port "$PTY" --yes
  expect_status 11
  expect_err "Error: The COM port cannot be opened."
  expect_err "$PTY is busy: $(printf "$cause" "$HOLDER_PID")"
  kill "$HOLDER_PID"; wait "$HOLDER_PID" 2>/dev/null; HOLDER_PID=
  flash --port "$PTY" --yes
  expect_status 0
  stop_sim
}

case_port_busy() { held_then_free "held by flock (pid %d)" flock -o @PTY@ sleep 60; }
# Without any lock, as cat, gpsd or a modem manager hold a port.
case_port_held_without_lock() { held_then_free "held by cat (pid %d)" cat @PTY@; }

# A lock file naming a running process keeps the port closed; the updater's own lock is gone after it.
case_port_lock_file() {
  [ -w /run/lock ] || return 0
  start_sim || return
  local name=${PTY#/dev/}
  local lock="/run/lock/LCK..${name//\//_}"
  printf '%10d\n' "$$" >"$lock"
  flash --port "$PTY" --yes
  expect_status 11
  expect_err "is busy: the lock file $lock names pid $$"
  rm -f "$lock"
  flash --port "$PTY" --yes
  expect_status 0
  [ -e "$lock" ] && fail "the updater left its lock file $lock"
  stop_sim
}

case_port_not_terminal() {
  flash --port /dev/null --yes
  expect_status 11
  expect_err "Error: The COM port cannot be opened."
  expect_err "/dev/null: not a serial port"
}

case_no_radio() {
  start_sim --access-code 0x0001 || return
  flash --port "$PTY" --yes
  expect_status 12
  expect_err "$GENERIC"
  grep -q "boot loader" "$WORK/flash.err" && fail "a radio that never answered is said to wait in its loader: $ERR"
  stop_sim
}

case_invalid_file() {
  echo "not firmware" >"$WORK/bad.mot"
  flash --port 1 --yes --file "$WORK/bad.mot"
  expect_status 10
  expect_err "Error: The firmware file selected is not valid for this model."
}

case_usage() {
  flash --port 1 --stop-bits 3
  expect_status 2
  local port
  for port in 1000 -3 COM3x ""; do
    flash --port "$port" --yes
    expect_status 2
    expect_err "names no port: give a COM number from 1 to 255, a device path, usb:SERIAL or usb-path:LOCATION; "
  done
}

CASES=("$@")
[ ${#CASES[@]} -eq 0 ] && CASES=(full_embedded main_embedded full_srec main_ihex nak_record unacknowledged_erase
  silence_mid_transfer bad_final_end short_identification boot_id_silent erase_into_low_main erase_into_low_full
  broken_pipe fifo_file wrong_model cancel plain_one_stop_bit port_missing port_busy port_held_without_lock
  port_lock_file port_not_terminal no_radio invalid_file usage trace_to_stderr verbose)
for CASE in "${CASES[@]}"; do
  run_case "case_$CASE"
done
finish
