#!/usr/bin/env bash
# The Windows installer under Wine: a silent install (/S) with the command line on PATH, the installed
# program starts and reports its version, the Start menu entry and the Apps & features entry are there;
# then the uninstaller takes all of it away again.
# Usage: scripts/test-windows-package.sh   (after scripts/package-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt)
setup=$ROOT/build-win/hlx520-updater-$version-win64-setup.exe
[ -f "$setup" ] || { echo "no $setup: run scripts/package-windows.sh first" >&2; exit 1; }
out=$ROOT/build-win/package-test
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
program=hlx520-updater.exe
[ -f "$dir/hlx520-flash.exe" ] && program=hlx520-flash.exe
got=$(wine "$dir/$program" --version 2>>"$out/run.log" | tr -d '\r') || fail "$program --version ended with $?"
grep -q "$version" <<<"$got" || fail "$program --version said \"$got\", not $version"
wine reg query "$key" /v DisplayName >"$out/key.txt" 2>&1 || fail "no Apps & features entry"
wine reg query "$key" /v UninstallString >>"$out/key.txt" 2>&1 || fail "no uninstall command"
wine reg query "$envkey" /v Path 2>/dev/null | tr -d '\r' | grep -qF "$dest" || fail "$dest is not on PATH"

# The uninstaller copies itself away and returns at once; wait for it to finish its work.
wine "$dir/uninstall.exe" /S >"$out/uninstall.log" 2>&1 || fail "the uninstaller ended with $?"
for _ in $(seq 300); do [ -e "$dir" ] || break; sleep 0.1; done
[ ! -e "$dir" ] || fail "$dest is still there after the uninstall: $(ls "$dir")"
[ ! -e "$links" ] || fail "the Start menu entry is still there"
wine reg query "$key" >/dev/null 2>&1 && fail "the Apps & features entry is still there"
wine reg query "$envkey" /v Path 2>/dev/null | tr -d '\r' | grep -qF "$dest" && fail "$dest is still on PATH"

[ $failed -eq 0 ] && echo "windows installer: installs silently, the program starts, the uninstaller removes it"
exit $failed
