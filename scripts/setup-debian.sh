#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Packages already
# present are left alone, so a second run only checks and returns.
# --bench adds what only the benchmarks need (Lua and its library, the
# yardstick of the script benchmarks; net-snmp's C library, the yardstick of
# the SNMP ones; icinga2, the yardstick of the threshold event one;
# prometheus-alertmanager, the yardstick of the notification one;
# prometheus and prometheus-pushgateway, the yardsticks of the web API's
# object, history and push one; hyperfine,
# which times the program that command actions are set beside; sqlite3, the
# command the log query one is set beside; wrk, the load of the web API
# one; scikit-learn, the yardstick of the anomaly one; nmap, the ping sweep
# the discovery one is set beside; victoria-metrics, the yardstick of the
# OTLP one). ieee-data holds the registry files that
# the build tree and the installation link as the server's vendor files
# (cmake/OrvaneInstall.cmake). curl and jq carry the README's first steps.
# clickhouse-server, influxdb and victoria-metrics are the storage drivers'
# test peers; clickhouse-client loads the rows the ClickHouse benchmark is set
# beside.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  libssl-dev openssl libcurl4-openssl-dev libjansson-dev libcpp-httplib-dev libpcre2-dev zlib1g-dev uthash-dev
  libargon2-dev argon2
  libldap-dev slapd ldap-utils samba-ad-dc samba samba-ad-provision
  libsqlite3-dev libpq-dev postgresql libpugixml-dev
  snmpd snmptrapd snmp libsnmp-base smitools snmpsim frr frr-snmp lldpd
  rsyslog rsyslog-openssl
  libmodbus-dev python3-pymodbus python3-serial-asyncio mbpoll python3-pysnmp4
  openssh-server libssh-dev
  freeradius freeradius-utils python3-pyrad
  oathtool python3-pyotp
  python3-django-cas-server stunnel4
  fping iputils-ping iproute2 socat tinyproxy nginx
  netconfd python3-ncclient
  ieee-data
  gdb flex bison
  unzip
  tzdata
  libgtest-dev libgmock-dev libbenchmark-dev
  libmicrohttpd-dev python3-websockets curl jq
  libxml2-utils librsvg2-bin chromium
  python3-aiosmtpd python3-aiohttp
  libmosquitto-dev mosquitto mosquitto-clients
  python3-numpy
  kannel kannel-extras python3-serial
  libstrophe-dev prosody python3-slixmpp
  clickhouse-server clickhouse-client influxdb victoria-metrics
  protobuf-compiler libprotobuf-dev python3-protobuf
  libsnappy-dev prometheus prometheus-node-exporter python3-prometheus-client python3-snappy
  gpsd gpsd-tools gpsd-clients
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(lua5.4 liblua5.4-dev libsnmp-dev icinga2-bin icinga2-common prometheus-alertmanager prometheus prometheus-pushgateway hyperfine sqlite3 wrk python3-sklearn nmap victoria-metrics)
fi

# The SDK peer below runs on the machine's Node.js and npm; Debian's serve
# where the machine has none of its own.
if ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

# The OpenTelemetry receiver's tests push through the SDK of the npm
# registry, and the MCP endpoint's tests connect with the MCP client SDK,
# each pinned by the lock file beside its peer, with the machine's Node.js
# and npm.
install_sdk_peer() {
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
# the web API benchmark its own prometheus and pushgateway in a folder of its
# own, as do the storage drivers' tests with their clickhouse-server,
# influxd and victoria-metrics; the packages' system services would only
# hold their ports (5222, 9090, 9091, 8123, 9000, 8086, 8428) and memory, so
# they are stopped and kept from starting at boot.
for service in prosody prometheus prometheus-pushgateway clickhouse-server influxdb victoria-metrics; do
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
