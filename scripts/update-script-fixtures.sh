#!/bin/bash
# Rewrites the expectation files of the script fixtures
# (libs/script/tests/fixtures) from what ovscript prints now.
# A new case: add <name>.ovsl and an empty <name>.listing, <name>.error,
# <name>.v5 or <name>.run, then run this. Read every changed file against
# the language's listing rules before committing it: an expectation that merely records a
# fault is worse than none.
# Usage: scripts/update-script-fixtures.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target ovscript script-fixtures
OVSL_FIXTURES_UPDATE=1 ctest --test-dir "$build" -R '^script-fixtures$' --output-on-failure || true
git status --short libs/script/tests/fixtures
