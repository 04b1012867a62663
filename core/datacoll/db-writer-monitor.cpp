// The queue monitor "DBQueueMonitor": while the data queues hold more than
// "DBWriter.MaxQueueSize" values, or, with the writers busy, more than they
// store in "DBWriter.MaxTransactionAge" (BacklogBound), new values are
// dropped at the door
// (raw values and SQL requests still flow; a receiver's admitted request
// keeps queueing its own), and the operator hears of it
// through the events SYS_DBWRITER_QUEUE_OVERFLOW and SYS_DBWRITER_QUEUE_NORMAL.
// A receiver's request is also weighed on its own (ValueAdmission) against
// the count and against what the writers store in that age (WaitingBound),
// sampled ten times a second: a look each second let a flood after a lull
// queue a second of the receivers' pace, many seconds of the writers'.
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
#include <deque>

// The back-pressure flag and its events change at most this often.
static const uint32_t MONITOR_INTERVAL_MS = 1000;
static const uint32_t SAMPLE_INTERVAL_MS = 100;
static const int SAMPLES_A_LOOK = MONITOR_INTERVAL_MS / SAMPLE_INTERVAL_MS;

std::atomic<bool> g_dbWriterBackPressure{false};
std::atomic<uint64_t> g_idataValuesSettled{0};

bool AreNewValuesDropped()
{
   return g_dbWriterBackPressure;
}

// Initial-exec, as every value queued reads it: the library is loaded with
// the program.
[[gnu::tls_model("initial-exec")]] static thread_local int s_admissions = 0;

// The bounds a request is weighed against, published by the monitor; none
// while it does not run.
static std::atomic<int64_t> s_countBound{0};
static std::atomic<int64_t> s_waitingBound{NO_WAITING_BOUND};

static bool IsThereRoomForARequest()
{
   if (g_dbWriterBackPressure)
      return false;
   int64_t countBound = s_countBound;
   int64_t waitingBound = s_waitingBound;
   if (countBound == 0 && waitingBound == NO_WAITING_BOUND)
      return true;
   IDataBacklog backlog = GetIDataBacklog();
   return (countBound == 0 || static_cast<int64_t>(backlog.held) < countBound) && static_cast<int64_t>(backlog.waiting) < waitingBound;
}

ValueAdmission::ValueAdmission() : m_granted(IsThereRoomForARequest())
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

int64_t WaitingBound(const std::deque<WriterSample> &samples, uint32_t maxAgeMs, int64_t floor)
{
   double busySeconds = 0;
   for (size_t i = 0; i + 1 < samples.size(); i++)
   {
      if (samples[i].busy)
         busySeconds += std::chrono::duration<double>(samples[i + 1].at - samples[i].at).count();
   }
   if (!(busySeconds > 0))
      return NO_WAITING_BOUND;
   double rate = static_cast<double>(samples.back().settled - samples.front().settled) / busySeconds;
   return std::max(floor, static_cast<int64_t>(rate * maxAgeMs / 1000.0));
}

// The monitor thread's own: the writers' progress at its last look, and
// its samples since the start of the rate's window.
static WriterProgress s_lastProgress;
static std::deque<WriterSample> s_samples;

// Two ages, so that a window at a steady pace holds a commit.
static std::chrono::milliseconds RateWindow(uint32_t maxAgeMs)
{
   return std::chrono::milliseconds(std::max<uint32_t>(MONITOR_INTERVAL_MS, 2 * maxAgeMs));
}

// The values held at the sample.
static uint64_t SampleWriters(int64_t maxQueueSize)
{
   auto now = std::chrono::steady_clock::now();
   uint64_t held = GetIDataBacklog().held;
   s_samples.push_back(WriterSample{now, g_idataValuesSettled.load(), held > 0});
   uint32_t maxAgeMs = MaxTransactionAgeMs();
   while (s_samples.size() > 2 && s_samples[1].at <= now - RateWindow(maxAgeMs))
      s_samples.pop_front();
   s_waitingBound = WaitingBound(s_samples, maxAgeMs, RecordsPerTransaction() + 1);
   s_countBound = maxQueueSize;
   return held;
}

static void ClearSamples()
{
   s_samples.clear();
   s_waitingBound = NO_WAITING_BOUND;
   s_countBound = 0;
}

static WriterProgress CurrentProgress(uint64_t held)
{
   return WriterProgress{static_cast<int64_t>(held), g_idataValuesSettled.load(), std::chrono::steady_clock::now()};
}

static void CheckQueueSize(int64_t maxQueueSize, uint64_t held)
{
   WriterProgress progress = CurrentProgress(held);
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
   for (int sample = 1; !s_monitorStop.wait(SAMPLE_INTERVAL_MS); sample++)
   {
      int64_t threshold = MaxQueueSize();
      if (threshold == 0)
      {
         ClearSamples();
         g_dbWriterBackPressure = false;
         continue;
      }
      uint64_t held = SampleWriters(threshold);
      if (sample % SAMPLES_A_LOOK == 0)
         CheckQueueSize(threshold, held);
   }
   ClearSamples();
   ovlog_debug_tag(DBWRITER_DEBUG_TAG, 1, L"Queue monitor stopped");
}

// Callers hold s_monitorLock.
static void StartMonitor()
{
   if (s_monitor == INVALID_THREAD_HANDLE)
   {
      // Nothing counts as queued at the start, so the first look keeps the
      // count bound.
      s_lastProgress = CurrentProgress(0);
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
