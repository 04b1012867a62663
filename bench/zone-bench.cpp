// Address lookups within zones: 10 zones holding 10,000 nodes (a primary
// address each) and 250,000 interfaces (an address each, 25 per node), with
// zoning on. Eight reader threads make 10 million lookups of random
// addresses through FindNodeByIP, which finds an interface's address through
// the zone's interface index and answers the interface's node, while a
// writer thread adds and removes interface addresses all the time. Beside
// it, in alternating timed blocks of the same run, the same lookups go to a
// std::unordered_map from zone and address to the node under a
// std::shared_mutex, which the writer changes alike (goal: FindNodeByIP
// within 2 times the map's time). Before them, with no writer running, the
// access rights checks of zone-bench-access-rights.h.
#include "bench-core-main.h"
#include "bench-interleave.h"
#include "bench-lookup-load.h"
#include "zone-bench-access-rights.h"

#include <ovcore-classes-interface.h>
#include <ovcore-classes-zone.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects-lookup-address.h>

#include <benchmark/benchmark.h>
#include <ovsrvflags.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int ZONE_COUNT = 10;
constexpr uint32_t NODE_COUNT = 10000;
constexpr uint32_t INTERFACES_PER_NODE = 25;
constexpr int READER_THREADS = 8;
constexpr int64_t LOOKUPS = 10000000;
constexpr int LOOKUP_BLOCK = 1000;
constexpr int REPETITIONS = 5;
constexpr uint32_t CHURN_ADDRESSES = 1000;

// Zones 1 to 10; node n lives in zone n % 10 + 1 with the address
// 10.0.0.0 + n + 1, its interfaces in 10.64.0.0 up. Addresses repeat in
// no zone, so each key names one node.
int32_t ZoneOf(uint32_t node)
{
   return static_cast<int32_t>(node % ZONE_COUNT) + 1;
}

InetAddress NodeAddress(uint32_t node)
{
   return InetAddress(0x0A000000 + node + 1);
}

InetAddress InterfaceAddress(uint32_t node, uint32_t index)
{
   return InetAddress(0x0A400000 + node * INTERFACES_PER_NODE + index + 1);
}

uint64_t MapKey(int32_t zone, const InetAddress &address)
{
   return (static_cast<uint64_t>(static_cast<uint32_t>(zone)) << 32) | address.getAddressV4();
}

struct Key
{
   int32_t zone;
   InetAddress address;
};

// The reference: the same addresses in one hash map under a reader/writer
// lock.
class LockedMap
{
 public:
   std::shared_ptr<Node> find(int32_t zone, const InetAddress &address)
   {
      std::shared_lock<std::shared_mutex> lock(m_lock);
      auto it = m_nodes.find(MapKey(zone, address));
      return (it != m_nodes.end()) ? it->second : nullptr;
   }
   void put(int32_t zone, const InetAddress &address, const std::shared_ptr<Node> &node)
   {
      std::unique_lock<std::shared_mutex> lock(m_lock);
      m_nodes[MapKey(zone, address)] = node;
   }
   void remove(int32_t zone, const InetAddress &address)
   {
      std::unique_lock<std::shared_mutex> lock(m_lock);
      m_nodes.erase(MapKey(zone, address));
   }

 private:
   std::shared_mutex m_lock;
   std::unordered_map<uint64_t, std::shared_ptr<Node>> m_nodes;
};

struct ZonedStore
{
   std::vector<Key> keys;
   std::vector<std::shared_ptr<Node>> nodes;
   LockedMap map;

   ZonedStore()
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      SetServerFlag(AF_ENABLE_ZONING);
      g_objectsLoading = true;
      for (int zone = 1; zone <= ZONE_COUNT; zone++)
         NetObjInsert(std::make_shared<Zone>(zone, L"zone"), true, false);
      for (uint32_t n = 0; n < NODE_COUNT; n++)
      {
         auto node = std::make_shared<Node>(L"node", NodeAddress(n), ZoneOf(n));
         NetObjInsert(node, true, false);
         nodes.push_back(node);
         add(ZoneOf(n), NodeAddress(n), node);
         for (uint32_t i = 0; i < INTERFACES_PER_NODE; i++)
         {
            auto iface = std::make_shared<Interface>(L"if", node->getId(), ZoneOf(n));
            iface->addIpAddress(InterfaceAddress(n, i));
            NetObjInsert(iface, true, false);
            NetObj::linkObjects(node, iface);
            add(ZoneOf(n), InterfaceAddress(n, i), node);
         }
      }
      g_objectsLoading = false;
   }

   void add(int32_t zone, const InetAddress &address, const std::shared_ptr<Node> &node)
   {
      keys.push_back(Key{zone, address});
      map.put(zone, address, node);
   }
};

ZonedStore &TheStore()
{
   static ZonedStore store;
   return store;
}

// Adds an interface address to a zone and removes it again, in the zones'
// indexes and in the map alike, round after round.
void ChurnAddress(ZonedStore &store, uint64_t round)
{
   uint32_t i = static_cast<uint32_t>(round % CHURN_ADDRESSES);
   const std::shared_ptr<Node> &node = store.nodes[i];
   InetAddress address(0x0B000000 + i + 1);
   auto iface = std::make_shared<Interface>(L"churn", node->getId(), node->getZoneUIN());
   iface->addIpAddress(address);
   NetObjInsert(iface, true, false);
   store.map.put(node->getZoneUIN(), address, node);
   NetObjDeleteFromIndexes(*iface);
   g_idxObjectById.remove(iface->getId());
   store.map.remove(node->getZoneUIN(), address);
}

// Blocks of map reads and of FindNodeByIP in turn, each timed, so that both
// sides see the same load at nearly the same moment; a lookup that finds no
// node is counted, as none should miss.
void AddressLookup(benchmark::State &state)
{
   using Clock = std::chrono::steady_clock;
   ZonedStore &store = TheStore();
   KeySequence sequence(state.thread_index() + 1, static_cast<uint32_t>(store.keys.size()));
   Clock::duration mapTime{}, lookupTime{};
   int64_t misses = 0;
   for (auto _ : state)
   {
      Clock::time_point start = Clock::now();
      for (int i = 0; i < LOOKUP_BLOCK; i++)
      {
         const Key &key = store.keys[sequence.next()];
         misses += (store.map.find(key.zone, key.address) == nullptr);
      }
      Clock::time_point middle = Clock::now();
      for (int i = 0; i < LOOKUP_BLOCK; i++)
      {
         const Key &key = store.keys[sequence.next()];
         misses += (FindNodeByIP(key.zone, key.address) == nullptr);
      }
      mapTime += middle - start;
      lookupTime += Clock::now() - middle;
   }
   state.counters["map_s"] = std::chrono::duration<double>(mapTime).count();
   state.counters["lookup_s"] = std::chrono::duration<double>(lookupTime).count();
   state.counters["misses"] = static_cast<double>(misses);
}

// Medians of the repetitions, gathered while the console shows them.
class SummaryReporter : public benchmark::ConsoleReporter
{
 public:
   void ReportRuns(const std::vector<Run> &runs) override
   {
      for (const Run &run : runs)
      {
         if (run.aggregate_name != "median" || run.error_occurred || run.counters.count("map_s") == 0)
            continue;
         m_mapSeconds = run.counters.at("map_s").value;
         m_lookupSeconds = run.counters.at("lookup_s").value;
         m_misses = run.counters.at("misses").value;
      }
      ConsoleReporter::ReportRuns(runs);
   }

   void printSummary(uint64_t writerCycles) const
   {
      if (m_mapSeconds <= 0)
         return;
      // Counters of threads are summed: each side's time over all readers.
      double ratio = m_lookupSeconds / m_mapSeconds;
      printf("\nSummary (median of %d runs of %lld lookups from %d readers; the writer added and removed %llu addresses meanwhile)\n",
             REPETITIONS, static_cast<long long>(LOOKUPS), READER_THREADS, static_cast<unsigned long long>(writerCycles));
      printf("  %-44s %8.3f s\n  %-44s %8.3f s\n  FindNodeByIP / map: %.2fx (goal <= 2.0x: %s), lookups without a node: %.0f\n",
             "FindNodeByIP (zone indexes)", m_lookupSeconds / READER_THREADS, "unordered_map under shared_mutex",
             m_mapSeconds / READER_THREADS, ratio, (ratio <= 2.0) ? "met" : "MISSED", m_misses);
   }

 private:
   double m_mapSeconds = 0;
   double m_lookupSeconds = 0;
   double m_misses = 0;
};
} // namespace

int BenchMain(int argc, char **argv)
{
   benchmark::RegisterBenchmark("zone-address-lookup", AddressLookup)
       ->Threads(READER_THREADS)
       ->Iterations(LOOKUPS / READER_THREADS / LOOKUP_BLOCK)
       ->UseRealTime()
       ->Repetitions(REPETITIONS)
       ->ReportAggregatesOnly(true);
   if (!InitializeInterleavedBenchmarks(argc, argv))
      return 1;
   SummaryReporter reporter;
   benchmark::RunSpecifiedBenchmarks(&reporter, "AccessRightsCheck");
   ZonedStore &store = TheStore();
   uint64_t writerCycles;
   {
      BackgroundWriter writer([&store](uint64_t round) { ChurnAddress(store, round); });
      benchmark::RunSpecifiedBenchmarks(&reporter, "zone-address-lookup");
      writerCycles = writer.cycles();
   }
   reporter.printSummary(writerCycles);
   benchmark::Shutdown();
   return 0;
}
