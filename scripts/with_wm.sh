#!/usr/bin/env bash
# with_wm.sh <command...>: runs the command on the current X display with a window manager (openbox)
# managing it, as on a desktop: windows get title bars, and maximise and close requests go through the
# manager. Without openbox the command runs alone. Meant for a virtual X server (xvfb-run).
set -uo pipefail
wm=""
if command -v openbox >/dev/null; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  # The manager is up once it has announced itself on the root window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
fi
"$@"
rc=$?
if [ -n "$wm" ]; then
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
fi
exit $rc
