#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs them all, or builds and runs the ones named:
#   bash scripts/bench.sh [ovcp-bench db-bench agent-bench ... ovsl]
# "ovsl" runs the script programs of bench/ovsl beside their Lua twins.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh --bench
build=${ORVANE_BENCH_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BENCH=ON -DORVANE_TESTS=OFF >/dev/null
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  cmake --build "$build"
  for f in bench/*-bench.cpp bench/*-bench/; do names+=("$(basename "$f" .cpp)"); done
  names+=(ovsl)
else
  # Only what the named benchmarks run, so one that does not build leaves
  # the others runnable.
  targets=()
  for n in "${names[@]}"; do
    if [ "$n" = ovsl ]; then targets+=(ovscript); else targets+=("$n"); fi
  done
  cmake --build "$build" --target "${targets[@]}"
fi
for n in "${names[@]}"; do
  echo "== $n"
  if [ "$n" = ovsl ]; then
    bash bench/ovsl/run.sh -s "$build/bin/ovscript"
  else
    "$build/bin/$n"
  fi
done
