#!/usr/bin/env bash
# hlx520-flash info: the output form scripts rely on, and its exit statuses.
# Arguments: the program, the sample S-record text, the sample Intel HEX text, the build's HLX520_FIRMWARE,
# the table maker of bad firmware files (tests/build/bad_firmware.py).
set -uo pipefail
flash=$1 srec=$2 ihex=$3 firmware=${4:-} bad_table=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The sample's own file in both forms gives the same report, but for the digest of each text.
"$flash" info --file "$srec" >"$work/srec.out" 2>"$work/srec.err" || fail "info --file srec exited $?"
"$flash" info --file "$ihex" >"$work/ihex.out" 2>/dev/null || fail "info --file ihex exited $?"
cmp -s <(grep -v '^sha256: ' "$work/srec.out") <(grep -v '^sha256: ' "$work/ihex.out") ||
  fail "S-record and Intel HEX reports differ"
for form in srec ihex; do
  want="sha256: $(sha256sum <"${!form}" | cut -d' ' -f1)"
  [[ $(sed -n 8p "$work/$form.out") == "$want" ]] || fail "$form: line 8 is not \"$want\""
done
[[ -s $work/srec.err ]] && fail "a valid image printed to stderr"
head -4 "$work/srec.out" >"$work/head"
printf '%s\n' "title: HLX-520_Z_R_Updater(E1.00)" "valid: yes" "version: E1.00.00" \
  "boot-id: 484C583532302D424F4F542D30313030" | cmp -s - "$work/head" || fail "unexpected head: $(cat "$work/head")"
for area in low mid high; do
  grep -Eq "^$area: [0-9]+ records, sum 0x[0-9A-F]{4}$" "$work/srec.out" || fail "no $area line"
done
[[ $(wc -l <"$work/srec.out") -eq 8 ]] || fail "report is not 8 lines"

# --records: one line per transfer record, areas in the order low, mid, high, counts as reported.
"$flash" info --file "$srec" --records >"$work/records" || fail "--records exited $?"
tail -n +9 "$work/records" | grep -Evq '^(low|mid|high) [0-9A-F]{6} [0-9]+ ([0-9A-F]{2})+$' && fail "bad record line"
order=$(tail -n +9 "$work/records" | cut -d' ' -f1 | uniq | tr '\n' ' ')
[[ $order == "low mid high " ]] || fail "record order: $order"
for area in low mid high; do
  n=$(grep -E "^$area: " "$work/records" | cut -d' ' -f2)
  [[ $(tail -n +9 "$work/records" | grep -c "^$area ") -eq $n ]] || fail "$area record count"
done

# The embedded image, when the build carries the sample, reports as its file does.
if [[ -z $firmware ]]; then
  "$flash" info >"$work/embedded" 2>/dev/null || fail "embedded info exited $?"
  cmp -s "$work/embedded" "$work/srec.out" || fail "embedded report differs from the sample file's"
fi

# Invalid image: title and valid lines only, the box on stderr, status 10.
printf 'S0030000FC\nS2080040000102030400\nS804000000FB\n' >"$work/bad.mot"
"$flash" info --file "$work/bad.mot" >"$work/bad.out" 2>"$work/bad.err"
status=$?
[[ $status -eq 10 ]] || fail "invalid image exited $status"
printf '%s\n' "title: HLX-520_Updater(Invalid Firm)" "valid: no" | cmp -s - "$work/bad.out" || fail "invalid report"
grep -qx "Error: The firmware file selected is not valid for this model." "$work/bad.err" || fail "no error box"
"$flash" info --file "$work/none.mot" >/dev/null 2>&1
[[ $? -eq 10 ]] || fail "missing file is not an invalid image"

# A file far larger than any image, under a memory limit smaller than it: an invalid image, not an abort.
truncate -s 120M "$work/huge.mot"
(ulimit -v 100000; "$flash" info --file "$work/huge.mot") >/dev/null 2>&1
status=$?
[[ $status -eq 10 ]] || fail "a 120 MB file under a memory limit exited $status"

# A table of bad files: after the box, one cause line names the file, the line where one is to blame, and
# the reason. (The version-text case is a release's rule, not the updater's: info takes that file.)
if [[ -n $bad_table ]]; then
  while IFS='|' read -r name line reason; do
    [[ $name == no-version ]] && continue
    file=$work/table/$name.mot
    "$flash" info --file "$file" >/dev/null 2>"$work/cause"
    status=$?
    [[ $status -eq 10 ]] || fail "$name: exited $status"
    [[ $(head -1 "$work/cause") == "Error: The firmware file selected is not valid for this model." ]] ||
      fail "$name: the box does not come first: $(cat "$work/cause")"
    where=$file
    [[ $line -gt 0 ]] && where=$file:$line
    tail -n +2 "$work/cause" | grep -Eq "^hlx520-flash: $where: $reason" || fail "$name: cause line: $(cat "$work/cause")"
  done < <(python3 "$bad_table" "$srec" "$work/table")
fi
"$flash" info --file "$work/none.mot" >/dev/null 2>"$work/cause"
grep -q "^hlx520-flash: cannot read $work/none.mot: No such file" "$work/cause" || fail "a missing file does not say so"

# Usage errors exit 2.
"$flash" info --bogus >/dev/null 2>&1
[[ $? -eq 2 ]] || fail "usage error status"
echo "cli info: ok"
