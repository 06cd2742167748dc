#!/usr/bin/env bash
# The link check of the Windows manual on small folders: a folder whose every link leads somewhere passes,
# and each kind of link that leads nowhere is found and named.
#   manual_links_test.sh <manual_links.py>
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# A folder with a page, a second page with an id, a picture and a file outside the folder.
make_folder() {
  rm -rf "$work/m" && mkdir -p "$work/m/docs"
  printf '<html><body><h1 id="top">x</h1></body></html>\n' >"$work/m/page.1.html"
  printf 'png' >"$work/m/docs/a.png"
  printf 'outside' >"$work/outside.txt"
  printf '<html><body><h2 id="here">y</h2>%s</body></html>\n' "$1" >"$work/m/README.html"
}

make_folder '<a href="page.1.html">p</a> <a href="page.1.html#top">t</a> <a href="#here">h</a>
<img src="docs/a.png"> <a href="https://example.org/x">w</a> <a name="old"></a><a href="#old">o</a>'
out=$(python3 "$check" "$work/m") || fail "links that all lead somewhere were refused: $out"

# link | what the check must say of it
cases=(
  '<a href="missing.html">m</a>|leads to no file'
  '<img src="docs/b.png">|leads to no file'
  '<a href="#nowhere">n</a>|has no id nowhere'
  '<a href="page.1.html#NAME">n</a>|page.1.html has no id NAME'
  '<a href="../outside.txt">o</a>|leads out of the folder'
  '<a href="/etc/passwd">o</a>|is an absolute path'
  '<a href="file:///etc/passwd">o</a>|no http(s) address'
  '<a href="docs/a.png#x">o</a>|into a file that is no page'
)
for entry in "${cases[@]}"; do
  link=${entry%%|*} said=${entry#*|}
  make_folder "$link"
  if out=$(python3 "$check" "$work/m"); then
    fail "$link passed"
  elif ! grep -qF -- "$said" <<<"$out"; then
    fail "$link: the check said \"$out\", not \"$said\""
  fi
done

# A link into a second folder level resolves from its own page's folder.
make_folder ''
printf '<a href="../page.1.html#top">up</a>' >"$work/m/docs/sub.html"
out=$(python3 "$check" "$work/m") || fail "a link from a page in docs/ to ../page.1.html was refused: $out"
[ $failed -eq 0 ] && echo "manual_links.py: every link kind checked"
exit $failed
