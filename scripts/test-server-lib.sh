# Shared by the throw-away test servers (pg-, snmpd- and sshd-test-server.sh),
# sourced with the script's arguments after `set -euo pipefail`:
#   . "$(dirname "$0")/test-server-lib.sh" "$@"
# It checks the command line ("start|stop <state-dir>", giving $action and
# $state) and offers free loopback ports, stopping a daemon by its pid file
# and the final dispatch to the script's start and stop functions.

action=${1:-}
state=${2:-}
if [ -z "$action" ] || [ -z "$state" ]; then
  echo "usage: $0 start|stop <state-dir>" >&2
  exit 2
fi

# A port below the kernel's ephemeral range, where the tests' own listeners
# on port 0 and every outgoing connection take theirs, so that a peer's pick
# meets only another peer's.
random_peer_port() {
  local low
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range
  if [ "$low" -gt 12000 ]; then
    echo $((10000 + RANDOM % (low - 10000)))
  else
    echo $((20000 + RANDOM % 40000))
  fi
}

# A TCP port nothing answers on; the daemon's own failure to bind covers the race.
free_tcp_port() {
  local port
  while true; do
    port=$(random_peer_port)
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
}

# A UDP port nothing is bound to; the daemon's own failure to bind covers the race.
free_udp_port() {
  local port
  while true; do
    port=$(random_peer_port)
    if ! ss -Hlun "sport = :$port" 2>/dev/null | grep -q .; then
      echo "$port"
      return
    fi
  done
}

# Asks the daemon to end, waits up to five seconds, then kills it.
stop_daemon() {
  local pidfile=$1 pid
  [ -s "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

run_test_server_action() {
  case "$action" in
    start) start ;;
    stop) stop ;;
    *)
      echo "usage: $0 start|stop <state-dir>" >&2
      exit 2
      ;;
  esac
}
