// Objects with every poll type whose due checks all keep the interval rule,
// inserted as the store inserts new objects, and the poll manager's scan
// over them on a "POLLERS" pool of the server's default sizes.
#include "manager-bench.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-nodes-poll-manager.h>
#include <ovcore-objects-pollable.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-insert.h>
#include <ovcore-server.h>

#include <ovthreadpool.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace
{
std::atomic<int> s_startedStatusPolls{0};

class BenchObject : public NetObj, public Pollable
{
 public:
   static constexpr uint32_t EVERY_POLL_TYPE = 0x1FF;

   explicit BenchObject(uint32_t pollTypes) : Pollable(this, pollTypes) {}

   void markAllPolled(time_t now)
   {
      for (PollState *state : {&statusPollState(), &configurationPollState(), &instanceDiscoveryPollState(), &discoveryPollState(),
                               &topologyPollState(), &routingTablePollState(), &icmpPollState(), &autobindPollState(), &mapUpdatePollState()})
         state->setLastCompleted(now);
   }

   void statusPoll(PollerInfo *, ClientSession *, uint32_t) override
   {
      s_startedStatusPolls++;
      statusPollState().complete(0);
   }
   bool lockForInstanceDiscoveryPoll() override { return takeIfDue(instanceDiscoveryPollState(), getPollInterval(2), 0, 0, 0); }
   bool lockForDiscoveryPoll() override { return takeIfDue(discoveryPollState(), getPollInterval(3), 0, 0, 0); }
   bool lockForTopologyPoll() override { return takeIfDue(topologyPollState(), getPollInterval(4), 0, 0, 0); }
   bool lockForRoutingTablePoll() override { return takeIfDue(routingTablePollState(), getPollInterval(5), 0, 0, 0); }
   bool lockForIcmpPoll() override { return takeIfDue(icmpPollState(), getPollInterval(6), 0, 0, 0); }
};

void FillIndex(int count, uint32_t pollTypes, bool polled)
{
   time_t now = time(nullptr);
   for (int i = 0; i < count; i++)
   {
      auto object = std::make_shared<BenchObject>(pollTypes);
      if (polled)
         object->markAllPolled(now);
      NetObjInsert(object, true, false);
   }
}

void EmptyIndex()
{
   for (const std::shared_ptr<NetObj> &object : g_idxObjectById.getAll())
      g_idxObjectById.remove(object->getId());
}

uint64_t s_bareSum = 0;

EnumerationCallbackResult ReadOneField(NetObj *object, void *)
{
   s_bareSum += object->getId();
   return EnumerationCallbackResult::CONTINUE;
}
} // namespace

void PrepareScanObjects()
{
   g_pollerThreadPool = ThreadPoolCreate(L"POLLERS", 10, 250, 0x40000);
   FillIndex(SCAN_OBJECTS, BenchObject::EVERY_POLL_TYPE, true);
   ScanObjectsForPolling(UINT32_MAX);
}

void ScanWithNothingDue(benchmark::State &state)
{
   for (auto _ : state)
      ScanObjectsForPolling(UINT32_MAX);
}

void ScanCheckingEveryObject(benchmark::State &state)
{
   for (auto _ : state)
   {
      g_statusPollingInterval ^= 1;
      ScanObjectsForPolling(UINT32_MAX);
   }
}

void BareWalk(benchmark::State &state)
{
   for (auto _ : state)
   {
      g_idxObjectById.forEach(ReadOneField, nullptr);
      benchmark::DoNotOptimize(s_bareSum);
   }
}

uint64_t AllocationsPerScan()
{
   uint64_t before = g_allocations.load();
   ScanObjectsForPolling(UINT32_MAX);
   return g_allocations.load() - before;
}

double SecondsToStartDueStatusPolls()
{
   EmptyIndex();
   FillIndex(DUE_STATUS_POLLS, POLL_TYPE_STATUS, false);
   s_startedStatusPolls = 0;
   auto start = std::chrono::steady_clock::now();
   ScanObjectsForPolling(UINT32_MAX);
   while (s_startedStatusPolls.load() < DUE_STATUS_POLLS)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
