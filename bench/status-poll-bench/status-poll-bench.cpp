// One status pass over 10,000 nodes on a "POLLERS" pool of the default
// sizes (10 to 250 threads), every node's status poll started at once:
//   - 2,500 SNMP nodes whose SNMP requests go through the in-process test
//     agent (their SNMP proxy) to the loopback snmpd of the test script;
//   - 2,500 agent nodes on the loopback address, each with its own link to
//     the test agent;
//   - 5,000 nodes on unassigned addresses of a /19 in a network namespace
//     that never answers (SilentSubnet), each with only the ping of its
//     primary address ("enablePrimaryIPPing"), which the status poll makes
//     with 3 attempts of "ICMP.PingTimeout" (its default 1,500 ms).
// Beside it, in the same run, fping pings the dead half's addresses with the
// same attempts and time-out (-r 2 -B 1 -t 1500) at its shortest interval
// (-i 1). Goals: the dead half's polls (first start to last end) within 1.2
// times fping's wall time, and the whole pass within the 60 s status
// interval. The first pass takes the dead half down (with its network path
// checks); the later ones find it still down.
//   status-poll-bench
#include "bench-core-database.h"
#include "bench-core-main.h"
#include "bench-snmp-agent.h"
#include "network-namespace.h"
#include "test-agent.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-events-builder.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects-insert.h>
#include <ovcore-server.h>

#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int SNMP_NODES = 2500;
constexpr int AGENT_NODES = 2500;
constexpr int DEAD_NODES = 5000;
constexpr int PASSES = 3;
constexpr uint32_t PING_TIMEOUT_MS = 1500;
constexpr double FPING_RATIO_GOAL = 1.2;
constexpr double PASS_SECONDS_GOAL = 60;

using Clock = std::chrono::steady_clock;

enum class Kind
{
   SNMP,
   AGENT,
   DEAD
};

struct BenchNode
{
   std::shared_ptr<Node> node;
   Kind kind;
   double startSeconds = 0;
   double endSeconds = 0;
};

struct PassFigures
{
   double passSeconds = 0;
   // From the first dead node's poll start to the last one's end.
   double deadSeconds = 0;
   double deadPollMs = 0;
   double livePollMs = 0;
   int deadDown = 0;
   int liveUp = 0;
   double fpingSeconds = 0;
};

std::string LoadAverage()
{
   std::ifstream in("/proc/loadavg");
   double one = 0, five = 0, fifteen = 0;
   in >> one >> five >> fifteen;
   char text[64];
   snprintf(text, sizeof(text), "%.2f %.2f %.2f", one, five, fifteen);
   return text;
}

double Median(std::vector<double> values)
{
   if (values.empty())
      return 0;
   std::sort(values.begin(), values.end());
   return values[values.size() / 2];
}

std::shared_ptr<Node> InsertNode(const std::wstring &name, const InetAddress &address)
{
   auto node = std::make_shared<Node>(name.c_str(), address, 0);
   NetObjInsert(node, true, false);
   return node;
}

InetAddress SnmpNodeAddress(int i)
{
   return InetAddress(0x64400000 + static_cast<uint32_t>(i / 250) * 256 + static_cast<uint32_t>(i % 250) + 1);
}

// Dead, SNMP, dead, agent, ... so that both halves share the pass.
std::vector<BenchNode> MakeNodes(TestAgent &agent, const SilentSubnet &subnet)
{
   auto proxy = InsertNode(L"proxy", InetAddress::LOOPBACK);
   proxy->setCapabilities(NC_IS_NATIVE_AGENT);
   proxy->setAgentPort(agent.port());
   std::vector<BenchNode> nodes;
   for (int i = 0; i < DEAD_NODES; i++)
   {
      auto dead = InsertNode(L"dead-" + std::to_wstring(i), subnet.silentAddress(i));
      dead->setFlags(dead->getFlags() | NF_PING_PRIMARY_IP);
      nodes.push_back({dead, Kind::DEAD});
      int live = i / 2;
      if (i % 2 == 0)
      {
         InetAddress address = SnmpNodeAddress(live);
         char text[64];
         agent.config().options[std::string("snmp.redirect.") + address.toStringA(text)] = "127.0.0.1";
         auto node = InsertNode(L"snmp-" + std::to_wstring(live), address);
         node->setCapabilities(NC_IS_SNMP);
         node->setProxy(ProxyKind::SNMP, proxy->getId());
         node->setSnmpPort(bench_snmp::TheAgent().port);
         node->setSnmpVersion(SNMP_VERSION_2C);
         node->setSnmpSecurityContext(SNMP_SecurityContext("public"));
         nodes.push_back({node, Kind::SNMP});
      }
      else
      {
         auto node = InsertNode(L"agent-" + std::to_wstring(live), InetAddress::LOOPBACK);
         node->setCapabilities(NC_IS_NATIVE_AGENT);
         node->setAgentPort(agent.port());
         nodes.push_back({node, Kind::AGENT});
      }
   }
   return nodes;
}

void DrainEvents()
{
   while (Event *event = g_eventQueue.get())
      delete event;
}

// Every node's status poll queued at once, as the poll manager queues the
// polls that fall due together: taken pending first, then started on the
// pool. A poll is over when its node's status poll state is no longer
// pending (a poll may wait for a ping without a worker), which a scan of
// all nodes every millisecond notes.
double RunPass(std::vector<BenchNode> &nodes)
{
   Clock::time_point start = Clock::now();
   std::vector<std::function<void()>> tasks;
   for (BenchNode &entry : nodes)
   {
      entry.endSeconds = 0;
      entry.node->markStatusPollPending();
      tasks.push_back(
          [&entry, start]
          {
             entry.startSeconds = std::chrono::duration<double>(Clock::now() - start).count();
             entry.node->doStatusPoll(RegisterPoller(PollType::STATUS, std::static_pointer_cast<NetObj>(entry.node)));
          });
   }
   ThreadPoolExecuteTasks(g_pollerThreadPool, std::move(tasks));
   for (size_t running = nodes.size(); running > 0;)
   {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      double now = std::chrono::duration<double>(Clock::now() - start).count();
      running = 0;
      for (BenchNode &entry : nodes)
      {
         if (entry.endSeconds > 0)
            continue;
         if (entry.node->getPollState(0).isPending())
            running++;
         else
            entry.endSeconds = now;
      }
   }
   return std::chrono::duration<double>(Clock::now() - start).count();
}

void CountOutcomes(const std::vector<BenchNode> &nodes, PassFigures *figures)
{
   double firstDeadStart = 1e9, lastDeadEnd = 0;
   std::vector<double> deadPolls, livePolls;
   for (const BenchNode &entry : nodes)
   {
      bool down = (entry.node->getState() & DCSF_UNREACHABLE) != 0;
      double pollMs = (entry.endSeconds - entry.startSeconds) * 1000;
      if (entry.kind == Kind::DEAD)
      {
         firstDeadStart = std::min(firstDeadStart, entry.startSeconds);
         lastDeadEnd = std::max(lastDeadEnd, entry.endSeconds);
         deadPolls.push_back(pollMs);
         figures->deadDown += down ? 1 : 0;
      }
      else
      {
         livePolls.push_back(pollMs);
         uint32_t methodDown = (entry.kind == Kind::SNMP) ? NSF_SNMP_UNREACHABLE : NSF_AGENT_UNREACHABLE;
         figures->liveUp += (!down && !(entry.node->getState() & methodDown)) ? 1 : 0;
      }
   }
   figures->deadSeconds = lastDeadEnd - firstDeadStart;
   figures->deadPollMs = Median(deadPolls);
   figures->livePollMs = Median(livePolls);
}

// fping's wall time over the dead half; 0 when it cannot run.
double FpingSeconds(const std::vector<BenchNode> &nodes)
{
   std::string list = SQLiteFile("status-poll-fping.txt");
   {
      std::ofstream out(list);
      char text[64];
      for (const BenchNode &entry : nodes)
         if (entry.kind == Kind::DEAD)
            out << entry.node->getPrimaryIpAddress().toStringA(text) << "\n";
   }
   std::string command = "fping -q -r 2 -B 1 -i 1 -t " + std::to_string(PING_TIMEOUT_MS) + " -f " + list + " >/dev/null 2>&1";
   Clock::time_point start = Clock::now();
   int status = system(command.c_str());
   double seconds = std::chrono::duration<double>(Clock::now() - start).count();
   // fping exits 1 when some target did not answer, which is the case here.
   return (WIFEXITED(status) && (WEXITSTATUS(status) <= 1)) ? seconds : 0;
}

bool PrintSummary(const std::vector<PassFigures> &passes)
{
   bool met = true;
   for (size_t p = 0; p < passes.size(); p++)
   {
      const PassFigures &f = passes[p];
      double ratio = (f.fpingSeconds > 0) ? f.deadSeconds / f.fpingSeconds : 0;
      bool ratioMet = (f.fpingSeconds > 0) && (ratio <= FPING_RATIO_GOAL);
      bool passMet = f.passSeconds <= PASS_SECONDS_GOAL;
      bool outcomesRight = (f.deadDown == DEAD_NODES) && (f.liveUp == SNMP_NODES + AGENT_NODES);
      met = met && ratioMet && passMet && outcomesRight;
      printf("SP-1 pass %zu%s: pass %.1f s (goal at most %.0f s: %s); dead half %.1f s, fping %.1f s, ratio %.2f (goal at most %.1f: %s); "
             "median poll, queued to done: dead %.0f ms, live %.0f ms; %d of %d dead nodes down, %d of %d live nodes up\n",
             p + 1, (p == 0) ? " (the dead half goes down)" : "", f.passSeconds, PASS_SECONDS_GOAL, passMet ? "met" : "MISSED",
             f.deadSeconds, f.fpingSeconds, ratio, FPING_RATIO_GOAL, ratioMet ? "met" : "MISSED", f.deadPollMs, f.livePollMs, f.deadDown,
             DEAD_NODES, f.liveUp, SNMP_NODES + AGENT_NODES);
   }
   return met;
}
} // namespace

int BenchMain(int, char **)
{
   signal(SIGPIPE, SIG_IGN);
   if (!StartCoreDatabase("status-poll.db"))
   {
      printf("SP-1: the benchmark database cannot be made\n");
      return 1;
   }
   if (bench_snmp::TheAgent().port == 0)
   {
      printf("SP-1: no snmpd of the test script can be had\n");
      return 1;
   }
   SilentSubnet subnet(19);
   if (!subnet.unavailable().empty())
   {
      printf("SP-1: %s; the benchmark needs the silent subnet\n", subnet.unavailable().c_str());
      return 1;
   }
   TestAgent agent;
   if (!agent.start())
   {
      printf("SP-1: the test agent does not start\n");
      return 1;
   }
   g_icmpPingTimeout = PING_TIMEOUT_MS;
   g_pollerThreadPool = ThreadPoolCreate(L"POLLERS", 10, 250, 0x40000);
   std::vector<BenchNode> nodes = MakeNodes(agent, subnet);
   printf("SP-1: %d SNMP nodes through the test agent, %d agent nodes, %d dead nodes; load %s\n", SNMP_NODES, AGENT_NODES, DEAD_NODES,
          LoadAverage().c_str());
   fflush(stdout);

   std::vector<PassFigures> passes;
   for (int p = 0; p < PASSES; p++)
   {
      PassFigures figures;
      figures.passSeconds = RunPass(nodes);
      CountOutcomes(nodes, &figures);
      DrainEvents();
      figures.fpingSeconds = FpingSeconds(nodes);
      printf("SP-1 pass %d done: %.1f s, fping %.1f s; load %s\n", p + 1, figures.passSeconds, figures.fpingSeconds, LoadAverage().c_str());
      fflush(stdout);
      passes.push_back(figures);
   }
   bool met = PrintSummary(passes);
   ThreadPoolDestroy(g_pollerThreadPool);
   agent.stop();
   return met ? 0 : 1;
}
