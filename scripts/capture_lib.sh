# What the terminal captures share: sourced by scripts/terminal_capture.sh and scripts/station_capture.sh
# after `cd` to the source folder.
#   capture_setup NAME [folder]   sets folder (default docs), SIM and FLASH from $BUILD_DIR or build/, and
#                                 ends the script when a program or script(1) is missing.
capture_setup() {
  local name=$1
  folder=${2:-docs}
  local build=${BUILD_DIR:-build}
  SIM="$build/tools/radio_sim/hlx520-radio-sim"
  FLASH="$build/cli/hlx520-flash"
  local f
  for f in "$SIM" "$FLASH"; do
    [ -x "$f" ] || { echo "$name: $f is missing; build first" >&2; exit 1; }
  done
  command -v script >/dev/null || { echo "$name: script (util-linux) is needed" >&2; exit 1; }
}
