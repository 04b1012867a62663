#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs them all, or the ones named:
#   bash scripts/bench.sh [ovcp-bench db-bench ...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
build=${ORVANE_BENCH_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BENCH=ON -DORVANE_TESTS=OFF >/dev/null
cmake --build "$build"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in bench/*-bench.cpp; do names+=("$(basename "$f" .cpp)"); done
fi
for n in "${names[@]}"; do
  echo "== $n"
  "$build/bin/$n"
done
