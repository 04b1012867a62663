// Windows event processing's life cycle: its storage setting, the queues
// and threads it starts at activation and stops at shutdown, the records
// agents relay, the processing of each, and the periodic check of the
// parser's absence rules.
#include "log-table-writer.h"
#include "windows-event-service.h"

#include <ovcore-comm-queues.h>
#include <ovcore-comm-traffic.h>
#include <ovcore-comm-windows-events.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ha.h>
#include <ovcore-kernel-thread-pools.h>

#include <ovlog.h>
#include <ovthread.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <mutex>

// Carries relayed Windows event records through two queues and two threads. QueueWindowsEvent
// fills the first queue, the processing thread parses and matches each record, and a record to be
// stored goes on to the writer thread. The running flag gates the reported queue sizes and the
// absence check, which reschedules itself on the main thread pool. Start sets up the record ids
// and the parser before the threads that use them; stop ends the threads in the order of the flow
// and takes the parser down last.
static const uint32_t WINEVT_ABSENCE_CHECK_INTERVAL = 60000;

static WindowsEventQueue s_winEventProcessingQueue(256, Ownership::True);
static WindowsEventQueue s_winEventWriterQueue(256, Ownership::True);
static THREAD s_winEventProcessingThread = INVALID_THREAD_HANDLE;
static THREAD s_winEventWriterThread = INVALID_THREAD_HANDLE;
static std::atomic<bool> s_winEventStorage{false};
static std::atomic<bool> s_winEventRunning{false};
static std::atomic<uint64_t> s_receivedWindowsEvents{0};

// The queue owns the record from here on, and the processing thread may have deleted it before
// this returns, so the caller must not touch it again.
void QueueWindowsEvent(WindowsEvent *event)
{
   s_winEventProcessingQueue.put(event);
}

uint64_t GetReceivedWindowsEventCount()
{
   return s_receivedWindowsEvents.load(std::memory_order_relaxed);
}

// A result of -1 means processing is not running, as distinct from 0 for an empty queue.
int64_t GetWindowsEventProcessorQueueSize()
{
   return s_winEventRunning ? static_cast<int64_t>(s_winEventProcessingQueue.size()) : -1;
}

int64_t GetWindowsEventWriterQueueSize()
{
   return s_winEventRunning ? static_cast<int64_t>(s_winEventWriterQueue.size()) : -1;
}

void OnWindowsEventStorageSettingChange(const wchar_t *name, const wchar_t *value)
{
   if (wcscmp(name, L"WindowsEvents.EnableStorage"))
      return;
   // Base 0 also takes hexadecimal, so "0x1" enables storage; text without a number reads as 0 and
   // disables it.
   s_winEventStorage = wcstol(value, nullptr, 0) != 0;
   ovlog_debug_tag(WINEVT_DEBUG_TAG, 4, L"Local Windows events storage is %ls", s_winEventStorage ? L"enabled" : L"disabled");
}

static void OnWindowsEventParserChange(const wchar_t *, const wchar_t *)
{
   InitWindowsEventParser();
}

static void ProcessWindowsEvent(WindowsEvent *event)
{
   // Counted when the processing thread takes the record up, so records still waiting in the queue
   // are not included.
   s_receivedWindowsEvents.fetch_add(1, std::memory_order_relaxed);
   uint64_t recordId = 0;
   StringMap attributes;
   if (!event->rawData().empty())
      ExtractEventDataFromXml(event->rawData(), &recordId, &attributes);
   bool store = true;
   // Matching runs with storage switched off too; the setting is consulted only afterwards.
   MatchWindowsEvent(*event, recordId, attributes.isEmpty() ? nullptr : &attributes, &store);
   // Exactly one branch disposes of the record: the writer queue takes ownership, or it is deleted
   // here. Nothing may use it after this point.
   if (store && s_winEventStorage)
      s_winEventWriterQueue.put(event);
   else
      delete event;
}

static void WindowsEventProcessingThread()
{
   ThreadSetName("WinEvtProc");
   for (;;)
   {
      WindowsEvent *event = s_winEventProcessingQueue.getOrBlock();
      if (event == WindowsEventQueue::stopMarker())
         break;
      ProcessWindowsEvent(event);
   }
}

static void ScheduledWindowsEventAbsenceCheck()
{
   if (!s_winEventRunning)
      return;
   CheckWindowsEventAbsenceRules();
   // Tested again because a stop may have come while the rules were being checked. Scheduling
   // after the check means a long check delays its successor.
   if (s_winEventRunning)
      ThreadPoolScheduleRelative(g_mainThreadPool, WINEVT_ABSENCE_CHECK_INTERVAL, ScheduledWindowsEventAbsenceCheck);
}

static void RebaseWindowsEventIds()
{
   // The highest candidate wins, so ids do not fall back on a restart: with 500 in memory, 1 from
   // the configuration and 700 from the table, numbering resumes at 700 plus the gap.
   uint64_t next = std::max(g_winEventNextId.load(), ConfigReadUInt64(L"FirstFreeWinEventId", 1));
   next = std::max(next, NextFreeStoredLogId(L"win_event_log", L"id"));
   g_winEventNextId = next + HAGetRecordIdGap();
}

void StartWindowsEventProcessing()
{
   static std::once_flag hooksRegistered;
   // Processing can be started again after a stop, but the handlers must be registered just once.
   std::call_once(hooksRegistered,
                  []
                  {
                     RegisterConfigChangeHandler(L"WindowsEvents.", OnWindowsEventStorageSettingChange);
                     RegisterConfigCLOBChangeHandler(L"WindowsEventParser", OnWindowsEventParserChange);
                  });
   s_winEventStorage = ConfigReadBoolean(L"WindowsEvents.EnableStorage", false);
   RebaseWindowsEventIds();
   InitWindowsEventParser();
   s_winEventWriterThread = ThreadCreateEx(WindowsEventWriter, &s_winEventWriterQueue);
   s_winEventProcessingThread = ThreadCreateEx(WindowsEventProcessingThread);
   s_winEventRunning = true;
   ThreadPoolScheduleRelative(g_mainThreadPool, WINEVT_ABSENCE_CHECK_INTERVAL, ScheduledWindowsEventAbsenceCheck);
}

// The writer gets its marker only after the processing thread has ended, so
// every record processed for storage is written first.
void StopWindowsEventProcessing()
{
   // Makes a stop without a start, or a second stop, do nothing; the handles are reset below for
   // this test.
   if (s_winEventProcessingThread == INVALID_THREAD_HANDLE)
      return;
   s_winEventRunning = false;
   s_winEventProcessingQueue.putStopMarker();
   ovlog_debug_tag(WINEVT_DEBUG_TAG, 3, L"Waiting for Windows event processing thread to stop");
   ThreadJoin(s_winEventProcessingThread);
   s_winEventWriterQueue.putStopMarker();
   ovlog_debug_tag(WINEVT_DEBUG_TAG, 3, L"Waiting for Windows event writer to stop");
   ThreadJoin(s_winEventWriterThread);
   s_winEventProcessingThread = s_winEventWriterThread = INVALID_THREAD_HANDLE;
   // The absence state is saved while the parser still exists, and after the thread that matches
   // records has ended.
   SaveWindowsEventAbsenceStateAtStop();
   DeleteWindowsEventParser();
}
