// A node's reads as data collection makes them, beside their peers, in one
// run on the loopback snmpd of scripts/snmpd-test-server.sh (the bench
// table: three columns of 1,000 rows):
// - getMetricFromSNMP for 10,000 items, a new transport for each value as
//   the node makes it, beside a GET loop of our SNMP library on one reused
//   transport (and, to show what a new transport costs the agent and the
//   library alone, on a new one a GET) and beside net-snmp's snmpget (one process a GET, timed over
//   the first 500 OIDs) with the same OIDs; goal: at least 0.8 of the
//   reused loop's rate;
// - getTableFromSNMP of the 1,000-row table beside `snmpbulkwalk -Cr50` of
//   the same table; goal: at most 2 times its time;
// - getMetricFromAgent through the test agent program with 1 and 50
//   collector threads sharing the node's agent connection;
// - one tick of every due test (status, configuration, discovery, routing
//   table, topology, ICMP) over 100,000 nodes, none of them due, as the
//   poll manager asks between polls.
// Each case runs REPETITIONS times, interleaved in rotating order; the
// figures are medians.
//
// The agent: ORVANE_BENCH_SNMP_ENV names an env file of the script;
// without it the bench starts its own agent and stops it at the end.
#include "agent-process.h"
#include "bench-core-main.h"
#include "bench-peer-runs.h"
#include "bench-snmp-agent.h"
#include "kernel/config-internal.h"

#include <ovcore-datacoll-table.h>
#include <ovcore-nodes-node.h>
#include <ovsnmp-request.h>
#include <ovsrvflags.h>
#include <ovtable.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
const int REPETITIONS = 5;
const int SNMP_ITEMS = 10000;
const int SNMPGET_PROCESSES = 500;
const int AGENT_READS = 20000;
const int TICK_NODES = 100000;

std::wstring Wide(const std::string &s)
{
   return std::wstring(s.begin(), s.end());
}

// The bench table's cells, column by column, repeated to the count.
std::vector<std::string> ItemOids(int count)
{
   std::vector<std::string> oids;
   for (int i = 0; static_cast<int>(oids.size()) < count; i++)
      oids.push_back(bench_snmp::TheAgent().benchTable + "." + std::to_string(i / 1000 % 3 + 1) + "." + std::to_string(i % 1000 + 1));
   return oids;
}

std::string Target()
{
   return "127.0.0.1:" + std::to_string(bench_snmp::TheAgent().port);
}

std::shared_ptr<Node> SnmpNode()
{
   auto node = std::make_shared<Node>(L"bench-device", InetAddress::LOOPBACK, 0);
   node->setCapabilities(NC_IS_SNMP);
   node->setSnmpVersion(SNMP_VERSION_2C);
   node->setSnmpPort(bench_snmp::TheAgent().port);
   node->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   return node;
}

struct Figures
{
   std::vector<double> node, reused, fresh, snmpget, table, bulkwalk, agent1, agent50, tick;
};

bool NodeMetrics(Node &node, const std::vector<std::wstring> &oids)
{
   wchar_t value[256];
   for (const std::wstring &oid : oids)
      if (node.getMetricFromSNMP(0, SNMP_VERSION_DEFAULT, oid.c_str(), value, 256, 0, nullptr, nullptr) != DCE_SUCCESS)
         return false;
   return true;
}

std::unique_ptr<SNMP_UDPTransport> LibraryTransport()
{
   auto transport = std::make_unique<SNMP_UDPTransport>();
   transport->createUDPTransport(InetAddress::LOOPBACK, bench_snmp::TheAgent().port);
   transport->setSnmpVersion(SNMP_VERSION_2C);
   transport->setSecurityContext(new SNMP_SecurityContext("public"));
   return transport;
}

bool LibraryGet(SNMP_Transport *transport, const std::wstring &oid)
{
   wchar_t value[256];
   return SnmpGetEx(transport, oid.c_str(), nullptr, 0, value, sizeof(value), SG_STRING_RESULT) == SNMP_ERR_SUCCESS;
}

bool ReusedLoop(const std::vector<std::wstring> &oids)
{
   std::unique_ptr<SNMP_UDPTransport> transport = LibraryTransport();
   for (const std::wstring &oid : oids)
      if (!LibraryGet(transport.get(), oid))
         return false;
   return true;
}

bool FreshTransportLoop(const std::vector<std::wstring> &oids)
{
   for (const std::wstring &oid : oids)
      if (!LibraryGet(LibraryTransport().get(), oid))
         return false;
   return true;
}

bool SnmpgetProcesses(const std::vector<std::string> &oids)
{
   for (int i = 0; i < SNMPGET_PROCESSES; i++)
      if (!RunTool({"snmpget", "-v2c", "-c", "public", "-On", Target(), oids[i]}))
         return false;
   return true;
}

bool NodeTable(Node &node)
{
   std::wstring base = Wide(bench_snmp::TheAgent().benchTable);
   std::vector<DCTableColumn> columns = {DCTableColumn(L"INDEX", DCI_DATA_TYPE_INT32 | TCF_INSTANCE_COLUMN, (base + L".1").c_str()),
                                         DCTableColumn(L"NAME", DCI_DATA_TYPE_STRING, (base + L".2").c_str()),
                                         DCTableColumn(L"COUNT", DCI_DATA_TYPE_UINT32, (base + L".3").c_str())};
   std::shared_ptr<Table> table;
   DataCollectionError rc = node.getTableFromSNMP(0, SNMP_VERSION_DEFAULT, (base + L".1").c_str(), columns, &table, nullptr, true, nullptr);
   return (rc == DCE_SUCCESS) && (table->getNumRows() == 1000);
}

bool AgentReads(Node &node, int collectors)
{
   std::atomic<int> failures{0};
   std::vector<std::thread> threads;
   for (int t = 0; t < collectors; t++)
      threads.emplace_back([&] {
         wchar_t value[256];
         for (int i = 0; i < AGENT_READS / collectors; i++)
            if (node.getMetricFromAgent(L"Agent.Version", value, 256) != DCE_SUCCESS)
               failures++;
      });
   for (std::thread &thread : threads)
      thread.join();
   return failures == 0;
}

// Every node's due tests once; the first tick takes the polls that are due
// at once, the ones after it find none.
bool DueTestTick(const std::vector<std::shared_ptr<Node>> &nodes)
{
   for (const std::shared_ptr<Node> &node : nodes)
   {
      node->lockForStatusPoll();
      node->lockForConfigurationPoll();
      node->lockForDiscoveryPoll();
      node->lockForRoutingTablePoll();
      node->lockForTopologyPoll();
      node->lockForIcmpPoll();
   }
   return true;
}

void PrintRow(const char *what, double seconds, int operations, const char *unit)
{
   printf("  %-58s %9.3f s  %9.0f %s/s\n", what, seconds, operations / seconds, unit);
}
} // namespace

int BenchMain(int, char **)
{
   signal(SIGPIPE, SIG_IGN);
   // Read by every agent connection; without a database only the cache answers.
   ConfigCache().store(L"DBWriter.MaxQueueSize", L"0");
   if ((bench_snmp::TheAgent().port == 0) || bench_snmp::TheAgent().benchTable.empty())
   {
      fprintf(stderr, "node-read-bench: no snmpd with the bench table could be started (scripts/snmpd-test-server.sh)\n");
      return 1;
   }
   BenchAgentProcess agentProgram({});
   if (agentProgram.port() == 0)
   {
      fprintf(stderr, "node-read-bench: the test agent program did not start\n");
      return 1;
   }
   std::vector<std::string> oids = ItemOids(SNMP_ITEMS);
   std::vector<std::wstring> wideOids;
   for (const std::string &oid : oids)
      wideOids.push_back(Wide(oid));
   std::shared_ptr<Node> device = SnmpNode();
   auto agentNode = std::make_shared<Node>(L"bench-agent", InetAddress::LOOPBACK, 0);
   agentNode->setCapabilities(NC_IS_NATIVE_AGENT);
   agentNode->setAgentPort(agentProgram.port());

   std::vector<std::shared_ptr<Node>> tickNodes;
   for (int i = 0; i < TICK_NODES; i++)
      tickNodes.push_back(std::make_shared<Node>(L"tick", InetAddress(0x0A000000 + static_cast<uint32_t>(i)), 0));
   bool failed = false;
   DueTestTick(tickNodes);

   Figures f;
   // Each repetition starts at the next case, so that no case always
   // follows the same one.
   std::vector<std::pair<std::vector<double> *, std::function<double()>>> cases = {
       {&f.node, [&] { return Seconds([&] { return NodeMetrics(*device, wideOids); }, &failed); }},
       {&f.reused, [&] { return Seconds([&] { return ReusedLoop(wideOids); }, &failed); }},
       {&f.fresh, [&] { return Seconds([&] { return FreshTransportLoop(wideOids); }, &failed); }},
       {&f.snmpget, [&] { return Seconds([&] { return SnmpgetProcesses(oids); }, &failed) * SNMP_ITEMS / SNMPGET_PROCESSES; }},
       {&f.table, [&] { return Seconds([&] { return NodeTable(*device); }, &failed); }},
       {&f.bulkwalk,
        [&] {
           return Seconds([&] { return RunTool({"snmpbulkwalk", "-v2c", "-c", "public", "-On", "-Cr50", Target(), bench_snmp::TheAgent().benchTable}); },
                          &failed);
        }},
       {&f.agent1, [&] { return Seconds([&] { return AgentReads(*agentNode, 1); }, &failed); }},
       {&f.agent50, [&] { return Seconds([&] { return AgentReads(*agentNode, 50); }, &failed); }},
       {&f.tick, [&] { return Seconds([&] { return DueTestTick(tickNodes); }, &failed); }},
   };
   for (int r = 0; r < REPETITIONS; r++)
   {
      for (size_t i = 0; i < cases.size(); i++)
      {
         auto &c = cases[(r + i) % cases.size()];
         c.first->push_back(c.second());
      }
      if (failed)
      {
         fprintf(stderr, "node-read-bench: a read failed in repetition %d\n", r + 1);
         return 1;
      }
   }

   printf("node-read-bench: medians of %d interleaved repetitions\n", REPETITIONS);
   printf("SNMP objects, %d items (%d distinct OIDs of the bench table)\n", SNMP_ITEMS, 3000);
   PrintRow("getMetricFromSNMP, a transport per value", Median(f.node), SNMP_ITEMS, "GET");
   PrintRow("SnmpGetEx loop on one reused transport", Median(f.reused), SNMP_ITEMS, "GET");
   PrintRow("SnmpGetEx loop, a new transport per GET", Median(f.fresh), SNMP_ITEMS, "GET");
   PrintRow("snmpget, a process per GET (timed over 500, scaled)", Median(f.snmpget), SNMP_ITEMS, "GET");
   printf("SNMP table, 1,000 rows of 3 columns\n");
   PrintRow("getTableFromSNMP (bulk read of a column, one GET a row)", Median(f.table), 1000, "row");
   PrintRow("snmpbulkwalk -Cr50 of the table", Median(f.bulkwalk), 1000, "row");
   printf("Agent metrics through the test agent, %d reads\n", AGENT_READS);
   PrintRow("getMetricFromAgent, 1 collector", Median(f.agent1), AGENT_READS, "read");
   PrintRow("getMetricFromAgent, 50 collectors", Median(f.agent50), AGENT_READS, "read");

   double metricRatio = Median(f.reused) / Median(f.node);
   double tableRatio = Median(f.table) / Median(f.bulkwalk);
   printf("Due tests, one tick over %d nodes\n", TICK_NODES);
   PrintRow("six lockFor*Poll calls a node, none due", Median(f.tick), TICK_NODES, "node");
   printf("Ratios\n");
   printf("  getMetricFromSNMP rate / reused-transport rate  %.2f  (goal >= 0.8: %s)\n", metricRatio, (metricRatio >= 0.8) ? "met" : "not met");
   printf("  getMetricFromSNMP rate / new-transport loop rate %.2f\n", Median(f.fresh) / Median(f.node));
   printf("  getMetricFromSNMP rate / snmpget rate            %.2f\n", Median(f.snmpget) / Median(f.node));
   printf("  getTableFromSNMP time / snmpbulkwalk time        %.2f  (goal <= 2: %s)\n", tableRatio, (tableRatio <= 2) ? "met" : "not met");
   printf("  agent reads, 50 collectors / 1 collector         %.2f\n", Median(f.agent1) / Median(f.agent50));
   return 0;
}
