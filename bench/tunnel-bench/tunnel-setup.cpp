// The server core's tunnel listener on a SQLite database of its own, the
// agents without certificates (they wait unbound), and `openssl s_server`
// with the listener's certificate and key as the baseline.
#include "tunnel-setup.h"
#include "tls-agent-swarm.h"

#include "bench-core-database.h"
#include "bench-cpu-time.h"
#include "free-port.h"

#include <ovcore-comm-traffic.h>
#include <ovcore-comm-tunnels.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-config.h>
#include <ovcore-events-templates.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-nodes-unbound-tunnels.h>
#include <ovcore-security-ca.h>
#include <ovcore-security.h>
#include <ovcore-server.h>
#include <ovshutdown.h>
#include <ovthreadpool.h>
#include <ovunicode.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Measures how fast many agents can set up tunnels with a server core running in this same
// process, against bare TLS handshakes with a child `openssl s_server`. RunTunnelSetupBench takes
// the baseline, the mass set-up, an idle period and the unbound-tunnel passes in turn, with one
// swarm supplying the clients for all of them. On success it leaves the server running, as the
// proxy bench uses the same port next, and StopTunnelServer closes it down afterwards.
extern char **environ;
void SetServerStartupCompleted();

namespace
{
// s_server answers one client at a time, so more attempts in flight only
// overflow its queue.
const int BASELINE_IN_FLIGHT = 64;

bool Accepts(uint16_t port)
{
   int s = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in sa = {};
   sa.sin_family = AF_INET;
   sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   sa.sin_port = htons(port);
   bool connected = connect(s, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) == 0;
   close(s);
   return connected;
}

bool WaitUntilAccepting(uint16_t port)
{
   // 100 probes with 100 ms between them give a server about 10 s to open its port; each probe is
   // a TCP connect without a handshake.
   for (int i = 0; i < 100; i++)
   {
      if (Accepts(port))
         return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
   }
   return false;
}

// `openssl s_server` in its web page mode, which serves one client after the
// other and never waits on its standard input.
class OpensslServer
{
 public:
   OpensslServer(const std::string &folder, uint16_t port)
   {
      std::string accept = "127.0.0.1:" + std::to_string(port);
      std::string certificate = folder + "/server.crt";
      std::string key = folder + "/server.key";
      const char *argv[] = {"openssl", "s_server",          "-quiet", "-www",      "-accept", accept.c_str(),
                            "-cert",   certificate.c_str(), "-key",   key.c_str(), nullptr};
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      for (int fd : {0, 1, 2})
         posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", (fd == 0) ? O_RDONLY : O_WRONLY, 0);
      // posix_spawnp returns an error number and may leave the pid unspecified on failure, so it
      // is set back to -1: started() and the destructor take a positive value to mean a child that
      // must be ended.
      if (posix_spawnp(&m_pid, "openssl", &actions, nullptr, const_cast<char **>(argv), environ) != 0)
         m_pid = -1;
      posix_spawn_file_actions_destroy(&actions);
   }
   ~OpensslServer()
   {
      if (m_pid > 0)
      {
         kill(m_pid, SIGTERM);
         waitpid(m_pid, nullptr, 0);
      }
   }
   bool started() const { return m_pid > 0; }

 private:
   pid_t m_pid = -1;
};

// The agents and the server share this process, so an open tunnel takes two descriptors: 5000
// agents need about 10000. The soft limit can go up to the hard one without privileges.
void RaiseOpenFileLimit()
{
   rlimit limit;
   getrlimit(RLIMIT_NOFILE, &limit);
   limit.rlim_cur = limit.rlim_max;
   setrlimit(RLIMIT_NOFILE, &limit);
}

bool StartTunnelServer(const std::string &folder, uint16_t port)
{
   if (!StartCoreDatabase("tunnels.db") || !InitIdTable() || !LoadEventTemplates())
      return false;
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 8, 32);
   g_agentConnectionThreadPool = ThreadPoolCreate(L"AGENT", 32, 256);
   utf8_to_wchar((folder + "/server.crt").c_str(), -1, g_tunnelCertificate.certificate, MAX_PATH);
   utf8_to_wchar((folder + "/server.key").c_str(), -1, g_tunnelCertificate.key, MAX_PATH);
   EVP_PKEY *key = nullptr;
   if (!LoadServerCertificate(&key))
      return false;
   LoadInternalCACertificate();
   InitCertificates();
   // StartTunnelListener takes no port argument, so the port has to be in the configuration before
   // it is called.
   ConfigWriteStr(L"AgentTunnels.ListenPort", std::to_wstring(port).c_str(), true);
   SetServerStartupCompleted();
   StartTunnelListener();
   return WaitUntilAccepting(port);
}

// The server notices only after a while that its clients have gone, so the count is polled for up
// to 30 s (300 times 100 ms). It is read once more after the loop, so tunnels that end during the
// last sleep still count as gone.
bool WaitForNoTunnels()
{
   for (int i = 0; (i < 300) && (GetAgentTunnelCount(AgentTunnelKind::ALL, false) > 0); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
   return GetAgentTunnelCount(AgentTunnelKind::ALL, false) == 0;
}

// Seconds of one pass of the scheduled handling of unbound tunnels, all of
// them past their idle time, with that time-out action.
double UnboundTunnelPass(int action)
{
   ConfigWriteInt(L"AgentTunnels.UnboundTunnelTimeout", 0, true);
   ConfigWriteInt(L"AgentTunnels.UnboundTunnelTimeoutAction", action, true);
   auto start = std::chrono::steady_clock::now();
   ProcessUnboundTunnels();
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PrintRun(const char *name, const SwarmResult &result, int agents)
{
   printf("  %-34s %6d of %d in %6.2f s  %8.1f /s  (%d attempts again)\n", name, result.completed, agents, result.seconds,
          result.perSecond(), result.retries);
   fflush(stdout);
}
} // namespace

bool RunTunnelSetupBench(const std::string &folder, const TunnelSetupOptions &options, uint16_t tunnelPort)
{
   RaiseOpenFileLimit();
   printf("\nTunnel set-up: %d agents at once, %d client threads\n", options.agents, options.clientThreads);
   TlsAgentSwarm swarm(folder + "/server.crt", options.clientThreads);

   uint16_t baselinePort = FreeLoopbackPort(SOCK_STREAM);
   SwarmResult baseline;
   {
      // The block's end stops s_server and waits for it to exit, so it takes no CPU from the
      // tunnel cases.
      OpensslServer server(folder, baselinePort);
      if (!server.started() || !WaitUntilAccepting(baselinePort))
      {
         fprintf(stderr, "tunnel-bench: openssl s_server did not start\n");
         return false;
      }
      baseline = swarm.run(baselinePort, options.agents, BASELINE_IN_FLIGHT, false);
   }
   PrintRun("raw TLS handshakes, s_server", baseline, options.agents);

   if (!StartTunnelServer(folder, tunnelPort))
   {
      fprintf(stderr, "tunnel-bench: the tunnel listener did not start\n");
      return false;
   }
   SwarmResult tunnels = swarm.run(tunnelPort, options.agents, options.agents, true);
   PrintRun("tunnels set up (unbound)", tunnels, options.agents);

   int open = GetAgentTunnelCount(AgentTunnelKind::ALL, false);
   double cpuBefore = ProcessCpuSeconds();
   std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
   double cpu = ProcessCpuSeconds() - cpuBefore;
   // The CPU is that of the whole process, client side included. 0.5 CPU s over 10 s with 5000
   // tunnels gives 0.5 / 10 / 5000 * 1e6 = 10 us; with no tunnel open the figure is 0.
   double perTunnel = (open > 0) ? cpu / options.idleSeconds / open * 1e6 : 0;
   printf("  %-34s %6d tunnels, %.3f CPU s in %d s: %.2f us CPU per tunnel per second\n", "idle tunnels", open, cpu, options.idleSeconds,
          perTunnel);

   // 1200 set-ups/s against 2000 handshakes/s give 0.60, which meets the goal. The verdict is only
   // printed and does not affect the return value.
   double ratio = (baseline.perSecond() > 0) ? tunnels.perSecond() / baseline.perSecond() : 0;
   printf("  %-34s %5.2fx  (goal >= 0.5x: %s)\n", "set-ups / raw handshakes", ratio, (ratio >= 0.5) ? "met" : "NOT met");
   fflush(stdout);

   // The first set has to be gone before the second connects, or its tunnels would be counted in
   // waiting and handled in the timed passes.
   swarm.drop();
   if (!WaitForNoTunnels())
   {
      fprintf(stderr, "tunnel-bench: the server kept tunnels of agents gone\n");
      return false;
   }
   SwarmResult unbound = swarm.run(tunnelPort, options.unboundTunnels, options.unboundTunnels, true);
   int waiting = GetAgentTunnelCount(AgentTunnelKind::ALL, false);
   // The events pass goes first because the resets end the tunnels that both passes need.
   double eventPass = UnboundTunnelPass(1);
   double resetPass = UnboundTunnelPass(0);
   printf("  %-34s %6d tunnels: events %.1f ms, resets %.1f ms\n", "unbound-tunnel pass", waiting, eventPass * 1000, resetPass * 1000);
   fflush(stdout);
   swarm.drop();
   // Both sets must have connected in full; the final wait for the server to let go of its tunnels
   // runs only if they did.
   return (tunnels.completed == options.agents) && (unbound.completed == options.unboundTunnels) && WaitForNoTunnels();
}

// BenchMain calls this whatever the benches returned, and only after the proxy bench, which still
// needs the listener.
void StopTunnelServer()
{
   InitiateProcessShutdown();
   CloseAgentTunnels();
}
