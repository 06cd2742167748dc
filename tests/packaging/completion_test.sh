#!/usr/bin/env bash
# The bash completion of hlx520-flash, sourced into this shell and asked as bash would ask it: a table of
# command lines and the completions expected (the ports from a stand-in for `ports --json`), the order the
# port numbers show in, and for every subcommand the options its --help lists.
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
# hlx520-flash on the completion's PATH stands in for the program's `ports --json`, in its very form: a USB
# adapter with a serial number on port 2 of bus 1, a CDC-ACM one without, a pinned pseudo-terminal and an
# on-board UART above the window's list.
mkdir "$work/bin"
cat >"$work/bin/hlx520-flash" <<'EOF_PORTS'
#!/bin/sh
[ "$1 $2" = "ports --json" ] || exit 2
cat <<'EOF_JSON'
{"ports": [
  {"number": 1, "path": "/dev/ttyUSB0", "usb_id": "0403:6001", "description": "Acme USB Serial", "usb_serial": "A10K7XQ2", "usb_path": "1-2", "latency_timer_ms": 16, "in_window": true},
  {"number": 2, "path": "/dev/ttyACM0", "usb_id": "2341:0043", "description": null, "usb_serial": null, "usb_path": "1-3.1", "latency_timer_ms": null, "in_window": true},
  {"number": 10, "path": "/dev/pts/3", "usb_id": null, "description": null, "usb_serial": null, "usb_path": null, "latency_timer_ms": null, "in_window": true},
  {"number": 21, "path": "/dev/ttyS4", "usb_id": null, "description": null, "usb_serial": null, "usb_path": null, "latency_timer_ms": null, "in_window": false}
]}
EOF_JSON
EOF_PORTS
chmod +x "$work/bin/hlx520-flash"

# words (separated by |; the last one is being completed)      expected candidates (space separated)
cases=(
  "hlx520-flash|"                                              "doctor identify info log ports station write"
  "hlx520-flash|wr"                                            "write"
  "hlx520-flash|--"                                            "--help --version"
  "hlx520-flash|write|--st"                                    "--stop-bits"
  "hlx520-flash|write|--stop-bits|"                            "1 2"
  "hlx520-flash|identify|--port|1"                             "1 10"
  "hlx520-flash|write|--port|2"                                "2 21"
  "hlx520-flash|write|--port|$work/tty"                        "$work/ttyACM0 $work/ttyUSB7"
  "hlx520-flash|write|--yes|--port|$work/ttyU"                 "$work/ttyUSB7"
  "hlx520-flash|info|--file|$work/fw"                          "$work/fw-old $work/fw.hex $work/fw.mot"
  "hlx520-flash|write|--file|=|$work/fw."                      "$work/fw.hex $work/fw.mot"
  "hlx520-flash|write|--port|1|--trace|$work/no"               "$work/notes.txt"
  "hlx520-flash|write|--retry|"                                ""
  "hlx520-flash|station|--in"                                  "--interval"
  "hlx520-flash|write|-p|2"                                    "2 21"
  "hlx520-flash|identify|-f|$work/fw."                         "$work/fw.hex $work/fw.mot"
  "hlx520-flash|write|-p|1|-t|$work/no"                        "$work/notes.txt"
  "hlx520-flash|write|-r|"                                     ""
  "hlx520-flash|doctor|-p|2"                                   "2 21"
  "hlx520-flash|doctor|--json|--r"                             "--radio"
  "hlx520-flash|ports|--"                                      "--help --json"
  "hlx520-flash|write|--port|u"                                "usb-path:1-2 usb-path:1-3.1 usb:A10K7XQ2"
  "hlx520-flash|station|--port|usb-"                           "usb-path:1-2 usb-path:1-3.1"
  "hlx520-flash|write|--port|3"                                ""
  "hlx520-flash|write|-v|-p|1"                                 "1 10"
  "hlx520-flash|identify|--verb"                               "--verbose"
)
PATH=$work/bin:$PATH
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  IFS='|' read -r -a words <<<"${cases[i]}"
  [[ ${cases[i]} == *"|" ]] && words+=("")
  got=$(complete_words "${words[@]}" | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "${cases[i + 1]}" ] || fail "'${cases[i]}' completes to '$got', expected '${cases[i + 1]}'"
done

# An empty --port word offers the ports' numbers in counting order (bash is asked not to sort them), then
# their device paths. compopt is stood in for, as it only works while bash itself is completing.
compopt() { compopt_asked+=" $*"; }
compopt_asked=""
COMP_WORDS=(hlx520-flash write --port "")
COMP_CWORD=3
COMPREPLY=()
_hlx520_flash || true
[[ $compopt_asked == *"-o nosort"* ]] || fail "--port lets bash sort its numbers as text"
got=${COMPREPLY[*]}
[ "$got" = "1 2 10 21 /dev/ttyUSB0 /dev/ttyACM0 /dev/pts/3 /dev/ttyS4" ] || fail "--port shows '$got'"
unset -f compopt

# Where hlx520-flash is not there to ask, --port offers no number at all rather than numbers that lead nowhere.
PATH=${PATH#"$work/bin:"}
COMP_WORDS=(/nonexistent/hlx520-flash write --port "")
COMP_CWORD=3
COMPREPLY=()
_hlx520_flash || true
[ ${#COMPREPLY[@]} -eq 0 ] || fail "--port without the program offers '${COMPREPLY[*]}'"

# The program's own listing reaches the completion: a pseudo-terminal pinned to 7 is offered by its number
# and its path.
coproc HOLDER { exec python3 -c 'import os, pty, time; m, s = pty.openpty(); print(os.ttyname(s), flush=True); time.sleep(60)'; }
read -r pty <&"${HOLDER[0]}"
got=$(HLX520_COM7=$pty complete_words "$program" write --port "" | tr '\n' ' ')
kill "$HOLDER_PID"
[[ " $got" == *" 7 "* && " $got" == *" $pty "* ]] || fail "$program ports --json with $pty on 7 completes to '$got'"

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
