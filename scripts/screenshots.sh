#!/usr/bin/env bash
# PNG screenshots of the desktop updater under a virtual X server with a window manager: the main
# window, a box of each type, Special Settings, the file chooser, the splash, the confirmation question,
# the speed hunt after it and a Write in progress (against the simulated radio).
#
#   scripts/screenshots.sh [folder]      (default folder: screenshots/; build folder: $BUILD_DIR or build/)
#   scripts/screenshots.sh --docs        also copies the pictures the README shows into docs/
set -euo pipefail
cd "$(dirname "$0")/.."

docs=0
folder=screenshots
for arg in "$@"; do
  case "$arg" in
    --docs) docs=1 ;;
    *) folder="$arg" ;;
  esac
done
build="${BUILD_DIR:-build}"

for tool in xvfb-run import openbox; do
  command -v "$tool" >/dev/null || { echo "screenshots.sh: $tool is needed (xvfb, imagemagick, openbox)" >&2; exit 1; }
done
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DHLX520_WITH_WX=ON
cmake --build "$build" -j2 --target hlx_wx_tour

mkdir -p "$folder"
# The file chooser keeps its settings in memory, not in a session's settings store that is not there.
GSETTINGS_BACKEND=memory xvfb-run -a -s "-screen 0 1024x768x24" scripts/with_wm.sh "$build/tests/wx/hlx_wx_tour" "$folder"
if [ "$docs" = 1 ]; then
  mkdir -p docs
  for shot in main-window write-in-progress write-hunting file-chooser box-confirmation box-information box-warning box-question box-error; do
    cp "$folder/$shot.png" "docs/$shot.png"
    echo "docs/$shot.png"
  done
fi
