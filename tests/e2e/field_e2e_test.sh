#!/usr/bin/env bash
# hlx520-flash in the field, against hlx520-radio-sim on real pseudo-terminals: a stop signal in every phase
# of a write, the cause line of every fault the simulator makes, the progress a log gets, identify against
# radios of both families and a silent one, the wire trace, and the small things (versions, an unknown
# subcommand, a port list with nothing usable, the bytes info --records prints).
# Usage: field_e2e_test.sh FLASH SIM SAMPLE_SREC SAMPLE_BIN UPDATER_OR_EMPTY table...   (tables: interrupt
# causes progress identify trace small; or single cases as table:case)
# HLX520_LINE_FREE names the helper that tells whether a terminal is free.
set -u
FLASH=$1 SIM=$2 SREC=$3 BIN=$4 UPDATER=$5
shift 5
LINE_FREE=${HLX520_LINE_FREE:?the path of hlx520-line-free}
# shellcheck source=SCRIPTDIR/sim_lib.sh
source "$(dirname "$0")/sim_lib.sh"
FLASH_PID=
stop_others() { stop_pid -KILL FLASH_PID; }

# Runs hlx520-flash to the end; sets STATUS, OUT and ERR.
flash() {
  "$FLASH" "$@" </dev/null >"$WORK/flash.out" 2>"$WORK/flash.err"
  STATUS=$?
  OUT=$(cat "$WORK/flash.out")
  ERR=$(cat "$WORK/flash.err")
}

# Starts hlx520-flash in the background with a terminal on standard input that nobody types on, so that a
# question waits; sets FLASH_PID.
flash_in_background() {
  exec_on_terminal "" "$FLASH" "$@" >"$WORK/flash.out" 2>"$WORK/flash.err" &
  FLASH_PID=$!
}

# Waits up to 30 s until `file` has a line matching `pattern`.
await() {
  local file=$1 pattern=$2
  for _ in $(seq 600); do
    grep -q -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "no '$pattern' in $file: $(tail -n 3 "$file" 2>/dev/null)"
  return 1
}

# Waits for the background hlx520-flash; sets STATUS and ERR.
finish_background() {
  wait "$FLASH_PID"
  STATUS=$?
  FLASH_PID=
  ERR=$(cat "$WORK/flash.err")
}

expect_no_err() { grep -qF -- "$1" "$WORK/flash.err" && fail "standard error has '$1': $ERR"; }
expect_last_err_line() {
  [ "$(tail -n 1 "$WORK/flash.err")" = "$1" ] || fail "last line of standard error: '$(tail -n 1 "$WORK/flash.err")', expected '$1'"
}
# The last line of standard error matches a grep pattern as a whole.
expect_last_err_match() {
  tail -n 1 "$WORK/flash.err" | grep -qx -- "$1" || fail "last line of standard error: '$(tail -n 1 "$WORK/flash.err")', expected /$1/"
}
# Nobody holds the line any more: it opens at once, with no exclusive mode and no lock left on it.
expect_port_free() {
  "$LINE_FREE" "$PTY" 2>"$WORK/line-free.err" || fail "$PTY is not free at once: $(cat "$WORK/line-free.err")"
}
# 0x45 never followed the first erase in the simulator's log.
expect_no_end_after_erase() {
  sed -n '/ erase /,$p' "$WORK/sim.log" | grep -q " end " && fail "0x45 sent after an erase had begun"
}

# --- interrupt: SIGINT in each phase, the stop line, the port given back, then a write that succeeds ---

# Starts a write with the given arguments and sends SIGINT once `pattern` shows in `file`; sets STATUS, ERR.
signal_write_when() {
  local file=$1 pattern=$2
  shift 2
  flash_in_background write --port "$PTY" "$@"
  await "$file" "$pattern" || return 1
  kill -INT "$FLASH_PID"
  finish_background
}

# The line is free at once, and a new write then leaves the whole image in the flash.
expect_a_new_write_succeeds() {
  expect_port_free
  flash write --port "$PTY" --yes --quiet
  expect_status 0
  stop_sim
  expect_flash_is_image
}

interrupt_transfer() {
  start_sim --pace --flash-in "$BIN" || return
  signal_write_when "$WORK/sim.log" "record 0x00A" --yes || return
  expect_status 17
  # The operator stopped it: no box sends them to check the cable.
  expect_no_err "Error:"
  expect_last_err_match 'hlx520-flash: interrupted during the high area, record [0-9]* of [0-9]* at 0x[0-9A-F]\{6\}; the radio is waiting in its boot loader - run the same write again'
  expect_no_end_after_erase
  expect_a_new_write_succeeds
}

interrupt_erase() {
  start_sim --erase-ms 10 --flash-in "$BIN" || return
  signal_write_when "$WORK/sim.log" " erase " --yes || return
  expect_status 17
  expect_no_err "Error:"
  expect_last_err_match 'hlx520-flash: interrupted during the erase of the middle and high areas, after block 0x[0-9A-F]\{6\}; .*'
  expect_count " record " 0
  expect_no_end_after_erase
  expect_a_new_write_succeeds
}

interrupt_question() {
  start_sim --flash-in "$BIN" || return
  signal_write_when "$WORK/flash.err" "OK? \[y/N\]" || return
  expect_status 17
  expect_err "Vortane Updater: Operation has been canceled"
  expect_no_err "Error:"
  expect_last_err_line "hlx520-flash: interrupted before anything was erased; the radio was told to end (0x45) and keeps its firmware"
  expect_count " end -> ACK" 1
  expect_count " erase " 0
  expect_a_new_write_succeeds
}

interrupt_hunt() {
  start_sim --access-code 0x0001 || return
  signal_write_when "$WORK/flash.err" "Connecting on .*: 19200" --yes || return
  expect_status 17
  expect_no_err "Error:"
  expect_last_err_line "hlx520-flash: interrupted while connecting at 19200 baud; nothing was written to the radio"
  expect_port_free
  stop_sim
}

# A second signal while the first waits for an erase's answer ends at once, still giving the line back.
interrupt_twice() {
  start_sim --erase-ms 3000 --flash-in "$BIN" || return
  flash_in_background write --port "$PTY" --yes
  await "$WORK/sim.log" " erase " || return
  kill -INT "$FLASH_PID"
  sleep 0.2
  kill -TERM "$FLASH_PID"
  finish_background
  expect_status 17
  expect_err "hlx520-flash: stopped at once; the radio may be waiting in its boot loader - run the same write again"
  expect_port_free
  stop_sim
  cp "$WORK/flash.bin" "$WORK/partial.bin"
  start_sim --flash-in "$WORK/partial.bin" || return
  flash write --port "$PTY" --yes --quiet
  expect_status 0
  stop_sim
  expect_flash_is_image
}

# --- causes: after the one message, one line says which step failed and why, and once the loader was
# reached one more says what the radio is left in and what to do ---

# What now, by what the Write had done when it failed.
declare -A WHAT_NOW=(
  [none]=""
  [keeps]="the radio is waiting in its boot loader and keeps its firmware - run the same write again"
  [model]="the radio is waiting in its boot loader and keeps its firmware - write it with an image for its model"
  [erased]="the radio is waiting in its boot loader with its firmware partly erased - run the same write again"
)

# Expected status, the cause line as a grep -x pattern, the what-now line (a key of WHAT_NOW), simulator options.
cause_case() {
  local status=$1 pattern=$2 now=${WHAT_NOW[$3]}
  shift 3
  start_sim "$@" || return
  flash write --port "$PTY" --yes --quiet
  expect_status "$status"
  if [ -z "$now" ]; then
    expect_last_err_match "hlx520-flash: $pattern"
  else
    tail -n 2 "$WORK/flash.err" | head -n 1 | grep -qx -- "hlx520-flash: $pattern" || fail "no cause line /$pattern/ before the last: $ERR"
    expect_last_err_line "hlx520-flash: $now"
  fi
  stop_sim
}

causes_no_syn() {
  cause_case 12 'no SYN at any speed (tried 9600, 19200, 4800, 2400, 1200, 38400, 57600 baud); look for the cause with hlx520-flash doctor --port /dev/pts/[0-9]*' none --access-code 0x0001
}
causes_no_ack_after_switch() {
  cause_case 12 'SYN at 9600 but no ACK after the switch to 19200; no SYN at 19200, 4800, 2400, 1200, 38400, 57600' none \
    --silent-after 1
}
causes_short_identification() { cause_case 14 'short identification: 40/48 bytes received' keeps --short-id 1; }
causes_wrong_model() {
  cause_case 13 'model PZR7190D read from the radio; this image (version E1.00.00) accepts PZR7190E' model --model PZR7190D
}
causes_erase() {
  cause_case 16 'erase of block 0x01FE00 not acknowledged: no answer within 3000 ms' erased --silent-after 8 --flash-in "$BIN"
}
causes_nak_record() {
  cause_case 16 'record 40 of [0-9]* at 0x[0-9A-F]\{6\} of the low area: answered 0x15 (NAK)' erased --nak-record 40
}
causes_silent_record() {
  cause_case 16 'record [0-9]* of [0-9]* at 0x[0-9A-F]\{6\} of the middle area: no answer within 1000 ms' erased \
    --silent-after 300 --flash-in "$BIN"
}
causes_refused_check() {
  cause_case 16 'area check of the middle area refused (sent 0x004000-0x007FFF, sum 0x[0-9A-F]\{4\}): answered 0x15 (NAK)' \
    erased --refuse-check 2 --flash-in "$BIN"
}
causes_bad_end() {
  cause_case 14 'end command (0x45) not acknowledged: answered 0x15 (NAK)' erased --bad-end 1 --flash-in "$BIN"
}
causes_hung_up() {
  cause_case 16 'record 50 of [0-9]* at 0x[0-9A-F]\{6\} of the middle area: line hung up' erased \
    --drop-at-record 50 --flash-in "$BIN"
}

causes_not_a_terminal() {
  flash write --port /dev/null --yes --quiet
  expect_status 11
  expect_err "Error: The COM port cannot be opened."
  expect_last_err_line "hlx520-flash: /dev/null: not a serial port"
}

# --- progress: what a log of a piped run shows ---

progress_piped() {
  start_sim --once || return
  flash write --port "$PTY" --yes
  expect_status 0
  stop_sim
  local stages
  stages=$(grep -v '^Written ' "$WORK/flash.err" | sed -n 's/^\(Connecting on\|Radio\|Erasing\|Writing\|Checking\|Waiting\|Ending\|Updater\).*/\0/p' |
    sed 's/^Connecting on .*/Connecting/; s/^Radio .*/Radio/' | tr '\n' '|')
  local expected="Connecting|Radio|Writing E1.00.00 over E1.00.00 (--yes answered the version question)|Erasing the first low block|Waiting for the radio to restart|Connecting|Erasing the low area|"
  expected+="Writing the low area|Checking the low area|Ending the boot loader's work|Waiting for the radio to restart|"
  expected+="Connecting|Erasing the middle and high areas|Writing the middle area|Writing the high area|"
  expected+="Checking the middle area|Checking the high area|Checking the low area|Ending the boot loader's work|Updater for HLX-520: Writing completed.|"
  [ "$stages" = "$expected" ] || fail "stages: $stages"
  local percents
  percents=$(sed -n 's/^Written \([0-9]*\)% .*/\1/p' "$WORK/flash.err" | tr '\n' ' ')
  [ "$percents" = "0 10 20 30 40 50 60 70 80 90 100 " ] || fail "percent lines: $percents"
  grep -q $'\r' "$WORK/flash.err" && fail "carriage returns in a log"
}

progress_quiet_and_prompt() {
  start_sim --flash-in "$BIN" || return
  on_terminal n "$FLASH" write --port "$PTY" --quiet >/dev/null 2>"$WORK/flash.err"
  STATUS=$?
  ERR=$(cat "$WORK/flash.err")
  expect_status 17
  # Asked at a terminal: the prompt waits on its line for the answer, whose echo ends it.
  grep -q "^OK? \[y/N\] " "$WORK/flash.err" || fail "the prompt does not wait on its line: $ERR"
  expect_no_err "Connecting"
  expect_no_err "Radio "
  expect_err "Vortane Updater: Operation has been canceled"
  stop_sim
}

# --yes --quiet leaves the result alone: no question printed as if asked, no line for the answer.
progress_quiet_yes() {
  start_sim --once --flash-in "$BIN" || return
  flash write --port "$PTY" --yes --quiet
  expect_status 0
  [ "$ERR" = "Updater for HLX-520: Writing completed." ] || fail "more than the result: $ERR"
  stop_sim
}

# The README's examples of the stage lines are what a write prints, its port aside: the radio it describes
# is the simulator holding the image, answering at 9600 baud.
progress_readme_example() {
  local examples line
  # shellcheck disable=SC2016 # the backquotes are the README's own, not a command
  mapfile -t examples < <(tr '\n' ' ' <"$(dirname "$0")/../../README.md" | tr -s ' ' |
    grep -o '`\(Connecting on\|Radio\) [^`]*`' | tr -d '`')
  [ ${#examples[@]} -eq 2 ] || { fail "the README shows ${#examples[@]} examples of the first stage lines, not 2"; return; }
  start_sim --flash-in "$BIN" || return
  on_terminal n "$FLASH" write --port "$PTY" >/dev/null 2>"$WORK/flash.err"
  STATUS=$?
  ERR=$(cat "$WORK/flash.err")
  expect_status 17
  for line in "${examples[@]}"; do
    grep -qxF -- "${line//\/dev\/ttyUSB0/$PTY}" "$WORK/flash.err" || fail "the README's '$line' is not what a write prints: $ERR"
  done
  stop_sim
}

# --- identify: read-only, both families and a silent radio; --json as its schema says ---

# The last identify's standard output is one object that its schema accepts.
expect_identify_json() {
  local here
  here=$(dirname "$0")
  python3 "$here/../support/validate_json.py" "$here/../../docs/schema/identify.schema.json" "$WORK/flash.out" \
    2>"$WORK/json.err" || fail "identify --json does not fit its schema: $(cat "$WORK/json.err")"
}

identify_family_e() {
  start_sim --flash-in "$BIN" --speed 4800 || return
  flash identify --port "$PTY" --quiet
  expect_status 0
  local expected
  expected=$(printf '%s\n' "model: PZR7190E" "serial: 520000123456" "boot-id: HLX520-BOOT-0100" \
    "version: E1.00.00" "speed: 4800" "image: accepts")
  [ "$OUT" = "$expected" ] || fail "identify printed: $OUT"
  [ -z "$ERR" ] || fail "identify --quiet printed on standard error: $ERR"
  stop_sim
  expect_flash_is_image
  expect_count " erase \| record \| check " 0
  [ "$(grep -v '^- ' "$WORK/sim.log" | tail -n 1 | cut -d' ' -f2-)" = "end -> ACK, restart" ] || fail "no 0x45 at the end"
  start_sim --flash-in "$BIN" || return
  flash identify -p "$PTY" -q --json
  expect_status 0
  expect_identify_json
  grep -q '"version": "E1.00.00", "speed": 9600, "image_version": "E1.00.00", "image_accepts": true' "$WORK/flash.out" ||
    fail "identify --json printed: $OUT"
  stop_sim
}

# A radio the image refuses ends as a write's wrong model does: status 13 and the model check's cause line.
identify_family_d() {
  start_sim --model PZR7190D --radio-version none --boot-id blank || return
  flash identify --port "$PTY"
  expect_status 13
  expect_last_err_line "hlx520-flash: model PZR7190D read from the radio; this image (version E1.00.00) accepts PZR7190E"
  grep -qx "model: PZR7190D" "$WORK/flash.out" || fail "model: $OUT"
  grep -qx "version: (none)" "$WORK/flash.out" || fail "version: $OUT"
  grep -qx "boot-id: (blank)" "$WORK/flash.out" || fail "boot-id: $OUT"
  grep -qx "image: refuses (model PZR7190D read from the radio; this image (version E1.00.00) accepts PZR7190E)" \
    "$WORK/flash.out" || fail "image: $OUT"
  expect_err "Radio PZR7190D"
  stop_sim
  cmp -s "$WORK/flash.bin" <(head -c 131072 /dev/zero | tr '\0' '\377') || fail "identify changed a blank flash"
  start_sim --model PZR7190D --radio-version none || return
  flash identify --port "$PTY" --json
  expect_status 13
  expect_identify_json
  grep -q '"model": "PZR7190D", .*"version": null, .*"image_accepts": false, "image_refusal": "model PZR7190D' \
    "$WORK/flash.out" || fail "identify --json printed: $OUT"
  stop_sim
}

identify_silent() {
  start_sim --access-code 0x0001 || return
  flash identify --port "$PTY" --json
  expect_status 12
  expect_identify_json
  grep -q '"model": null, .*"exit_status": 12, "cause": "no SYN at any speed' "$WORK/flash.out" ||
    fail "a silent radio printed facts: $OUT"
  expect_err "$GENERIC"
  expect_last_err_line "hlx520-flash: no SYN at any speed (tried 9600, 19200, 4800, 2400, 1200, 38400, 57600 baud); look for the cause with hlx520-flash doctor --port $PTY"
  stop_sim
}

# The doctor's --radio ends with identify's own look: the checks, then the radio's facts; nothing written.
identify_through_doctor() {
  start_sim --flash-in "$BIN" || return
  flash doctor --port "$PTY" --radio
  expect_status 0
  grep -qx "ok   $PTY device: a pseudo-terminal (a simulator or another program's line), no adapter behind it" "$WORK/flash.out" ||
    fail "no device line: $OUT"
  grep -qx "model: PZR7190E" "$WORK/flash.out" || fail "no model line after the checks: $OUT"
  stop_sim
  expect_flash_is_image
  expect_count " erase \| record \| check " 0
}

# --- trace: every exchange, plain; the records sent are the records info prints ---

trace_records_equal_info() {
  start_sim --once --flash-in "$BIN" || return
  flash write --port "$PTY" --yes --quiet --trace "$WORK/trace"
  expect_status 0
  stop_sim
  grep -Evq '^[0-9]+\.[0-9]{6} [<>=#] ' "$WORK/trace" && fail "a line out of form: $(grep -Ev '^[0-9]+\.[0-9]{6} [<>=#] ' "$WORK/trace" | head -n 1)"
  head -n 4 "$WORK/trace" | grep -q ' = 9600,N,8,2$' || fail "no speed line at the start"
  grep -q ' > 464C415348565AA5$' "$WORK/trace" || fail "no plain wake-up in the trace"
  grep -q ' = 19200,N,8,2$' "$WORK/trace" || fail "no switch to 19200"
  [ "$(tail -n 1 "$WORK/trace" | cut -d' ' -f2-)" = "# exit 0" ] || fail "last line: $(tail -n 1 "$WORK/trace")"
  # Data records as sent: 58 AAAAAA CC data SS; as info prints them: area ADDRESS COUNT data.
  sed -n 's/^[0-9.]* > 58\([0-9A-F]\{6\}\)\([0-9A-F]\{2\}\)\([0-9A-F]*\)[0-9A-F]\{2\}$/\1 \2 \3/p' "$WORK/trace" |
    while read -r address count data; do echo "$address $((16#$count)) $data"; done >"$WORK/sent"
  "$FLASH" info --records | grep -E '^(mid|high) ' | cut -d' ' -f2- >"$WORK/info"
  [ -s "$WORK/sent" ] || fail "no data records in the trace"
  cmp -s "$WORK/sent" "$WORK/info" || fail "records sent differ from info --records ($(wc -l <"$WORK/sent") / $(wc -l <"$WORK/info"))"
}

trace_survives_a_kill() {
  start_sim --pace --flash-in "$BIN" || return
  flash_in_background write --port "$PTY" --yes --trace "$WORK/trace"
  await "$WORK/sim.log" " record " || return
  kill -9 "$FLASH_PID"
  finish_background
  grep -q ' > 58' "$WORK/trace" || fail "the killed run's trace lacks its records"
  [ "$(tail -c 1 "$WORK/trace" | od -An -c | tr -d ' ')" = '\n' ] || fail "the last line is cut"
  stop_sim
}

# --- small things ---

small_versions() {
  flash --version
  expect_status 0
  printf '%s\n' "hlx520-flash 1.0.0" "embedded image: E1.00.00" | cmp -s - <(head -2 "$WORK/flash.out") ||
    fail "flash --version: $OUT"
  # The image is named by the digest of the text the build embedded, the sample's here.
  grep -qx "image sha256: $(sha256sum <"$SREC" | cut -d' ' -f1)" "$WORK/flash.out" || fail "flash --version digest: $OUT"
  grep -Eqx "build id: g([0-9a-f]{12}(-dirty)?|unknown)\.sample" "$WORK/flash.out" || fail "flash --version build id: $OUT"
  "$SIM" --version >"$WORK/sim.version" || fail "sim --version exited $?"
  [ "$(cat "$WORK/sim.version")" = "hlx520-radio-sim 1.0.0" ] || fail "sim --version: $(cat "$WORK/sim.version")"
  if [ -n "$UPDATER" ]; then
    env -u DISPLAY "$UPDATER" --version >"$WORK/updater.version" || fail "updater --version exited $?"
    grep -qx "hlx520-updater 1.0.0" "$WORK/updater.version" || fail "updater --version: $(cat "$WORK/updater.version")"
  fi
}

small_unknown_subcommand() {
  flash frobnicate --port 1
  expect_status 2
  expect_last_err_line "hlx520-flash: unknown subcommand 'frobnicate'; the subcommands are doctor, identify, info, log, ports, station, write (--help tells more)"
}

small_no_usable_port() {
  local pins=()
  # Every number pinned to nothing, so that no device of this machine gets one (above 20 it would be listed).
  for n in $(seq 255); do pins+=("HLX520_COM$n=/nonexistent/tty$n"); done
  env "${pins[@]}" "$FLASH" ports </dev/null >"$WORK/flash.out" 2>"$WORK/flash.err"
  STATUS=$?
  ERR=$(cat "$WORK/flash.err")
  expect_status 1
  [ -s "$WORK/flash.out" ] && fail "ports listed something: $(cat "$WORK/flash.out")"
  expect_err "hlx520-flash: no usable serial port (COM 1 to 20)"
}

# A character that is no hex digit counts as 0 in the bytes sent, as in the transfer: a file whose record
# carries 'G' where the sample has '0' (the checksum reads both as 0) prints the very bytes of the sample.
small_info_records_bytes() {
  local line
  line=$(grep -n -m 1 '^S2..00[4-7]...0' "$SREC" | cut -d: -f1)
  [ -n "$line" ] || { fail "no middle-area record starting with 0 in the sample"; return; }
  sed "${line}s/^\(.\{10\}\)0/\1G/" "$SREC" >"$WORK/g.mot"
  grep -q '^S2..00[4-7]...G' "$WORK/g.mot" || { fail "the sample was not altered"; return; }
  "$FLASH" info --records --file "$SREC" >"$WORK/plain.records" 2>/dev/null || fail "info --records exited $?"
  "$FLASH" info --records --file "$WORK/g.mot" >"$WORK/g.records" 2>/dev/null || fail "info --records on G exited $?"
  cmp -s <(grep -v "^sha256: " "$WORK/plain.records") <(grep -v "^sha256: " "$WORK/g.records") || fail "a non-hex character did not print as the byte sent"
}

TABLES=("$@")
[ ${#TABLES[@]} -eq 0 ] && TABLES=(interrupt causes progress identify trace small)
for table in "${TABLES[@]}"; do
  if [[ $table == *:* ]]; then
    cases=("${table#*:}")
    table=${table%%:*}
  else
    mapfile -t cases < <(declare -F | sed -n "s/^declare -f ${table}_//p")
  fi
  for c in "${cases[@]}"; do
    CASE="${table}_$c"
    run_case "$CASE"
  done
done
finish
