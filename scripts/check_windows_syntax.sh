#!/usr/bin/env bash
# Compiles every portable source of the updater's libraries with the MinGW-w64 compiler, syntax only, so that
# nothing POSIX-bound creeps back into files the Windows build shares. Per-OS folders (posix/) and the wx
# backend are left out: they are chosen by the build, not shared.
# Usage: scripts/check_windows_syntax.sh [GENERATED_DIR]   (the folder holding build_settings.h; default
# build/generated)
set -euo pipefail
cd "$(dirname "$0")/.."
generated=${1:-build/generated}
compiler=${HLX520_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
command -v "$compiler" >/dev/null || { echo "no $compiler: run scripts/deps.sh" >&2; exit 1; }
[[ -f $generated/build_settings.h ]] || { echo "no $generated/build_settings.h: configure the build first" >&2; exit 1; }

# CLI11 is header-only; a folder of its own keeps the rest of the host's headers out of the cross-compiler.
cli11=$(mktemp -d)
trap 'rm -rf "$cli11"' EXIT
ln -s /usr/include/CLI "$cli11/CLI"

mapfile -t sources < <(find common platform resources firmware link update app ui shop cli -name '*.cpp' \
  -not -path '*/posix/*' -not -path 'ui/wx/*' -not -path 'app/desktop/*' -not -path 'resources/art/*' | sort)
failed=0
for source in "${sources[@]}"; do
  if ! "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -I. -I"$generated" -isystem "$cli11" "$source"; then
    echo "not portable: $source" >&2
    failed=1
  fi
done
((failed == 0)) && echo "${#sources[@]} portable sources compile for Windows"
exit "$failed"
