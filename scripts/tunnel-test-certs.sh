#!/usr/bin/env bash
# Makes the throw-away certificate of the server side of agent tunnel tests
# and benchmarks:
#   tunnel-test-certs.sh <folder>
# writes <folder>/server.key and <folder>/server.crt, a self-signed RSA
# certificate for the address 127.0.0.1, which the test agent trusts as its
# only authority. An existing pair is kept.
set -euo pipefail

folder="$1"
mkdir -p "$folder"
if [ -s "$folder/server.key" ] && [ -s "$folder/server.crt" ]; then
  exit 0
fi
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
  -addext "subjectAltName=IP:127.0.0.1" \
  -keyout "$folder/server.key" -out "$folder/server.crt" 2>/dev/null
chmod 600 "$folder/server.key"
