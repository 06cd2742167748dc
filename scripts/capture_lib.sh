# What the terminal captures share: sourced by scripts/terminal_capture.sh, scripts/station_capture.sh and
# scripts/console_capture.sh after `cd` to the source folder.
#   capture_programs NAME         sets SIM and FLASH from $BUILD_DIR or build/, and ends the script when one
#                                 is missing.
#   capture_setup NAME [folder]   sets folder (default docs), SIM and FLASH, and ends the script when a
#                                 program or script(1) is missing.
#   text_picture TEXT PNG         renders the text file as a dark terminal picture, when ImageMagick is there.
capture_programs() {
  local build=${BUILD_DIR:-build}
  SIM="$build/tools/radio_sim/hlx520-radio-sim"
  FLASH="$build/cli/hlx520-flash"
  local f
  for f in "$SIM" "$FLASH"; do
    [ -x "$f" ] || { echo "$1: $f is missing; build first" >&2; exit 1; }
  done
}

capture_setup() {
  local name=$1
  folder=${2:-docs}
  capture_programs "$name"
  command -v script >/dev/null || { echo "$name: script (util-linux) is needed" >&2; exit 1; }
}

text_picture() {
  command -v convert >/dev/null || return 0
  # One label a line: the text goes inline (reading a file is barred by ImageMagick's policy), % is its
  # escape, and a long text with escapes is refused as one label.
  # A label drops its leading spaces; no-break spaces of the same width keep the indent.
  local labels=() line lead nbsp=$'\xc2\xa0'
  while IFS= read -r line; do
    lead=${line%%[! ]*}
    line=${lead// /$nbsp}${line#"$lead"}
    labels+=("label:${line//%/%%} ")
  done <"$1"
  convert -background '#1e1e1e' -fill '#d4d4d4' -font DejaVu-Sans-Mono -pointsize 13 "${labels[@]}" \
    -gravity West -append +repage -bordercolor '#1e1e1e' -border 12 "$2"
  echo "$2"
}
