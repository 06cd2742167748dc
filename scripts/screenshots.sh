#!/usr/bin/env bash
# PNG screenshots of the desktop updater under a virtual X server: the main window, Special Settings,
# the splash, the confirmation question and a Write in progress (against the simulated radio).
#
#   scripts/screenshots.sh [folder]      (default folder: screenshots/; build folder: $BUILD_DIR or build/)
#   scripts/screenshots.sh --docs        also copies the main window to docs/main-window.png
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

for tool in xvfb-run import; do
  command -v "$tool" >/dev/null || { echo "screenshots.sh: $tool is needed (xvfb, imagemagick)" >&2; exit 1; }
done
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DHLX520_WITH_WX=ON
cmake --build "$build" -j2 --target hlx_wx_tour

mkdir -p "$folder"
xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/wx/hlx_wx_tour" "$folder"
if [ "$docs" = 1 ]; then
  mkdir -p docs
  cp "$folder/main-window.png" docs/main-window.png
  echo "docs/main-window.png"
fi
