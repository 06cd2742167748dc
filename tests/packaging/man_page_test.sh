#!/usr/bin/env bash
# A manual page must keep up with its program: every long option and subcommand that the program's --help
# lists (and each subcommand's --help) is in the page, and every option the page names outside its examples
# still exists. With no program, only the formatting is checked: groff must format the page without a
# warning.
#   man_page_test.sh <page> [<program>]
set -euo pipefail
page=$1
program=${2:-}
failed=0
fail() { echo "FAIL: $*"; failed=1; }

warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1) || true
[ -z "$warnings" ] || fail "groff warns about $page: $warnings"
[ -n "$program" ] || { [ $failed -eq 0 ] && echo "$page formats cleanly"; exit $failed; }

# The long options of one help text: the first word of each option line, split at commas.
options_of() { awk '/^ +-/ { print $1 }' | tr ',' '\n' | grep -- '^--' || true; }
subcommands_of() { awk '/^Subcommands:/ { on = 1; next } on && /^$/ { exit } on && /^ +[a-z]/ { print $1 }'; }

main_help=$("$program" --help)
subcommands=$(subcommands_of <<<"$main_help")
helped=$(options_of <<<"$main_help")
for sub in $subcommands; do
  helped+=$'\n'$("$program" "$sub" --help | options_of)
  grep -qE "^\.(B|TP|SS|SH).*\b$sub\b" "$page" || fail "subcommand $sub is not in $page"
done
helped=$(sort -u <<<"$helped")

# The options a page names, hyphens written \- as troff wants them; examples may show other programs'.
named_in() { grep -oE '\\-\\-[a-z][a-z0-9]*(\\-[a-z0-9]+)*' | sed 's/\\-/-/g' | sort -u; }
in_page=$(named_in <"$page")
outside_examples=$(awk '/^\.EX/ { skip = 1 } !skip { print } /^\.EE/ { skip = 0 }' "$page" | named_in)
for option in $helped; do
  grep -qxF -- "$option" <<<"$in_page" || fail "$page lacks $option, which $program --help lists"
done
for option in $outside_examples; do
  grep -qxF -- "$option" <<<"$helped" || fail "$page names $option, which $program --help does not list"
done
[ $failed -eq 0 ] && echo "$page: every option of $program is documented"
exit $failed
