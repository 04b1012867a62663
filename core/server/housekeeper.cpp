// The housekeeper thread: its daily schedule, the order of a run's steps and
// the console's run request.
#include "ovcore-server-housekeeper.h"

#include "ovcore-classes-housekeeping.h"
#include "ovcore-events-builder.h"
#include "housekeeper-internal.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-events-policy.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-script-objects.h>
#include <ovdb.h>
#include <ovdirs.h>
#include <ovlog.h>
#include <ovsrvconsole.h>
#include <ovsrvflags.h>
#include <ovthread.h>

// Set by a console run request and at shutdown; consumed by the wait it ends.
static Condition s_wakeupCondition(false);
// Set by StopHouseKeeper and read by the thread's loop, the throttle and the steps of a run. It
// has to be declared before s_throttle, which is built from it.
static std::atomic<bool> s_shutdown{false};
// True while a pass is under way; RunHouseKeeper uses it to turn down a second request.
static std::atomic<bool> s_running{false};
static THREAD s_thread = INVALID_THREAD_HANDLE;
// The load it watches is the sum of both writers' queues. Its watermarks are set at the start of
// each pass.
static HousekeeperThrottle s_throttle(s_wakeupCondition, s_shutdown,
                                      [] { return GetDBWriterSQLQueueSize() + GetIDataWriterQueueSize(); });

// Lets code outside this file take part in the same throttling. The call can block while the
// queues drain, and false tells the caller to stop its work.
bool ThrottleHousekeeper()
{
   return s_throttle.check();
}

// A null elapsedTime leaves the parameter out, as for the start event, when there is no duration
// yet.
static void PostHousekeeperEvent(uint32_t code, const wchar_t *elapsedTime)
{
   EventBuilder event(code, GetSystemEventSourceId());
   if (elapsedTime != nullptr)
      event.param(L"elapsedTime", elapsedTime);
   event.post();
}

static void CallModuleHooks()
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return;
   ForEachModuleEntry(&OVMODULE::pfHousekeeperHook, [](const OVMODULE &module, auto hook) {
      ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 3, L"Housekeeper: calling hook in module %ls", module.name);
      hook();
      return false;
   });
}

static String HousekeeperScriptFolder()
{
   wchar_t dataFolder[MAX_PATH];
   GetOrvaneDirectory(ovDirData, dataFolder);
   StringBuffer folder(dataFolder);
   folder.append(L"/housekeeper");
   return folder;
}

// Gives the connection and the migration pause back, also when a run stops early.
class HousekeeperRunResources
{
 public:
   HousekeeperRunResources()
   {
      // The flag remembers whether this object asked for the pause, so the destructor releases
      // only a pause that was requested here.
      if (IsV5DataMigrationActive())
      {
         ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Pausing V5 data migration for the duration of housekeeper run");
         RequestV5DataMigrationPause();
         m_migrationPaused = true;
      }
      m_hdb = DBConnectionPoolAcquireConnection();
   }
   ~HousekeeperRunResources()
   {
      releaseConnection();
      if (m_migrationPaused)
         ReleaseV5DataMigrationPause();
   }
   HousekeeperRunResources(const HousekeeperRunResources &) = delete;
   HousekeeperRunResources &operator=(const HousekeeperRunResources &) = delete;

   db_handle_t *connection() const { return m_hdb; }
   // May be called early and again by the destructor: clearing the pointer keeps the connection
   // from going back to the pool twice.
   void releaseConnection()
   {
      if (m_hdb != nullptr)
         DBConnectionPoolReleaseConnection(m_hdb);
      m_hdb = nullptr;
   }

 private:
   db_handle_t *m_hdb = nullptr;
   bool m_migrationPaused = false;
};

// Every step runs its statements on this thread, so the thread's count of
// failed statements tells whether any step failed.
static void LogRunEnd(uint32_t elapsed, uint64_t failedStatements)
{
   if (failedStatements == 0)
      ovlog_write_tag(OVLOG_INFO, HOUSEKEEPER_DEBUG_TAG, L"Housekeeper run completed (elapsed time %u seconds)", elapsed);
   else
      ovlog_write_tag(OVLOG_ERROR, HOUSEKEEPER_DEBUG_TAG,
                      L"Housekeeper run finished with errors (%llu failed SQL statements, elapsed time %u seconds)",
                      static_cast<unsigned long long>(failedStatements), elapsed);
}

// Returns false when the table steps were stopped. In that case the started event has no completed
// event after it, and neither scripts nor module hooks run.
bool RunHousekeeperPass(HousekeeperThrottle &throttle, const std::atomic<bool> &shutdown, const wchar_t *scriptFolder)
{
   ovlog_write_tag(OVLOG_INFO, HOUSEKEEPER_DEBUG_TAG, L"Housekeeper run started");
   // The count belongs to the thread and keeps growing, so only the difference at the end
   // describes this pass: 7 before and 9 after means 2 failures.
   uint64_t failedBefore = DBGetThreadFailedQueryCount();
   // Taken once, so that the steps work out their cut-offs from the same moment however long the
   // pass lasts.
   time_t now = time(nullptr);
   PostHousekeeperEvent(SYS_HOUSEKEEPER_STARTED, nullptr);

   uint32_t highWatermark = ConfigReadULong(L"Housekeeper.Throttle.HighWatermark", 250000);
   uint32_t lowWatermark = ConfigReadULong(L"Housekeeper.Throttle.LowWatermark", 50000);
   ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 5, L"Throttling high watermark = %u, low watermark= %u", highWatermark, lowWatermark);
   // Read afresh for each pass, so a changed setting applies from the next one. With the defaults
   // a pass pauses at 250000 queued requests and resumes at 50000; a high watermark of 0 turns
   // pausing off.
   throttle.setWatermarks(highWatermark, lowWatermark);

   {
      HousekeeperRunResources resources;
      if (!CleanHousekeeperTables(resources.connection(), now, throttle, shutdown))
         return false;
      RunHousekeeperObjectSteps(resources.connection(), now, throttle, shutdown);
      // Given back before the slower, independent steps, since SQL scripts take a connection from
      // the same pool. The migration pause lasts until the end of the block.
      resources.releaseConnection();

      QueueHousekeeperUpdates();
      ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Validate server OVSL scripts");
      ValidateScripts();
      CallModuleHooks();
      RunHousekeeperScripts(scriptFolder, throttle);
      SaveIdCounters();
      ValidateEventProcessingPolicy();

      uint32_t elapsed = static_cast<uint32_t>(time(nullptr) - now);
      LogRunEnd(elapsed, DBGetThreadFailedQueryCount() - failedBefore);
      wchar_t elapsedText[16];
      swprintf(elapsedText, 16, L"%u", elapsed);
      PostHousekeeperEvent(SYS_HOUSEKEEPER_COMPLETED, elapsedText);
   }
   return true;
}

// The start time is read once, when the thread starts, so a changed setting has no effect on a
// running thread.
static void HouseKeeper()
{
   ThreadSetName("Housekeeper");
   wchar_t startText[64];
   ConfigReadStr(L"Housekeeper.StartTime", startText, 64, L"02:00");
   HousekeeperStartTime start = ParseHousekeeperStartTime(startText);
   ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Wakeup time is %02d:%02d", start.hour, start.minute);
   InitiateTemplatePolicyValidation();

   String scriptFolder = HousekeeperScriptFolder();
   int sleepTime = GetSleepTime(start.hour, start.minute, time(nullptr));
   while (!s_shutdown.load())
   {
      ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Sleeping for %d seconds", sleepTime);
      // The longest sleep is 86400 seconds, and 86400000 milliseconds still fit in 32 bits. A
      // console request ends the wait early and leads to the same pass.
      s_wakeupCondition.wait(static_cast<uint32_t>(sleepTime) * 1000);
      // The wake-up does not tell why it came, so shutdown has to be ruled out before a pass is
      // started.
      if (s_shutdown.load())
         break;

      s_running = true;
      if (!RunHousekeeperPass(s_throttle, s_shutdown, scriptFolder))
         break;
      // Moves the clock past the start second after a very short pass. For a start at 02:00, a
      // pass ending at 01:59:59 would otherwise give a sleep of 1 second and a second pass; from
      // 02:00:00 on the sleep is a full day.
      ThreadSleepMs(1000);
      sleepTime = GetSleepTime(start.hour, start.minute, time(nullptr));
      s_running = false;
   }
   ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 1, L"Housekeeper thread terminated");
}

void StartHouseKeeper()
{
   s_thread = ThreadCreateEx(HouseKeeper);
}

void StopHouseKeeper()
{
   // The flag must be set before the condition, or the woken thread could find it still false and
   // begin a pass. The same signal wakes a pass that is paused in the throttle.
   s_shutdown = true;
   s_wakeupCondition.set();
   if (s_thread != INVALID_THREAD_HANDLE)
   {
      // Waits for the thread to leave its loop; a pass under way first has to reach a point where
      // it looks at the flag.
      ThreadJoin(s_thread);
      s_thread = INVALID_THREAD_HANDLE;
   }
}

// Runs nothing itself: it wakes the housekeeper thread and returns at once. During a pass the
// signal could cut short a throttle wait or stay set and start another pass, so the request is
// turned down.
void RunHouseKeeper(ServerConsole *console)
{
   if (s_running.load())
   {
      console->write(L"Housekeeper process already running\n");
      return;
   }
   console->write(L"Starting housekeeper\n");
   s_wakeupCondition.set();
}
