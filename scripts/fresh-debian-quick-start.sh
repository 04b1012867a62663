#!/usr/bin/env bash
# Walks the quick start on a brand-new minimal Debian 12 root, as a new user
# would: proves that scripts/run-server.sh installs what building and
# running the server needs and no test peer, and reaches a running server.
# First the packages of "scripts/setup-debian.sh --server" are installed, as
# run-server.sh installs them (their count and download size are printed);
# then run-server.sh runs in a network namespace of its own, where it
# reaches no registry, so a package it wanted beyond those would fail it,
# and where the server's fixed ports are free whatever else the machine
# runs. It builds, creates the database, starts the server and shows the
# admin password; once the web API answers, the end of the server's input
# stops it. Needs root and mmdebstrap; the root is made as for
# scripts/fresh-debian-ci.sh (scripts/fresh-debian-root.sh).
#   usage: sudo bash scripts/fresh-debian-quick-start.sh [ROOT]   (default /var/tmp/orvane-fresh-root)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/fresh-debian-root.sh
root=${1:-/var/tmp/orvane-fresh-root}

installed_packages() {
  chroot "$root" dpkg-query -W -f='${Status} ${Package}\n' | sed -n 's/^install ok installed //p' | sort
}

listed_packages() {
  sed 's/#.*//' "scripts/debian-packages/$1" | tr -s ' ' '\n' | sed '/^$/d' | sort -u
}

# Run in the root: the quick start with its console held open until the
# web API answers.
walk='
set -euo pipefail
log=/work/quick-start.log
mkfifo /work/console
bash scripts/run-server.sh < /work/console > "$log" 2>&1 &
server=$!
exec 3> /work/console
until grep -q "The generated password of" "$log" || ! kill -0 "$server" 2>/dev/null; do
  sleep 1
done
answered=no
# A bound against a hang only: the web API starts with the server.
for _ in $(seq 240); do
  if curl -s -o /dev/null http://127.0.0.1:8000/v1/login; then
    answered=yes
    break
  fi
  kill -0 "$server" 2>/dev/null || break
  sleep 0.5
done
exec 3>&-
status=0
wait "$server" || status=$?
if [ "$answered" != yes ] || [ "$status" -ne 0 ]; then
  tail -n 40 "$log"
  echo "FAILED: the web API answered: $answered; run-server.sh ended with $status"
  exit 1
fi
'

make_fresh_root "$root" "$(pwd)"
before=$(installed_packages)
run_in_root "$root" bash scripts/setup-debian.sh --server
run_in_root --own-network "$root" bash -c "$walk"
added=$(comm -13 <(printf '%s\n' "$before") <(installed_packages))
echo "The quick start installed $(printf '%s\n' "$added" | grep -c .) packages, $(du -sh "$root/var/cache/apt/archives" | cut -f1) downloaded"

test_only=$( (comm -23 <(listed_packages tests) <(listed_packages server); printf '%s\n' nodejs npm) | sort)
peers=$(comm -12 <(printf '%s\n' "$test_only") <(printf '%s\n' "$added") | tr '\n' ' ')
for client in modules/otlp/tests/sdk-peer modules/mcp/tests/sdk-peer; do
  if [ -d "$root/work/main/$client/node_modules" ]; then
    peers+="$client/node_modules "
  fi
done
if [ -n "$peers" ]; then
  echo "FAILED: the quick start installed test peers: $peers"
  exit 1
fi
echo "The quick start reached a running server and installed no test peer"
