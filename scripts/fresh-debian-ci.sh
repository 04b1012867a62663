#!/usr/bin/env bash
# Runs the CI command on a brand-new minimal Debian 12 root, as a new CI
# machine would: proves that scripts/setup-debian.sh installs every program
# the build and the tests call. Needs root and mmdebstrap. The root is made
# once in ROOT.base and copied for each run; the clone is this checkout's
# HEAD with its uncommitted changes to tracked files, and ../shared is copied
# beside it (scripts/fresh-debian-root.sh).
#   usage: sudo bash scripts/fresh-debian-ci.sh [ROOT]   (default /var/tmp/orvane-fresh-root)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/fresh-debian-root.sh
root=${1:-/var/tmp/orvane-fresh-root}
make_fresh_root "$root" "$(pwd)"
run_in_root "$root" env CI=true bash .ci/run
