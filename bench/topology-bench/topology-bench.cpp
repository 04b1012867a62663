// A switch's forwarding table as the topology poll reads it, beside its
// peer, in one run on the snmpsim recordings of scripts/snmpd-test-server.sh:
// the driver's read of the bridge ports and of the table (a walk of the
// address column with the port and status of each entry asked after it),
// made a sorted snapshot, beside `snmpbulkwalk -Cr50` of the whole
// dot1dTpFdbTable, for tables of 1 000 and 10 000 addresses (and 100 000
// with ORVANE_BENCH_FDB_100K=1: a read of that table takes minutes);
// goal: within 1.5 times the walk's time. Each case runs REPETITIONS times,
// alternating with its peer; the figures are medians. Then the connection
// history's writer beside psql's \copy (history-changes.cpp).
//
// The agent: ORVANE_BENCH_SNMP_ENV names an env file of the script;
// without it the bench starts its own agent and stops it at the end.
#include "bench-core-main.h"
#include "bench-peer-runs.h"
#include "bench-snmp-agent.h"
#include "kernel/config-internal.h"
#include "topology-bench-cases.h"

#include <ovcore-comm-device-context.h>
#include <ovcore-nodes-node.h>
#include <ovcore-topology-paths.h>
#include <ovsnmp-transport.h>
#include <ovsrvndd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
const int REPETITIONS = 5;

std::shared_ptr<Node> Switch(const std::string &community)
{
   auto node = std::make_shared<Node>(L"bench-switch", InetAddress::LOOPBACK, 0);
   node->setCapabilities(NC_IS_SNMP | NC_IS_BRIDGE);
   node->setSnmpVersion(SNMP_VERSION_2C);
   node->setSnmpPort(bench_snmp::TheAgent().recordingsPort);
   node->setSnmpSecurityContext(SNMP_SecurityContext(community.c_str()));
   return node;
}

// What the topology poll does with the table: read, resolve the ports, sort.
bool ReadSnapshot(const std::shared_ptr<Node> &node, NetworkDeviceDriver *driver, int expected)
{
   std::unique_ptr<SNMP_Transport> transport = node->createSnmpTransport();
   if (transport == nullptr)
      return false;
   NodeDeviceContext context(node, transport.get());
   std::unique_ptr<StructArray<BridgePort>> ports(driver->getBridgePorts(&context, node.get(), nullptr));
   std::unique_ptr<StructArray<ForwardingDatabaseEntry>> entries(driver->getForwardingDatabase(&context, node.get(), nullptr));
   if (entries == nullptr)
      return false;
   ForwardingDatabase snapshot(node->getId(), *entries, ports.get());
   return snapshot.entries().size() == expected;
}

bool BulkWalk(const std::string &community)
{
   return RunTool({"snmpbulkwalk", "-v2c", "-c", community, "-Cr50", "-On", "-Oq",
                   "127.0.0.1:" + std::to_string(bench_snmp::TheAgent().recordingsPort), ".1.3.6.1.2.1.17.4.3.1"});
}

// False when there is no agent or a read or a walk failed (reported).
bool RunForwardingTableCases()
{
   if (bench_snmp::TheAgent().recordingsPort == 0)
   {
      fprintf(stderr, "topology-bench: no snmpsimd with the recordings could be started (scripts/snmpd-test-server.sh)\n");
      return false;
   }
   std::vector<int> sizes = {1000, 10000};
   const char *large = getenv("ORVANE_BENCH_FDB_100K");
   if ((large != nullptr) && (std::string(large) == "1"))
      sizes.push_back(100000);
   NetworkDeviceDriver driver;
   bool failed = false;
   printf("%-28s %12s %12s %8s\n", "forwarding table", "read (s)", "walk (s)", "ratio");
   for (int size : sizes)
   {
      std::string community = "fdb-" + std::to_string(size);
      std::shared_ptr<Node> node = Switch(community);
      std::vector<double> reads, walks;
      for (int r = 0; r < REPETITIONS; r++)
      {
         // Alternate which goes first, so that neither always meets a warm agent.
         if (r % 2 == 0)
         {
            reads.push_back(Seconds([&] { return ReadSnapshot(node, &driver, size); }, &failed));
            walks.push_back(Seconds([&] { return BulkWalk(community); }, &failed));
         }
         else
         {
            walks.push_back(Seconds([&] { return BulkWalk(community); }, &failed));
            reads.push_back(Seconds([&] { return ReadSnapshot(node, &driver, size); }, &failed));
         }
      }
      double read = Median(reads), walk = Median(walks);
      printf("%-28s %12.3f %12.3f %8.2f  (goal <= 1.5)\n", (std::to_string(size) + " entries").c_str(), read, walk, read / walk);
      fflush(stdout);
   }
   if (failed)
      fprintf(stderr, "topology-bench: a read or a walk failed\n");
   return !failed;
}
} // namespace

int BenchMain(int, char **)
{
   signal(SIGPIPE, SIG_IGN);
   ConfigCache().store(L"DBWriter.MaxQueueSize", L"0");
   bool tablesRan = RunForwardingTableCases();
   bool historyRan = RunHistoryChangesCase();
   return (tablesRan && historyRan) ? 0 : 1;
}
