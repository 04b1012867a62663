// The queue monitor "DBQueueMonitor": while the data queues hold more than
// "DBWriter.MaxQueueSize" values, or, with the writers busy, more than they
// store in "DBWriter.MaxTransactionAge" (BacklogBound), new values are
// dropped at the door
// (raw values and SQL requests still flow; a receiver's admitted request
// keeps queueing its own), and the operator hears of it
// through the events SYS_DBWRITER_QUEUE_OVERFLOW and SYS_DBWRITER_QUEUE_NORMAL.
// The bound defaults to DEFAULT_DBWRITER_MAX_QUEUE_SIZE, so that a sender
// faster than the database cannot take the memory of the machine; the
// monitor runs only while the bound is not 0.
#include "db-writer-internal.h"

#include "ovcore-events-builder.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-datacoll-housekeeping.h>
#include <ovlog.h>
#include <ovmutex.h>

#include <algorithm>

// A second of a fast sender's values is what the backlog may pass the bound by.
static const uint32_t MONITOR_INTERVAL_MS = 1000;

std::atomic<bool> g_dbWriterBackPressure{false};
std::atomic<uint64_t> g_idataValuesSettled{0};

bool AreNewValuesDropped()
{
   return g_dbWriterBackPressure;
}

// Initial-exec, as every value queued reads it: the library is loaded with
// the program.
[[gnu::tls_model("initial-exec")]] static thread_local int s_admissions = 0;

ValueAdmission::ValueAdmission() : m_granted(!g_dbWriterBackPressure)
{
   if (m_granted)
      s_admissions++;
}

ValueAdmission::~ValueAdmission()
{
   if (m_granted)
      s_admissions--;
}

bool AreThisThreadsValuesDropped()
{
   return g_dbWriterBackPressure && (s_admissions == 0);
}

// The running monitor, changed only under s_monitorLock.
static Mutex s_monitorLock;
static THREAD s_monitor = INVALID_THREAD_HANDLE;
static Condition s_monitorStop(true);

static int64_t MaxQueueSize()
{
   return ConfigReadInt64(L"DBWriter.MaxQueueSize", DEFAULT_DBWRITER_MAX_QUEUE_SIZE);
}

int64_t BacklogBound(int64_t maxQueueSize, const WriterProgress &start, const WriterProgress &end, uint32_t maxAgeMs)
{
   uint64_t settled = end.settled - start.settled;
   double seconds = std::chrono::duration<double>(end.at - start.at).count();
   bool storedThroughout = (settled > 0) && (settled < static_cast<uint64_t>(std::max<int64_t>(start.backlog, 0))) && (seconds > 0);
   if (!storedThroughout)
      return maxQueueSize;
   return std::min(maxQueueSize, static_cast<int64_t>(static_cast<double>(settled) / seconds * maxAgeMs / 1000.0));
}

// The monitor thread's own: the writers' progress at its last look.
static WriterProgress s_lastProgress;

static WriterProgress CurrentProgress()
{
   return WriterProgress{static_cast<int64_t>(GetIDataWriterQueueSize()), g_idataValuesSettled.load(), std::chrono::steady_clock::now()};
}

static void CheckQueueSize(int64_t maxQueueSize)
{
   WriterProgress progress = CurrentProgress();
   int64_t threshold = BacklogBound(maxQueueSize, s_lastProgress, progress, MaxTransactionAgeMs());
   s_lastProgress = progress;
   int64_t backlog = progress.backlog;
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

// The monitor is stopped only from outside (a bound set to 0, the writers'
// stop); a bound it reads as 0 before that just lets every value in.
static void QueueMonitorThread()
{
   ThreadSetName("DBQueueMonitor");
   ovlog_debug_tag(DBWRITER_DEBUG_TAG, 1, L"Queue monitor started");
   while (!s_monitorStop.wait(MONITOR_INTERVAL_MS))
   {
      int64_t threshold = MaxQueueSize();
      if (threshold != 0)
         CheckQueueSize(threshold);
      else
         g_dbWriterBackPressure = false;
   }
   ovlog_debug_tag(DBWRITER_DEBUG_TAG, 1, L"Queue monitor stopped");
}

// Callers hold s_monitorLock.
static void StartMonitor()
{
   if (s_monitor == INVALID_THREAD_HANDLE)
   {
      // Nothing counts as queued at the start, so the first look keeps the
      // count bound.
      s_lastProgress = CurrentProgress();
      s_lastProgress.backlog = 0;
      s_monitor = ThreadCreateEx(QueueMonitorThread);
   }
}

// Callers hold s_monitorLock.
static void StopMonitor()
{
   if (s_monitor != INVALID_THREAD_HANDLE)
   {
      s_monitorStop.set();
      ThreadJoin(s_monitor);
      s_monitor = INVALID_THREAD_HANDLE;
      s_monitorStop.reset();
   }
   g_dbWriterBackPressure = false;
}

void StartQueueMonitorIfConfigured()
{
   LockGuard guard(s_monitorLock);
   if (MaxQueueSize() != 0)
      StartMonitor();
}

void StopQueueMonitor()
{
   LockGuard guard(s_monitorLock);
   StopMonitor();
}

// The configuration cache holds the new value when this is called.
void OnDBWriterMaxQueueSizeChange(const wchar_t *, const wchar_t *)
{
   ovlog_debug_tag(DBWRITER_DEBUG_TAG, 3, L"Threshold for background database writer queue size changed");
   LockGuard guard(s_monitorLock);
   if (MaxQueueSize() != 0)
      StartMonitor();
   else
      StopMonitor();
}
