#!/usr/bin/env bash
# Makes the Windows packages in build-win/ (or the folder HLX520_WIN_DIR names) from the cross-built
# programs (scripts/build-windows.sh): hlx520-updater-<version>-win64.zip, the programs to unpack
# anywhere, and hlx520-updater-<version>-win64-setup.exe, the installer (NSIS): Start menu entries for the
# updater, the station and the manual, the command line on PATH on request, an uninstaller in Apps &
# features. Both carry the user's manual and the manual pages as HTML. <version> is the package version, the
# updater's and the embedded firmware's (1.0.0+E1.02.00). Prints both paths on the last two lines.
#   scripts/package-windows.sh [--sign CERT.pem KEY.pem]
# --sign signs the programs, the installer and its uninstaller with Authenticode (scripts/sign-exe.sh).
# The files' times are SOURCE_DATE_EPOCH (by default the commit's time), so that the same commit and
# firmware give the same bytes.
set -euo pipefail
# The same bytes whatever the caller's umask, language and time zone: every folder and file made is readable
# by everyone, names compare byte by byte (a Turkish dotless i folds otherwise), and times are UTC.
umask 022
export LC_ALL=C.UTF-8 TZ=UTC
cd "$(dirname "$0")/.."
dir=${HLX520_WIN_DIR:-build-win}
sign=()
if [ "${1:-}" = --sign ]; then
  [ $# -eq 3 ] || { echo "usage: $0 [--sign CERT.pem KEY.pem]" >&2; exit 2; }
  export HLX520_SIGN_CERT HLX520_SIGN_KEY
  HLX520_SIGN_CERT=$(realpath "$2") HLX520_SIGN_KEY=$(realpath "$3")
  sign=(-DSIGN="$PWD/scripts/sign-exe.sh")
elif [ $# -ne 0 ]; then
  echo "usage: $0 [--sign CERT.pem KEY.pem]" >&2
  exit 2
fi
command -v makensis >/dev/null || { echo "no makensis: run scripts/deps.sh" >&2; exit 1; }
[ -f "$dir/CMakeCache.txt" ] || { echo "no $dir: run scripts/build-windows.sh first" >&2; exit 1; }
version=$(sed -n 's/^HLX520_PACKAGE_VERSION:INTERNAL=//p' "$dir/CMakeCache.txt")
program_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
[ -n "$version" ] && [ -n "$program_version" ] || { echo "no package version in $dir/CMakeCache.txt" >&2; exit 1; }
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}
name=hlx520-updater-$version-win64

stage=$dir/package/$name
rm -rf "$dir/package"
mkdir -p "$stage"
cp "$dir/app/desktop/hlx520-updater.exe" "$stage/"
cp "$dir/cli/hlx520-flash.exe" "$stage/"
cp "$dir/station/hlx520-station.exe" "$stage/"
# What is shipped carries no symbols: a build with debugging information is twenty times the size.
x86_64-w64-mingw32-strip "$stage"/*.exe
cp "$dir/resources/art/icons/hlx520-updater.ico" "$stage/"
cp -r "$dir/manual" "$stage/manual"
sed 's/$/\r/' packaging/doc/copyright >"$stage/copyright.txt"
sed 's/$/\r/' >"$stage/README.txt" <<TEXT
HLX-520 firmware updater $version for Windows (64-bit)

hlx520-updater.exe  the updater's window: choose the radio's port in "Com Port:" and press "Write".
hlx520-flash.exe    the same updater from the command line (hlx520-flash.exe --help).
hlx520-station.exe  the shop's bench: one tile per cable, every radio connected to one written.
manual\\README.html  the manual: installing, connecting, writing, the doctor, the service log.
                    manual\\hlx520-flash.1.html and the other pages: each program's page.

The radio's cable shows as a COM port in Device Manager, under "Ports (COM & LPT)".
TEXT
for exe in "$stage"/*.exe; do
  # Only the system's own DLLs: the programs are linked statically.
  if x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' |
    grep -viqE '^(kernel32|user32|gdi32|comctl32|comdlg32|advapi32|shell32|ole32|oleaut32|setupapi|winmm|msvcrt|ws2_32|ucrtbase|api-ms-win-.*)\.dll$'; then
    echo "$exe needs a DLL that is not the system's" >&2
    exit 1
  fi
  if ((${#sign[@]})); then scripts/sign-exe.sh "$exe"; fi
done
# Same times and order whatever the build folder and the umask, for a zip that is the same every time.
chmod -R u=rwX,go=rX "$stage"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

zip_path=$dir/$name.zip
rm -f "$zip_path"
(cd "$dir/package" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "../$name.zip")
setup_path=$dir/$name-setup.exe
# The installer's file version must be four numbers; the firmware's version shows in ProductVersion and in
# Apps & features (DisplayVersion).
makensis -V2 -WX -DVERSION="$version" -DFILE_VERSION="$program_version.0" -DSTAGE="$(realpath "$stage")" \
  -DOUTFILE="$(realpath -m "$setup_path")" "${sign[@]}" packaging/windows/installer.nsi
echo "$zip_path"
echo "$setup_path"
