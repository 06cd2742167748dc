#!/usr/bin/env bash
# Signs one Windows program in place with Authenticode (osslsigncode), for scripts/package-windows.sh and
# the installer's own finalize steps. The certificate and key come from the environment:
#   HLX520_SIGN_CERT=<cert.pem> HLX520_SIGN_KEY=<key.pem> scripts/sign-exe.sh FILE.exe
# HLX520_TIMESTAMP_URL names a timestamp server; without one, or when it cannot be reached (no network),
# the file is signed without a timestamp, and its signing time is then SOURCE_DATE_EPOCH when set, so
# that a signed release can be made again byte for byte.
set -euo pipefail
file=$1
: "${HLX520_SIGN_CERT:?no HLX520_SIGN_CERT}" "${HLX520_SIGN_KEY:?no HLX520_SIGN_KEY}"
command -v osslsigncode >/dev/null || { echo "no osslsigncode: run scripts/deps.sh" >&2; exit 1; }
args=(sign -certs "$HLX520_SIGN_CERT" -key "$HLX520_SIGN_KEY" -n "HLX-520 Updater" -h sha256)
fixed_time=()
[ -n "${SOURCE_DATE_EPOCH:-}" ] && fixed_time=(-time "$SOURCE_DATE_EPOCH")
signed=$file.signed
rm -f "$signed"
if [ -n "${HLX520_TIMESTAMP_URL:-}" ] &&
  osslsigncode "${args[@]}" -ts "$HLX520_TIMESTAMP_URL" -in "$file" -out "$signed" >/dev/null 2>&1; then
  :
else
  [ -n "${HLX520_TIMESTAMP_URL:-}" ] && echo "sign-exe.sh: $HLX520_TIMESTAMP_URL cannot be reached: signing $file without a timestamp" >&2
  rm -f "$signed"
  osslsigncode "${args[@]}" "${fixed_time[@]}" -in "$file" -out "$signed" >/dev/null
fi
mv "$signed" "$file"
