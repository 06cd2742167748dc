#!/usr/bin/env bash
# The main job end to end, without a radio: starts the simulated HLX-520 boot loader on a pseudo-terminal,
# writes the embedded firmware into it with hlx520-flash, and checks that the simulated flash now holds the
# image over 0x000400-0x01FFFF. Run scripts/build.sh first; exits non-zero on any failure or mismatch.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
SIM="$BUILD/tools/radio_sim/hlx520-radio-sim"
FLASH="$BUILD/cli/hlx520-flash"
SAMPLE="$BUILD/resources/sample/sample_firmware.mot"
# shellcheck source=testing/sh/sim_lib.sh
source testing/sh/sim_lib.sh
need_built demo "$SIM" "$FLASH" "$SAMPLE"

WORK=$(mktemp -d)
SIM_PID=
trap '[ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
# A simulated radio is no radio of the shop's: its service record stays in the demo's folder, never in the
# user's own log.
export HLX520_LOG=$WORK/service.jsonl

start_sim_in "$WORK" - --once --flash-out "$WORK/flash.bin" --log "$WORK/sim.log" ||
  { echo "demo: the simulator did not start" >&2; exit 1; }
echo "Simulated radio on $PTY"

status=0
"$FLASH" write --port "$PTY" --yes || status=$?
wait "$SIM_PID" || true
SIM_PID=
[ "$status" -eq 0 ] || { echo "demo: hlx520-flash write ended with status $status" >&2; exit "$status"; }
echo "Its service record, kept with the demo's files:"
"$FLASH" log

# The image as the radio must hold it: the firmware text with 0xFF wherever it writes nothing.
srec_cat "$SAMPLE" -fill 0xFF 0x000400 0x020000 -crop 0x000400 0x020000 -offset -0x000400 \
  -o "$WORK/expected.bin" -binary
tail -c +$((0x400 + 1)) "$WORK/flash.bin" >"$WORK/written.bin"
if cmp -s "$WORK/expected.bin" "$WORK/written.bin"; then
  echo "The simulated flash holds the image (0x000400-0x01FFFF, $(grep -c ' record ' "$WORK/sim.log") records)."
else
  echo "demo: the simulated flash differs from the image:" >&2
  cmp "$WORK/expected.bin" "$WORK/written.bin" | head -n 1 >&2 || true
  exit 1
fi
