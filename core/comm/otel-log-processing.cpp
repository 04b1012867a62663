// OpenTelemetry log processing: the queue records enter by, the thread
// that matches them against the OpenTelemetry log parser, the parser with
// its absence state, and the start and stop of both threads.
#include "configured-log-parser.h"
#include "log-parser-match-event.h"
#include "log-table-writer.h"
#include "otel-log-writer.h"

#include <ovcore-comm-otel.h>
#include <ovcore-comm-queues.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-templates.h>
#include <ovcore-kernel-ha.h>
#include <ovcore-kernel-thread-pools.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-status.h>
#include <ovcore-objects-lookup.h>

#include <ovdb.h>
#include <ovlog.h>
#include <ovlogparser.h>
#include <ovmutex.h>
#include <ovsrvflags.h>
#include <ovthread.h>
#include <ovthreadpool.h>
#include <ovtime.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#define DEBUG_TAG L"otel.log"

// Counted from the end of one check to the start of the next, because ScheduledAbsenceCheck
// reschedules itself only after its work is done.
static const uint32_t ABSENCE_CHECK_INTERVAL = 60000;

// Records pass through two stages: the processing queue feeds the matching thread, which forwards
// the ones to be stored to the writer queue.
static OtelLogQueue s_processingQueue(L"processing");
static OtelLogQueue s_writerQueue(L"writer");
static THREAD s_processingThread = INVALID_THREAD_HANDLE;
static THREAD s_writerThread = INVALID_THREAD_HANDLE;
// Atomic because a configuration change sets it while the processing thread reads it for each
// record; a change takes effect from the next record, with no restart.
static std::atomic<bool> s_storageEnabled{false};
// Governs only the chain of absence checks; the two threads end on stop markers in their queues
// instead.
static std::atomic<bool> s_running{false};


// The record belongs to the pipeline from here on. The caller must not touch it after the put,
// since the processing thread may already have deleted it. The timestamp is therefore set first;
// it is the arrival time, kept apart from originTimestamp.
void QueueOtelLog(OtelLogRecord *record)
{
   record->timestamp = GetCurrentTimeMs();
   s_processingQueue.put(record);
}

int64_t GetOtelLogProcessorQueueSize()
{
   return static_cast<int64_t>(s_processingQueue.size());
}

int64_t GetOtelLogWriterQueueSize()
{
   return static_cast<int64_t>(s_writerQueue.size());
}

// Drops at both queues are added together, while rows the writer was refused are reported as a
// separate figure.
OtelLogCounters GetOtelLogCounters()
{
   return OtelLogCounters{s_processingQueue.getDropCount() + s_writerQueue.getDropCount(), GetOtelLogRefusedRowCount()};
}

// Called by s_otelLogParser for a match, to turn it into an event on the record's node. Returning
// early only suppresses the event; whether the record is stored is decided in ProcessRecord.
static void OtelLogParserCallback(const LogParserCallbackData &data)
{
   ovlog_debug_tag(DEBUG_TAG, 7, L"OpenTelemetry log record matched, capture group count = %d, repeat count = %d",
                   static_cast<int>(data.captureGroups.size()), data.repeatCount);
   std::shared_ptr<NetObj> node = FindObjectById(data.objectId, OBJECT_NODE);
   if (node == nullptr)
      return;
   if (node->getStatus() == STATUS_UNMANAGED && !(g_flags & AF_TRAPS_FROM_UNMANAGED_NODES))
      return;
   EventBuilder event(data.eventCode, node->getId());
   AddLogParserMatch(&event, data, EventOrigin::OPENTELEMETRY);
   // The parser's general fields carry OpenTelemetry values here: source is the service name,
   // logName the scope and eventId the severity number, as ProcessRecord passed them in.
   event.param(L"otelService", data.source)
       .param(L"otelScope", data.logName)
       .param(L"otelSeverityNumber", data.eventId)
       .param(L"otelSeverity", data.severity)
       .param(L"repeatCount", data.repeatCount)
       .param(L"message", data.text);
   if (data.metadata != nullptr)
      event.params(*data.metadata);
   event.post();
}

static const LogParserSetting s_otelLogParserSetting = {L"OpenTelemetryLogParser",
                                                        'O',
                                                        DEBUG_TAG,
                                                        L"Cannot initialize OpenTelemetry log parser (%ls)",
                                                        false,
                                                        L"Loaded %d OpenTelemetry log absence state entries from database",
                                                        L"OpenTelemetry log parser successfully created from config",
                                                        nullptr,
                                                        L"OpenTelemetry log"};
static ConfiguredLogParser s_otelLogParser(s_otelLogParserSetting, OtelLogParserCallback);

void InitOtelLogParser()
{
   s_otelLogParser.init();
}

// Used at start and on a setting change, so both get the same clamp. The limit applies to each
// queue separately. Clamping comes before the cast because a negative number would become a huge
// size_t: a setting of -5 or 0 gives 1.
static void ApplyQueueLimit()
{
   auto limit = static_cast<size_t>(std::max<int64_t>(ConfigReadInt64(L"OTLP.Logs.MaxQueueSize", 1000000), 1));
   s_processingQueue.setLimit(limit);
   s_writerQueue.setLimit(limit);
}

// Registered for the whole "OTLP.Logs." prefix, so other settings under it arrive here too and are
// ignored. For storage, a value that does not parse as a number counts as 0 and turns it off.
void OnOtelLogStorageSettingChange(const wchar_t *name, const wchar_t *value)
{
   if (!wcscmp(name, L"OTLP.Logs.EnableStorage"))
   {
      s_storageEnabled = wcstol(value, nullptr, 0) != 0;
      ovlog_debug_tag(DEBUG_TAG, 4, L"Local OpenTelemetry log storage is %ls", s_storageEnabled ? L"enabled" : L"disabled");
   }
   else if (!wcscmp(name, L"OTLP.Logs.MaxQueueSize"))
   {
      ApplyQueueLimit();
   }
}

static void OnOtelLogParserChange(const wchar_t *name, const wchar_t *value)
{
   InitOtelLogParser();
}

void CheckOtelLogAbsenceRules()
{
   s_otelLogParser.checkAbsenceRules();
}

// A one-shot task that keeps itself going. The flag is tested again after the check because a stop
// may come while it runs; a task still waiting at stop time finds the flag false and ends the
// chain.
static void ScheduledAbsenceCheck()
{
   if (!s_running)
      return;
   CheckOtelLogAbsenceRules();
   if (s_running)
      ThreadPoolScheduleRelative(g_mainThreadPool, ABSENCE_CHECK_INTERVAL, ScheduledAbsenceCheck);
}

// Takes over the record and disposes of it in exactly one way: handed to the writer queue or
// deleted. Matching runs even with storage off, so events do not depend on stored logs.
static void ProcessRecord(OtelLogRecord *record)
{
   bool store = true;
   // The severity becomes a one-bit mask, so 3 gives 8; 32 and above give 0, since shifting a
   // 32-bit value that far is undefined. The origin time goes from milliseconds to whole seconds:
   // 5999 becomes 5. The parser gets the address of store, so it can veto storage, and pointers
   // into the record, so matching must finish before the record is passed on or deleted.
   s_otelLogParser.matchEvent(record->serviceName, static_cast<uint32_t>(record->severityNumber),
                              (record->severity < 32) ? (1u << record->severity) : 0, (record->body != nullptr) ? record->body : L"", 0,
                              record->nodeId, static_cast<time_t>(record->originTimestamp / 1000), record->scopeName, &store,
                              &record->attributes);
   if (store && s_storageEnabled)
      s_writerQueue.put(record);
   else
      delete record;
}

static void ProcessingThread()
{
   ThreadSetName("OtelLogProc");
   for (;;)
   {
      OtelLogRecord *record = s_processingQueue.getOrBlock();
      // The marker is not a real record, so it must be recognised before anything reads its
      // fields.
      if (OtelLogQueue::isStopMarker(record))
         break;
      ProcessRecord(record);
   }
}

// Takes the highest of the counter in memory, the saved configuration value and the next free id
// in the table, then adds the HA gap: 500, 700 and 650 with a gap of 100 give 800. Reading and
// storing the counter are separate steps, so this runs before the threads are created.
static void RebaseRecordIds()
{
   uint64_t next = std::max(g_otelLogNextId.load(), ConfigReadUInt64(L"FirstFreeOtelLogId", 0));
   next = std::max(next, NextFreeStoredLogId(L"otel_log", L"id"));
   g_otelLogNextId = next + HAGetRecordIdGap();
}

void StartOtelLogProcessing()
{
   static std::once_flag hooksRegistered;
   // Processing can be started again after a stop, and the handlers must not be registered a
   // second time.
   std::call_once(hooksRegistered,
                  []
                  {
                     RegisterConfigCLOBChangeHandler(L"OpenTelemetryLogParser", OnOtelLogParserChange);
                     RegisterConfigChangeHandler(L"OTLP.Logs.", OnOtelLogStorageSettingChange);
                  });
   s_storageEnabled = ConfigReadInt(L"OTLP.Logs.EnableStorage", 0) != 0;
   ApplyQueueLimit();
   RebaseRecordIds();
   InitOtelLogParser();
   s_writerThread = ThreadCreateEx(OtelLogWriter, &s_writerQueue);
   s_processingThread = ThreadCreateEx(ProcessingThread);
   // Must be set before the first check is scheduled; a check that found it false would return
   // without rescheduling.
   s_running = true;
   ThreadPoolScheduleRelative(g_mainThreadPool, ABSENCE_CHECK_INTERVAL, ScheduledAbsenceCheck);
}

// The writer gets its marker only after the processing thread has ended, so
// every record processed for storage is written first.
void StopOtelLogProcessing()
{
   // The thread handle doubles as the started mark, so stopping twice, or without a start, does
   // nothing.
   if (s_processingThread == INVALID_THREAD_HANDLE)
      return;
   s_running = false;
   s_processingQueue.putStopMarker();
   ovlog_debug_tag(DEBUG_TAG, 3, L"Waiting for OpenTelemetry log processing thread to stop");
   ThreadJoin(s_processingThread);
   s_writerQueue.putStopMarker();
   ovlog_debug_tag(DEBUG_TAG, 3, L"Waiting for OpenTelemetry log writer to stop");
   ThreadJoin(s_writerThread);
   s_processingThread = s_writerThread = INVALID_THREAD_HANDLE;
   // The processing thread has been joined, so no further record can alter the absence state while
   // it is saved; saving has to precede removing the parser.
   s_otelLogParser.saveAbsenceStateAtStop();
   s_otelLogParser.remove();
}
