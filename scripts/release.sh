#!/usr/bin/env bash
# One release of the updater for one firmware file: the Debian package, the Windows zip and the Windows
# installer, built in fresh folders of their own (release-build/), into release/<firmware version>/ with a
# SHA256SUMS file; prints what it made.
#   scripts/release.sh FIRMWARE [--sign CERT.pem KEY.pem]
# FIRMWARE is the vendor's S-record or Intel HEX file; configure refuses one the updater would refuse.
# --sign signs the Windows programs, the installer and its uninstaller with Authenticode
# (HLX520_TIMESTAMP_URL adds a timestamp where the network reaches one). HLX520_RELEASE_BUILD and
# HLX520_RELEASE_OUT move the build and output folders; HLX520_JOBS sets the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { echo "usage: $0 FIRMWARE [--sign CERT.pem KEY.pem]" >&2; exit 2; }
[ $# -ge 1 ] || usage
firmware=$(realpath -e "$1") || { echo "release.sh: no firmware file $1" >&2; exit 1; }
shift
sign=()
if [ $# -gt 0 ]; then
  [ "$1" = --sign ] && [ $# -eq 3 ] || usage
  sign=(--sign "$(realpath -e "$2")" "$(realpath -e "$3")")
fi
build=$(realpath -m "${HLX520_RELEASE_BUILD:-release-build}")
out_root=$(realpath -m "${HLX520_RELEASE_OUT:-release}")
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}
export HLX520_JOBS=${HLX520_JOBS:-$(nproc)}
[ -z "$(git status --porcelain --untracked-files=no 2>/dev/null)" ] ||
  echo "release.sh: the working tree has changes that are not committed; the build id says -dirty" >&2

rm -rf "$build"
mkdir -p "$build"
echo "== Debian package"
deb=$(HLX520_PKG_DIR="$build/deb" scripts/package.sh "-DHLX520_FIRMWARE=$firmware" | tee /dev/stderr | tail -1)
echo "== Windows programs"
HLX520_WIN_DIR="$build/win" scripts/build-windows.sh "-DHLX520_FIRMWARE=$firmware" -DHLX520_WITH_TESTS=OFF >"$build/win.log" 2>&1 ||
  { tail -30 "$build/win.log" >&2; exit 1; }
echo "== Windows packages"
mapfile -t win < <(HLX520_WIN_DIR="$build/win" scripts/package-windows.sh "${sign[@]}" | tail -2)

version=$(sed -n 's/^HLX520_FIRMWARE_CHECKED_VERSION:INTERNAL=//p' "$build/deb/CMakeCache.txt")
[ -n "$version" ] || { echo "release.sh: no firmware version in $build/deb/CMakeCache.txt" >&2; exit 1; }
out=$out_root/$version
rm -rf "$out"
mkdir -p "$out"
cp "$deb" "${win[@]}" "$out/"
(cd "$out" && sha256sum -- *.deb *.zip *.exe >SHA256SUMS)
echo "== release $version in $out"
(cd "$out" && ls -l -- *.deb *.zip *.exe SHA256SUMS | awk '{print $5 "\t" $9}')
echo "check: (cd $out && sha256sum -c SHA256SUMS)${sign:+; osslsigncode verify -CAfile <CA> -in <file>.exe}"
