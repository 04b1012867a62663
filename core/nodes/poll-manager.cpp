// The poll manager: a scan of every object every 5 seconds that queues the
// polls that are due, and the server's own node checked about every 10
// minutes and whenever a cluster object update is asked for. The active
// discovery thread lives as long as it does.
#include "ovcore-kernel-ha-controller.h"
#include "ovcore-kernel-startup-completion.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-nodes-ha-cluster.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-nodes-active-discovery.h"
#include "ovcore-nodes-discovery-pipeline.h"
#include "ovcore-nodes-poll-manager.h"
#include "ovcore-objects-pollable.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-nodes.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-kernel-watchdog.h"

#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrvflags.h>
#include <ovthread.h>
#include <ovthreadpool.h>

static const wchar_t POLL_MANAGER_TAG[] = L"poll.manager";
static constexpr uint32_t SCAN_INTERVAL_SECONDS = 5;
// Scans between checks of the server's own node: about 10 minutes.
static constexpr int MANAGEMENT_NODE_CHECK_SCANS = 120;
// Objects between watchdog notifications: each takes the watchdog's lock.
static constexpr uint32_t OBJECTS_PER_WATCHDOG_NOTIFY = 1024;

namespace
{
struct ScheduledPollKind
{
   uint32_t pollType;
   PollType pollerType;
   bool (Pollable::*isDue)();
   void (Pollable::*run)(PollerInfo *);
   const wchar_t *name;
};

const ScheduledPollKind s_scheduledPolls[] = {
    {POLL_TYPE_STATUS, PollType::STATUS, &Pollable::lockForStatusPoll, &Pollable::doStatusPoll, L"status poll"},
    {POLL_TYPE_CONFIGURATION, PollType::CONFIGURATION, &Pollable::lockForConfigurationPoll, &Pollable::doConfigurationPoll,
     L"configuration poll"},
    {POLL_TYPE_INSTANCE_DISCOVERY, PollType::INSTANCE_DISCOVERY, &Pollable::lockForInstanceDiscoveryPoll,
     &Pollable::doInstanceDiscoveryPoll, L"instance discovery poll"},
    {POLL_TYPE_TOPOLOGY, PollType::TOPOLOGY, &Pollable::lockForTopologyPoll, &Pollable::doTopologyPoll, L"topology poll"},
    {POLL_TYPE_ROUTING_TABLE, PollType::ROUTING_TABLE, &Pollable::lockForRoutingTablePoll, &Pollable::doRoutingTablePoll,
     L"routing table poll"},
    {POLL_TYPE_DISCOVERY, PollType::DISCOVERY, &Pollable::lockForDiscoveryPoll, &Pollable::doDiscoveryPoll, L"discovery poll"},
    {POLL_TYPE_ICMP, PollType::ICMP, &Pollable::lockForIcmpPoll, &Pollable::doIcmpPoll, L"ICMP poll"},
    {POLL_TYPE_AUTOBIND, PollType::AUTOBIND, &Pollable::lockForAutobindPoll, &Pollable::doAutobindPoll, L"autobind poll"},
    {POLL_TYPE_MAP_UPDATE, PollType::MAP_UPDATE, &Pollable::lockForMapUpdatePoll, &Pollable::doMapUpdatePoll, L"map update poll"},
};

struct PollScan
{
   uint32_t watchdogId;
   int64_t now;
   bool checkEveryObject;
   uint32_t visited;
};
} // namespace

static void QueueScheduledPoll(NetObj *object, Pollable *pollable, const ScheduledPollKind &poll, const wchar_t *key)
{
   ovlog_debug_tag(POLL_MANAGER_TAG, 6, L"%ls %ls [%u] queued for %ls", object->getObjectClassNameW(), object->getName(), object->getId(),
                   poll.name);
   PollerInfo *poller = RegisterPoller(poll.pollerType, std::static_pointer_cast<NetObj>(object->shared_from_this()));
   ThreadPoolExecuteSerializedTask(g_pollerThreadPool, key, [pollable, poller, run = poll.run] { (pollable->*run)(poller); });
}

static EnumerationCallbackResult QueueForPolling(NetObj *object, void *context)
{
   PollScan *scan = static_cast<PollScan *>(context);
   if ((++scan->visited % OBJECTS_PER_WATCHDOG_NOTIFY) == 0)
      WatchdogNotify(scan->watchdogId);
   if (IsServerFlagSet(AF_SHUTDOWN))
      return EnumerationCallbackResult::STOP;
   Pollable *pollable = object->getPollable();
   if ((pollable == nullptr) || object->isUnpublished() || (!scan->checkEveryObject && pollable->isQuietAt(scan->now)))
      return EnumerationCallbackResult::CONTINUE;

   uint32_t wakeCount = pollable->getWakeCount();
   wchar_t key[32];
   swprintf(key, 32, L"POLL_%u", object->getId());
   for (const ScheduledPollKind &poll : s_scheduledPolls)
      if ((pollable->getPollTypes() & poll.pollType) && (pollable->*poll.isDue)())
         QueueScheduledPoll(object, pollable, poll, key);
   pollable->renewQuietTime(wakeCount);
   return EnumerationCallbackResult::CONTINUE;
}

void ScanObjectsForPolling(uint32_t watchdogId)
{
   PollScan scan = {watchdogId, static_cast<int64_t>(time(nullptr)), ServerPollIntervalsChanged(), 0};
   g_idxObjectById.forEach(QueueForPolling, &scan);
}

bool IsManagementNodeRecheckDue(int *passes)
{
   // Taken at every pass, so that a request is not left for the next one.
   bool requested = HAIsClusterObjectUpdateRequested();
   if ((++*passes < MANAGEMENT_NODE_CHECK_SCANS) && !requested)
      return false;
   *passes = 0;
   return true;
}

static void RecheckManagementNode()
{
   EnsureLocalManagementNode();
   HAUpdateClusterObject();
}

static void ResetPendingPollsOfAllObjects()
{
   g_idxObjectById.forEach(
       [](NetObj *object)
       {
          if (Pollable *pollable = object->getPollable())
             pollable->resetAllPendingPolls();
          return EnumerationCallbackResult::CONTINUE;
       });
}

static void PollManager(Condition *ready)
{
   ThreadSetName("PollManager");
   uint32_t watchdogId = WatchdogAddThread(L"Poll Manager", SCAN_INTERVAL_SECONDS);
   ready->set();
   WatchdogStartSleep(watchdogId);
   WaitForServerStartupCompletion();
   THREAD activeDiscovery = StartActiveDiscoveryThread();

   int passes = 0;
   while (!SleepAndCheckForShutdown(SCAN_INTERVAL_SECONDS))
   {
      WatchdogNotify(watchdogId);
      if (HAIsFenced())
         break;
      if (IsManagementNodeRecheckDue(&passes))
         RecheckManagementNode();
      ScanObjectsForPolling(watchdogId);
      WatchdogStartSleep(watchdogId);
   }

   StopActiveDiscoveryThread(activeDiscovery);
   StopDiscoveryPoller();
   ovlog_debug_tag(POLL_MANAGER_TAG, 2, L"Waiting for outstanding poll requests");
   ThreadPoolDestroy(g_pollerThreadPool);
   g_pollerThreadPool = nullptr;
   ResetPendingPollsOfAllObjects();
   ovlog_debug_tag(POLL_MANAGER_TAG, 2, L"All pending poll states reset");
   ovlog_debug_tag(POLL_MANAGER_TAG, 1, L"Poll manager main thread terminated");
}

THREAD StartPollManager(Condition *ready)
{
   return ThreadCreateEx(PollManager, ready);
}
