# A brand-new minimal Debian 12 root, as a new machine would be, for
# scripts/fresh-debian-ci.sh and scripts/fresh-debian-quick-start.sh, which
# source this file. Needs root and mmdebstrap.

# Makes ROOT afresh from ROOT.base (made once with mmdebstrap: git,
# ca-certificates, sudo and procps added to the minimal base) with CHECKOUT's
# HEAD and its uncommitted changes to tracked files cloned into /work/main,
# CHECKOUT/../shared copied beside it and the machine's own certificate
# authorities (a proxy's, say), so the root reaches the package registries
# as the machine does.
make_fresh_root() {
  local root=$1 checkout=$2
  local base="$root.base"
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
  if [ -d /usr/local/share/ca-certificates ]; then
    cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
  fi
  if [ -d "$checkout/../shared" ]; then
    cp -a "$checkout/../shared" "$root/work/shared"
  fi
}

# Runs COMMAND... in ROOT's /work/main. The root is bind-mounted onto itself
# and gets its own /proc in a PID namespace whose first process is a shell,
# so the command sees a system of its own; the mounts end with the
# namespace. With --own-network before ROOT the command also runs in a
# network namespace of its own, with nothing but its loopback: it reaches no
# registry and its ports are free whatever else the machine runs.
run_in_root() {
  local namespaces=(--mount --pid --fork) own_network=no
  if [ "$1" = "--own-network" ]; then
    namespaces+=(--net)
    own_network=yes
    shift
  fi
  local root=$1
  shift
  ROOT="$root" OWN_NETWORK="$own_network" unshare "${namespaces[@]}" bash -c '
    if [ "$OWN_NETWORK" = yes ]; then
      ip link set lo up
    fi
    mount --bind "$ROOT" "$ROOT"
    mount -t proc proc "$ROOT/proc"
    mount --rbind /sys "$ROOT/sys"
    mount --rbind /dev "$ROOT/dev"
    chroot "$ROOT" /bin/bash -c "update-ca-certificates >/dev/null && cd /work/main && exec \"\$@\"" bash "$@"
  ' bash "$@"
}
