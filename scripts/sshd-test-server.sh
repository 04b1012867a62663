#!/usr/bin/env bash
# Starts or stops a throw-away SSH server (sshd) for tests and benchmarks.
#   sshd-test-server.sh start <state-dir>   writes <state-dir>/ssh.env
#   sshd-test-server.sh stop <state-dir>
# It listens on 127.0.0.1 only, on a free high port, and keeps every file
# (configuration, host key, client key, authorized keys, log, pid file) in a
# fresh folder under /tmp, so nothing of the machine's own SSH set-up is read
# or changed.
#
# The user who runs the script is the one who logs in (root included: the
# tests may run as root or not), with the client key written to the state
# folder; passwords are never accepted, so a login with any password fails.
# One more port per console dialect serves a network device's command line
# instead of a shell (libs/srv/tests/agent/device-console.sh with the
# dialect, forced for every login there); the first dialect's port is also
# the plain console port.
# The "netconf" subsystem of the first port reaches the netconfd whose socket
# the client sends in ORVANE_TEST_NETCONF_SOCKET (netconf-subsystem.sh there),
# so a test process starts a netconfd of its own behind this sshd.
# The env file names the ports (ORVANE_TEST_SSH_CONSOLE_PORT_<DIALECT> for
# each dialect), the user, the client key and a known-hosts
# file holding the server's host key, e.g. for
#   scp -P "$ORVANE_TEST_SSH_PORT" -i "$ORVANE_TEST_SSH_KEY" \
#     -o UserKnownHostsFile="$ORVANE_TEST_SSH_KNOWN_HOSTS" file "$ORVANE_TEST_SSH_USER@127.0.0.1:/tmp/x"
set -euo pipefail

. "$(dirname "$0")/test-server-lib.sh" "$@"
envfile="$state/ssh.env"
device_console="$(cd "$(dirname "$0")/.." && pwd)/libs/srv/tests/agent/device-console.sh"
netconf_subsystem="$(cd "$(dirname "$0")/.." && pwd)/libs/srv/tests/agent/netconf-subsystem.sh"
# The device console's dialects, one console port each, in this order.
console_dialects="cisco comware junos procurve os10 mikrotik vrp hirschmann"

sshd_binary() {
  local candidate
  for candidate in "$(command -v sshd 2>/dev/null || true)" /usr/sbin/sshd; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
      echo "$candidate"
      return 0
    fi
  done
  return 1
}

# StrictModes is off because the folder lies under /tmp, which is
# world-writable; the folder itself is private to the user (mode 700).
# MaxStartups is raised because the tests running side by side open many
# logins at once, and sshd by default drops some beyond ten unfinished ones.
# Without PAM sshd refuses accounts without a usable password ("!" in the
# shadow file), as users made for CI often are, so a user's own sshd uses
# PAM; root's does not, as PAM's session modules fail in many containers.
# A login's HOME is the state folder, so the shells of the logins read no rc
# file of the user's own (a slow or locking one there would stall every
# command the tests run).
# The console ports follow the shell's port, one per dialect.
write_config() {
  local dir=$1 port=$2 use_pam=yes console_port
  local -a console_ports=($3)
  [ "$(id -u)" -eq 0 ] && use_pam=no
  {
    for console_port in "$port" "${console_ports[@]}"; do
      echo "ListenAddress 127.0.0.1:$console_port"
    done
    cat <<CONF
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
AllowUsers $(id -un)
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM $use_pam
StrictModes no
UseDNS no
MaxStartups 200
PrintMotd no
PrintLastLog no
X11Forwarding no
AllowTcpForwarding no
Subsystem sftp internal-sftp
Subsystem netconf bash $netconf_subsystem
AcceptEnv ORVANE_TEST_NETCONF_SOCKET
SetEnv HOME=$dir
CONF
    set -- $console_dialects
    for console_port in "${console_ports[@]}"; do
      printf 'Match LocalPort %s\n  ForceCommand bash %s %s\n' "$console_port" "$device_console" "$1"
      shift
    done
  } >"$dir/sshd_config"
}

# Waits until sshd logs that it listens on every port, or fails with its log.
await_sshd() {
  local dir=$1 ports=$2 listening missing
  for _ in $(seq 1 100); do
    missing=0
    for listening in $ports; do
      grep -q "Server listening on 127.0.0.1 port $listening" "$dir/sshd.log" 2>/dev/null || missing=1
    done
    if [ "$missing" -eq 0 ]; then
      return 0
    fi
    if [ -s "$dir/sshd.pid" ] && ! kill -0 "$(cat "$dir/sshd.pid")" 2>/dev/null; then
      break
    fi
    if grep -q "Cannot bind\|Bind to port" "$dir/sshd.log" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  echo "sshd-test-server: sshd did not start; its log follows" >&2
  cat "$dir/sshd.log" >&2 || true
  return 1
}

# Prints the ports it listens on: the shell's, then one per console dialect.
start_sshd() {
  local dir=$1 sshd=$2 ports pid dialect
  for _ in 1 2 3; do
    ports=$(free_tcp_port)
    for dialect in $console_dialects; do
      ports+=" $(free_tcp_port)"
    done
    [ "$(tr ' ' '\n' <<<"$ports" | sort -u | wc -l)" -eq "$(wc -w <<<"$ports")" ] || continue
    write_config "$dir" "${ports%% *}" "${ports#* }"
    : >"$dir/sshd.log"
    rm -f "$dir/sshd.pid"
    setsid "$sshd" -D -f "$dir/sshd_config" -E "$dir/sshd.log" </dev/null >/dev/null 2>&1 &
    pid=$!
    if await_sshd "$dir" "$ports"; then
      # The pid file may lag behind the listening line; setsid ran sshd in place of the child.
      [ -s "$dir/sshd.pid" ] || echo "$pid" >"$dir/sshd.pid"
      echo "$ports"
      return 0
    fi
    kill "$pid" 2>/dev/null || true
  done
  return 1
}

start() {
  local dir sshd ports port console_port listening dialect dialect_ports
  sshd=$(sshd_binary) && command -v ssh-keygen >/dev/null || {
    echo "sshd-test-server: sshd/ssh-keygen not installed (install package openssh-server)" >&2
    exit 1
  }
  if [ -f "$envfile" ]; then
    stop
  fi
  # sshd running as root separates privileges into this folder and refuses to start without it.
  if [ "$(id -u)" -eq 0 ] && [ ! -d /run/sshd ]; then
    mkdir -p -m 755 /run/sshd
  fi
  mkdir -p "$state"
  dir=$(mktemp -d /tmp/ovsshd.XXXXXX)
  chmod 700 "$dir"
  echo "ORVANE_TEST_SSH_DIR=$dir" >"$envfile"
  ssh-keygen -q -t ed25519 -N "" -C ovtest-host -f "$dir/host_key"
  ssh-keygen -q -t ed25519 -N "" -C ovtest-client -f "$dir/client_key"
  cp "$dir/client_key.pub" "$dir/authorized_keys"
  ports=$(start_sshd "$dir" "$sshd") || exit 1
  read -r port console_port _ <<<"$ports"
  for listening in $ports; do
    echo "[127.0.0.1]:$listening $(cut -d' ' -f1,2 "$dir/host_key.pub")"
  done >"$dir/known_hosts"
  dialect_ports=""
  set -- ${ports#* }
  for dialect in $console_dialects; do
    dialect_ports+="ORVANE_TEST_SSH_CONSOLE_PORT_${dialect^^}=$1"$'\n'
    shift
  done
  printf '%s' "$dialect_ports" >>"$envfile"
  cat >>"$envfile" <<ENV
ORVANE_TEST_SSH_HOST=127.0.0.1
ORVANE_TEST_SSH_PORT=$port
ORVANE_TEST_SSH_CONSOLE_PORT=$console_port
ORVANE_TEST_SSH_USER=$(id -un)
ORVANE_TEST_SSH_KEY=$dir/client_key
ORVANE_TEST_SSH_KNOWN_HOSTS=$dir/known_hosts
ENV
  echo "sshd on 127.0.0.1:$port, device consoles ($console_dialects) on ports ${ports#* } ($dir)"
}

stop() {
  local dir
  [ -f "$envfile" ] || return 0
  dir=$(sed -n 's/^ORVANE_TEST_SSH_DIR=//p' "$envfile")
  if [ -n "$dir" ] && [ -d "$dir" ]; then
    stop_daemon "$dir/sshd.pid"
    rm -rf "$dir"
  fi
  rm -f "$envfile"
}

run_test_server_action
