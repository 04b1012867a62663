// event_log rows through one prepared INSERT with bound values on every
// database. The writer loses no event to a passing database failure: a
// failed burst is written again row by row, in order, and a failing row is
// tried again after growing pauses; only a row that keeps failing is given
// up, and that is counted and logged.
#include "event-log-writer-internal.h"
#include "event-log-writer.h"

#include <ovcore-ha.h>
#include <ovlog.h>
#include <ovshutdown.h>

#include <algorithm>
#include <atomic>
#include <string>

static const wchar_t DEBUG_TAG_EVENT_DB[] = L"event.db";
// Longest message and tag list stored in their columns; raw_data keeps both whole.
static const int MAX_EVENT_LOG_TEXT = 2000;
static const uint32_t FIRST_RETRY_PAUSE_MS = 100;
static const uint32_t LONGEST_RETRY_PAUSE_MS = 5000;

static std::atomic<uint64_t> s_refusedEvents{0};

static void PauseUnlessShuttingDown(uint32_t milliseconds)
{
   SleepAndCheckForShutdownEx(milliseconds);
}

void (*g_eventLogRetryPause)(uint32_t milliseconds) = PauseUnlessShuttingDown;

uint64_t GetEventLogWriterRefusedCount()
{
   return s_refusedEvents.load(std::memory_order_relaxed);
}

static const wchar_t *InsertStatement()
{
   if (g_dbSyntax == DB_SYNTAX_TSDB)
      return L"INSERT INTO event_log (event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,zone_uin,dci_id,"
             L"event_severity,event_message,root_event_id,event_tags,raw_data) VALUES (?,?,to_timestamp(?),?,?,?,?,?,?,?,?,?,?)";
   return L"INSERT INTO event_log (event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,zone_uin,dci_id,"
          L"event_severity,event_message,root_event_id,event_tags,raw_data) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)";
}

// Doubles with every failure of the same row, up to a ceiling.
static uint32_t RetryPause(int failures)
{
   uint32_t pause = FIRST_RETRY_PAUSE_MS << std::min(failures - 1, 16);
   return std::min(pause, LONGEST_RETRY_PAUSE_MS);
}

static void CountRefusedEvent(const Event &event, const wchar_t *errorText)
{
   s_refusedEvents.fetch_add(1, std::memory_order_relaxed);
   ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG_EVENT_DB, L"EventLogger: event %ls with ID %llu not written after %d attempts: %ls",
                   event.getName(), static_cast<unsigned long long>(event.getId()), EventLogBatch::MAX_ATTEMPTS, errorText);
}

EventLogBatch::EventLogBatch() : m_hdb(DBConnectionPoolAcquireConnection()), m_statement(nullptr) {}

EventLogBatch::~EventLogBatch()
{
   forgetStatement();
   DBConnectionPoolReleaseConnection(m_hdb);
}

// A lost connection is brought back with new driver statements, so a
// failure costs the statement and the next attempt prepares it again.
void EventLogBatch::forgetStatement()
{
   DBFreeStatement(m_statement);
   m_statement = nullptr;
}

bool EventLogBatch::write(const std::vector<Event *> &events)
{
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT];
   size_t next = 0;
   bool oneByOne = false;
   int failures = 0;
   while (next < events.size())
   {
      if (HACheckFence())
         return false;
      if (!oneByOne)
      {
         if (insert(events, next, events.size(), errorText))
            return true;
         oneByOne = true;
         continue;
      }
      if (insert(events, next, next + 1, errorText))
      {
         next++;
         oneByOne = (failures == 0);
         failures = 0;
         continue;
      }
      if (++failures < MAX_ATTEMPTS)
      {
         ovlog_debug_tag(DEBUG_TAG_EVENT_DB, 4, L"EventLogger: event with ID %llu not written (%ls), trying again",
                         static_cast<unsigned long long>(events[next]->getId()), errorText);
         g_eventLogRetryPause(RetryPause(failures));
         continue;
      }
      CountRefusedEvent(*events[next], errorText);
      next++;
      oneByOne = false;
      failures = 0;
   }
   return true;
}

// The events from first to before end in one transaction; on any failure
// the transaction is rolled back and nothing of it stays. The rows of a
// burst go in one pipeline, so on PostgreSQL they cost one round trip
// rather than one each.
bool EventLogBatch::insert(const std::vector<Event *> &events, size_t first, size_t end, wchar_t *errorText)
{
   errorText[0] = 0;
   if (m_statement == nullptr)
      m_statement = DBPrepareEx(m_hdb, InsertStatement(), true, errorText);
   if (m_statement == nullptr)
      return false;
   if (!DBBegin(m_hdb))
   {
      forgetStatement();
      return false;
   }
   bool pipelined = (end - first > 1);
   bool written = true;
   for (size_t i = first; (i < end) && written; i++)
      written = execute(*events[i], pipelined, errorText);
   if (pipelined)
      written = DBEndPipeline(m_hdb, written ? errorText : nullptr) && written;
   if (written && DBCommit(m_hdb))
      return true;
   DBRollback(m_hdb);
   forgetStatement();
   return false;
}

bool EventLogBatch::execute(const Event &event, bool pipelined, wchar_t *errorText)
{
   std::string json = event.toJsonText();
   DBBind(m_statement, 1, DB_SQLTYPE_BIGINT, event.getId());
   DBBind(m_statement, 2, DB_SQLTYPE_INTEGER, event.getCode());
   DBBind(m_statement, 3, DB_SQLTYPE_INTEGER, event.getTimestamp());
   DBBind(m_statement, 4, DB_SQLTYPE_INTEGER, static_cast<int32_t>(event.getOrigin()));
   DBBind(m_statement, 5, DB_SQLTYPE_INTEGER, event.getOriginTimestamp());
   DBBind(m_statement, 6, DB_SQLTYPE_INTEGER, event.getSourceId());
   DBBind(m_statement, 7, DB_SQLTYPE_INTEGER, event.getZoneUIN());
   DBBind(m_statement, 8, DB_SQLTYPE_INTEGER, event.getDciId());
   DBBind(m_statement, 9, DB_SQLTYPE_INTEGER, event.getSeverity());
   // Texts are converted as they are bound, so they need not outlive the call.
   DBBind(m_statement, 10, DB_SQLTYPE_VARCHAR, event.getMessage().cstrOrNull(), DB_BIND_STATIC, MAX_EVENT_LOG_TEXT);
   DBBind(m_statement, 11, DB_SQLTYPE_BIGINT, event.getRootId());
   DBBind(m_statement, 12, DB_SQLTYPE_VARCHAR, event.getTagsAsList().cstr(), DB_BIND_STATIC, MAX_EVENT_LOG_TEXT);
   DBBind(m_statement, 13, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, json.data(), DB_BIND_STATIC);
   if (!(pipelined ? DBExecutePipelined(m_statement, errorText) : DBExecuteEx(m_statement, errorText)))
      return false;
   ovlog_debug_tag(DEBUG_TAG_EVENT_DB, 8, L"EventLogger: DBExecute: id=%llu,code=%u", static_cast<unsigned long long>(event.getId()),
                   event.getCode());
   return true;
}
