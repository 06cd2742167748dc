#!/usr/bin/env bash
# What `log` shows of a shared folder reaches a terminal without its control characters: a warning naming a
# file whose name holds an escape sequence, and CSV fields with an ESC byte when standard output is a
# terminal. Piped, the CSV keeps the record's bytes for a spreadsheet.
# Usage: log_escape_test.sh HLX520_FLASH
set -uo pipefail
flash=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "log_escape_test: $*" >&2; failed=1; }
esc=$'\e'
record='{"time": "2027-01-03T08:00:00Z", "host": "pc", "user": "ana", "station": "", "slot": "3", "model": "M", "serial": "S\u001b[2J", "boot_id": "", "version_before": "", "version_after": "", "image_version": "", "image_sha256": "", "update": "", "result": "written", "failure_class": "", "cause": "", "exit_status": 0, "seconds": 1.000, "attempts": 1}'
mkdir -p "$work/log/2027-01"
printf '%s\n' "$record" >"$work/log/2027-01/pc.ana.jsonl"
# A torn line in a file another member named with an escape sequence: the warning names the file.
printf '{"time": "2027-01-03T09' >"$work/log/2027-01/${esc}[2J${esc}[H.x.jsonl"

"$flash" log --log "$work/log/" >"$work/out" 2>"$work/err"
grep -q "$esc" "$work/err" && fail "a warning carries an ESC byte: $(od -c "$work/err" | head -3)"
grep -qF '\x1b[2J' "$work/err" || fail "the warning does not name the file escaped: $(cat "$work/err")"
grep -q "$esc" "$work/out" && fail "the table carries an ESC byte"

# On a terminal (script gives the program one), CSV is escaped too; piped, it is the record's bytes (the JSON
# keeps the ESC as \u001b, the CSV as the byte).
script -qec "$flash log --log $work/log/ --csv" /dev/null >"$work/tty" 2>/dev/null
grep -q "$esc" "$work/tty" && fail "CSV on a terminal carries an ESC byte: $(od -c "$work/tty" | head -5)"
grep -qF 'S\x1b[2J' "$work/tty" || fail "CSV on a terminal does not show the field escaped: $(cat "$work/tty")"
"$flash" log --log "$work/log/" --csv 2>/dev/null >"$work/csv"
grep -q "S${esc}\[2J" "$work/csv" || fail "piped CSV lost the field's bytes"
exit "$failed"
