// The duplicate check of a node in a zone of 50,000 nodes (one interface
// each, on the node's address, none of them a duplicate), beside a bare walk
// of the same zone's interface address index reading one field of each
// entry; goal: one checkForDuplicates within 2 times the walk's time. The
// zone is the default one with zoning off, whose indexes are the global
// ones. The two cases run interleaved, several times; the summary prints
// the medians and the ratio.
//   duplicate-bench [benchmark options]
#include "bench-core-main.h"
#include "bench-median-reporter.h"

#include <ovcore-classes-interface.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-insert.h>

#include <ovsrvflags.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t ZONE_NODES = 50000;
constexpr int CHECKS_PER_RUN = 20;
constexpr int REPETITIONS = 9;
constexpr double RATIO_GOAL = 2.0;

std::vector<std::shared_ptr<Node>> s_nodes;
uint64_t s_walkSum = 0;
bool s_resultsRight = true;

InetAddress NodeAddress(uint32_t n)
{
   InetAddress address(0x0A000000 + n + 1);
   address.setMaskBits(16);
   return address;
}

void FillZone()
{
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   for (uint32_t n = 0; n < ZONE_NODES; n++)
   {
      auto node = std::make_shared<Node>(L"node", NodeAddress(n), 0);
      NetObjInsert(node, true, false);
      InetAddressList addresses;
      addresses.add(NodeAddress(n));
      auto iface = std::make_shared<Interface>(L"eth0", L"eth0", L"eth0", 1, addresses, 6, 0);
      NetObjInsert(iface, true, false);
      NetObj::linkObjects(node, iface);
      s_nodes.push_back(node);
   }
}

// Each check takes the next node, so that no single node stays in cache.
void CheckForDuplicates(benchmark::State &state)
{
   static size_t next = 0;
   wchar_t reason[1024];
   for (auto _ : state)
   {
      std::shared_ptr<Node> duplicate;
      int result = s_nodes[next++ % s_nodes.size()]->checkForDuplicates(&duplicate, reason, 1024);
      s_resultsRight = s_resultsRight && (result == 0) && (duplicate == nullptr);
   }
}

void ReadOneField(const InetAddress &, NetObj *object, void *)
{
   s_walkSum += object->getId();
}

void BareWalk(benchmark::State &state)
{
   for (auto _ : state)
   {
      g_idxInterfaceByAddr.forEach(ReadOneField, nullptr);
      benchmark::DoNotOptimize(s_walkSum);
   }
}

bool s_goalMet = false;

void PrintFigures(const MedianTimeReporter &reporter)
{
   double check = reporter.median("DU-1/checkForDuplicates");
   double walk = reporter.median("DU-1/bare-walk");
   double ratio = (walk > 0) ? check / walk : 0;
   s_goalMet = (check > 0) && (ratio <= RATIO_GOAL) && s_resultsRight;
   printf("\nDU-1: checkForDuplicates in a zone of %u nodes: %.4f ms; bare walk of its interface address index: %.4f ms; "
          "ratio %.4f (goal at most %.1f: %s)%s\n",
          ZONE_NODES, check, walk, ratio, RATIO_GOAL, s_goalMet ? "met" : "MISSED",
          s_resultsRight ? "" : "; a check found a duplicate where there is none");
}
} // namespace

int BenchMain(int argc, char **argv)
{
   FillZone();
   int result = RunMedianCases(argc, argv, {{"DU-1/checkForDuplicates", CheckForDuplicates}, {"DU-1/bare-walk", BareWalk}}, CHECKS_PER_RUN,
                               REPETITIONS, PrintFigures);
   return (result == 0 && s_goalMet) ? 0 : 1;
}
