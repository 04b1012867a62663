// A netconfd of the test process's own behind the test sshd's "netconf"
// subsystem: started in a folder under /tmp named by the process id, with
// the interfaces model and one interface "eth0" in its startup
// configuration, candidate as the target of changes, and stopped with the
// object (or with the process, should it crash). Its datastores read
// through ncclient give a second client's view of what the agent changed.
#pragma once

#include "sshd-peer.h"
#include "temp-folder.h"
#include "wait-until.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef NETCONF_DATASTORE_SCRIPT
#error NETCONF_DATASTORE_SCRIPT names the script that reads a datastore through ncclient
#endif

class NetconfdPeer
{
   TempFolder m_folder{"ovnetconfd." + std::to_string(getpid())};
   pid_t m_pid = -1;

   std::string socketPath() const { return m_folder.file("ncxserver.sock"); }

   bool accepts() const
   {
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address = {};
      address.sun_family = AF_UNIX;
      strncpy(address.sun_path, socketPath().c_str(), sizeof(address.sun_path) - 1);
      bool connected = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
      close(fd);
      return connected;
   }

   void writeStartupConfiguration() const
   {
      std::ofstream(m_folder.file("startup-cfg.xml"))
          << "<config xmlns=\"urn:ietf:params:xml:ns:netconf:base:1.0\">"
             "<interfaces xmlns=\"urn:ietf:params:xml:ns:yang:ietf-interfaces\"><interface><name>eth0</name>"
             "<description>seeded</description>"
             "<type xmlns:ianaift=\"urn:ietf:params:xml:ns:yang:iana-if-type\">ianaift:ethernetCsmacd</type>"
             "</interface></interfaces></config>\n";
   }

   std::vector<std::string> arguments(uint16_t sshPort) const
   {
      std::wstring user = SshdPeer::get().user();
      return {"netconfd", "--ncxserver-sockname=" + socketPath(),
              // Sessions arrive through the sshd's port, which netconfd must accept.
              "--port=" + std::to_string(sshPort), "--startup=" + m_folder.file("startup-cfg.xml"),
              "--log=" + m_folder.file("netconfd.log"), "--home=" + m_folder.path(), "--superuser=" + std::string(user.begin(), user.end()),
              "--target=candidate", "--module=ietf-interfaces", "--module=iana-if-type", "--access-control=off", "--log-level=info"};
   }

 public:
   // Why netconfd cannot serve the tests here, or empty when it can.
   static std::string missing()
   {
      if (access("/usr/sbin/netconfd", X_OK) != 0 || access("/usr/sbin/netconf-subsystem", X_OK) != 0)
         return "netconfd is not installed (Debian package netconfd)";
      if (system("/usr/bin/python3 -c 'import ncclient' 2>/dev/null") != 0)
         return "ncclient is not installed (Debian package python3-ncclient)";
      return std::string();
   }

   // Starts netconfd for sessions arriving at the test sshd's port; ready()
   // tells whether it listens.
   NetconfdPeer()
   {
      writeStartupConfiguration();
      // Everything the child needs is made before the fork: other threads may hold the allocator's lock.
      std::vector<std::string> args = arguments(SshdPeer::get().port());
      std::vector<char *> argv;
      for (std::string &arg : args)
         argv.push_back(arg.data());
      argv.push_back(nullptr);
      std::string output = m_folder.file("netconfd.out");
      m_pid = fork();
      if (m_pid == 0)
      {
         prctl(PR_SET_PDEATHSIG, SIGTERM);
         int log = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
         dup2(log, 1);
         dup2(log, 2);
         execv("/usr/sbin/netconfd", argv.data());
         _exit(127);
      }
      bool exited = false;
      if (!WaitUntil([&] { return accepts() || (exited = (waitpid(m_pid, nullptr, WNOHANG) == m_pid)); }, 10000) || exited)
         stop(exited);
   }
   ~NetconfdPeer() { stop(false); }
   NetconfdPeer(const NetconfdPeer &) = delete;
   NetconfdPeer &operator=(const NetconfdPeer &) = delete;

   bool ready() const { return m_pid > 0; }
   // A device that answers nothing until released, as a slow one would.
   void hold() const { kill(m_pid, SIGSTOP); }
   void release() const { kill(m_pid, SIGCONT); }
   std::string socket() const { return socketPath(); }

   // What netconfd logged, for a failure's message.
   std::string log() const
   {
      std::ifstream file(m_folder.file("netconfd.log"));
      std::ostringstream text;
      text << file.rdbuf();
      return text.str();
   }

   // The datastore ("running", "candidate") as ncclient reads it; empty
   // when it cannot.
   std::string datastore(const char *name) const
   {
      const char *env = getenv("ORVANE_TEST_SSH_ENV");
      std::string command = std::string("/usr/bin/python3 ") + NETCONF_DATASTORE_SCRIPT + " '" + ((env != nullptr) ? env : "") + "' '" +
                            socketPath() + "' " + name;
      FILE *pipe = popen(command.c_str(), "r");
      if (pipe == nullptr)
         return std::string();
      std::string output;
      char buffer[4096];
      for (size_t bytes; (bytes = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
         output.append(buffer, bytes);
      return (pclose(pipe) == 0) ? output : std::string();
   }

 private:
   void stop(bool exited)
   {
      if (m_pid <= 0)
         return;
      if (!exited)
      {
         kill(m_pid, SIGTERM);
         waitpid(m_pid, nullptr, 0);
      }
      m_pid = -1;
   }
};
