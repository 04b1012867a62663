#!/usr/bin/env bash
# Starts or stops the storage drivers' throw-away peers for tests and
# benchmarks:
#   pdsd-peers-test-server.sh start <state-dir>   writes <state-dir>/pdsd.env
#   pdsd-peers-test-server.sh stop <state-dir>
# Each listens on 127.0.0.1 only, on free high ports, and keeps every file in a
# fresh folder under /tmp:
#   - clickhouse-server with the user ovtest, the database "orvane" and the
#     table "metrics" (no tags column: the packaged server has no Map type);
#     it does not read RowBinaryWithNamesAndTypes, so
#     scripts/clickhouse-rowbinary-proxy.py stands before it, takes the
#     columns from the body's header block and passes the rows on as
#     RowBinary with the client's user headers, which the server checks;
#   - influxd with authentication on (user ovtest), the database "orvane" for
#     the write API and a UDP listener writing into "orvane_udp";
#   - victoria-metrics with its HTTP "/write" and its line protocol listener
#     (TCP and UDP on one port).
# The env file gives the ports, users and passwords.
set -euo pipefail

. "$(dirname "$0")/test-server-lib.sh" "$@"
envfile="$state/pdsd.env"
scripts="$(cd "$(dirname "$0")" && pwd)"
password="ovtest-pass"

# Waits up to 60 seconds for a URL to answer 2xx.
wait_http() {
  local url=$1
  for _ in $(seq 1 600); do
    if curl -fsS -o /dev/null "$url" 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  echo "no answer from $url" >&2
  return 1
}

clickhouse_config() {
  local dir=$1 http=$2 tcp=$3
  cat >"$dir/config.xml" <<XML
<?xml version="1.0"?>
<yandex>
  <logger><level>warning</level><log>$dir/server.log</log><errorlog>$dir/server.err.log</errorlog><console>0</console></logger>
  <http_port>$http</http_port>
  <tcp_port>$tcp</tcp_port>
  <listen_host>127.0.0.1</listen_host>
  <path>$dir/data/</path>
  <tmp_path>$dir/tmp/</tmp_path>
  <user_files_path>$dir/user_files/</user_files_path>
  <format_schema_path>$dir/format_schemas/</format_schema_path>
  <mark_cache_size>67108864</mark_cache_size>
  <max_concurrent_queries>50</max_concurrent_queries>
  <users_config>$dir/users.xml</users_config>
  <default_profile>default</default_profile>
  <default_database>default</default_database>
  <timezone>UTC</timezone>
</yandex>
XML
  cat >"$dir/users.xml" <<XML
<?xml version="1.0"?>
<yandex>
  <profiles><default/></profiles>
  <users>
    <ovtest><password>$password</password><networks><ip>127.0.0.1</ip></networks><profile>default</profile><quota>default</quota></ovtest>
    <default><password>$password-default</password><networks><ip>127.0.0.1</ip></networks><profile>default</profile><quota>default</quota></default>
  </users>
  <quotas><default/></quotas>
</yandex>
XML
}

start_clickhouse() {
  local dir=$1 http tcp proxy
  mkdir -p "$dir"
  for attempt in 1 2 3; do
    http=$(free_tcp_port)
    tcp=$(free_tcp_port)
    clickhouse_config "$dir" "$http" "$tcp"
    setsid clickhouse-server --config-file="$dir/config.xml" </dev/null >"$dir/console.log" 2>&1 &
    echo $! >"$dir/server.pid"
    if wait_http "http://127.0.0.1:$http/ping"; then
      break
    fi
    stop_daemon "$dir/server.pid"
    [ "$attempt" -lt 3 ] || { cat "$dir/server.err.log" >&2 || true; exit 1; }
  done
  ch_query "$http" "CREATE DATABASE IF NOT EXISTS orvane"
  ch_query "$http" "CREATE TABLE orvane.metrics (timestamp DateTime, host String, name String, ivalue Int64, fvalue Float64,
    instance String, data_type String, data_source String, delta_type String, site String, rack UInt16, weight Float32)
    ENGINE = MergeTree ORDER BY (host, name, timestamp)"
  for attempt in 1 2 3; do
    proxy=$(free_tcp_port)
    setsid python3 "$scripts/clickhouse-rowbinary-proxy.py" "$proxy" "$http" </dev/null >"$dir/proxy.log" 2>&1 &
    echo $! >"$dir/proxy.pid"
    if wait_http "http://127.0.0.1:$proxy/ping"; then
      break
    fi
    stop_daemon "$dir/proxy.pid"
    [ "$attempt" -lt 3 ] || { cat "$dir/proxy.log" >&2; exit 1; }
  done
  cat >>"$envfile" <<ENV
ORVANE_TEST_CLICKHOUSE_PORT=$http
ORVANE_TEST_CLICKHOUSE_PROXY_PORT=$proxy
ORVANE_TEST_CLICKHOUSE_TCP_PORT=$tcp
ORVANE_TEST_CLICKHOUSE_USER=ovtest
ORVANE_TEST_CLICKHOUSE_PASSWORD=$password
ENV
}

ch_query() {
  curl -fsS -H "X-ClickHouse-User: ovtest" -H "X-ClickHouse-Key: $password" "http://127.0.0.1:$1/" --data-binary "$2" >/dev/null
}

start_influxdb() {
  local dir=$1 http udp rpc
  mkdir -p "$dir"
  for attempt in 1 2 3; do
    http=$(free_tcp_port)
    rpc=$(free_tcp_port)
    udp=$(free_udp_port)
    cat >"$dir/influxdb.conf" <<CONF
reporting-disabled = true
bind-address = "127.0.0.1:$rpc"
[meta]
  dir = "$dir/meta"
[data]
  dir = "$dir/data"
  wal-dir = "$dir/wal"
  query-log-enabled = false
[monitor]
  store-enabled = false
[continuous_queries]
  enabled = false
[ifql]
  enabled = false
[http]
  enabled = true
  bind-address = "127.0.0.1:$http"
  auth-enabled = true
  log-enabled = false
[[udp]]
  enabled = true
  bind-address = "127.0.0.1:$udp"
  database = "orvane_udp"
  batch-size = 1
  batch-timeout = "10ms"
CONF
    setsid influxd -config "$dir/influxdb.conf" </dev/null >"$dir/server.log" 2>&1 &
    echo $! >"$dir/server.pid"
    if wait_http "http://127.0.0.1:$http/ping"; then
      break
    fi
    stop_daemon "$dir/server.pid"
    [ "$attempt" -lt 3 ] || { tail -20 "$dir/server.log" >&2; exit 1; }
  done
  # The first user may be made without credentials while there is none.
  curl -fsS -o /dev/null "http://127.0.0.1:$http/query" --data-urlencode "q=CREATE USER ovtest WITH PASSWORD '$password' WITH ALL PRIVILEGES"
  for db in orvane orvane_udp; do
    curl -fsS -o /dev/null -u "ovtest:$password" "http://127.0.0.1:$http/query" --data-urlencode "q=CREATE DATABASE $db"
  done
  cat >>"$envfile" <<ENV
ORVANE_TEST_INFLUXDB_PORT=$http
ORVANE_TEST_INFLUXDB_UDP_PORT=$udp
ORVANE_TEST_INFLUXDB_USER=ovtest
ORVANE_TEST_INFLUXDB_PASSWORD=$password
ENV
}

start_victoria_metrics() {
  local dir=$1 http line
  mkdir -p "$dir"
  for attempt in 1 2 3; do
    http=$(free_tcp_port)
    line=$(free_udp_port)
    setsid victoria-metrics -storageDataPath="$dir/data" -httpListenAddr="127.0.0.1:$http" -influxListenAddr="127.0.0.1:$line" \
      -retentionPeriod=100y -search.disableCache -loggerLevel=ERROR </dev/null >"$dir/server.log" 2>&1 &
    echo $! >"$dir/server.pid"
    if wait_http "http://127.0.0.1:$http/health"; then
      break
    fi
    stop_daemon "$dir/server.pid"
    [ "$attempt" -lt 3 ] || { tail -20 "$dir/server.log" >&2; exit 1; }
  done
  cat >>"$envfile" <<ENV
ORVANE_TEST_VM_PORT=$http
ORVANE_TEST_VM_LINE_PORT=$line
ENV
}

start() {
  local dir
  if [ -f "$envfile" ]; then
    stop
  fi
  mkdir -p "$state"
  dir=$(mktemp -d /tmp/ovpdsd.XXXXXX)
  echo "ORVANE_TEST_PDSD_DIR=$dir" >"$envfile"
  start_clickhouse "$dir/clickhouse"
  start_influxdb "$dir/influxdb"
  start_victoria_metrics "$dir/victoria-metrics"
}

stop() {
  local dir
  [ -f "$envfile" ] || return 0
  dir=$(sed -n 's/^ORVANE_TEST_PDSD_DIR=//p' "$envfile")
  if [ -n "$dir" ] && [ -d "$dir" ]; then
    for pidfile in "$dir"/*/*.pid; do
      [ -e "$pidfile" ] && stop_daemon "$pidfile"
    done
    rm -rf "$dir"
  fi
  rm -f "$envfile"
}

run_test_server_action
