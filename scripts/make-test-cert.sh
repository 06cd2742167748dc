#!/usr/bin/env bash
# Makes a certificate authority of its own and a code-signing certificate it issues, for the tests that sign
# Windows programs: DIR/ca.pem (to verify against), DIR/cert.pem and DIR/key.pem (to sign with). Valid for
# two days; never for a real release.
#   scripts/make-test-cert.sh DIR
set -euo pipefail
cert=$1
mkdir -p "$cert"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=HLX-520 test CA" -keyout "$cert/ca.key" \
  -out "$cert/ca.pem" -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=HLX-520 test signer" -keyout "$cert/key.pem" -out "$cert/req.pem" 2>/dev/null
printf 'extendedKeyUsage=codeSigning\nkeyUsage=critical,digitalSignature\nbasicConstraints=CA:FALSE\n' >"$cert/ext"
openssl x509 -req -in "$cert/req.pem" -CA "$cert/ca.pem" -CAkey "$cert/ca.key" -CAcreateserial -days 2 \
  -extfile "$cert/ext" -out "$cert/cert.pem" 2>/dev/null
