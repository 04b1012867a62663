#!/usr/bin/env bash
# Installs what building and running the server needs and is missing
# (scripts/setup-debian.sh --server: no test peer), builds what the server
# runs and starts it on an embedded SQLite database kept in ./run
# (configuration, database, log, data folder and crash reports are created
# on first start), with the web API module on 127.0.0.1:8000. The server
# finds its drivers beside the build's libraries. Enter "down" at the prompt
# to stop it.
#
# The first start creates the database and shows the generated admin
# password once, last, after the server's start-up lines, with the two
# commands that come next: log in, change the password.
#
# Settings (environment): ORVANE_BUILD_DIR (default build) and
# ORVANE_BUILD_TYPE (default CI) as for scripts/test.sh; ORVANE_BUILD_JOBS,
# the number of compilations run at once (default: ninja's own, the
# processors plus two); ORVANE_RUN_DIR, the folder of the configuration,
# database and log (default run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh --server
build=${ORVANE_BUILD_DIR:-build}
jobs=()
if [ -n "${ORVANE_BUILD_JOBS:-}" ]; then
  jobs=(-j "$ORVANE_BUILD_JOBS")
fi
# The same build type as scripts/test.sh, so neither rebuilds the other's work.
# A new build folder leaves the tests out, since their libraries are not
# installed here; one that scripts/test.sh configured keeps them.
tests=()
if [ ! -f "$build/CMakeCache.txt" ]; then
  tests=(-DORVANE_TESTS=OFF)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${ORVANE_BUILD_TYPE:-CI}" "${tests[@]}" >/dev/null
# The two programs, the database drivers they load, the creation scripts of
# "ovdbmgr init", the web API module and the mail notification driver; no
# tests.
cmake --build "$build" "${jobs[@]}" --target orvaned ovdbmgr sqlite-ddr pgsql-ddr dbinit-scripts restapi ncd-smtp

run=${ORVANE_RUN_DIR:-$(pwd)/run}
mkdir -p "$run"
run=$(cd "$run" && pwd)
config=$run/orvaned.conf
if [ ! -f "$config" ]; then
  cat > "$config" <<CONF
DBDriver = sqlite
DBName = $run/orvane.db
LogFile = $run/orvaned.log
DataDirectory = $run/data
DumpDirectory = $run
Module = restapi
CONF
fi

# Printed once the server has started, so that it is the last thing the
# terminal shows; printed at the latest when the server has ended, so that
# it is never lost.
announce_password() {
  local password=$1 server=$2 log=$3 offset=$4
  for _ in $(seq 1 600); do
    if tail -c "+$((offset + 1))" "$log" 2>/dev/null | grep -q "Orvane Server started"; then
      break
    fi
    kill -0 "$server" 2>/dev/null || break
    sleep 0.2
  done
  cat <<TEXT

The generated password of "admin": $password
Change it now: until then every login spends one of its 5 grace logins, and
with none left the account is locked. Log in and change it in another
terminal with the first step of README.md, "First steps".

TEXT
}

if [ ! -f "$run/orvane.db" ]; then
  # The password is held back until the server has started.
  if ! init_output=$("$build/bin/ovdbmgr" -c "$config" init sqlite 2>&1); then
    printf '%s\n' "$init_output" >&2
    exit 1
  fi
  password=$(printf '%s\n' "$init_output" | sed -n 's/^ *Password: *//p')
  if [ -z "$password" ]; then
    printf '%s\n' "$init_output"
  fi
  log=$(sed -n 's/^LogFile *= *//p' "$config" | tail -n 1)
  offset=$(stat -c %s "$log" 2>/dev/null || echo 0)
  echo "Database $run/orvane.db created"
  if [ -n "$password" ]; then
    announce_password "$password" $$ "$log" "$offset" &
  fi
fi
exec "$build/bin/orvaned" -c "$config" "$@"
