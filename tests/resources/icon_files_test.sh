#!/usr/bin/env bash
# The drawn icon theme folder: every <n>x<n>/apps/hlx520-updater.png decodes as an n x n picture, every size
# asked for is there (and in the Windows .ico up to 256), and the scalable icon is well-formed SVG.
#   icon_files_test.sh <icon-folder> <size>...
set -euo pipefail
dir=$1
shift
failed=0
fail() { echo "FAIL: $*"; failed=1; }

for size in "$@"; do
  [ -f "$dir/${size}x${size}/apps/hlx520-updater.png" ] || fail "no ${size}x${size} icon"
done
for png in "$dir"/*x*/apps/hlx520-updater.png; do
  folder=${png#"$dir"/}
  folder=${folder%%/*}
  # identify decodes the whole picture: a bad checksum or broken compression is an error, not a warning.
  got=$(identify -regard-warnings -format '%wx%h' "$png" 2>&1) || { fail "$png does not decode: $got"; continue; }
  [ "$got" = "$folder" ] || fail "$png is $got, its folder says $folder"
done

# The Windows icon holds every size asked for up to 256, each one decoding.
ico=$dir/hlx520-updater.ico
if ! got=$(identify -regard-warnings -format '%wx%h\n' "$ico" 2>&1); then
  fail "$ico does not decode: $got"
else
  for size in "$@"; do
    ((size <= 256)) || continue
    grep -qx "${size}x${size}" <<<"$got" || fail "$ico has no ${size}x${size} picture"
  done
fi

svg=$dir/scalable/apps/hlx520-updater.svg
if ! xmllint --noout "$svg"; then
  fail "$svg is not well-formed"
elif [ "$(xmllint --xpath 'local-name(/*)' "$svg")" != svg ]; then
  fail "$svg has no svg root element"
fi
[ $failed -eq 0 ] && echo "icons: all sizes and the scalable icon are sound"
exit $failed
