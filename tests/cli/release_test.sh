#!/usr/bin/env bash
# scripts/release.sh up to its builds, which stand-ins replace here (the real ones take minutes): the
# firmware is checked first with the updater's reader, a version text that is no safe name is refused with
# the reason, a release lands in release/<version> and nowhere else, a path with spaces, quotes and ';'
# works, a release folder that is there is never replaced (not by a signed one either), and a failing step
# stops the release with its cause and leaves no release folder, whatever the caller's umask.
# Arguments: the source folder, the sample firmware generator, hlx520-firmware-check.
set -uo pipefail
source_dir=$(realpath "$1") sample=$(realpath "$2") checker=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL [$case]: $*"; failures=$((failures + 1)); }

# A copy of the tree's release script and the firmware check's sources, with stand-ins for the three builds:
# each names what it made on its last line as the real ones do, and STAND_IN_FAIL=<script> makes one fail.
repo=$work/repo
mkdir -p "$repo/scripts"
cp "$source_dir/scripts/release.sh" "$repo/scripts/"
ln -s "$source_dir/cmake" "$repo/cmake"
cat >"$repo/scripts/stand_in.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
name=$(basename "$0")
if [ "${STAND_IN_FAIL:-}" = "$name" ]; then
  echo "$name: x86_64-w64-mingw32-g++: fatal error: cannot execute 'cc1plus'" >&2
  exit 1
fi
case $name in
  package.sh)
    firmware=${1#-DHLX520_FIRMWARE=}
    mkdir -p "$HLX520_PKG_DIR"
    cp "$firmware" "$HLX520_PKG_DIR/embedded"
    version=$("$STAND_IN_CHECK" "$firmware" | sed 's/^version: //')
    echo "HLX520_FIRMWARE_CHECKED_VERSION:INTERNAL=$version" >"$HLX520_PKG_DIR/CMakeCache.txt"
    echo "deb $version" >"$HLX520_PKG_DIR/hlx520-updater_1.0.0+${version}_amd64.deb"
    echo "$HLX520_PKG_DIR/hlx520-updater_1.0.0+${version}_amd64.deb" ;;
  build-windows.sh) mkdir -p "$HLX520_WIN_DIR" ;;
  package-windows.sh)
    version=$(sed -n 's/^HLX520_FIRMWARE_CHECKED_VERSION:INTERNAL=//p' "$HLX520_WIN_DIR/../deb/CMakeCache.txt")
    echo "zip $* $version" >"$HLX520_WIN_DIR/hlx520-updater-1.0.0+$version-win64.zip"
    echo "setup $* $version" >"$HLX520_WIN_DIR/hlx520-updater-1.0.0+$version-win64-setup.exe"
    echo "$HLX520_WIN_DIR/hlx520-updater-1.0.0+$version-win64.zip"
    echo "$HLX520_WIN_DIR/hlx520-updater-1.0.0+$version-win64-setup.exe" ;;
esac
EOF
chmod +x "$repo/scripts/stand_in.sh"
for s in package.sh build-windows.sh package-windows.sh; do ln -s stand_in.sh "$repo/scripts/$s"; done
export STAND_IN_CHECK=$checker HLX520_FIRMWARE_CHECK=$checker
out=$work/place/release
log=$(mktemp -d)
trap 'rm -rf "$work" "$log"' EXIT
mkdir -p "$work/place"
# release FIRMWARE [option...]: one release into $out, its status in $status and its messages in $log/err.
release() {
  (umask 077 && HLX520_RELEASE_BUILD="$work/place/release-build" HLX520_RELEASE_OUT="$out" \
    "$repo/scripts/release.sh" "$@" >"$log/out" 2>"$log/err")
  status=$?
}
# Everything in the work folder but the build's, with its modes: what a release may have touched.
outside() { (cd "$work" && find . -path ./place/release-build -prune -o -path ./place/release -prune -o -printf '%p %m\n' | sort); }

mkdir -p "$work/firmware"
while IFS='|' read -r case version file reason; do
  [ -n "$case" ] || continue
  "$sample" --version "$version" --srec "$work/firmware/$file" || { fail "the generator refused $version"; continue; }
  before=$(outside)
  release "$work/firmware/$file"
  [ "$status" -eq 1 ] || fail "exit $status: $(cat "$log/err")"
  grep -qF -- "$reason" "$log/err" || fail "no \"$reason\" in: $(cat "$log/err")"
  [ "$(grep -c . "$log/err")" -eq 1 ] || fail "not one line: $(cat "$log/err")"
  [ -z "$(ls -A "$out" 2>/dev/null)" ] || fail "a release folder was made: $(ls -A "$out")"
  [ "$(outside)" = "$before" ] || fail "touched outside release/: $(diff <(echo "$before") <(outside))"
done <<'EOF'
a version that leaves the folder|../../xy|up.mot|version text "../../xy" is no safe name
semicolons|E1;00;00|semicolons.mot|version text "E1;00;00" is no safe name
hyphens|E1-00-00|hyphens.mot|version text "E1-00-00" is no safe name
dots alone|........|dots.mot|version text "........" is no safe name
EOF

case="a firmware the updater refuses"
printf 'S0030000FC\nnot a record\n' >"$work/firmware/bad one;x.mot"
release "$work/firmware/bad one;x.mot"
[ "$status" -eq 1 ] || fail "exit $status"
grep -qxF "release.sh: $("$checker" "$work/firmware/bad one;x.mot"); the updater would refuse it, so no release was made" "$log/err" ||
  fail "not the reader's one line: $(cat "$log/err")"

case="a path with spaces, quotes and ';'"
dir="$work/firm ware; it's \"here\""
mkdir -p "$dir"
"$sample" --version E1.02.00 --srec "$dir/fw 1;2.mot"
release --check "$dir/fw 1;2.mot"
[ "$status" -eq 0 ] && grep -qxF "firmware E1.02.00: the release would be $out/E1.02.00" "$log/out" ||
  fail "--check: exit $status: $(cat "$log/out" "$log/err")"
[ -e "$out/E1.02.00" ] && fail "--check made a release folder"
release "$dir/fw 1;2.mot"
[ "$status" -eq 0 ] || fail "exit $status: $(cat "$log/err")"
cmp -s "$dir/fw 1;2.mot" "$work/place/release-build/deb/embedded" || fail "the build did not read the firmware's bytes"
(cd "$out/E1.02.00" 2>/dev/null && sha256sum -c --quiet SHA256SUMS) || fail "no release in $out/E1.02.00"
[ "$(ls "$out/E1.02.00" | tr '\n' ' ')" = "SHA256SUMS hlx520-updater-1.0.0+E1.02.00-win64-setup.exe hlx520-updater-1.0.0+E1.02.00-win64.zip hlx520-updater_1.0.0+E1.02.00_amd64.deb " ] ||
  fail "$(ls "$out/E1.02.00")"
modes=$(stat -c '%a' "$out/E1.02.00" "$out/E1.02.00"/* | sort -u | tr '\n' ' ')
[ "$modes" = "644 755 " ] || fail "the modes follow the caller's umask 077: $modes"

case="a release that is there is not replaced, not by a signed one"
touch "$work/cert.pem" "$work/key.pem"
before=$(cd "$out" && find . -printf '%p %s %T@\n' | sort)
release "$dir/fw 1;2.mot" --sign "$work/cert.pem" "$work/key.pem"
[ "$status" -eq 1 ] && grep -qF "$out/E1.02.00 is there already" "$log/err" || fail "exit $status: $(cat "$log/err")"
[ "$(cd "$out" && find . -printf '%p %s %T@\n' | sort)" = "$before" ] || fail "the release changed"

for script in package.sh build-windows.sh package-windows.sh; do
  case="a failing step: $script"
  "$sample" --version E1.03.00 --srec "$work/firmware/next.mot"
  STAND_IN_FAIL=$script release "$work/firmware/next.mot"
  [ "$status" -eq 1 ] || fail "exit $status: $(cat "$log/err")"
  grep -qE "^release.sh: .* failed \(exit 1\); no release was made" "$log/err" || fail "no step named: $(cat "$log/err")"
  grep -qF "cannot execute 'cc1plus'" "$log/err" || fail "the cause is not shown: $(cat "$log/err")"
  [ -z "$(ls -A "$out" | grep -v '^E1.02.00$')" ] || fail "left behind: $(ls -A "$out")"
done

[ "$failures" -eq 0 ] && echo "release.sh: unsafe versions refused, odd paths taken, releases never replaced, failures leave nothing"
exit $((failures > 0))
