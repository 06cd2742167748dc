#!/usr/bin/env bash
# The layer check finds an include that reaches up: a copy of the sources passes, and the same copy with one
# planted include from the shop library (or the updater's window) into a layer above it fails, naming it.
# Usage: layers_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
folders=(common platform firmware link update ui shop app cli)
copy() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  (cd "$source_dir" && cp -r "${folders[@]}" "$work/tree/")
}

copy
"$source_dir/scripts/check_layers.sh" --includes "$work/tree" >/dev/null ||
  { echo "the sources as they are were refused" >&2; exit 1; }

failed=0
# folder of the planted file, the header it includes, the refusal expected
while read -r folder header expected; do
  copy
  printf '#include "%s"\n' "$header" >"$work/tree/$folder/planted.cpp"
  if "$source_dir/scripts/check_layers.sh" --includes "$work/tree" >/dev/null 2>"$work/err"; then
    echo "not refused: $folder/planted.cpp including $header" >&2
    failed=1
  elif ! grep -qxF "$expected" "$work/err"; then
    echo "refused without the words '$expected':" >&2
    cat "$work/err" >&2
    failed=1
  fi
done <<'CASES'
shop/batch cli/commands.h shop/ includes cli/
shop ui/window.h shop/ includes ui/
shop/log app/main_dialog.h shop/ includes app/
app shop/batch/station.h app/ includes shop/
update shop/exit_status.h update/ includes shop/
CASES
exit "$failed"
