#!/usr/bin/env bash
# Runs the CI command on a brand-new minimal Debian 12 root, as a new CI
# machine would: proves that scripts/setup-debian.sh installs every program
# the build and the tests call. Needs root and mmdebstrap. The root is made
# once in ROOT.base and copied for each run; the clone is this checkout's
# HEAD with its uncommitted changes to tracked files, and ../shared is copied beside it.
#   usage: sudo bash scripts/fresh-debian-ci.sh [ROOT]   (default /var/tmp/orvane-fresh-root)
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$(pwd)
root=${1:-/var/tmp/orvane-fresh-root}
base="$root.base"

if [ ! -d "$base" ]; then
  mmdebstrap --variant=minbase --include=git,ca-certificates,sudo,procps bookworm "$base"
fi
rm -rf "$root"
cp -a "$base" "$root"
mkdir -p "$root/work"
git clone -q "$checkout" "$root/work/main"
git -C "$checkout" diff HEAD > "$root/work/uncommitted.diff"
if [ -s "$root/work/uncommitted.diff" ]; then
  git -C "$root/work/main" apply ../uncommitted.diff
fi
# The machine's own certificate authorities (a proxy's, say) go in too, so
# the root reaches the package registries as the machine does.
if [ -d /usr/local/share/ca-certificates ]; then
  cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi
if [ -d "$checkout/../shared" ]; then
  cp -a "$checkout/../shared" "$root/work/shared"
fi

# The root is bind-mounted onto itself and gets its own /proc in a PID
# namespace whose first process is a shell, so the tests see a system of
# their own; the mounts end with the namespace.
export ROOT="$root"
exec unshare --mount --pid --fork bash -c '
  mount --bind "$ROOT" "$ROOT"
  mount -t proc proc "$ROOT/proc"
  mount --rbind /sys "$ROOT/sys"
  mount --rbind /dev "$ROOT/dev"
  chroot "$ROOT" /bin/bash -c "update-ca-certificates >/dev/null && cd /work/main && CI=true bash .ci/run"
'
