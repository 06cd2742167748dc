#!/usr/bin/env bash
# The package's changelog must parse as a Debian changelog and its latest entry must be the version being
# built: a release whose version was raised without a changelog entry fails here.
#   changelog_test.sh <changelog> <version>
set -euo pipefail
latest=$(dpkg-parsechangelog -l "$1" -S Version)
if [ "$latest" != "$2" ]; then
  echo "FAIL: the latest entry of $1 is $latest, the project's version is $2"
  exit 1
fi
echo "changelog: latest entry $latest"
