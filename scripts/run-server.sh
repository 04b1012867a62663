#!/usr/bin/env bash
# Installs what is missing, builds the server and starts it on an embedded
# SQLite database in ./run (created on first start).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
build=${ORVANE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
exec "$build/bin/orvaned" "$@"
