#!/usr/bin/env bash
# Installs what is missing, checks that includes point down the layers,
# that every source file opens with what it is for and that the docs name
# only what the tree has, builds the whole tree (the fuzz targets among it,
# each run over its seeds as a test) and runs every test. Ends with the CPU
# time the build took.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
# Includes must point down the layers before anything is built.
bash scripts/layers/check-layers-test.sh
python3 scripts/check-layers.py
python3 scripts/check-opening-comments.py
# The docs name only files, settings and commands the tree has.
bash scripts/check-docs-test.sh
python3 scripts/check-docs.py
bash scripts/check-web-api-docs-test.sh; python3 scripts/check-web-api-docs.py
build=${ORVANE_BUILD_DIR:-build}
build_type=${ORVANE_BUILD_TYPE:-CI}
# ORVANE_BUILD_JOBS compilations at once, as scripts/run-server.sh; ninja's
# own default when unset.
jobs=()
if [ -n "${ORVANE_BUILD_JOBS:-}" ]; then
  jobs=(-j "$ORVANE_BUILD_JOBS")
fi

times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
# Sets cpu_seconds to the CPU seconds (user and system) of all finished child
# processes so far; the compilers count too, since ninja waits for them.
# "times" runs in this shell, not in a subshell, which has no children.
children_cpu_seconds() {
  times > "$times_file"
  cpu_seconds=$(tail -n 1 "$times_file" | awk '{ for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s += t[1] * 60 + t[2] } printf "%.0f\n", s }')
}

# The tests are switched on again in a folder that scripts/run-server.sh
# configured without them.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DORVANE_TESTS=ON >/dev/null
children_cpu_seconds
start=$cpu_seconds
cmake --build "$build" "${jobs[@]}"
children_cpu_seconds
end=$cpu_seconds

status=0
# Most tests spend their time waiting on peers, sockets and timers, not on a
# processor, so two run per processor; a test that keeps processors busy says
# so with its PROCESSORS property.
ctest --test-dir "$build" --output-on-failure -j "$((2 * $(nproc)))" || status=$?
echo "Build: $((end - start)) CPU-seconds"
exit "$status"
