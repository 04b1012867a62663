#!/usr/bin/env bash
# Installs what is missing, builds the tree and starts the server on an
# embedded SQLite database kept in ./run (configuration, database, log, data
# folder and crash reports are created on first start; the generated admin
# password is shown once then). The server finds its drivers beside the
# build's libraries. Enter "down" at the prompt to stop it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
build=${ORVANE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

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
