#!/usr/bin/env bash
# Starts or stops a throw-away Modbus TCP device (pymodbus, under the system
# python3) for tests, on 127.0.0.1 and a free high port.
#   modbus-test-server.sh start <state-dir>   writes <state-dir>/modbus.env
#   modbus-test-server.sh stop <state-dir>
# What the device serves is described in modbus-test-server.py.
set -euo pipefail

. "$(dirname "$0")/test-server-lib.sh" "$@"
envfile="$state/modbus.env"
server="$(cd "$(dirname "$0")" && pwd)/modbus-test-server.py"

await_ready() {
  local pid=$1 ready=$2
  for _ in $(seq 1 100); do
    [ -s "$ready" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

start() {
  local port pid
  /usr/bin/python3 -c "import pymodbus" 2>/dev/null || {
    echo "modbus-test-server: pymodbus not installed (install package python3-pymodbus)" >&2
    exit 1
  }
  if [ -f "$envfile" ]; then
    stop
  fi
  mkdir -p "$state"
  for _ in 1 2 3; do
    port=$(free_tcp_port)
    rm -f "$state/ready"
    setsid /usr/bin/python3 "$server" "$port" "$state/ready" </dev/null >"$state/modbus.log" 2>&1 &
    pid=$!
    echo "$pid" >"$state/modbus.pid"
    if await_ready "$pid" "$state/ready"; then
      cat >"$envfile" <<ENV
ORVANE_TEST_MODBUS_HOST=127.0.0.1
ORVANE_TEST_MODBUS_PORT=$port
ENV
      return 0
    fi
    stop_daemon "$state/modbus.pid"
  done
  echo "modbus-test-server: the device did not start; its log follows" >&2
  cat "$state/modbus.log" >&2 || true
  exit 1
}

stop() {
  stop_daemon "$state/modbus.pid"
  rm -f "$state/modbus.pid" "$state/ready" "$envfile"
}

run_test_server_action
