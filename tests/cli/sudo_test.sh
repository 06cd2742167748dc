#!/usr/bin/env bash
# hlx520-flash under sudo: run as root with SUDO_UID and SUDO_GID naming the user nobody, as sudo leaves them,
# it opens the port as root and every file the caller names with the caller's rights. --trace, --log, --json,
# HLX520_LOG and XDG_STATE_HOME at a root-owned file, and through a link (in the caller's folder) to a
# root-owned folder, are refused or written as nobody; root's files stay byte for byte as they were. The
# caller's own files are written and are theirs, and the default service log is the caller's (their home from
# the password database, not the HOME sudo passed on). A root run without sudo keeps root's rights.
# Arguments: the program, the simulator. Skipped (77) unless run as root.
set -uo pipefail
flash=$1 SIM=$2
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root, to stand in for sudo"; exit 77; }
caller=$(getent passwd 65534 | cut -d: -f1)
caller_home=$(getent passwd 65534 | cut -d: -f6)
[ -n "$caller" ] || { echo "skipped: no user 65534 to be the caller"; exit 77; }
# shellcheck source=SCRIPTDIR/../../testing/sh/sim_lib.sh
source "$(dirname "$0")/../../testing/sh/sim_lib.sh"

work=$(mktemp -d)
SIM_PID=
trap '[ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL [$case]: $*"; failures=$((failures + 1)); }

# Root's things: a file beside the caller's folder, and a folder the caller's link leads into.
chmod 0711 "$work"
printf 'root:x:0:0:root:/root:/bin/bash\n' >"$work/root-file"
mkdir "$work/root-folder"
printf '#!/bin/sh\necho "root script"\n' >"$work/root-folder/script.sh"
# The caller's folder, with a link higher up in a path that leads to root's folder.
mkdir "$work/mine"
ln -s "$work/root-folder" "$work/mine/l"
chown -h 65534:65534 "$work/mine" "$work/mine/l"
snapshot() { (cd "$work" && find root-file root-folder -printf '%p %u %m %s\n' && sha256sum root-file root-folder/*); }
before=$(snapshot)

start_sim_in "$work" "$work/sim.err" || { echo "FAIL: the simulator printed no terminal path: $(cat "$work/sim.err")"; exit 1; }
# The simulator's terminal is root's alone, as a port without the dialout rule is: only root opens it.
chmod 0600 "$PTY"

# as_caller [VAR=value...] -- write options...: one write under sudo, its status in $status and its messages
# in $work/err.
as_caller() {
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  env SUDO_UID=65534 SUDO_GID=65534 SUDO_USER="$caller" HOME=/root HLX520_LOG="$work/mine/default.jsonl" "${env[@]}" \
    "$flash" write -p "$PTY" -y -q "$@" >"$work/out" 2>"$work/err"
  status=$?
}

# case | environment | options | what the caller is told (a piece of it)
while IFS='|' read -r case env options told; do
  [ -n "$case" ] || continue
  # shellcheck disable=SC2086  # the table's words are split on purpose
  as_caller $env -- $options
  grep -qF -- "$told" "$work/err" || fail "no \"$told\" in: $(cat "$work/err")"
  [ "$(snapshot)" = "$before" ] || fail "root's files changed: $(diff <(echo "$before") <(snapshot))"
done <<EOF
trace at a root file||--trace $work/root-file|cannot write the trace $work/root-file: Permission denied
trace through a link to root's folder||--trace $work/mine/l/script.sh|cannot write the trace $work/mine/l/script.sh: Permission denied
new trace through the link||--trace $work/mine/l/new.trace|cannot write the trace $work/mine/l/new.trace: Permission denied
log at a root file||--log $work/root-file|cannot open the service log $work/root-file: Permission denied
log through the link||--log $work/mine/l/script.sh|cannot open the service log $work/mine/l/script.sh: Permission denied
HLX520_LOG at a root file|HLX520_LOG=$work/root-file||cannot open the service log $work/root-file: Permission denied
XDG_STATE_HOME through the link|HLX520_LOG= XDG_STATE_HOME=$work/mine/l||cannot open the service log $work/mine/l/hlx520/
json at a root file||--json $work/root-file|--json: cannot write in $work
json through the link||--json $work/mine/l/script.sh|--json: cannot write in $work/mine/l
EOF
[ -e "$work/root-folder/new.trace" ] || [ -e "$work/root-folder/hlx520" ] &&
  { case="nothing new in root's folder"; fail "$(ls "$work/root-folder")"; }

case="the caller's own files"
as_caller -- --trace "$work/mine/t.trace" --log "$work/mine/log.jsonl"
[ "$status" -eq 0 ] || fail "exit $status: $(cat "$work/err")"
for f in t.trace log.jsonl; do
  [ "$(stat -c %u "$work/mine/$f" 2>/dev/null)" = 65534 ] || fail "$f is not the caller's: $(ls -ln "$work/mine")"
done
grep -qF "\"user\": \"$caller\"" "$work/mine/log.jsonl" || fail "the record does not name $caller: $(cat "$work/mine/log.jsonl")"
grep -qF "# open $PTY" "$work/mine/t.trace" || fail "the root-only port did not open: $(cat "$work/err")"
# The lock file was made as root and is removed as root: nothing is left that the next run must judge stale.
name=${PTY#/dev/}
lock=/run/lock/LCK..${name//\//_}
[ -e "$lock" ] && fail "the port's lock file is left: $(ls -l "$lock")"

case="a batch's report, its log and its children's port"
as_caller -- --json "$work/mine/r.json" --log "$work/mine/batch.jsonl" --trace "$work/mine"
[ "$status" -eq 0 ] || fail "exit $status: $(cat "$work/err") $(cat "$work/out")"
for f in r.json batch.jsonl; do
  [ "$(stat -c %u "$work/mine/$f" 2>/dev/null)" = 65534 ] || fail "$f is not the caller's: $(ls -ln "$work/mine")"
done
[ "$(find "$work/mine" -name '*-520000123456-*.trace' -user 65534 | wc -l)" -eq 1 ] ||
  fail "the child's trace is not the caller's: $(ls -ln "$work/mine")"

case="the default service log is the caller's own"
as_caller HLX520_LOG= XDG_STATE_HOME= --
if [ -d "$caller_home" ]; then
  [ -n "$(find "$caller_home/.local/state/hlx520" -name '*.jsonl' -user 65534 2>/dev/null)" ] || fail "$(cat "$work/err")"
else
  grep -qF "cannot open the service log $caller_home/.local/state/hlx520/" "$work/err" || fail "$(cat "$work/err")"
fi
grep -qF "/root/" "$work/err" && fail "root's home was taken for the caller's: $(cat "$work/err")"

case="a SUDO_UID that names nobody stops the run"
env SUDO_UID=abc SUDO_GID=65534 "$flash" write -p "$PTY" -y -q --trace "$work/root-folder/never.trace" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 2 ] && grep -qF "SUDO_UID=abc and SUDO_GID=65534 name no user and group" "$work/err" ||
  fail "exit $status: $(cat "$work/err")"
[ -e "$work/root-folder/never.trace" ] && fail "it went on as root"

case="root without sudo keeps root's rights"
env -u SUDO_UID -u SUDO_GID HLX520_LOG="$work/root-folder/root.jsonl" "$flash" write -p "$PTY" -y -q \
  --trace "$work/root-folder/root.trace" >"$work/out" 2>"$work/err" || fail "exit $?: $(cat "$work/err")"
[ "$(stat -c %u "$work/root-folder/root.trace" 2>/dev/null)" = 0 ] || fail "no trace of root's: $(ls -ln "$work/root-folder")"
[ -s "$work/root-folder/root.jsonl" ] || fail "no record in root's log: $(cat "$work/err")"

[ "$failures" -eq 0 ] && echo "sudo: root's files untouched, the caller's written as theirs, the port opened as root"
exit $((failures > 0))
