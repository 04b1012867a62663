// A network map's binding poll runs filter 0 over every data collection
// target (and the classes that show maps) in one VM, and keeps the map in
// the lists of those it binds; the bare VM only points "$object" at each
// candidate and runs. The filter reads three attributes and binds nothing,
// so both sides run the filter alone over the same objects.
#include "map-bench.h"
#include "pass-rates.h"

#include <ovcore-classes-networkmap.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-insert.h>
#include <ovcore-script-objects-vm.h>

#include <ovsl-program.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
const wchar_t MAP_FILTER[] = L"return ($object.role == \"web\") && ($object.site == \"riga\") && ($object.rack == \"r9\");";

// The objects a map's binding poll looks at, as the poll chooses them.
std::unique_ptr<SharedObjectArray<NetObj>> MapCandidates()
{
   static const int classes[] = {OBJECT_SUBNET,      OBJECT_NETWORK,     OBJECT_CONTAINER, OBJECT_ZONE,
                                 OBJECT_SERVICEROOT, OBJECT_CONDITION,   OBJECT_COLLECTOR, OBJECT_FACILITY,
                                 OBJECT_POWERDOMAIN, OBJECT_COOLINGZONE, OBJECT_ROOM};
   return g_idxObjectById.getObjects(
       [](NetObj *object)
       {
          for (int c : classes)
             if (c == object->getObjectClass())
                return true;
          return object->isDataCollectionTarget();
       });
}

void SetAttributes(NetObj *object)
{
   object->setCustomAttribute(L"role", SharedString(L"web"), 0, StateChange::SET);
   object->setCustomAttribute(L"site", SharedString(L"riga"), 0, StateChange::SET);
   object->setCustomAttribute(L"rack", SharedString(L"r1"), 0, StateChange::SET);
}
} // namespace

bool RunMapAutoBindBench(const MapAutoBindBenchSettings &settings)
{
   int missing = settings.candidates - MapCandidates()->size();
   for (int n = 0; n < missing; n++)
   {
      auto node = std::make_shared<Node>(L"node", InetAddress(0x0B000000 + static_cast<uint32_t>(n) + 1), 0);
      NetObjInsert(node, true, false);
   }
   // The other benchmarks' owners are candidates too: every candidate
   // answers the filter's attributes.
   std::unique_ptr<SharedObjectArray<NetObj>> candidates = MapCandidates();
   for (const std::shared_ptr<NetObj> &candidate : *candidates)
      SetAttributes(candidate.get());

   std::vector<std::shared_ptr<NetworkMap>> maps;
   for (int i = 0; i < settings.maps; i++)
   {
      auto map = std::make_shared<NetworkMap>(MAP_TYPE_CUSTOM, IntegerArray<uint32_t>());
      NetObjInsert(map, true, false);
      map->setAutoBindFilter(0, MAP_FILTER);
      map->setAutoBindFlags(1);
      maps.push_back(map);
   }
   std::unique_ptr<OVSL_Program> program(CompileServerScript(MAP_FILTER, L"Bench", nullptr, 0, L"%ls", L"bench"));
   if (program == nullptr)
      return false;

   PairRates rates;
   for (int r = 0; r < settings.repetitions; r++)
   {
      auto frame = [&]
      {
         return RunPassRate(settings.threads, settings.maps, candidates->size(),
                            [&](int map)
                            {
                               PollerInfo *poller = RegisterPoller(PollType::AUTOBIND, maps[map]);
                               maps[map]->autobindPoll(poller, nullptr, 0);
                               delete poller;
                            });
      };
      auto bare = [&] { return RunPassRate(settings.threads, settings.maps, candidates->size(), [&](int) { RunBareVM(program.get(), *candidates); }); };
      rates.measure(r, frame, bare);
   }
   double ratio = Median(rates.ratios);
   bool met = ratio >= 0.7;
   printf("map autobind: %d maps over %d candidates on %d threads, median of %d\n", settings.maps, candidates->size(), settings.threads,
          settings.repetitions);
   printf("  binding poll %10.0f runs/s, bare VM %10.0f runs/s, median ratio %.2f (goal >= 0.7)\n  goal %s\n", Median(rates.frame),
          Median(rates.bare), ratio, met ? "met" : "missed");
   return met;
}
