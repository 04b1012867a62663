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

static std::mutex s_lock;
static std::condition_variable s_condition;
static bool s_signalled = false;
static bool s_running = false;
static std::atomic<bool> s_finalizing{false};
// Created by the thread, or by the activation when no thread ran; the two
// never use it at the same time.
static std::unique_ptr<HAJournalApplier> s_applier;

static time_t SystemClock()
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
   std::lock_guard<std::mutex> guard(s_lock);
   s_signalled = true;
   s_condition.notify_all();
}

static void WaitForWork(uint32_t milliseconds)
{
   std::unique_lock<std::mutex> guard(s_lock);
   s_condition.wait_for(guard, std::chrono::milliseconds(milliseconds), [] { return s_signalled; });
   s_signalled = false;
}

void HAApplierRun(HAJournalApplier &applier, const std::function<bool()> &stopping)
{
   while (!stopping() && !s_finalizing)
   {
      WaitForWork((applier.getWatermark() < HAChannelGetPeerJournalHead()) ? 1000 : 5000);
      if (stopping() || s_finalizing)
         break;
      if (HAIsStandbyNode())
         applier.pass();
   }
}

void HAApplierThread()
{
   {
      // An activation that came first keeps the watermark it applied to.
      std::lock_guard<std::mutex> guard(s_lock);
      if (s_finalizing)
         return;
      s_running = true;
   }
   s_applier = std::make_unique<HAJournalApplier>(HAChannelGetSyncHandler(), SystemClock);
   s_applier->start(HAChannelGetInitialWatermark());
   HAApplierRun(*s_applier, HAChannelIsStopping);
   ovlog_debug_tag(DEBUG_TAG, 2, L"Journal applier stopped");
   std::lock_guard<std::mutex> guard(s_lock);
   s_running = false;
   s_condition.notify_all();
}

bool HAChannelFinalizeSync()
{
   {
      std::unique_lock<std::mutex> guard(s_lock);
      s_finalizing = true;
      s_signalled = true;
      s_condition.notify_all();
      s_condition.wait(guard, [] { return !s_running; });
   }
   if (s_applier == nullptr)
   {
      s_applier = std::make_unique<HAJournalApplier>(HAChannelGetSyncHandler(), SystemClock);
      s_applier->start(HAChannelGetInitialWatermark());
   }
   return s_applier->finalize();
}
