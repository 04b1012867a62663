// The samba domain controller of the tests: provisioned with samba-tool, started in the
// foreground inside the subnet's namespace, and stopped by its process id.
#include "samba-dc-peer.h"

#include "ldap-tool.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace
{
// What the subnet's namespace is called: SilentSubnet names it after the process.
std::string SubnetNamespace()
{
   return "ovsilent" + std::to_string(getpid());
}
} // namespace

SambaDomainController::SambaDomainController() : m_subnet(std::make_unique<SilentSubnet>()), m_namespace(SubnetNamespace())
{
   if (!m_subnet->unavailable().empty())
   {
      m_unavailable = m_subnet->unavailable();
      return;
   }
   char text[64];
   m_address = m_subnet->silentAddress(0).toStringA(text);
   std::string inNamespace = "ip netns exec " + m_namespace + " ";
   if (!RunTestCommand(inNamespace + "ip link set lo up") || !RunTestCommand(inNamespace + "ip addr add " + m_address + "/32 dev lo"))
   {
      m_unavailable = "the controller's address cannot be set in the namespace";
      return;
   }
   char pattern[] = "/tmp/orvane-samba-XXXXXX";
   if (mkdtemp(pattern) == nullptr)
   {
      m_unavailable = "no temporary folder";
      return;
   }
   m_folder = pattern;
   if (!RunTestCommand("command -v samba && command -v samba-tool && command -v ldapadd"))
      m_unavailable = "samba, samba-tool or ldap-utils is not installed (scripts/setup-debian.sh installs them)";
   else if (!provision())
      m_unavailable = "samba-tool could not provision the domain (see " + m_folder + "/provision.log)";
   else if (!start())
      m_unavailable = "samba did not serve LDAP within a minute (see " + m_folder + "/samba.log)";
}

SambaDomainController::~SambaDomainController()
{
   stop();
   if (!m_folder.empty())
      RunTestCommand("rm -rf " + m_folder);
}

bool SambaDomainController::provision()
{
   return RunTestCommand("ip netns exec " + m_namespace + " samba-tool domain provision --realm=ORV.TEST --domain=ORV --server-role=dc" +
                  " --dns-backend=NONE --adminpass='" + ADMIN_PASSWORD + "' --targetdir=" + m_folder + "/dc" +
                  " > " + m_folder + "/provision.log 2>&1");
}

bool SambaDomainController::start()
{
   std::string conf = m_folder + "/dc/etc/smb.conf";
   std::string log = m_folder + "/samba.log";
   std::string logFile = "--option=log file = " + m_folder + "/log.%m";
   pid_t pid = fork();
   if (pid == 0)
   {
      freopen(log.c_str(), "a", stdout);
      freopen(log.c_str(), "a", stderr);
      execlp("ip", "ip", "netns", "exec", m_namespace.c_str(), "samba", "-s", conf.c_str(), "--foreground", "--no-process-group",
             "--option=ldap server require strong auth = no", logFile.c_str(), static_cast<char *>(nullptr));
      _exit(127);
   }
   m_pid = pid;
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
   while (std::chrono::steady_clock::now() < deadline)
   {
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
      {
         m_pid = -1;
         return false;
      }
      if (RunTestCommand("ldapsearch -x -H " + uri() + " -D " + ADMIN_DN + " -w '" + ADMIN_PASSWORD + "' -b " + BASE_DN + " -s base dn"))
         return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
   }
   return false;
}

// samba's workers end with their master; the namespace goes with the
// subnet once none is left in it.
void SambaDomainController::stop()
{
   if (m_pid <= 0)
      return;
   kill(m_pid, SIGTERM);
   waitpid(m_pid, nullptr, 0);
   m_pid = -1;
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
   while (std::chrono::steady_clock::now() < deadline && !RunTestCommand("test -z \"$(ip netns pids " + m_namespace + ")\""))
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

std::string SambaDomainController::uri() const
{
   return "ldap://" + m_address;
}

bool SambaDomainController::run(const std::string &command, const std::string &input) const
{
   return RunLdapTool(command, uri(), ADMIN_DN, ADMIN_PASSWORD, input, m_folder);
}
