// The syslog service's life cycle: its settings, the queues and threads it
// starts at activation and stops at shutdown, the records agents relay,
// and the periodic check of the parser's absence rules.
#include "log-table-writer.h"
#include "syslog-receiver.h"
#include "syslog-resolver-cache.h"
#include "syslog-tls.h"

#include <ovcore-comm-agent-relays.h>
#include <ovcore-comm-queues.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ha.h>
#include <ovcore-kernel-thread-pools.h>

#include <ovdb.h>
#include <ovlog.h>
#include <ovlogparser.h>
#include <ovmutex.h>
#include <ovthread.h>
#include <ovthreadpool.h>
#include <ovunicode.h>

#include <algorithm>
#include <mutex>

// Starts and stops a pipeline of threads joined by two queues: receivers and relays fill the
// first, the processor empties it into the second, and the writer drains that. Settings are loaded
// before the threads start and then changed in place by configuration handlers, hence the atomics
// and the lock around the codepage. Stopping follows the flow of data, joining each producer
// before its consumer is told to end. Absence rules are checked by a task that schedules itself
// again on the main pool.
static const uint32_t ABSENCE_CHECK_INTERVAL = 60000;

SyslogSettings g_syslogSettings;
// A std::string cannot be read while another thread assigns it, so readers get a copy made under
// this lock.
static Mutex s_codepageLock;
static std::string s_defaultCodepage;

static SyslogQueue s_syslogProcessingQueue(256, Ownership::True);
static SyslogQueue s_syslogWriterQueue(256, Ownership::True);
static THREAD s_syslogReceiverThread = INVALID_THREAD_HANDLE;
static THREAD s_syslogProcessingThread = INVALID_THREAD_HANDLE;
static THREAD s_syslogWriterThread = INVALID_THREAD_HANDLE;
// Seen by the receiver through a pointer and by the absence check directly; the other two threads
// end on a queue marker instead, so that they finish their backlog first.
static std::atomic<bool> s_stop{false};

std::string GetSyslogDefaultCodepage()
{
   LockGuard guard(s_codepageLock);
   return s_defaultCodepage;
}

static void SetDefaultCodepage(const wchar_t *codepage)
{
   char utf8[16];
   wchar_to_utf8(codepage, -1, utf8, sizeof(utf8));
   // Taken after the conversion, so the processing thread waits for no more than the assignment.
   LockGuard guard(s_codepageLock);
   s_defaultCodepage = utf8;
}

int64_t GetSyslogProcessorQueueSize()
{
   return static_cast<int64_t>(s_syslogProcessingQueue.size());
}

int64_t GetSyslogWriterQueueSize()
{
   return static_cast<int64_t>(s_syslogWriterQueue.size());
}

// The entry for records that do not come from the datagram receiver. The caller can name the zone
// and node, for which the receiver passes 0, and the work itself is left to the processing thread.
void QueueSyslogMessage(const InetAddress &sourceAddress, int32_t zoneUIN, uint32_t nodeId, time_t timestamp, const char *message,
                        size_t length)
{
   s_syslogProcessingQueue.put(new SyslogMessage(sourceAddress, timestamp, zoneUIN, nodeId, message, length));
}

static void ReadSettings()
{
   wchar_t codepage[16];
   ConfigReadStr(L"Syslog.Codepage", codepage, 16, L"");
   SetDefaultCodepage(codepage);
   g_syslogSettings.allowUnknownSources = ConfigReadBoolean(L"Syslog.AllowUnknownSources", false);
   g_syslogSettings.parseUnknownSourceMessages = ConfigReadBoolean(L"Syslog.ParseUnknownSourceMessages", false);
   g_syslogSettings.ignoreMessageTimestamp = ConfigReadBoolean(L"Syslog.IgnoreMessageTimestamp", false);
   g_syslogSettings.enableStorage = ConfigReadBoolean(L"Syslog.EnableStorage", false);
   g_syslogSettings.nodeMatchingPolicy = ConfigReadInt(L"Syslog.NodeMatchingPolicy", 0);
   // Setting the TTL also invalidates the cache, so a restarted service begins without old
   // answers.
   SetSyslogResolverCacheTTL(ConfigReadInt(L"Syslog.ResolverCacheTTL", 300));
}

// Base 0 accepts decimal and hexadecimal: "1" and "0x1" switch the flag on, while "0", an empty
// value and plain words switch it off. The message needs exactly one %ls for the on or off word.
static void SetFlag(std::atomic<bool> *flag, const wchar_t *value, const wchar_t *message, const wchar_t *on, const wchar_t *off)
{
   *flag = wcstol(value, nullptr, 0) != 0;
   ovlog_debug_tag(SYSLOG_DEBUG_TAG, 4, message, *flag ? on : off);
}

// Applies a change while the service runs, from the next message that reads the setting. Names not
// compared here, such as the node matching policy, are read only when the service starts.
void OnSyslogConfigurationChange(const wchar_t *name, const wchar_t *value)
{
   if (!wcscmp(name, L"Syslog.AllowUnknownSources"))
      SetFlag(&g_syslogSettings.allowUnknownSources, value, L"Unknown syslog sources are %ls", L"allowed", L"not allowed");
   else if (!wcscmp(name, L"Syslog.EnableStorage"))
      SetFlag(&g_syslogSettings.enableStorage, value, L"Local syslog storage is %ls", L"enabled", L"disabled");
   else if (!wcscmp(name, L"Syslog.IgnoreMessageTimestamp"))
      SetFlag(&g_syslogSettings.ignoreMessageTimestamp, value, L"Ignore message timestamp option set to %ls", L"ON", L"OFF");
   else if (!wcscmp(name, L"Syslog.ParseUnknownSourceMessages"))
      SetFlag(&g_syslogSettings.parseUnknownSourceMessages, value, L"Parsing of messages from unknown syslog sources is %ls", L"allowed",
              L"not allowed");
   else if (!wcscmp(name, L"Syslog.Codepage"))
   {
      SetDefaultCodepage(value);
      ovlog_debug_tag(SYSLOG_DEBUG_TAG, 4, L"Syslog default codepage set to \"%ls\"", value);
   }
   else if (!wcscmp(name, L"Syslog.ResolverCacheTTL"))
   {
      // Text that is no number gives 0, which turns caching off.
      int ttl = static_cast<int>(wcstol(value, nullptr, 0));
      SetSyslogResolverCacheTTL(ttl);
      ovlog_debug_tag(SYSLOG_DEBUG_TAG, 4, L"Syslog resolver cache TTL set to %d seconds", ttl);
   }
}

static void OnSyslogParserChange(const wchar_t *, const wchar_t *)
{
   ReinitializeSyslogParser();
}

// Takes the highest of three sources so that no id is used twice: the counter in memory, the saved
// first free id and the stored records. With 1, 500 and 820 the base is 820, and an HA gap of 1000
// makes it 1820.
static void RebaseRecordIds()
{
   uint64_t next = std::max(GetNextSyslogRecordId(), ConfigReadUInt64(L"FirstFreeSyslogId", 1));
   next = std::max(next, NextFreeStoredLogId(L"syslog", L"msg_id"));
   SetNextSyslogRecordId(next + HAGetRecordIdGap());
}

static void ScheduledAbsenceCheck()
{
   if (s_stop)
      return;
   CheckSyslogAbsenceRules();
   // Scheduled only after the check has finished, so a slow check delays the next one instead of
   // overlapping it. The flag is read again because a stop may have come during the check.
   if (!s_stop)
      ThreadPoolScheduleRelative(g_mainThreadPool, ABSENCE_CHECK_INTERVAL, ScheduledAbsenceCheck);
}

static void ProcessingThread()
{
   ThreadSetName("SyslogProcessor");
   for (;;)
   {
      SyslogMessage *record = s_syslogProcessingQueue.getOrBlock();
      // The marker is recognised by its address and is not a record, so it must be neither
      // processed nor deleted.
      if (record == SyslogQueue::stopMarker())
         break;
      ProcessSyslogMessage(record, &s_syslogWriterQueue);
   }
}

void StartSyslogServer()
{
   // The service can be started again after a stop; without the flag each start would register the
   // handlers once more and every change would be handled repeatedly.
   static std::once_flag hooksRegistered;
   std::call_once(hooksRegistered,
                  []
                  {
                     RegisterConfigChangeHandler(L"Syslog.", OnSyslogConfigurationChange);
                     RegisterConfigCLOBChangeHandler(L"SyslogParser", OnSyslogParserChange);
                  });
   // The order matters from here on: the flag must be clear before a thread can read it, and
   // settings, record ids and parser must be ready before the processor takes its first message.
   s_stop = false;
   ReadSettings();
   RebaseRecordIds();
   InitSyslogParser();
   s_syslogProcessingThread = ThreadCreateEx(ProcessingThread);
   s_syslogWriterThread = ThreadCreateEx(SyslogWriter, &s_syslogWriterQueue);
   ThreadPoolScheduleRelative(g_mainThreadPool, ABSENCE_CHECK_INTERVAL, ScheduledAbsenceCheck);
   // Listeners come last, when the threads behind them already exist. Both are optional, since
   // relayed records use the same queue without them.
   if (ConfigReadBoolean(L"Syslog.TLS.EnableListener", false))
      StartSyslogTlsListener();
   if (ConfigReadBoolean(L"Syslog.EnableListener", false))
      s_syslogReceiverThread = ThreadCreateEx(SyslogReceiver, &s_syslogProcessingQueue, &s_stop);
}

// Each queue gets its end marker once its producer has ended, so every
// record received before the stop is processed and, if due, stored.
void StopSyslogServer()
{
   // Every start creates the processing thread, so its handle tells whether the service runs; the
   // receiver's would not, as that thread is optional.
   if (s_syslogProcessingThread == INVALID_THREAD_HANDLE)
      return;
   StopSyslogTlsListener();
   s_stop = true;
   if (s_syslogReceiverThread != INVALID_THREAD_HANDLE)
      ThreadJoin(s_syslogReceiverThread);
   s_syslogProcessingQueue.putStopMarker();
   ThreadJoin(s_syslogProcessingThread);
   // Only now can the processor add nothing more. A marker put earlier could land ahead of its
   // last records, and the writer would end without them.
   s_syslogWriterQueue.putStopMarker();
   ThreadJoin(s_syslogWriterThread);
   // Makes a second stop return at once, and keeps a later start without a listener from leaving
   // an old handle to join.
   s_syslogReceiverThread = s_syslogProcessingThread = s_syslogWriterThread = INVALID_THREAD_HANDLE;
   // Saved after the processor has ended, so its last matches are included, and before the parser
   // that holds the state is removed.
   SaveSyslogAbsenceStateAtStop();
   DeleteSyslogParser();
}
