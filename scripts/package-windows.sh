#!/usr/bin/env bash
# Makes the Windows packages in build-win/ from the cross-built programs (scripts/build-windows.sh):
# hlx520-updater-<version>-win64.zip, the programs to unpack anywhere, and
# hlx520-updater-<version>-win64-setup.exe, the installer (NSIS): Start menu entry, the command line on
# PATH on request, an uninstaller in Apps & features. Prints both paths on the last two lines.
#   scripts/package-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-win
command -v makensis >/dev/null || { echo "no makensis: run scripts/deps.sh" >&2; exit 1; }
[ -f "$dir/CMakeCache.txt" ] || { echo "no $dir: run scripts/build-windows.sh first" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $dir/CMakeCache.txt" >&2; exit 1; }
name=hlx520-updater-$version-win64

stage=$dir/package/$name
rm -rf "$dir/package"
mkdir -p "$stage"
cp "$dir/app/desktop/hlx520-updater.exe" "$stage/"
# The command line is in the packages once the Windows build makes it.
[ -f "$dir/cli/hlx520-flash.exe" ] && cp "$dir/cli/hlx520-flash.exe" "$stage/"
cp "$dir/resources/art/icons/hlx520-updater.ico" "$stage/"
sed 's/$/\r/' packaging/doc/copyright >"$stage/copyright.txt"
sed 's/$/\r/' >"$stage/README.txt" <<TEXT
HLX-520 firmware updater $version for Windows (64-bit)

hlx520-updater.exe  the updater's window: choose the radio's port in "Com Port:" and press "Write".
hlx520-flash.exe    the same updater from the command line (hlx520-flash.exe --help), where present.

The radio's cable shows as a COM port in Device Manager, under "Ports (COM & LPT)".
TEXT
for exe in "$stage"/*.exe; do
  # Only the system's own DLLs: the programs are linked statically.
  if x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' |
    grep -viqE '^(kernel32|user32|gdi32|comctl32|comdlg32|advapi32|shell32|ole32|oleaut32|setupapi|msvcrt|ws2_32|ucrtbase|api-ms-win-.*)\.dll$'; then
    echo "$exe needs a DLL that is not the system's" >&2
    exit 1
  fi
done

zip_path=$dir/$name.zip
rm -f "$zip_path"
(cd "$dir/package" && zip -qr -X "../$name.zip" "$name")
setup_path=$dir/$name-setup.exe
makensis -V2 -WX -DVERSION="$version" -DSTAGE="$(realpath "$stage")" -DOUTFILE="$(realpath -m "$setup_path")" \
  packaging/windows/installer.nsi
echo "$zip_path"
echo "$setup_path"
