#!/usr/bin/env bash
# Raw abuse of a server's client port for the session tests: one TCP
# connection (socat) that writes the bytes of a file, whole or one byte
# every so many milliseconds (a frame sent slowly, as slow-loris clients do),
# then waits up to the hold time for the server to answer or close, and
# writes what the server sent to standard output.
#   raw-peer.sh HOST PORT FILE [BYTE_INTERVAL_MS] [HOLD_SECONDS]
# HOST may be an IPv6 address (::1). Garbage: FILE=<(head -c 4096 /dev/urandom).
# Exits with socat's status (non-zero when the connection failed).
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: raw-peer.sh HOST PORT FILE [BYTE_INTERVAL_MS] [HOLD_SECONDS]" >&2
  exit 2
fi
host=$1 port=$2 file=$3 interval_ms=${4:-0} hold=${5:-5}
if [[ $host == *:* ]]; then
  address="TCP6:[$host]:$port"
else
  address="TCP4:$host:$port"
fi

# A copy, since the bytes are read more than once and FILE may be a pipe.
bytes=$(mktemp)
trap 'rm -f "$bytes"' EXIT
cat "$file" > "$bytes"

write_bytes() {
  if [ "$interval_ms" -eq 0 ]; then
    cat "$bytes"
    return
  fi
  local size delay
  size=$(wc -c < "$bytes")
  delay=$(printf '%d.%03d' $((interval_ms / 1000)) $((interval_ms % 1000)))
  for ((i = 0; i < size; i++)); do
    dd if="$bytes" bs=1 skip="$i" count=1 status=none
    sleep "$delay"
  done
}

write_bytes | socat -t "$hold" - "$address"
