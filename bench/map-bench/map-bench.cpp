// Speed of the network map update, in one run: the update of a layer-2
// map seeded by the root of 2,000 switches (a tree, five ports down from
// each, every switch within 5 hops) from empty to complete, and again over
// a complete map with nothing to change, each beside the build of the same
// graph alone (Node::buildL2Topology); goal: the update at most 1.5 times
// the build. The cases alternate within the repetitions and the summary
// prints the medians and the ratios.
//   map-bench [-n repetitions] [-s switches]
#include "bench-core-main.h"
#include "kernel/config-internal.h"
#include "lookup-tree.h"

#include <ovcore-classes-networkmap.h>
#include <ovcore-objects.h>
#include <ovcore-topology-map-objects.h>
#include <ovcore-topology-neighbors.h>
#include <ovsrvflags.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int RADIUS = 5;
constexpr int BRANCHES = 5;

double Seconds(const std::function<void()> &work)
{
   auto start = std::chrono::steady_clock::now();
   work();
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
   std::sort(values.begin(), values.end());
   return values[values.size() / 2];
}

// Switch i is joined to its parent (i - 1) / BRANCHES through its port 1
// and the parent's port 2 + (i - 1) % BRANCHES.
std::vector<std::shared_ptr<Node>> BuildSwitches(int count)
{
   std::vector<std::shared_ptr<Node>> switches;
   for (int i = 0; i < count; i++)
   {
      std::wstring name = L"sw" + std::to_wstring(i);
      auto sw = Insert(std::make_shared<Node>(name.c_str(), InetAddress(), 0));
      sw->setCapabilities(NC_IS_BRIDGE);
      for (uint32_t ifIndex = 1; ifIndex <= BRANCHES + 1; ifIndex++)
      {
         std::wstring port = name + L"/" + std::to_wstring(ifIndex);
         auto iface = std::make_shared<Interface>(port.c_str(), port.c_str(), port.c_str(), ifIndex, InetAddressList(), 6, 0);
         NetObj::linkObjects(sw, iface);
         Insert(iface);
      }
      switches.push_back(sw);
   }
   std::vector<std::shared_ptr<LinkLayerNeighbors>> lists(count);
   for (auto &list : lists)
      list = std::make_shared<LinkLayerNeighbors>();
   for (int i = 1; i < count; i++)
   {
      int parent = (i - 1) / BRANCHES;
      uint32_t parentPort = 2 + static_cast<uint32_t>((i - 1) % BRANCHES);
      lists[i]->addConnection(LL_NEIGHBOR_INFO{1, parentPort, switches[parent]->getId(), true, LL_PROTO_LLDP, false});
      lists[parent]->addConnection(LL_NEIGHBOR_INFO{parentPort, 1, switches[i]->getId(), true, LL_PROTO_LLDP, false});
   }
   for (int i = 0; i < count; i++)
      switches[i]->setLinkLayerNeighbors(lists[i]);
   return switches;
}

std::shared_ptr<NetworkMap> NewMap(const std::shared_ptr<Node> &seed)
{
   IntegerArray<uint32_t> seeds;
   seeds.add(seed->getId());
   auto map = Insert(std::make_shared<NetworkMap>(MAP_TYPE_LAYER2_TOPOLOGY, seeds));
   map->setName(L"bench map");
   map->setDiscoveryRadius(RADIUS);
   return map;
}
} // namespace

int BenchMain(int argc, char *argv[])
{
   int repetitions = 5;
   int count = 2000;
   int option;
   while ((option = getopt(argc, argv, "n:s:")) != -1)
   {
      if (option == 'n')
         repetitions = atoi(optarg);
      else if (option == 's')
         count = atoi(optarg);
      else
      {
         fprintf(stderr, "usage: map-bench [-n repetitions] [-s switches]\n");
         return 2;
      }
   }
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   ConfigCache().store(L"Topology.DefaultDiscoveryRadius", L"5");
   Insert(std::make_shared<Zone>(0, L"default"));
   std::vector<std::shared_ptr<Node>> switches = BuildSwitches(count);
   const std::shared_ptr<Node> &root = switches.front();

   std::vector<double> build, fresh, steady, freshRatio, steadyRatio;
   size_t objects = 0;
   for (int r = 0; r < repetitions; r++)
   {
      double buildTime = 0, freshTime = 0, steadyTime = 0;
      auto map = NewMap(root);
      auto buildOnce = [&] { buildTime = Seconds([&] { objects = root->buildL2Topology(RADIUS, false, false, false, nullptr)->getObjectCount(); }); };
      auto updateOnce = [&] { freshTime = Seconds([&] { map->updateContent(); }); };
      if (r % 2 == 0)
      {
         buildOnce();
         updateOnce();
      }
      else
      {
         updateOnce();
         buildOnce();
      }
      steadyTime = Seconds([&] { map->updateContent(); });
      build.push_back(buildTime * 1000);
      fresh.push_back(freshTime * 1000);
      steady.push_back(steadyTime * 1000);
      freshRatio.push_back(freshTime / buildTime);
      steadyRatio.push_back(steadyTime / buildTime);
      if (map->getContent().elements.size() != objects)
      {
         fprintf(stderr, "the map shows %zu objects, the graph %zu\n", map->getContent().elements.size(), objects);
         return 1;
      }
   }
   double freshMedian = Median(freshRatio);
   double steadyMedian = Median(steadyRatio);
   printf("map-bench: %d switches, radius %d, %zu objects on the map, medians of %d\n", count, RADIUS, objects, repetitions);
   printf("  graph build            %8.2f ms\n", Median(build));
   printf("  update, empty map      %8.2f ms  ratio %.2f (goal <= 1.5)\n", Median(fresh), freshMedian);
   printf("  update, nothing to do  %8.2f ms  ratio %.2f (goal <= 1.5)\n", Median(steady), steadyMedian);
   return (freshMedian <= 1.5 && steadyMedian <= 1.5) ? 0 : 1;
}
