#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the desktop updater need.
set -euo pipefail
packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  libwxgtk3.2-dev
  srecord socat xvfb xauth fonts-dejavu-core fonts-liberation imagemagick
  openbox adwaita-icon-theme
  zlib1g-dev dpkg-dev lintian man-db x11-utils xdotool libxml2-utils python3-jsonschema
  g++-mingw-w64-x86-64-posix wine wine64 fonts-wine nsis zip googletest
  osslsigncode mandoc python3-markdown
  qemu-system-x86 busybox-static cpio kmod
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
