#!/usr/bin/env bash
# hlx520-flash log over a log of 2 GiB without a newline (a file that filled with zeros, or a device's
# endless bytes copied into one): the peak memory of the answer, which stays that of one block and one
# line's limit, and the warning that the line was too long.
# Usage: bench/log/long_line.sh [BUILD_DIR] [GIB]
set -u
BUILD=${1:-build}
GIB=${2:-2}
FLASH=$BUILD/cli/hlx520-flash
[ -x "$FLASH" ] || { echo "no $FLASH: build hlx520-flash first" >&2; exit 2; }
dir=$(mktemp -d) || exit 2
trap 'rm -rf "$dir"' EXIT
# A sparse file reads as zeros without taking the disk.
truncate -s "${GIB}G" "$dir/long.jsonl"
/usr/bin/time -v "$FLASH" log --log "$dir/long.jsonl" >/dev/null 2>"$dir/err"
grep -E "hlx520-flash|Maximum resident|Elapsed|Exit status" "$dir/err"
