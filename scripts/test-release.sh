#!/usr/bin/env bash
# A release as a release engineer makes and checks it: test releases E1.00.00 and E1.02.00 of the sample
# generator through scripts/release.sh (E1.02.00 signed with a certificate made here), then
# - release/E1.02.00/ holds the three packages named after it and a SHA256SUMS that sha256sum -c accepts;
# - osslsigncode verifies the installer and the programs in the zip, and refuses a changed copy;
# - dpkg orders 1.0.0+E1.02.00 after 1.0.0+E1.00.00, and the E1.02.00 package installs over the E1.00.00 one
#   as an upgrade, into a throwaway root (dpkg --root, this machine's own packages untouched);
# - the installed hlx520-flash --version shows E1.02.00 and the SHA-256 of the firmware file.
# Not part of CI: two release builds take a quarter of an hour.
#   scripts/test-release.sh [WORK]     (WORK is kept for a look afterwards; default a temporary folder)
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-$(mktemp -d "${TMPDIR:-/tmp}/hlx520-release.XXXXXX")}
mkdir -p "$work"
work=$(realpath "$work")
# A release is never made over one that is there, so a kept WORK starts without the last run's releases.
rm -rf "$work/release"
sample=build/tools/sample_firmware/hlx520-sample-firmware
[ -x "$sample" ] || { echo "no $sample: build first" >&2; exit 1; }
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cert=$work/cert
scripts/make-test-cert.sh "$cert"

for v in E1.00.00 E1.02.00; do
  "$sample" --version "$v" --srec "$work/$v.mot"
  extra=()
  [ "$v" = E1.02.00 ] && extra=(--sign "$cert/cert.pem" "$cert/key.pem")
  echo "== scripts/release.sh $v.mot ${extra[*]:+--sign}"
  HLX520_RELEASE_BUILD="$work/build-$v" HLX520_RELEASE_OUT="$work/release" scripts/release.sh "$work/$v.mot" "${extra[@]}" \
    >"$work/release-$v.log" 2>&1 || { tail -30 "$work/release-$v.log"; exit 1; }
  tail -6 "$work/release-$v.log"
done

out=$work/release/E1.02.00
for f in hlx520-updater_1.0.0+E1.02.00_amd64.deb hlx520-updater-1.0.0+E1.02.00-win64.zip \
  hlx520-updater-1.0.0+E1.02.00-win64-setup.exe SHA256SUMS; do
  [ -f "$out/$f" ] || fail "no $f in $out"
done
(cd "$out" && sha256sum -c --quiet SHA256SUMS) || fail "sha256sum -c refuses $out/SHA256SUMS"

verify() { osslsigncode verify -CAfile "$cert/ca.pem" -in "$1" >"$work/verify.log" 2>&1; }
setup=$out/hlx520-updater-1.0.0+E1.02.00-win64-setup.exe
verify "$setup" || fail "the installer does not verify: $(tail -3 "$work/verify.log")"
mkdir -p "$work/zip"
(cd "$work/zip" && unzip -qo "$out/hlx520-updater-1.0.0+E1.02.00-win64.zip")
for exe in "$work"/zip/*/hlx520-*.exe; do verify "$exe" || fail "$(basename "$exe") in the zip does not verify"; done
[ -s "$(echo "$work"/zip/*/manual/README.html)" ] || fail "the zip carries no manual/README.html"
cp "$setup" "$work/changed.exe"
printf '\xAA' | dd of="$work/changed.exe" bs=1 seek=1024 conv=notrunc status=none
verify "$work/changed.exe" && fail "a changed copy of the installer still verifies"
verify "$work/release/E1.00.00/hlx520-updater-1.0.0+E1.00.00-win64-setup.exe" && fail "the unsigned release verifies"

old=$work/release/E1.00.00/hlx520-updater_1.0.0+E1.00.00_amd64.deb
new=$out/hlx520-updater_1.0.0+E1.02.00_amd64.deb
dpkg --compare-versions "$(dpkg-deb -f "$new" Version)" gt "$(dpkg-deb -f "$old" Version)" ||
  fail "dpkg does not order $(dpkg-deb -f "$new" Version) after $(dpkg-deb -f "$old" Version)"
root=$work/root
rm -rf "$root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The root holds no libraries: their dependencies are this machine's, so they are not asked for there.
rootdpkg() { dpkg --root="$root" --force-depends --force-not-root --log=/dev/null "$@"; }
rootdpkg -i "$old" >"$work/install-old.log" 2>&1 || fail "installing E1.00.00: $(tail -3 "$work/install-old.log")"
rootdpkg -i "$new" >"$work/install-new.log" 2>&1 || fail "installing E1.02.00: $(tail -3 "$work/install-new.log")"
grep -qF "Unpacking hlx520-updater (1.0.0+E1.02.00) over (1.0.0+E1.00.00)" "$work/install-new.log" ||
  fail "E1.02.00 was not an upgrade of E1.00.00: $(cat "$work/install-new.log")"
[[ $(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Version}' hlx520-updater) == 1.0.0+E1.02.00 ]] ||
  fail "the root does not hold 1.0.0+E1.02.00"
got=$("$root/usr/bin/hlx520-flash" --version)
echo "$got"
grep -qx "embedded image: E1.02.00" <<<"$got" || fail "the installed program carries no E1.02.00"
grep -qx "image sha256: $(sha256sum <"$work/E1.02.00.mot" | cut -d' ' -f1)" <<<"$got" ||
  fail "the installed program does not name the firmware file's SHA-256"
[ $failed -eq 0 ] && echo "release: packages named E1.02.00, SHA256SUMS, signatures, the upgrade over E1.00.00 and the installed version all hold"
exit $failed
