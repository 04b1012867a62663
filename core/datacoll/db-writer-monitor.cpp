// The queue monitor "DBQueueMonitor": while the data queues hold more than
// "DBWriter.MaxQueueSize" values, new values are dropped at the door
// (raw values and SQL requests still flow), and the operator hears of it
// through the events SYS_DBWRITER_QUEUE_OVERFLOW and SYS_DBWRITER_QUEUE_NORMAL.
// The monitor runs only while the bound is not 0.
#include "db-writer-internal.h"

#include "../events/event-builder.h"

#include <ovcore-configvars.h>
#include <ovcore-datacoll-housekeeping.h>
#include <ovlog.h>
#include <ovmutex.h>

static const uint32_t MONITOR_INTERVAL_MS = 5000;

std::atomic<bool> g_dbWriterBackPressure{false};

static Mutex s_monitorLock;
static THREAD s_monitor = INVALID_THREAD_HANDLE;
static std::atomic<bool> s_monitorRunning{false};
static Condition s_monitorStop(true);

static void CheckQueueSize(int64_t threshold)
{
   int64_t backlog = static_cast<int64_t>(GetIDataWriterQueueSize());
   if (backlog > threshold && !g_dbWriterBackPressure)
   {
      g_dbWriterBackPressure = true;
      ovlog_write_tag(OVLOG_WARNING, DBWRITER_DEBUG_TAG,
                      L"Background database writer queue size for DCI data exceeds threshold (current=%lld, threshold=%lld)",
                      static_cast<long long>(backlog), static_cast<long long>(threshold));
      EventBuilder(SYS_DBWRITER_QUEUE_OVERFLOW, GetSystemEventSourceId()).post();
   }
   else if (backlog <= threshold && g_dbWriterBackPressure)
   {
      g_dbWriterBackPressure = false;
      ovlog_write_tag(OVLOG_INFO, DBWRITER_DEBUG_TAG,
                      L"Background database writer queue size for DCI data is below threshold (current=%lld, threshold=%lld)",
                      static_cast<long long>(backlog), static_cast<long long>(threshold));
      EventBuilder(SYS_DBWRITER_QUEUE_NORMAL, GetSystemEventSourceId()).post();
   }
}

static void QueueMonitorThread()
{
   ThreadSetName("DBQueueMonitor");
   ovlog_debug_tag(DBWRITER_DEBUG_TAG, 1, L"Queue monitor started");
   while (!s_monitorStop.wait(MONITOR_INTERVAL_MS))
   {
      int64_t threshold = ConfigReadInt64(L"DBWriter.MaxQueueSize", 0);
      if (threshold == 0)
      {
         g_dbWriterBackPressure = false;
         break;
      }
      CheckQueueSize(threshold);
   }
   s_monitorRunning = false;
   ovlog_debug_tag(DBWRITER_DEBUG_TAG, 1, L"Queue monitor stopped");
}

// Callers hold s_monitorLock. A monitor that ended on its own is joined first.
static void StartMonitor()
{
   if (s_monitor != INVALID_THREAD_HANDLE)
      ThreadJoin(s_monitor);
   s_monitorRunning = true;
   s_monitor = ThreadCreateEx(QueueMonitorThread);
   if (s_monitor == INVALID_THREAD_HANDLE)
      s_monitorRunning = false;
}

static void StopMonitor()
{
   if (s_monitor == INVALID_THREAD_HANDLE)
      return;
   s_monitorStop.set();
   ThreadJoin(s_monitor);
   s_monitor = INVALID_THREAD_HANDLE;
   s_monitorStop.reset();
}

void StartQueueMonitorIfConfigured()
{
   LockGuard guard(s_monitorLock);
   if (!s_monitorRunning && ConfigReadInt64(L"DBWriter.MaxQueueSize", 0) != 0)
      StartMonitor();
}

void StopQueueMonitor()
{
   LockGuard guard(s_monitorLock);
   StopMonitor();
   g_dbWriterBackPressure = false;
}

void OnDBWriterMaxQueueSizeChange(const wchar_t *, const wchar_t *value)
{
   ovlog_debug_tag(DBWRITER_DEBUG_TAG, 3, L"Threshold for background database writer queue size changed");
   LockGuard guard(s_monitorLock);
   bool limited = (value != nullptr) && wcstoll(value, nullptr, 0) != 0;
   if (limited && !s_monitorRunning)
   {
      StartMonitor();
   }
   else if (!limited && s_monitor != INVALID_THREAD_HANDLE)
   {
      StopMonitor();
      g_dbWriterBackPressure = false;
   }
}
