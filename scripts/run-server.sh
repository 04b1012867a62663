#!/usr/bin/env bash
# Installs what is missing, builds what the server runs and starts it on an
# embedded SQLite database kept in ./run (configuration, database, log, data
# folder and crash reports are created on first start; the generated admin
# password is shown once then). The server finds its drivers beside the
# build's libraries. Enter "down" at the prompt to stop it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
build=${ORVANE_BUILD_DIR:-build}
# The same build type as scripts/test.sh, so neither rebuilds the other's work.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${ORVANE_BUILD_TYPE:-CI}" >/dev/null
# The two programs, the database drivers they load and the creation scripts
# of "ovdbmgr init"; no tests.
cmake --build "$build" --target orvaned ovdbmgr sqlite-ddr pgsql-ddr dbinit-scripts

run=$(pwd)/run
mkdir -p "$run"
config=$run/orvaned.conf
if [ ! -f "$config" ]; then
  cat > "$config" <<CONF
DBDriver = sqlite
DBName = $run/orvane.db
LogFile = $run/orvaned.log
DataDirectory = $run/data
DumpDirectory = $run
CONF
fi
if [ ! -f "$run/orvane.db" ]; then
  "$build/bin/ovdbmgr" -c "$config" init sqlite
fi
exec "$build/bin/orvaned" -c "$config" "$@"
