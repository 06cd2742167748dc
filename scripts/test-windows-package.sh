#!/usr/bin/env bash
# The Windows installer under Wine: a silent install (/S) with the command line on PATH, the installed
# program starts and reports its version and its image's SHA-256, the station starts and reports its
# version, the Start menu entries (the updater, the station and the manual) and the Apps & features entry
# are there, and every link of the manual (installed, and in the zip) leads to a file of the package or to an
# http(s) address; then the uninstaller takes all of it away again.
# With --signed it first packs the programs again signed with a certificate it makes itself
# (scripts/package-windows.sh --sign), and checks with osslsigncode that the installer, both installed
# programs and the uninstaller verify against it, and that a copy of the installer with one byte changed
# does not.
# Usage: scripts/test-windows-package.sh [--signed]   (after scripts/build-windows.sh, and without --signed
# after scripts/package-windows.sh; HLX520_WIN_DIR names another build folder than build-win/)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
win=$(realpath -m "${HLX520_WIN_DIR:-build-win}")
version=$(sed -n 's/^HLX520_PACKAGE_VERSION:INTERNAL=//p' "$win/CMakeCache.txt")
signed=0
[ "${1:-}" = --signed ] && signed=1
cert=$win/package-test-cert
if [ $signed -eq 1 ]; then
  command -v osslsigncode >/dev/null || { echo "no osslsigncode: run scripts/deps.sh" >&2; exit 1; }
  rm -rf "$cert"
  scripts/make-test-cert.sh "$cert"
  scripts/package-windows.sh --sign "$cert/cert.pem" "$cert/key.pem" >/dev/null
fi
setup=$win/hlx520-updater-$version-win64-setup.exe
[ -f "$setup" ] || { echo "no $setup: run scripts/package-windows.sh first" >&2; exit 1; }
out=$win/package-test
rm -rf "$out"
mkdir -p "$out"
# shellcheck source=scripts/wine_lib.sh
. scripts/wine_lib.sh
trap wine_stop EXIT
wine_start "$out"

failed=0
fail() { echo "FAIL: $*"; failed=1; }
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\HLX520Updater'
envkey='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
# /D= must come last and unquoted, so the folder has no space.
dest='C:\HLX520'
dir=$(winepath -u "$dest")
links=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/HLX-520\ Updater

wine "$setup" /S /ADDTOPATH "/D=$dest" >"$out/setup.log" 2>&1 || fail "the installer ended with $?"
[ -f "$dir/hlx520-updater.exe" ] || fail "no hlx520-updater.exe in $dest"
[ -f "$dir/uninstall.exe" ] || fail "no uninstaller in $dest"
[ -f "$links/HLX-520 Updater.lnk" ] || fail "no Start menu entry"
[ -f "$links/HLX-520 Station.lnk" ] || fail "no Start menu entry for the station"
[ -f "$dir/hlx520-station.exe" ] || fail "no hlx520-station.exe in $dest"
# The entry shows the icon the installer put beside the programs; a shortcut keeps its paths in UTF-16.
tr -d '\0' <"$links/HLX-520 Station.lnk" | grep -aqi 'hlx520-updater\.ico' || fail "the station's Start menu entry names no icon"
got=$(wine "$dir/hlx520-station.exe" --version 2>>"$out/run.log" | tr -d '\r') || fail "hlx520-station.exe --version ended with $?"
grep -qx "hlx520-station ${version%%+*}" <<<"$got" || fail "hlx520-station.exe --version said \"$got\", not ${version%%+*}"
program=hlx520-updater.exe
[ -f "$dir/hlx520-flash.exe" ] && program=hlx520-flash.exe
got=$(wine "$dir/$program" --version 2>>"$out/run.log" | tr -d '\r') || fail "$program --version ended with $?"
grep -q "^${program%.exe} ${version%%+*}$" <<<"$got" || fail "$program --version said \"$got\", not ${version%%+*}"
# The package's version names the firmware the program carries, and the program names it by its digest.
[[ $version != *+* ]] || grep -qx "embedded image: ${version#*+}" <<<"$got" || fail "$program --version names no ${version#*+}"
grep -Eqx "image sha256: [0-9a-f]{64}" <<<"$got" || fail "$program --version shows no image SHA-256: $got"
[ -f "$links/HLX-520 Updater manual.lnk" ] || fail "no Start menu entry for the manual"
for page in README.html hlx520-flash.1.html hlx520-updater.1.html hlx520-station.1.html; do
  [ -s "$dir/manual/$page" ] || fail "no manual/$page in $dest"
done
# Windows ships no simulator, so the manual has no page of it.
[ ! -e "$dir/manual/hlx520-radio-sim.1.html" ] || fail "the manual carries the simulator's page, which Windows lacks"
# Every link of the manual, as installed and as the zip holds it, leads to a file beside it or to the web.
links_out=$(python3 tests/packaging/manual_links.py "$dir") || fail "links of the installed manual lead nowhere: $links_out"
zip=$win/hlx520-updater-$version-win64.zip
mkdir -p "$out/zip"
if python3 -m zipfile -e "$zip" "$out/zip"; then
  links_out=$(python3 tests/packaging/manual_links.py "$out/zip") || fail "links in the zip's manual lead nowhere: $links_out"
else
  fail "$zip cannot be unpacked"
fi
if [ $signed -eq 1 ]; then
  verify() { osslsigncode verify -CAfile "$cert/ca.pem" -in "$1" >"$out/verify.log" 2>&1; }
  for file in "$setup" "$dir/hlx520-updater.exe" "$dir/hlx520-flash.exe" "$dir/hlx520-station.exe" "$dir/uninstall.exe"; do
    verify "$file" || fail "$(basename "$file") does not verify: $(tail -3 "$out/verify.log")"
  done
  # One byte of the installer's code changed: the signature no longer matches.
  cp "$setup" "$out/changed.exe"
  printf '\x00' | dd of="$out/changed.exe" bs=1 seek=1024 conv=notrunc status=none
  cmp -s "$setup" "$out/changed.exe" && printf '\x01' | dd of="$out/changed.exe" bs=1 seek=1024 conv=notrunc status=none
  verify "$out/changed.exe" && fail "a changed copy of the installer still verifies"
fi
wine reg query "$key" /v DisplayName >"$out/key.txt" 2>&1 || fail "no Apps & features entry"
wine reg query "$key" /v UninstallString >>"$out/key.txt" 2>&1 || fail "no uninstall command"
wine reg query "$envkey" /v Path 2>/dev/null | tr -d '\r' | grep -qF "$dest" || fail "$dest is not on PATH"

# The uninstaller copies itself away and returns at once; wait for it to finish its work.
wine "$dir/uninstall.exe" /S >"$out/uninstall.log" 2>&1 || fail "the uninstaller ended with $?"
for _ in $(seq 300); do [ -e "$dir" ] || break; sleep 0.1; done
[ ! -e "$dir" ] || fail "$dest is still there after the uninstall: $(ls "$dir")"
[ ! -e "$links" ] || fail "the Start menu entries are still there"
wine reg query "$key" >/dev/null 2>&1 && fail "the Apps & features entry is still there"
wine reg query "$envkey" /v Path 2>/dev/null | tr -d '\r' | grep -qF "$dest" && fail "$dest is still on PATH"

[ $failed -eq 0 ] && echo "windows installer: installs silently, the programs start, the manual's links lead somewhere, the uninstaller removes it$([ $signed -eq 1 ] && echo "; every signed file verifies, a changed one does not")"
exit $failed
