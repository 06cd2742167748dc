# shellcheck shell=bash
# Sourced by the scripts that run the Windows programs under Wine: a private prefix under build-win/, a
# virtual X server, a wine server started here with its chatter in a file, crashes that end in a failure
# (AeDebug off) and the fonts Debian's Wine ships, without which captions show letters for their glyphs.
# The script sets ROOT (the checkout) and calls wine_start LOGDIR; wine_stop ends what wine_start began.

wine_start() {
  local logs=$1
  mkdir -p "$logs"
  export WINEPREFIX=${WINEPREFIX:-$ROOT/build-win/wine}
  export WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
  # A display of our own: the first free number from 90 on.
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$logs/xvfb.log" 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
  mkdir -p "$WINEPREFIX"
  wineserver -p >"$logs/wineserver.log" 2>&1
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >"$logs/wineboot.log" 2>&1
  fi
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d false /f >/dev/null 2>&1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 0 /f >/dev/null 2>&1
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
}

# wine_map_com N TARGET LINKDIR: COM<N> of the prefix leads to a fixed symlink in LINKDIR that points at TARGET
# (the simulator's pseudo-terminal), through the Ports key and the prefix's device folder.
wine_map_com() {
  local n=$1 target=$2 dir=$3
  ln -sfn "$target" "$dir/com$n"
  wine reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /d "$dir/com$n" /f >/dev/null 2>&1
  ln -sfn "$dir/com$n" "$WINEPREFIX/dosdevices/com$n"
}

wine_stop() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=
}
