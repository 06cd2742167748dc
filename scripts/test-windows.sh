#!/usr/bin/env bash
# Runs the Windows build (scripts/build-windows.sh) under Wine: each portable test executable, checked by
# GoogleTest's own "[  PASSED  ]" line; the Win32 serial device on two COM ports joined back to back; and
# hlx520-flash.exe against the Linux simulator (build/, scripts/build.sh) through a Wine COM port.
# Wine runs in a prefix of its own, build-win/wine, with its server's output in build-win/logs.
# Usage: scripts/test-windows.sh [units|com|e2e]...   (all three by default)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
win=$root/build-win
logs=$win/logs
ports=$win/ports
export WINEPREFIX=$win/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
mkdir -p "$logs" "$ports"
parts=("$@")
((${#parts[@]})) || parts=(units com e2e)

# Wine's COM5 to COM7 are fixed links here, each run points them at its own pseudo-terminal.
for n in 5 6 7; do [ -e "$ports/com$n" ] || ln -sfn /dev/null "$ports/com$n"; done

start_wine() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "creating the Wine prefix $WINEPREFIX"
    wineboot -i >"$logs/wineboot.log" 2>&1
    wineserver -w
  fi
  # A crash must fail the test, not wait for (or be hidden by) the debugger.
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d false /f >/dev/null 2>&1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 0 /f >/dev/null 2>&1
  local changed=0
  for n in 5 6 7; do
    if ! grep -q "\"COM$n\"=\"${ports//\//\\/}/com$n\"" "$WINEPREFIX/system.reg" 2>/dev/null; then
      wine reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /d "$ports/com$n" /f >/dev/null 2>&1
      changed=1
    fi
  done
  # The ports are read when Wine starts; a new mapping needs a fresh server.
  if ((changed)); then wineserver -k || true; wineserver -w; fi
  wineserver -p >"$logs/wineserver.log" 2>&1 || true  # a server already running serves as well
  wine cmd /c exit >/dev/null 2>&1  # starts the devices before the first test is timed
}
stop_wine() { wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT
start_wine

failures=0
# run_gtest EXE [ENV=VALUE...]: the executable under Wine, passed only with GoogleTest's own line.
run_gtest() {
  local exe=$1 name
  shift
  name=$(basename "$exe" .exe)
  local status=0
  (cd "$win" && env "$@" timeout 600 wine "$exe") >"$logs/$name.log" 2>&1 || status=$?
  if [ "$status" -eq 0 ] && grep -q '^\[  PASSED  \]' "$logs/$name.log" && ! grep -q '^\[  FAILED  \]' "$logs/$name.log"; then
    echo "ok   $name ($(grep '^\[  PASSED  \]' "$logs/$name.log" | tr -s ' '))"
  else
    echo "FAIL $name (exit status $status), see $logs/$name.log"
    tail -n 30 "$logs/$name.log"
    failures=$((failures + 1))
  fi
}

units() {
  local exe
  for exe in platform/platform_tests ui/hlx_ui_tests firmware/firmware_tests firmware/firmware_sample_tests \
             link/link_tests update/update_tests app/app_settings_tests cli/cli_batch_tests \
             cli/cli_unit_tests; do
    run_gtest "$win/tests/$exe.exe"
  done
}

# Two ends of a pseudo-terminal pair on COM5 and COM6.
com() {
  socat -d -d pty,raw,echo=0,link="$ports/com5" pty,raw,echo=0,link="$ports/com6" 2>"$logs/socat.log" &
  local socat_pid=$!
  for _ in $(seq 100); do [ -e "$ports/com6" ] && [ "$(readlink "$ports/com6")" != /dev/null ] && break; sleep 0.05; done
  run_gtest "$win/tests/platform/platform_win32_com_tests.exe" HLX520_TEST_COM_A=COM5 HLX520_TEST_COM_B=COM6
  kill "$socat_pid" 2>/dev/null; wait "$socat_pid" 2>/dev/null || true
  ln -sfn /dev/null "$ports/com5"; ln -sfn /dev/null "$ports/com6"
}

e2e() {
  if tests/e2e/wine_e2e_test.sh "$win/cli/hlx520-flash.exe" "$root/build/tools/radio_sim/hlx520-radio-sim" \
       "$win/resources/sample/sample_firmware.mot" "$win/resources/sample/sample_firmware.bin" "$ports/com5"; then
    echo "ok   e2e through the Wine COM port"
  else
    echo "FAIL e2e through the Wine COM port"
    failures=$((failures + 1))
  fi
}

for part in "${parts[@]}"; do "$part"; done
((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "all Windows tests passed"
