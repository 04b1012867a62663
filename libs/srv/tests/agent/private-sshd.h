// A test sshd of the test process's own (scripts/sshd-test-server.sh in a
// folder named by the process id, stopped when the process exits), for the
// tests whose NETCONF client names no netconfd, as the netconf subagent's
// does not: the "netconf" subsystem then takes the netconfd linked as the
// default in the sshd's folder, and a shared sshd would hand one process's
// sessions to another's netconfd. Call UsePrivateSshd before the first use
// of SshdPeer: it points ORVANE_TEST_SSH_ENV at the private sshd.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#ifndef SSHD_TEST_SERVER_SCRIPT
#error SSHD_TEST_SERVER_SCRIPT names scripts/sshd-test-server.sh
#endif

// True when the private sshd runs (started on the first call).
inline bool UsePrivateSshd()
{
   static const std::string state = "/tmp/ovsshd-private." + std::to_string(getpid());
   static const bool started = []
   {
      if (std::system(("bash " SSHD_TEST_SERVER_SCRIPT " start " + state + " >/dev/null 2>&1").c_str()) != 0)
         return false;
      setenv("ORVANE_TEST_SSH_ENV", (state + "/ssh.env").c_str(), 1);
      std::atexit([] { std::system(("bash " SSHD_TEST_SERVER_SCRIPT " stop " + state + " >/dev/null 2>&1; rm -rf " + state).c_str()); });
      return true;
   }();
   return started;
}
