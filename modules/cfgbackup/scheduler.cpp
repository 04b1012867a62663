// The scheduler thread: it scans the nodes, starts the jobs of those whose
// interval has passed while the job limit allows, and sleeps until the next
// node falls due, a registration or a finished job waking it early.
#include "cfgbackup.h"

#include <ovcore-nodes-node.h>
#include <ovcore-nodes-node-flags.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>

#include <ovlog.h>
#include <ovmutex.h>
#include <ovthread.h>

#include <algorithm>
#include <atomic>

static Condition s_wakeUp(true);
static std::atomic<bool> s_shutdown{false};
static THREAD s_schedulerThread = INVALID_THREAD_HANDLE;

static int32_t NodeInterval(const Node &node)
{
   int32_t interval = node.getCustomAttributeAsInt32(ATTR_INTERVAL_OVERRIDE, 0);
   return (interval > 0) ? interval : g_cfgBackupSettings.interval;
}

static bool IsScheduled(const Node &node)
{
   return ((node.getCapabilities() & NC_REGISTERED_FOR_BACKUP) != 0) && IsNodeRegisteredForCfgBackup(node);
}

uint32_t RunBackupSchedulerRound(time_t now)
{
   time_t next = now + 60;
   std::unique_ptr<SharedObjectArray<NetObj>> nodes = g_idxNodeById.getObjects();
   if (nodes->isEmpty())
      return 60000;
   for (int i = 0; (i < nodes->size()) && !s_shutdown.load(); i++)
   {
      auto node = static_cast<Node *>(nodes->get(i));
      if (!IsScheduled(*node))
         continue;
      time_t due = static_cast<time_t>(node->getCustomAttributeAsInt64(ATTR_LAST_BACKUP_TIME, 0)) + NodeInterval(*node);
      if (now < due)
      {
         next = std::min(next, due);
      }
      else if (GetActiveBackupJobCount() < g_cfgBackupSettings.maxJobs)
      {
         auto object = std::static_pointer_cast<Node>(FindObjectById(node->getId(), OBJECT_NODE));
         if (object == nullptr)
            continue;
         ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 5, L"Scheduler: submitting backup job for %ls [%u]", node->getName(), node->getId());
         SubmitBackupJob(object);
      }
      else
      {
         next = std::min(next, now + 10);
      }
   }
   return (next <= now) ? 1000 : static_cast<uint32_t>(std::min<time_t>((next - now) * 1000, 60000));
}

static void BackupSchedulerThread()
{
   ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 2, L"Backup scheduler thread started");
   s_wakeUp.wait(30000);
   while (!s_shutdown.load())
   {
      uint32_t sleep = RunBackupSchedulerRound(CfgBackupNow());
      ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 7, L"Scheduler: sleeping for %u ms (active jobs: %d)", sleep, GetActiveBackupJobCount());
      s_wakeUp.wait(sleep);
      s_wakeUp.reset();
   }
   ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 2, L"Backup scheduler thread stopped");
}

void StartBackupScheduler()
{
   s_shutdown.store(false);
   s_wakeUp.reset();
   s_schedulerThread = ThreadCreateEx(BackupSchedulerThread);
}

// The flag is cleared once the thread has ended, so that rounds run without
// the thread (as tests drive them) still pass over every node.
void StopBackupScheduler()
{
   s_shutdown.store(true);
   s_wakeUp.set();
   if (s_schedulerThread != INVALID_THREAD_HANDLE)
   {
      ThreadJoin(s_schedulerThread);
      s_schedulerThread = INVALID_THREAD_HANDLE;
   }
   s_shutdown.store(false);
}

void WakeUpBackupScheduler()
{
   s_wakeUp.set();
}
