#!/usr/bin/env bash
# Builds the Debian package hlx520-updater_<version>_<arch>.deb in build-pkg/: a release build for /usr
# with Debian's hardening flags, of only what the package carries, packed by cpack and checked by lintian
# (an error fails the script). Prints the package's path on the last line.
#   scripts/package.sh [extra cmake configure arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-pkg

# Debian's flags with all its hardening (stack protector, fortified functions, read-only relocations bound
# at start), its -O2 in place of CMake's -O3, and without -g: the programs are stripped anyway.
# dpkg-buildflags gives C preprocessor flags apart; CMake wants them with the compiler's.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1" | sed -E 's/(^| )-g( |$)/ /'; }
cflags="$(flags CFLAGS) $(flags CPPFLAGS)"
cxxflags="$(flags CXXFLAGS) $(flags CPPFLAGS)"

echo "== configuring $dir"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DHLX520_WITH_TESTS=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" "$@" >/dev/null
echo "== building the programs, pages and documents"
cmake --build "$dir" -j"$(nproc)" --target hlx_package_contents >/dev/null

echo "== cpack"
rm -f "$dir"/hlx520-updater_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
debs=("$dir"/hlx520-updater_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "package.sh: cpack made no package" >&2; exit 1; }

echo "== lintian"
lintian --info --fail-on error "$deb"
echo "$deb"
