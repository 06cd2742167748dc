#!/usr/bin/env bash
# The build refuses a firmware its updater would refuse: a table of bad files (tests/build/bad_firmware.py),
# each refused by the check configure runs with the file, line and reason; configure itself stops on one of
# them and names what it embeds for a good one (a test release E1.02.00 made by the sample generator).
#   firmware_check_test.sh <hlx520-firmware-check> <hlx520-sample-firmware> <project folder> <scratch folder>
set -uo pipefail
check=$1 sample=$2 source=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

"$sample" --version E1.02.00 --srec "$work/release.mot" || { echo "FAIL: the sample generator exited $?"; exit 1; }
"$sample" --help | grep -q -- "--version TEXT" || fail "the sample generator's --help names no --version"
"$sample" --version E1 --srec "$work/short.mot" 2>/dev/null && fail "a version of 2 characters was taken"

[[ $("$check" "$work/release.mot") == "version: E1.02.00" ]] || fail "the good file: $("$check" "$work/release.mot")"
while IFS='|' read -r name line reason; do
  file=$work/table/$name.mot
  out=$("$check" "$file")
  status=$?
  [[ $status -eq 1 ]] || fail "$name: the check exited $status"
  where=$file
  [[ $line -gt 0 ]] && where=$file:$line
  grep -Eq "^$where: $reason" <<<"$out" || fail "$name: \"$out\""
done < <(python3 "$source/tests/build/bad_firmware.py" "$work/release.mot" "$work/table")

# Configure stops before anything is built, with the reason, and embeds nothing.
configure() {
  cmake -S "$source" -B "$work/build" -DHLX520_WITH_WX=OFF -DHLX520_WITH_TESTS=OFF "-DHLX520_FIRMWARE=$1" >"$work/out" 2>&1
}
configure "$work/table/checksum.mot" && fail "configure took a file with a bad checksum"
grep -q "table/checksum.mot:5: checksum 0x0[01] does not match" "$work/out" || fail "configure's refusal: $(cat "$work/out")"
configure "$work/release.mot" || fail "configure refused the good file: $(cat "$work/out")"
digest=$(sha256sum <"$work/release.mot" | cut -d' ' -f1)
grep -q "Embedded firmware: $work/release.mot, version E1.02.00, SHA-256 $digest" "$work/out" ||
  fail "configure does not name the firmware: $(cat "$work/out")"
grep -q "^HLX520_PACKAGE_VERSION:INTERNAL=[0-9.]*+E1.02.00$" "$work/build/CMakeCache.txt" ||
  fail "the package version does not carry E1.02.00"
[[ $failed -eq 0 ]] && echo "firmware check: every bad file refused with its reason; the good one named"
exit $failed
