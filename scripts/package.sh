#!/usr/bin/env bash
# Builds the Debian package hlx520-updater_<version>_<arch>.deb in build-pkg/ (or the folder HLX520_PKG_DIR
# names): a release build for /usr with Debian's hardening flags, of only what the package carries, packed
# by cpack and checked by lintian (an error fails the script). Prints the package's path on the last line.
#   scripts/package.sh [extra cmake configure arguments]     e.g. -DHLX520_FIRMWARE=$PWD/release.mot
# <version> is the updater's and the embedded firmware's (1.0.0+E1.02.00). Without -DHLX520_FIRMWARE the
# package embeds the generated sample image, whatever an earlier run embedded. The programs name no build
# folder and the package's times are SOURCE_DATE_EPOCH (by default the commit's time), so the same commit
# and firmware give the same package.
set -euo pipefail
# The same bytes whatever the caller's umask, language and time zone: every folder and file made is readable
# by everyone, names compare byte by byte (a Turkish dotless i folds otherwise), and times are UTC.
umask 022
export LC_ALL=C.UTF-8 TZ=UTC
cd "$(dirname "$0")/.."
dir=${HLX520_PKG_DIR:-build-pkg}
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}

# Debian's flags with all its hardening (stack protector, fortified functions, read-only relocations bound
# at start), its -O2 in place of CMake's -O3, and without -g: the programs are stripped anyway.
# dpkg-buildflags gives C preprocessor flags apart; CMake wants them with the compiler's.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1" | sed -E 's/(^| )-g( |$)/ /'; }
# The later map wins where both match.
prefix_map="-ffile-prefix-map=$PWD=. -ffile-prefix-map=$(realpath -m "$dir")=build"
cflags="$(flags CFLAGS) $(flags CPPFLAGS) $prefix_map"
cxxflags="$(flags CXXFLAGS) $(flags CPPFLAGS) $prefix_map"

echo "== configuring $dir"
mkdir -p "$dir"
# The firmware comes first so that only the arguments of this run can name one.
if ! cmake -S . -B "$dir" -DHLX520_FIRMWARE= -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DHLX520_WITH_TESTS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_C_FLAGS="$cflags" \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" "$@" >"$dir/configure.log" 2>&1; then
  cat "$dir/configure.log" >&2
  exit 1
fi
grep '^-- Embedded firmware:' "$dir/configure.log" | sed 's/^-- //'
echo "== building the programs, pages and documents"
cmake --build "$dir" -j"${HLX520_JOBS:-$(nproc)}" --target hlx_package_contents >/dev/null

echo "== cpack"
rm -f "$dir"/hlx520-updater_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
debs=("$dir"/hlx520-updater_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "package.sh: cpack made no package" >&2; exit 1; }

echo "== lintian"
lintian --info --fail-on error "$deb"
echo "$deb"
