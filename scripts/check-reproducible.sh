#!/usr/bin/env bash
# Two release builds of the same commit and firmware must give the same bytes: the Debian package, the Windows
# zip and the installer. Builds twice with scripts/release.sh and compares each file; for a file that differs
# it lists the members that differ. The second build differs from the first in all that a build could take
# in: its folders, the umask (077), the language (Turkish, tr_TR.UTF-8, whose dotless i breaks a naive
# comparison of names), the time zone, and, when run as root, the host name (in a UTS namespace of its own)
# and the user (nobody).
#   scripts/check-reproducible.sh [FIRMWARE]        (default: a test release E1.02.00 of the sample generator)
#   scripts/check-reproducible.sh --repack [FOLDER] packs the Debian package of a finished package build
#                                                   (default build-pkg/) again, an hour later by every file's
#                                                   time, and compares: cheap enough for CI
# Takes two full release builds (about 6 minutes on 4 cores without a compiler cache).
set -euo pipefail
cd "$(dirname "$0")/.."
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}
work=$(mktemp -d "${TMPDIR:-/tmp}/hlx520-repro.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Lists what differs inside two packages of one kind.
explain() {
  local a=$1 b=$2
  mkdir -p "$work/x/a" "$work/x/b"
  case $a in
    *.deb) dpkg-deb -R "$a" "$work/x/a" && dpkg-deb -R "$b" "$work/x/b" ;;
    *.zip) (cd "$work/x/a" && unzip -q "$a") && (cd "$work/x/b" && unzip -q "$b") ;;
    *) cmp -l "$a" "$b" | head -5; echo "  $(cmp -l "$a" "$b" | wc -l) bytes differ"; return ;;
  esac
  diff -rq "$work/x/a" "$work/x/b" | sed 's/^/  /' || true
  rm -rf "$work/x"
}

if [ "${1:-}" = --repack ]; then
  dir=${2:-build-pkg}
  debs=("$dir"/hlx520-updater_*.deb)
  [ -f "${debs[0]}" ] || { echo "no package in $dir: run scripts/package.sh first" >&2; exit 1; }
  cp "${debs[0]}" "$work/first.deb"
  # Every file the package takes from the build, dated an hour later: a time that leaks into the package shows.
  find "$dir" -type f ! -name '*.deb' -exec touch -d "@$(($(date +%s) + 3600))" {} +
  rm -rf "$dir/_CPack_Packages" "${debs[0]}"
  (cd "$dir" && cpack -G DEB >/dev/null)
  if cmp -s "$work/first.deb" "${debs[0]}"; then
    echo "reproducible: $(basename "${debs[0]}") packed again is byte for byte the same"
    exit 0
  fi
  echo "NOT reproducible: $(basename "${debs[0]}") packed again differs:"
  explain "$work/first.deb" "${debs[0]}"
  exit 1
fi

firmware=${1:-}
if [ -z "$firmware" ]; then
  sample=build/tools/sample_firmware/hlx520-sample-firmware
  [ -x "$sample" ] || { echo "no $sample: build first, or name a firmware file" >&2; exit 1; }
  firmware=$work/release.mot
  "$sample" --version E1.02.00 --srec "$firmware"
fi
# The second build's surroundings. A Turkish locale is made for it when the system has none.
second=(TZ=Pacific/Chatham LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8)
if ! locale -a 2>/dev/null | grep -qix 'tr_TR\.utf-\?8'; then
  mkdir -p "$work/locale"
  if localedef -i tr_TR -f UTF-8 "$work/locale/tr_TR.UTF-8" 2>/dev/null; then
    second+=(LOCPATH="$work/locale")
  else
    echo "note: no Turkish locale here (localedef could not make one); the second build's language is unchanged" >&2
  fi
fi
varied="folders, umask 077, tr_TR.UTF-8, time zone"
as_other=()
if [ "$(id -u)" -eq 0 ]; then
  # nobody builds in a folder of its own, under another host name set in a UTS namespace of the build's own;
  # git is told that it may read the tree nobody does not own.
  chmod 0711 "$work"
  mkdir -p "$work/firmware"
  cp -- "$firmware" "$work/firmware/"
  firmware=$work/firmware/$(basename -- "$firmware")
  chmod 0755 "$work/firmware"
  chmod 0644 "$firmware"
  mkdir -p "$work/two/home"
  chown -R 65534:65534 "$work/two"
  second+=(HOME="$work/two/home" GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0='*')
  as_other=(unshare --uts sh -c 'hostname "$1" && shift && exec setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"'
    - "$(hostname)-second")
  varied+=", host name, user nobody"
fi
# release_in RUN [command prefix...]: one release build into $work/RUN, its output in $work/RUN.log.
release_in() {
  local run=$1
  shift
  echo "== release build $run in $work/$run"
  "$@" env HLX520_RELEASE_BUILD="$work/$run/build" HLX520_RELEASE_OUT="$work/$run/out" scripts/release.sh "$firmware" \
    >"$work/$run.log" 2>&1 || { tail -30 "$work/$run.log" >&2; exit 1; }
}
release_in one
release_in two env "${second[@]}" "${as_other[@]}" sh -c 'umask 077 && exec "$@"' -
echo "== the second build differed in: $varied"
status=0
for a in "$work"/one/out/*/*; do
  b=$work/two/out/${a#"$work/one/out/"}
  if cmp -s "$a" "$b"; then
    echo "same:   $(basename "$a")"
  else
    echo "differ: $(basename "$a")"
    explain "$a" "$b"
    status=1
  fi
done
exit $status
