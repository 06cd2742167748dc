# shellcheck shell=bash
# Write cases that the Linux and the Windows end-to-end scripts share (tests/e2e/write_e2e_test.sh,
# tests/e2e/wine_e2e_test.sh): the full and the main update from the embedded image and the fault table,
# each fault followed by a Write that succeeds. The script defines flash (sets STATUS and ERR); the Write
# opens PORT, which start_sim sets to the simulator's terminal and a script's on_sim_started may change.

# A Write that succeeds against a --once simulator, which ends with it; then the erase commands it sent.
write_to_end() {
  local erases=$1
  shift
  flash --port "$PORT" --yes "$@"
  expect_status 0
  wait "$SIM_PID"; SIM_PID=
  expect_count " erase " "$erases"
}

case_full_embedded() {
  start_sim --once || return
  write_to_end $((1 + 30 + 224))
  expect_err "Updater for HLX-520: Writing completed."
  expect_count " wake " 3
  expect_flash_is_image
}

case_main_embedded() {
  start_sim --once --flash-in "$BIN" || return
  write_to_end 224
  expect_count " wake " 1
  expect_count "erase 0x003E00" 0
  expect_flash_is_image
}

# What the last line says of a radio a Write left in its boot loader, by what the Write had done.
KEEPS="hlx520-flash: the radio is waiting in its boot loader and keeps its firmware - run the same write again"
ERASED="hlx520-flash: the radio is waiting in its boot loader with its firmware partly erased - run the same write again"

# Fault options, expected status, expected message, expected last line (what now); then a second Write
# against the same simulator succeeds.
fault_then_success() {
  local status=$1 message=$2 now=$3
  shift 3
  start_sim "$@" || return
  flash --port "$PORT" --yes
  expect_status "$status"
  expect_err "$message"
  [ "$(tail -n 1 "$WORK/flash.err" | tr -d '\r')" = "$now" ] || fail "last line of standard error, expected '$now': $ERR"
  [ "$(grep -c '^Error: ' "$WORK/flash.err")" -le 1 ] || fail "more than one error box: $ERR"
  flash --port "$PORT" --yes
  expect_status 0
  stop_sim
  expect_flash_is_image
}

case_nak_record() { fault_then_success 16 "$GENERIC" "$ERASED" --nak-record 40; }
case_unacknowledged_erase() { fault_then_success 16 "$GENERIC" "$ERASED" --silent-after 9 --flash-in "$BIN"; }
case_silence_mid_transfer() { fault_then_success 16 "$GENERIC" "$ERASED" --silent-after 300 --flash-in "$BIN"; }
case_bad_final_end() { fault_then_success 14 "$GENERIC" "$ERASED" --bad-end 1 --flash-in "$BIN"; }
case_short_identification() { fault_then_success 14 "$GENERIC" "$KEEPS" --short-id 1; }
case_wrong_model() {
  start_sim --model PZR7190D || return
  flash --port "$PORT" --yes
  expect_status 13
  expect_err "Error: Check Model Name and Market Code."
  expect_err "hlx520-flash: the radio is waiting in its boot loader and keeps its firmware - write it with an image for its model"
  stop_sim
  expect_count "end" 0
}

