#!/usr/bin/env bash
# Installs the Debian packages that scripts/debian-packages/ lists: by
# default what building and running the server needs (server) and what the
# tests add (tests, with their npm clients); with --server the server's
# alone, as scripts/run-server.sh asks; with --bench the benchmarks' too.
# Packages already present are left alone, so a second run only checks and
# returns.
set -euo pipefail
lists="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/debian-packages"
case "${1:-}" in
  "") sets=(server tests) ;;
  --server) sets=(server) ;;
  --bench) sets=(server tests bench) ;;
  *) echo "usage: $0 [--server | --bench]" >&2; exit 2 ;;
esac
with_tests() {
  [[ " ${sets[*]} " == *" tests "* ]]
}

packages=()
for set in "${sets[@]}"; do
  while read -ra names; do
    packages+=("${names[@]}")
  done < <(sed 's/#.*//' "$lists/$set")
done

# The SDK peer below runs on the machine's Node.js and npm; Debian's serve
# where the machine has none of its own.
if with_tests && ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

# The OpenTelemetry receiver's tests push through the SDK of the npm
# registry, and the MCP endpoint's tests connect with the MCP client SDK,
# each pinned by the lock file beside its peer, with the machine's Node.js
# and npm.
install_sdk_peer() {
  with_tests || return 0
  local root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  if [ ! -d "$root/modules/otlp/tests/sdk-peer/node_modules/@opentelemetry/sdk-metrics" ]; then
    npm ci --no-audit --no-fund --prefix "$root/modules/otlp/tests/sdk-peer"
  fi
  if [ ! -d "$root/modules/mcp/tests/sdk-peer/node_modules/@modelcontextprotocol/sdk" ]; then
    npm ci --no-audit --no-fund --prefix "$root/modules/mcp/tests/sdk-peer"
  fi
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  install_sdk_peer
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# A new machine often runs its own package updates at first boot: wait for
# their lock (up to ten minutes) instead of failing at once. apt-get install
# waits by itself; apt-get update ignores the setting for its lists' lock, so
# it is tried again while another program holds that.
apt_options=(-o DPkg::Lock::Timeout=600)
update_package_lists() {
  local output
  for _ in $(seq 60); do
    if output=$("${sudo_cmd[@]}" env LC_ALL=C apt-get "${apt_options[@]}" update -q 2>&1); then
      printf '%s\n' "$output"
      return 0
    fi
    printf '%s\n' "$output"
    grep -q "Could not get lock" <<<"$output" || return 1
    echo "Waiting for another package manager to release its lock"
    sleep 10
  done
  return 1
}
update_package_lists
"${sudo_cmd[@]}" apt-get "${apt_options[@]}" install -y -q --no-install-recommends "${missing[@]}"

# The XMPP tests start a prosody of their own on ports of their own, and
# the web API benchmark its own prometheus in a folder of its own, as do
# the storage drivers' tests with their clickhouse-server, influxd and
# victoria-metrics; the packages' system services would only hold their
# ports (5222, 9090, 8123, 9000, 8086, 8428) and memory, so they are
# stopped and kept from starting at boot.
for service in prosody prometheus clickhouse-server influxdb victoria-metrics; do
  if [[ " ${missing[*]} " == *" $service "* ]]; then
    if [ -d /run/systemd/system ]; then
      "${sudo_cmd[@]}" systemctl disable --now "$service" || true
    elif [ -x "/etc/init.d/$service" ]; then
      "${sudo_cmd[@]}" "/etc/init.d/$service" stop || true
      "${sudo_cmd[@]}" update-rc.d "$service" disable || true
    fi
  fi
done

install_sdk_peer
