#!/usr/bin/env bash
# Checks the relations of the package that scripts/package.sh built (it recommends bash-completion),
# installs it, uses it as a user would, and removes it again: hlx520-flash --help from PATH, its manual page
# through man, and the desktop updater's window under a virtual X server. Packages the install pulled in are
# purged with it, so the machine is left as it was.
# Needs root, or sudo.
#   scripts/package_check.sh [package.deb]      (default: the one in build-pkg/)
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$0")/.."

# Run inside the virtual X server: start the updater, wait for its main window, end it.
if [ "${1:-}" = --in-display ]; then
  hlx520-updater &
  pid=$!
  found=""
  # The splash shows while the ports are searched; the main window follows. A slow machine gets 60 s.
  for _ in $(seq 1 300); do
    found=$(xwininfo -root -tree | grep -o '"HLX-520_[^"]*"' | head -n 1 || true)
    [ -n "$found" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -n "$found" ] || { echo "package_check.sh: no window named HLX-520_... appeared" >&2; exit 1; }
  echo "window: $found"
  exit 0
fi

deb=${1:-}
if [ -z "$deb" ]; then
  debs=(build-pkg/hlx520-updater_*.deb)
  deb=${debs[0]}
fi
[ -f "$deb" ] || { echo "package_check.sh: no package $deb (run scripts/package.sh)" >&2; exit 1; }
deb=$(realpath "$deb")
recommends=$(dpkg-deb --field "$deb" Recommends)
echo "== the package recommends: $recommends"
grep -qE '(^|, )bash-completion($|[ ,])' <<<"$recommends" ||
  { echo "package_check.sh: the package does not recommend bash-completion" >&2; exit 1; }
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
if dpkg-query -W -f='${Status}' hlx520-updater 2>/dev/null | grep -q "install ok installed"; then
  echo "package_check.sh: hlx520-updater is installed already; this check would remove it, so it stops" >&2
  exit 1
fi

# dpkg may be told to leave manual pages out (path-exclude in /etc/dpkg/dpkg.cfg.d, as minimal images
# do); the package's own pages are included again for this install.
excludes=$(grep -hs '^ *path-exclude' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/* | grep -E '/usr/share/(man|\*)' || true)
if [ -n "$excludes" ]; then
  echo "dpkg is set to leave out manual pages here:"
  while read -r line; do echo "  $line"; done <<<"$excludes"
  echo "  (hlx520-updater's pages are included again for this check)"
else
  echo "dpkg leaves no manual pages out here"
fi

installed_before=$(dpkg-query -W -f='${binary:Package}\n' | sort)
remove() {
  # Runs to the end whatever fails on the way, output included.
  set +e
  { echo "== removing the package"; } 2>/dev/null
  DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes "${as_root[@]}" apt-get purge -y -qq hlx520-updater >/dev/null
  # Packages the install pulled in go too.
  local added
  added=$(comm -13 <(echo "$installed_before") <(dpkg-query -W -f='${binary:Package}\n' | sort))
  if [ -n "$added" ]; then
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes "${as_root[@]}" apt-get purge -y -qq $added >/dev/null
  fi
}
trap remove EXIT
# A stop or a reader that goes away (a pipe into head) must still leave through remove.
trap 'exit 1' INT TERM HUP
trap '' PIPE

echo "== installing $deb"
DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes "${as_root[@]}" apt-get install -y -qq \
  -o "DPkg::Options::=--path-include=/usr/share/man/man1/hlx520-*" "$deb" >/dev/null

echo "== hlx520-flash --help (from $(command -v hlx520-flash))"
hlx520-flash --help | head -n 3

echo "== man hlx520-flash ($(man -w hlx520-flash))"
page=$(LC_ALL=C MANPAGER=cat MANWIDTH=80 man hlx520-flash 2>&1)
head -n 8 <<<"$page"
grep -qE "hlx520-flash +- +write +firmware" <<<"$page" || { echo "package_check.sh: man shows no page" >&2; exit 1; }

echo "== hlx520-updater under a virtual X server"
xvfb-run -a -s "-screen 0 1024x768x24" "$self" --in-display
