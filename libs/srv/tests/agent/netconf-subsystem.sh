#!/usr/bin/env bash
# The "netconf" subsystem of the test sshd: hands the session to the netconfd
# that the client names by its socket in ORVANE_TEST_NETCONF_SOCKET (sent as
# an environment variable on the channel, which the test sshd accepts), so
# each test process talks to a netconfd of its own behind the one sshd.
set -euo pipefail

socket=${ORVANE_TEST_NETCONF_SOCKET:-}
# A client that sends no variable, as NETCONF clients do, reaches the
# netconfd a test linked as the default in the sshd's folder (its HOME).
if [ -z "$socket" ] && [ -S "$HOME/netconf-default.sock" ]; then
  socket=$HOME/netconf-default.sock
fi
if [ -z "$socket" ] || [ ! -S "$socket" ]; then
  echo "netconf-subsystem.sh: ORVANE_TEST_NETCONF_SOCKET names no netconfd socket" >&2
  exit 1
fi
# netconf-subsystem picks the socket by the local port of the SSH connection.
local_port=${SSH_CONNECTION##* }
exec /usr/sbin/netconf-subsystem "--ncxserver-sockname=$local_port@$socket"
