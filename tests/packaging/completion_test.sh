#!/usr/bin/env bash
# The bash completion of hlx520-flash, sourced into this shell and asked as bash would ask it: a table of
# command lines and the completions expected, the order the port numbers show in, and for every subcommand
# the options its --help lists.
#   completion_test.sh <completion-file> <hlx520-flash>
set -euo pipefail
export LC_ALL=C
# shellcheck source=SCRIPTDIR/../../packaging/bash-completion/hlx520-flash
source "$1"
program=$2
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Completes the last word of a command line given as words; prints the candidates sorted, one a line.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _hlx520_flash
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort
  return 0
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/ttyUSB7" "$work/ttyACM0" "$work/fw.mot" "$work/fw.hex" "$work/notes.txt"
mkdir "$work/fw-old"
# Two USB adapters in a fixture sysfs: one with a serial number on port 2 of bus 1, a CDC-ACM one without.
usb=$work/root/sys/devices/pci0000:00/usb1
mkdir -p "$usb/1-2/1-2:1.0/ttyUSB0" "$usb/1-3.1/1-3.1:1.0" "$work/root/sys/class/tty/ttyUSB0" "$work/root/sys/class/tty/ttyACM0"
echo 0403 >"$usb/1-2/idVendor"
echo A10K7XQ2 >"$usb/1-2/serial"
echo 2341 >"$usb/1-3.1/idVendor"
ln -s "$usb/1-2/1-2:1.0/ttyUSB0" "$work/root/sys/class/tty/ttyUSB0/device"
ln -s "$usb/1-3.1/1-3.1:1.0" "$work/root/sys/class/tty/ttyACM0/device"

# words (separated by |; the last one is being completed)      expected candidates (space separated)
cases=(
  "hlx520-flash|"                                              "doctor identify info log ports station write"
  "hlx520-flash|wr"                                            "write"
  "hlx520-flash|--"                                            "--help --version"
  "hlx520-flash|write|--st"                                    "--stop-bits"
  "hlx520-flash|write|--stop-bits|"                            "1 2"
  "hlx520-flash|identify|--port|1"                             "1 10 11 12 13 14 15 16 17 18 19"
  "hlx520-flash|write|--port|2"                                "2 20"
  "hlx520-flash|write|--port|$work/tty"                        "$work/ttyACM0 $work/ttyUSB7"
  "hlx520-flash|write|--yes|--port|$work/ttyU"                 "$work/ttyUSB7"
  "hlx520-flash|info|--file|$work/fw"                          "$work/fw-old $work/fw.hex $work/fw.mot"
  "hlx520-flash|write|--file|=|$work/fw."                      "$work/fw.hex $work/fw.mot"
  "hlx520-flash|write|--port|1|--trace|$work/no"               "$work/notes.txt"
  "hlx520-flash|write|--retry|"                                ""
  "hlx520-flash|station|--in"                                  "--interval"
  "hlx520-flash|write|-p|2"                                    "2 20"
  "hlx520-flash|identify|-f|$work/fw."                         "$work/fw.hex $work/fw.mot"
  "hlx520-flash|write|-p|1|-t|$work/no"                        "$work/notes.txt"
  "hlx520-flash|write|-r|"                                     ""
  "hlx520-flash|doctor|-p|2"                                   "2 20"
  "hlx520-flash|doctor|--json|--r"                             "--radio"
  "hlx520-flash|ports|--"                                      "--help --json"
  "hlx520-flash|write|--port|u"                                "usb-path:1-2 usb-path:1-3.1 usb:A10K7XQ2"
  "hlx520-flash|station|--port|usb-"                           "usb-path:1-2 usb-path:1-3.1"
)
export HLX520_SYSROOT=$work/root
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  IFS='|' read -r -a words <<<"${cases[i]}"
  [[ ${cases[i]} == *"|" ]] && words+=("")
  got=$(complete_words "${words[@]}" | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "${cases[i + 1]}" ] || fail "'${cases[i]}' completes to '$got', expected '${cases[i + 1]}'"
done
unset HLX520_SYSROOT

# An empty --port word offers the numbers and no more than device paths besides.
others=$(complete_words hlx520-flash write --port "" | grep -vxE '[0-9]+' | grep -v '^/dev/tty' || true)
[ -z "$others" ] || fail "--port offers more than numbers and /dev/tty paths: $others"

# bash shows the candidates sorted as text unless the completion asks for nosort: the port numbers must
# show in counting order. compopt is stood in for, as it only works while bash itself is completing.
compopt() { compopt_asked+=" $*"; }
shown() {
  compopt_asked=""
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _hlx520_flash
  ((${#COMPREPLY[@]})) || return 0
  if [[ $compopt_asked == *"-o nosort"* ]]; then
    printf '%s\n' "${COMPREPLY[@]}"
  else
    printf '%s\n' "${COMPREPLY[@]}" | sort
  fi
}
got=$(shown hlx520-flash write --port "" | grep -xE '[0-9]+' | tr '\n' ' ')
[ "$got" = "$(seq 1 20 | tr '\n' ' ')" ] || fail "--port shows its numbers as '$got'"

# Every option of each subcommand's help, long and short, no more and no less.
for sub in $("$program" --help | awk '/^Subcommands:/ { on = 1; next } on && /^$/ { exit } on && /^ +[a-z]/ { print $1 }'); do
  listed=$("$program" "$sub" --help | awk '/^ +-/ { print $1 }' | tr ',' '\n')
  for prefix in -- -; do
    want=$(grep -- "^$prefix" <<<"$listed" | sort -u | tr '\n' ' ')
    got=$(complete_words hlx520-flash "$sub" "$prefix" | tr '\n' ' ')
    [ "$got" = "$want" ] || fail "'$sub $prefix' completes to '$got', $program $sub --help lists '$want'"
  done
done
[ $failed -eq 0 ] && echo "completion: every case and every option of $program"
exit $failed
