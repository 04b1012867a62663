#!/usr/bin/python3
# Prints one datastore of a test netconfd as ncclient reads it, so tests can
# check what went through the test agent against a second NETCONF client:
#   netconf-datastore.py <ssh.env> <netconfd socket> running|candidate
# It logs in to the test sshd (scripts/sshd-test-server.sh) with the env
# file's user and key and names the netconfd by the socket as the sshd's
# "netconf" subsystem expects (libs/srv/tests/agent/netconf-subsystem.sh).
import sys

import paramiko
from ncclient import manager


def read_env(path):
    env = {}
    with open(path) as lines:
        for line in lines:
            name, _, value = line.strip().partition("=")
            env[name] = value
    return env


def main():
    env_file, socket, datastore = sys.argv[1:4]
    env = read_env(env_file)
    invoke_subsystem = paramiko.Channel.invoke_subsystem

    def with_netconfd_socket(channel, name):
        channel.set_environment_variable("ORVANE_TEST_NETCONF_SOCKET", socket)
        return invoke_subsystem(channel, name)

    paramiko.Channel.invoke_subsystem = with_netconfd_socket
    # The host key is the sshd's throw-away one on loopback, not in any known-hosts file ncclient reads.
    with manager.connect(host=env["ORVANE_TEST_SSH_HOST"], port=int(env["ORVANE_TEST_SSH_PORT"]), username=env["ORVANE_TEST_SSH_USER"],
                         key_filename=env["ORVANE_TEST_SSH_KEY"], hostkey_verify=False, look_for_keys=False, allow_agent=False, timeout=20) as session:
        print(session.get_config(source=datastore).data_xml)


if __name__ == "__main__":
    main()
