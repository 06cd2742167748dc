#!/usr/bin/env bash
# Checks the layering of the project's libraries: the target graph has no cycle, the firmware and link
# libraries reach neither the window framework nor its message pump, the shop library reaches neither a
# window nor a program, and no folder includes a header of a layer above it.
# Usage: scripts/check_layers.sh [WORK_DIR]   (a scratch folder for a configure with --graphviz)
#        scripts/check_layers.sh --includes TREE   (only the folders' includes, in a copy of the sources)
set -euo pipefail
cd "$(dirname "$0")/.."

# Folder: the project folders its sources must not include from (the pump of common/ is the window
# framework's, so common may include ui/; its library apart is checked below).
declare -A forbidden=(
  [common]="platform firmware link update shop app cli"
  [platform]="ui common firmware link update shop app cli"
  [firmware]="ui link update shop app cli"
  [link]="ui firmware update shop app cli"
  [update]="shop app cli"
  [ui]="firmware link update shop app cli"
  [shop]="ui app cli"
  [app]="shop cli"
  [station]="app cli"
)
check_includes() {
  local failed=0 folder above
  for folder in "${!forbidden[@]}"; do
    for above in ${forbidden[$folder]}; do
      if grep -rnE "#include \"$above/" "$folder" --include='*.h' --include='*.cpp' >&2; then
        echo "$folder/ includes $above/" >&2
        failed=1
      fi
    done
  done
  return "$failed"
}

if [[ ${1:-} == --includes ]]; then
  cd "$2"
  check_includes && echo "every layer includes only the layers below it"
  exit
fi

work=${1:-$(mktemp -d)}
mkdir -p "$work"
cmake -S . -B "$work" -DHLX520_WITH_TESTS=OFF --graphviz="$work/targets.dot" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; exit 1; }

failed=0
# Every edge of the graph carries a comment "// from -> to"; tsort refuses a graph with a loop.
if ! sed -n 's|.*// \(.*\) -> \(.*\)$|\1 \2|p' "$work/targets.dot" | tsort >/dev/null 2>"$work/tsort.err"; then
  echo "the libraries depend on each other in a cycle:" >&2
  cat "$work/tsort.err" >&2
  failed=1
fi

# targets.dot.<target> holds everything the target links, directly or not.
for low in hlx_firmware hlx_link; do
  for high in hlx_ui hlx_common_pump hlx_update hlx_updater; do
    if grep -q "label = \"$high\"" "$work/targets.dot.$low"; then
      echo "$low links $high" >&2
      failed=1
    fi
  done
done

for high in hlx_ui hlx_updater hlx_cli hlx_cli_core; do
  if grep -q "label = \"$high\"" "$work/targets.dot.hlx_shop"; then
    echo "hlx_shop links $high" >&2
    failed=1
  fi
done

check_includes || failed=1

((failed == 0)) && echo "no cycle; every layer includes only the layers below it"
exit "$failed"
