#!/usr/bin/env bash
# Runs the Windows build (scripts/build-windows.sh) under Wine: each portable test executable, checked by
# GoogleTest's own "[  PASSED  ]" line; the Win32 serial device on two COM ports joined back to back; and
# hlx520-flash.exe against the Linux simulator (build/, scripts/build.sh) through a Wine COM port.
# Wine runs in a prefix of its own, build-win/wine, with its server's output in build-win/logs.
# Usage: scripts/test-windows.sh [units|com|e2e]...   (all three by default; E2E_CASES="a b" runs only
# those end-to-end cases)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
win=$root/build-win
logs=$win/logs
ports=$win/ports
export WINEPREFIX=$win/wine
mkdir -p "$logs" "$ports"
parts=("$@")
((${#parts[@]})) || parts=(units com e2e)

# Wine's COM5 to COM7 and COM34 (above the window's list) are fixed links in $ports, each run points them at
# its own pseudo-terminal.
ROOT=$root
# shellcheck source=scripts/wine_lib.sh
. scripts/wine_lib.sh
start_wine() {
  wine_start "$logs"
  for n in 5 6 7 34; do wine_map_com "$n" /dev/null "$ports"; done
  # Wine fills the system's table of serial ports as it starts, so a new prefix needs a fresh server to list
  # the ports just mapped.
  wineserver -k || true
  wineserver -w
  wineserver -p >>"$logs/wineserver.log" 2>&1 || true
  wine cmd /c exit >/dev/null 2>&1  # starts the devices before the first test is timed
}
stop_wine() { wine_stop; }

# join_ports A B: two pseudo-terminals joined back to back, at the links $ports/A and $ports/B.
joined=()
join_ports() {
  socat -d -d pty,raw,echo=0,link="$ports/$1" pty,raw,echo=0,link="$ports/$2" 2>>"$logs/socat.log" &
  joined+=("$!")
  for _ in $(seq 100); do [ -e "$ports/$2" ] && [ "$(readlink "$ports/$2")" != /dev/null ] && break; sleep 0.05; done
}
# Ends every pair and points Wine's COM5 to COM7 at nothing again.
unjoin_ports() {
  local pid
  for pid in "${joined[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; done
  joined=()
  for n in 5 6 7 34; do ln -sfn /dev/null "$ports/com$n"; done
}
trap 'unjoin_ports; stop_wine' EXIT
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
             cli/cli_unit_tests cli/cli_doctor_tests station/station_tests; do
    run_gtest "$win/tests/$exe.exe"
  done
  # The main dialog's port cases pin COM numbers to COM5, COM6 and COM7, pseudo-terminals for this run.
  join_ports com5 com6
  join_ports com7 com7-peer
  run_gtest "$win/tests/app/app_tests.exe" HLX520_TEST_COM_PORTS="COM5 COM6 COM7"
  unjoin_ports
}

# Two ends of a pseudo-terminal pair on COM5 and COM6.
com() {
  join_ports com5 com6
  run_gtest "$win/tests/platform/platform_win32_com_tests.exe" HLX520_TEST_COM_A=COM5 HLX520_TEST_COM_B=COM6
  unjoin_ports
}

e2e() {
  if tests/e2e/wine_e2e_test.sh "$win/cli/hlx520-flash.exe" "$root/build/tools/radio_sim/hlx520-radio-sim" \
       "$win/resources/sample/sample_firmware.mot" "$win/resources/sample/sample_firmware.bin" "$ports/com5" ${E2E_CASES:-}; then
    echo "ok   e2e through the Wine COM port"
  else
    echo "FAIL e2e through the Wine COM port"
    failures=$((failures + 1))
  fi
}

for part in "${parts[@]}"; do "$part"; done
((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "all Windows tests passed"
