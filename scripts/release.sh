#!/usr/bin/env bash
# One release of the updater for one firmware file: the Debian package, the Windows zip and the Windows
# installer, built in fresh folders of their own (release-build/), into release/<firmware version>/ with a
# SHA256SUMS file; prints what it made.
#   scripts/release.sh FIRMWARE [--sign CERT.pem KEY.pem]
#   scripts/release.sh --check FIRMWARE    checks the firmware and names the release folder, building nothing
# FIRMWARE is the vendor's S-record or Intel HEX file. It is checked first, with the updater's own reader,
# before anything is built: a file the updater would refuse stops the release with the reader's one line,
# and so does a version text that is no safe folder name (letters, digits and dots, a letter or digit
# first), which the updater itself would embed. A release folder that is there already is never replaced
# (not even by a signed release of the same version): remove it first.
# --sign signs the Windows programs, the installer and its uninstaller with Authenticode
# (HLX520_TIMESTAMP_URL adds a timestamp where the network reaches one). HLX520_RELEASE_BUILD and
# HLX520_RELEASE_OUT move the build and output folders; HLX520_JOBS sets the build's parallel jobs;
# HLX520_FIRMWARE_CHECK names an hlx520-firmware-check built from this commit, to skip building one.
# Any step that fails stops the release with its cause and leaves no release folder. The release's bytes do
# not depend on the caller's umask, language, time zone, host name, user or folders (check-reproducible.sh).
set -euo pipefail
# Names are compared byte by byte whatever the caller's language (a Turkish dotless i folds otherwise), and
# everything packed is readable by everyone whatever the caller's umask.
export LC_ALL=C.UTF-8 TZ=UTC
umask 022
# The firmware, the signing files and a given check program are named from the caller's folder; the build
# and release folders from the tree's.
caller_dir=$PWD
from_caller() { case $1 in /*) printf '%s' "$1" ;; *) printf '%s' "$caller_dir/$1" ;; esac; }
[ -z "${HLX520_FIRMWARE_CHECK:-}" ] || HLX520_FIRMWARE_CHECK=$(from_caller "$HLX520_FIRMWARE_CHECK")
cd "$(dirname "$0")/.."
usage() { echo "usage: $0 FIRMWARE [--sign CERT.pem KEY.pem] | $0 --check FIRMWARE" >&2; exit 2; }
check_only=false
if [ "${1:-}" = --check ]; then
  check_only=true
  shift
  [ $# -eq 1 ] || usage
fi
[ $# -ge 1 ] || usage
given=$1
firmware=$(realpath -e -- "$(from_caller "$given")" 2>/dev/null) || { echo "release.sh: no firmware file $given" >&2; exit 1; }
[ -f "$firmware" ] || { echo "release.sh: $given is no file" >&2; exit 1; }
shift
sign=()
if [ $# -gt 0 ]; then
  [ "$1" = --sign ] && [ $# -eq 3 ] || usage
  cert=$(from_caller "$2") key=$(from_caller "$3")
  for f in "$cert" "$key"; do [ -f "$f" ] || { echo "release.sh: no file $f for --sign" >&2; exit 1; }; done
  sign=(--sign "$(realpath -e -- "$cert")" "$(realpath -e -- "$key")")
fi
build=$(realpath -m -- "${HLX520_RELEASE_BUILD:-release-build}")
out_root=$(realpath -m -- "${HLX520_RELEASE_OUT:-release}")
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}
export HLX520_JOBS=${HLX520_JOBS:-$(nproc)}

stage=
trap '[ -z "$stage" ] || rm -rf -- "$stage"' EXIT
# step NAME LOG COMMAND...: runs one step of the release with its output in LOG; a failure stops the release
# with the step's name, its status and the end of its output.
step() {
  local name=$1 log=$2 status=0
  shift 2
  echo "== $name"
  "$@" >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] && return 0
  echo "release.sh: $name failed (exit $status); no release was made. The end of $log:" >&2
  tail -30 "$log" >&2
  exit 1
}

rm -rf -- "$build"
mkdir -p -- "$build/check"

# The updater's own reader, built from this commit's sources (the ones configure builds for the same check).
check_tool() {
  if [ -n "${HLX520_FIRMWARE_CHECK:-}" ]; then
    [ -x "$HLX520_FIRMWARE_CHECK" ] || { echo "HLX520_FIRMWARE_CHECK=$HLX520_FIRMWARE_CHECK is no program" >&2; return 1; }
    ln -s -- "$(realpath -e -- "$HLX520_FIRMWARE_CHECK")" "$build/check/hlx520-firmware-check"
    return 0
  fi
  local sources
  sources=$(sed -n '/^set(HLX520_FIRMWARE_CHECK_SOURCES/,/)/p' cmake/FirmwareCheck.cmake |
    sed 's/set(HLX520_FIRMWARE_CHECK_SOURCES//; s/)//' | tr -s ' \n' '\n' | grep .)
  mkdir -p "$build/check/generated" "$build/check/objects"
  # The reader needs no setting of the build; the values only fill the header in.
  sed 's/@[A-Z0-9_]*@/0/g' cmake/build_settings.h.in >"$build/check/generated/build_settings.h"
  printf '%s\n' "$sources" | xargs -P "$HLX520_JOBS" -I{} sh -c \
    'c++ -std=c++20 -O1 -I. -I"$1/generated" -c "$2" -o "$1/objects/$(echo "$2" | tr / _).o"' - "$build/check" {}
  c++ "$build/check/objects"/*.o -pthread -o "$build/check/hlx520-firmware-check"
}
step "building the firmware check" "$build/check/build.log" check_tool
# One line, as hlx520-flash info -f says it: the file, the line and the reason.
answer=$("$build/check/hlx520-firmware-check" "$firmware" 2>&1) || {
  echo "release.sh: ${answer//"$firmware"/"$given"}; the updater would refuse it, so no release was made" >&2
  exit 1
}
version=${answer#version: }
if ! [[ $version =~ ^[A-Za-z0-9][A-Za-z0-9.]*$ ]]; then
  echo "release.sh: $given: the firmware's version text \"${version//[^[:print:]]/?}\" is no safe name for a" \
    "release folder and its packages (letters, digits and dots, a letter or digit first); the updater takes it," \
    "a release does not" >&2
  exit 1
fi
out=$out_root/$version
if [ -e "$out" ] || [ -L "$out" ]; then
  echo "release.sh: $out is there already; a release is never replaced: remove it to make $version again" >&2
  exit 1
fi
if $check_only; then
  echo "firmware $version: the release would be $out"
  exit 0
fi
[ -z "$(git status --porcelain --untracked-files=no 2>/dev/null)" ] ||
  echo "release.sh: the working tree has changes that are not committed; the build id says -dirty" >&2

# The builds read the firmware under a name of their own: a path with spaces, quotes or ';' means nothing to
# them (CMake splits a list at ';').
image=$build/firmware/image.${firmware##*.}
[[ ${firmware##*/} == *.* && ${firmware##*.} =~ ^[A-Za-z0-9]+$ ]] || image=$build/firmware/image
mkdir -p "$build/firmware"
cp -- "$firmware" "$image"

step "Debian package" "$build/deb.log" env HLX520_PKG_DIR="$build/deb" scripts/package.sh "-DHLX520_FIRMWARE=$image"
deb=$(tail -1 "$build/deb.log")
step "Windows programs" "$build/win.log" env HLX520_WIN_DIR="$build/win" scripts/build-windows.sh \
  "-DHLX520_FIRMWARE=$image" -DHLX520_WITH_TESTS=OFF
step "Windows packages" "$build/win-packages.log" env HLX520_WIN_DIR="$build/win" scripts/package-windows.sh "${sign[@]}"
mapfile -t win < <(tail -2 "$build/win-packages.log")

built=$(sed -n 's/^HLX520_FIRMWARE_CHECKED_VERSION:INTERNAL=//p' "$build/deb/CMakeCache.txt" 2>/dev/null || true)
[ "$built" = "$version" ] || { echo "release.sh: the build embedded version \"$built\", not $version; no release was made" >&2; exit 1; }
for f in "$deb" "${win[@]}"; do
  [ -f "$f" ] || { echo "release.sh: a step named $f, which is not there; no release was made" >&2; exit 1; }
done

# Made beside its place and moved there whole: a release folder holds a whole release or is not there.
mkdir -p -- "$out_root"
stage=$(mktemp -d "$out_root/.$version.XXXXXX")
cp -- "$deb" "${win[@]}" "$stage/"
chmod 0644 "$stage"/*
(cd "$stage" && sha256sum -- *.deb *.zip *.exe >SHA256SUMS)
chmod 0755 "$stage"
mv -nT -- "$stage" "$out"
[ -d "$stage" ] && { echo "release.sh: $out appeared meanwhile; no release was made" >&2; exit 1; }
stage=
echo "== release $version in $out"
(cd "$out" && ls -l -- *.deb *.zip *.exe SHA256SUMS | awk '{print $5 "\t" $9}')
echo "check: (cd $(printf %q "$out") && sha256sum -c SHA256SUMS)${sign:+; osslsigncode verify -CAfile <CA> -in <file>.exe}"
