// The samba domain controller of the tests: provisioned with samba-tool, started in the
// foreground inside its namespace, and stopped by its process id.
#include "samba-dc-peer.h"

#include "ldap-tool.h"
#include "network-namespace.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

// Never fails outright: the first step that does not succeed leaves its reason in m_unavailable
// and the later ones are not tried. The destructor copes with each of these states.
SambaDomainController::SambaDomainController() : m_namespace("ovdc", PeerNetwork())
{
   if (!m_namespace.unavailable().empty())
   {
      m_unavailable = m_namespace.unavailable();
      return;
   }
   // A new namespace starts with its loopback down.
   if (!m_namespace.run("ip link set lo up"))
   {
      m_unavailable = "the namespace's loopback cannot be brought up";
      return;
   }
   char pattern[] = "/tmp/orvane-samba-XXXXXX";
   if (mkdtemp(pattern) == nullptr)
   {
      m_unavailable = "no temporary folder";
      return;
   }
   // Set only once the folder exists, so the destructor removes nothing that was not made here.
   m_folder = pattern;
   if (!RunQuietly("command -v samba") || !RunQuietly("command -v samba-tool") || !RunQuietly("command -v ldapadd"))
      m_unavailable = "samba, samba-tool or ldap-utils is not installed (scripts/setup-debian.sh installs them)";
   else if (!provision())
      m_unavailable = "samba-tool could not provision the domain (see " + m_folder + "/provision.log)";
   else if (!start())
      m_unavailable = "samba did not serve LDAP within a minute (see " + m_folder + "/samba.log)";
}

SambaDomainController::~SambaDomainController()
{
   // The server is stopped first, as it would go on writing into the folder while that is being
   // removed.
   stop();
   if (!m_folder.empty())
      RunQuietly("rm -rf " + m_folder);
}

bool SambaDomainController::provision()
{
   // Its output goes to its log, so that a failure can be read there.
   return system(("ip netns exec " + m_namespace.name() + " samba-tool domain provision --realm=ORV.TEST --domain=ORV --server-role=dc" +
                  " --dns-backend=NONE --adminpass='" + ADMIN_PASSWORD + "' --targetdir=" + m_folder + "/dc" + " > " + m_folder +
                  "/provision.log 2>&1")
                     .c_str()) == 0;
}

bool SambaDomainController::start()
{
   std::string conf = m_folder + "/dc/etc/smb.conf";
   std::string log = m_folder + "/samba.log";
   // execlp uses no shell, so this reaches samba as one argument, spaces included. The %m is left
   // for samba to fill in.
   std::string logFile = "--option=log file = " + m_folder + "/log.%m";
   pid_t pid = fork();
   if (pid == 0)
   {
      freopen(log.c_str(), "a", stdout);
      freopen(log.c_str(), "a", stderr);
      // "ip netns exec" replaces itself with samba, and --foreground keeps samba from detaching,
      // so the pid from fork is that of samba's master.
      execlp("ip", "ip", "netns", "exec", m_namespace.name().c_str(), "samba", "-s", conf.c_str(), "--foreground", "--no-process-group",
             "--option=ldap server require strong auth = no", logFile.c_str(), static_cast<char *>(nullptr));
      _exit(127);
   }
   m_pid = pid;
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
   while (std::chrono::steady_clock::now() < deadline)
   {
      // A return of the pid means that samba has ended and is now reaped. Its number may be given
      // to another process, so it is cleared before stop() could signal it.
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
      {
         m_pid = -1;
         return false;
      }
      // A bind and a search as the administrator, not just an open port, show that the directory
      // answers.
      if (RunQuietly("ldapsearch -x -H " + uri() + " -D " + ADMIN_DN + " -w '" + ADMIN_PASSWORD + "' -b " + BASE_DN + " -s base dn"))
         return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
   }
   // The process is still running here and m_pid still set; the destructor ends it.
   return false;
}

// samba's workers end with their master; the namespace goes once none is
// left in it.
void SambaDomainController::stop()
{
   if (m_pid <= 0)
      return;
   kill(m_pid, SIGTERM);
   waitpid(m_pid, nullptr, 0);
   m_pid = -1;
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
   // The test succeeds once the list of process ids is empty. After 20 seconds the wait is given
   // up.
   while (std::chrono::steady_clock::now() < deadline && !RunQuietly("test -z \"$(ip netns pids " + m_namespace.name() + ")\""))
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

std::string SambaDomainController::uri() const
{
   char text[64];
   return std::string("ldap://") + m_namespace.farEnd().toStringA(text);
}

bool SambaDomainController::run(const std::string &command, const std::string &input) const
{
   return RunLdapTool(command, uri(), ADMIN_DN, ADMIN_PASSWORD, input, m_folder);
}
