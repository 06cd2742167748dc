#!/usr/bin/env bash
# The user's manual of the Windows packages, made as the Windows build makes it (cmake/MarkdownPage.cmake
# over docs/manual.md and the README's marked sections, the manual pages through mandoc): every link leads
# to a file of the manual or to an http(s) address, it covers what a user does from installing to the exit
# statuses, and it carries nothing of the developer's README (building, the simulator).
#   manual_test.sh <source dir> <folder of the filled-in pages> <markdown_py> <mandoc> <manual_links.py>
set -euo pipefail
src=$1 pages=$2 markdown=$3 mandoc=$4 check=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

m=$work/manual
mkdir -p "$m/docs"
cmake -DMARKDOWN="$markdown" -DIN="$src/docs/manual.md" -DFROM="$src/README.md" -DASSEMBLED="$work/manual.md" \
  -DOUT="$m/README.html" "-DTITLE=HLX-520 updater: the manual" -P "$src/cmake/MarkdownPage.cmake"
cp "$src"/docs/*.png "$m/docs/"
for page in hlx520-flash hlx520-updater hlx520-station; do "$mandoc" -Thtml "$pages/$page.1" >"$m/$page.1.html"; done

out=$(python3 "$check" "$m") || fail "links that lead nowhere: $out"
html=$m/README.html
for id in installing connecting-the-radio the-doctor writing-a-radio command-line writing-many-radios-at-once \
  service-shop exit-statuses; do
  grep -q "id=\"$id\"" "$html" || fail "the manual has no section $id"
done
for said in 'hlx520-flash station' 'hlx520-flash log' 'hlx520-flash.exe doctor' 'setup.exe /S'; do
  grep -qF -- "$said" "$html" || fail "the manual never says $said"
done
for unsaid in scripts/ '<!-- include:' '<!-- manual:' '<!-- /manual:' build-win; do
  grep -qF -- "$unsaid" "$html" && fail "the manual says $unsaid: $(grep -F -- "$unsaid" "$html" | head -1)"
done
# Markdown passes a word in angle brackets outside code on as a tag, which a browser shows as nothing.
tags=$(grep -o '<[a-zA-Z][a-zA-Z0-9]*' "$html" | tr -d '<' | LC_ALL=C sort -u | grep -vxE \
  'a|body|code|em|h[1-6]|head|html|img|li|meta|ol|p|pre|strong|style|table|tbody|td|th|thead|title|tr|ul|hr|br|blockquote') &&
  fail "the manual has tags that show as nothing: $tags"
[ $failed -eq 0 ] && echo "the Windows manual: its links lead somewhere, it covers a user's day and no build"
exit $failed
