// The standby's journal applier thread and the hand-over to the activating
// thread: the thread follows the journal until the channel stops or the
// node takes the lease, and the activation then applies the rest of the
// journal on the same applier, so the gaps it still looks for go with it.
#include "ha-applier.h"
#include "ha-channel-internal.h"
#include "ha-lease.h"

#include <ovcore-kernel-ha.h>
#include <ovlog.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#define DEBUG_TAG L"ha.channel"

static std::mutex s_applierLock;
static std::condition_variable s_applierCondition;
static bool s_applierSignalled = false;
static bool s_applierRunning = false;
static std::atomic<bool> s_applierFinalizing{false};
// Created by the thread, or by the activation when no thread ran; the two
// never use it at the same time.
static std::unique_ptr<HAJournalApplier> s_applier;

static time_t ApplierSystemClock()
{
   return time(nullptr);
}

bool HAIsStandbyNode()
{
   HALeaseManager *manager = HAGetLeaseManager();
   return (manager != nullptr) && (manager->getState() == HALeaseState::STANDBY);
}

void HAApplierWake()
{
   std::lock_guard<std::mutex> guard(s_applierLock);
   s_applierSignalled = true;
   s_applierCondition.notify_all();
}

static void WaitForApplierWork(uint32_t milliseconds)
{
   std::unique_lock<std::mutex> guard(s_applierLock);
   s_applierCondition.wait_for(guard, std::chrono::milliseconds(milliseconds), [] { return s_applierSignalled; });
   s_applierSignalled = false;
}

void HAApplierRun(HAJournalApplier &applier, const std::function<bool()> &stopping)
{
   while (!stopping() && !s_applierFinalizing)
   {
      WaitForApplierWork((applier.getWatermark() < HAChannelGetPeerJournalHead()) ? 1000 : 5000);
      if (stopping() || s_applierFinalizing)
         break;
      if (HAIsStandbyNode())
         applier.pass();
   }
}

void HAApplierThread()
{
   {
      // An activation that came first keeps the watermark it applied to.
      std::lock_guard<std::mutex> guard(s_applierLock);
      if (s_applierFinalizing)
         return;
      s_applierRunning = true;
   }
   s_applier = std::make_unique<HAJournalApplier>(HAChannelGetSyncHandler(), ApplierSystemClock);
   s_applier->start(HAChannelGetInitialWatermark());
   HAApplierRun(*s_applier, HAChannelIsStopping);
   ovlog_debug_tag(DEBUG_TAG, 2, L"Journal applier stopped");
   std::lock_guard<std::mutex> guard(s_applierLock);
   s_applierRunning = false;
   s_applierCondition.notify_all();
}

bool HAChannelFinalizeSync()
{
   {
      std::unique_lock<std::mutex> guard(s_applierLock);
      s_applierFinalizing = true;
      s_applierSignalled = true;
      s_applierCondition.notify_all();
      s_applierCondition.wait(guard, [] { return !s_applierRunning; });
   }
   if (s_applier == nullptr)
   {
      s_applier = std::make_unique<HAJournalApplier>(HAChannelGetSyncHandler(), ApplierSystemClock);
      s_applier->start(HAChannelGetInitialWatermark());
   }
   return s_applier->finalize();
}
