#!/usr/bin/env bash
# Starts or stops a throw-away PostgreSQL server for tests and benchmarks.
#   pg-test-server.sh start <state-dir>   writes <state-dir>/pg.env
#   pg-test-server.sh stop <state-dir>
# The cluster lives in a fresh folder under /tmp, listens only on 127.0.0.1
# on a free port and on a Unix socket in that folder (named in pg.env, for
# benchmarks that reach the server as same-host installations do), and
# trusts the role "ovtest"; only the role "ovpassword" (password in pg.env)
# must give its password, over TCP and over the socket alike, for tests where
# a wrong one has to fail. As root the server runs as the "postgres" system
# user, since PostgreSQL refuses to run as root.
set -euo pipefail

. "$(dirname "$0")/test-server-lib.sh" "$@"
envfile="$state/pg.env"

as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

find_bindir() {
  local dir
  dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$dir" ] || [ ! -x "$dir/initdb" ]; then
    echo "pg-test-server: no PostgreSQL server binaries under /usr/lib/postgresql (install package postgresql)" >&2
    exit 1
  fi
  echo "$dir"
}

start() {
  local bindir cluster port
  bindir=$(find_bindir)
  if [ -f "$envfile" ]; then
    stop
  fi
  mkdir -p "$state"
  cluster=$(mktemp -d /tmp/ovpg.XXXXXX)
  chmod 700 "$cluster"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$cluster"
  fi
  as_server_user "$bindir/initdb" -D "$cluster/data" -U ovtest --auth=trust -E UTF8 --no-locale >"$cluster/initdb.log" 2>&1 || {
    cat "$cluster/initdb.log" >&2
    exit 1
  }
  # Over the socket too: tests in a network namespace of their own reach the
  # server only that way.
  as_server_user sed -i -e "1i host all ovpassword 127.0.0.1/32 scram-sha-256" -e "1i local all ovpassword scram-sha-256" \
    "$cluster/data/pg_hba.conf"
  # Each test drops a whole schema of the server's tables in one statement,
  # several at once when the suite runs in parallel: the shared lock table
  # must hold all of their locks.
  for attempt in 1 2 3; do
    port=$(free_tcp_port)
    if as_server_user "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $cluster -c fsync=off -c max_connections=100 -c max_locks_per_transaction=512" start >/dev/null; then
      break
    fi
    port=""
  done
  if [ -z "$port" ]; then
    echo "pg-test-server: PostgreSQL did not start; server log follows" >&2
    cat "$cluster/server.log" >&2 || true
    exit 1
  fi
  as_server_user "$bindir/createdb" -h 127.0.0.1 -p "$port" -U ovtest ovtest
  as_server_user "$bindir/psql" -q -h 127.0.0.1 -p "$port" -U ovtest -d ovtest \
    -c "CREATE ROLE ovpassword LOGIN CREATEDB PASSWORD 'ovpassword-secret'"
  cat >"$envfile" <<ENV
ORVANE_TEST_PG_HOST=127.0.0.1
ORVANE_TEST_PG_PORT=$port
ORVANE_TEST_PG_USER=ovtest
ORVANE_TEST_PG_DATABASE=ovtest
ORVANE_TEST_PG_PASSWORD_USER=ovpassword
ORVANE_TEST_PG_PASSWORD=ovpassword-secret
ORVANE_TEST_PG_CLUSTER=$cluster
ORVANE_TEST_PG_SOCKET_DIR=$cluster
ENV
  echo "PostgreSQL test server on 127.0.0.1:$port ($cluster)"
}

stop() {
  local bindir cluster
  [ -f "$envfile" ] || return 0
  cluster=$(sed -n 's/^ORVANE_TEST_PG_CLUSTER=//p' "$envfile")
  bindir=$(find_bindir)
  if [ -n "$cluster" ] && [ -d "$cluster/data" ]; then
    # The cluster is deleted next, so nothing needs writing back: an
    # immediate stop skips the shutdown checkpoint and does not wait for
    # sessions a test left behind.
    as_server_user "$bindir/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null || true
    rm -rf "$cluster"
  fi
  rm -f "$envfile"
}

run_test_server_action
