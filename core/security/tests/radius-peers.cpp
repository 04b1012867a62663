// Starting and stopping the RADIUS servers of the tests.
#include "radius-peers.h"

#include "wait-until.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// True only for exit status 0. The redirection is appended as text, so in a chain of commands it
// covers just the last one.
static bool RunDiscardingOutput(const std::string &command)
{
   return system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// mkdtemp replaces the six X in place, inside the string's own buffer. An empty string means that
// no folder was made.
static std::string TemporaryFolder(const char *prefix)
{
   std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
   return (mkdtemp(pattern.data()) != nullptr) ? pattern : std::string();
}

RadiusNetwork::RadiusNetwork()
{
   // A new namespace has its loopback down; the addresses that address() adds to lo answer only
   // once it is up.
   if (m_subnet.unavailable().empty())
      RunDiscardingOutput("ip netns exec " + namespaceName() + " ip link set lo up");
}

std::string RadiusNetwork::address(int n) const
{
   char text[64];
   std::string result = m_subnet.silentAddress(n).toStringA(text);
   // The result of the add is ignored, so asking again for an address that lo already has still
   // returns its text.
   RunDiscardingOutput("ip netns exec " + namespaceName() + " ip addr add " + result + "/32 dev lo");
   return result;
}

FreeRadiusPeer::FreeRadiusPeer(const RadiusNetwork &network, int addressIndex, const char *secret)
    : m_dir(TemporaryFolder("ovradius")), m_address(network.address(addressIndex))
{
   std::string command = "bash " PROJECT_SOURCE_DIR "/scripts/radius-test-peer.sh start " + m_dir + " " + network.namespaceName() + " " +
                         m_address + " " + secret;
   FILE *output = popen(command.c_str(), "r");
   // The script's output has to begin with the port. Without a number there the port is 0, which
   // running() reports as not running.
   if ((output == nullptr) || (fscanf(output, "%d", &m_port) != 1))
      m_port = 0;
   if (output != nullptr)
      pclose(output);
}

// May be called more than once: the destructor runs it again after a test has stopped the server
// itself.
void FreeRadiusPeer::stop()
{
   RunDiscardingOutput("bash " PROJECT_SOURCE_DIR "/scripts/radius-test-peer.sh stop " + m_dir);
   m_port = 0;
}

FreeRadiusPeer::~FreeRadiusPeer()
{
   stop();
   RunDiscardingOutput("rm -rf " + m_dir);
}

RadiusFaultPeer::RadiusFaultPeer(const RadiusNetwork &network, int addressIndex, const char *secret, const char *fault)
    : m_dir(TemporaryFolder("ovradfault")), m_address(network.address(addressIndex))
{
   std::string portFile = m_dir + "/port";
   std::string script = CMAKE_CURRENT_SOURCE_DIR "/radius-fault-peer.py";
   m_pid = fork();
   if (m_pid == 0)
   {
      execlp("ip", "ip", "netns", "exec", network.namespaceName().c_str(), "/usr/bin/python3", script.c_str(), m_address.c_str(), secret,
             fault, portFile.c_str(), static_cast<char *>(nullptr));
      // Reached only when exec fails. _exit leaves out the exit handlers and stdio buffers the
      // child copied from the test program.
      _exit(127);
   }
   if (m_pid < 0)
      return;
   // The script reports its port through the file. While that is absent or empty the read fails
   // and m_port stays 0.
   WaitUntil([&] {
      std::ifstream in(portFile);
      return static_cast<bool>(in >> m_port);
   });
}

RadiusFaultPeer::~RadiusFaultPeer()
{
   // After a failed fork m_pid is -1, which kill would take as every process it may signal.
   if (m_pid > 0)
   {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
   }
   RunDiscardingOutput("rm -rf " + m_dir);
}
