// event_log rows through prepared INSERTs with bound values on every
// database, of many rows each on PostgreSQL. The writer loses no event to a
// passing database failure: a failed burst is written again row by row, in
// order, and a failing row is tried again after growing pauses; only a row
// that keeps failing is given up, and that is counted and logged.
#include "event-log-writer-internal.h"
#include "event-log-writer.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ha.h>
#include <ovcore-kernel-log-table-insert.h>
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

static const wchar_t EVENT_LOG_COLUMNS[] = L"event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,zone_uin,dci_id,"
                                           L"event_severity,event_message,root_event_id,event_tags,raw_data";
static const wchar_t EVENT_LOG_ROW[] = L"(?,?,?,?,?,?,?,?,?,?,?,?,?)";
static const wchar_t EVENT_LOG_TSDB_ROW[] = L"(?,?,to_timestamp(?),?,?,?,?,?,?,?,?,?,?)";
static const int EVENT_LOG_COLUMN_COUNT = 13;

int EventLogRowsPerStatement()
{
   if ((g_dbSyntax != DB_SYNTAX_PGSQL) && (g_dbSyntax != DB_SYNTAX_TSDB))
      return 1;
   return std::max(ConfigReadInt(L"DBWriter.MaxRecordsPerStatement", 100), 1);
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

EventLogBatch::EventLogBatch(int rowsPerStatement)
    : m_hdb(m_connection.get()), m_rowStatement(nullptr), m_rowsStatement(nullptr),
      m_rowsPerStatement(static_cast<size_t>(std::max(rowsPerStatement, 1)))
{
}

EventLogBatch::~EventLogBatch()
{
   forgetStatements();
}

// A lost connection is brought back with new driver statements, so a
// failure costs the statements and the next attempt prepares them again.
void EventLogBatch::forgetStatements()
{
   DBFreeStatement(m_rowStatement);
   m_rowStatement = nullptr;
   DBFreeStatement(m_rowsStatement);
   m_rowsStatement = nullptr;
}

// The statement of one row or of a whole multi-row statement, prepared on first use.
db_statement_t *EventLogBatch::statementFor(size_t rows, wchar_t *errorText)
{
   db_statement_t *&statement = (rows == 1) ? m_rowStatement : m_rowsStatement;
   if (statement == nullptr)
   {
      String query = LogTableInsertStatement(L"event_log", EVENT_LOG_COLUMNS, EVENT_LOG_ROW, EVENT_LOG_TSDB_ROW, static_cast<int>(rows),
                                             g_dbSyntax, false);
      statement = DBPrepareEx(m_hdb, query.cstr(), true, errorText);
   }
   return statement;
}

bool EventLogBatch::write(const std::vector<LoggedEvent *> &events)
{
   if (m_hdb == nullptr)
   {
      if (HACheckFence())
         return false;
      s_refusedEvents.fetch_add(events.size(), std::memory_order_relaxed);
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG_EVENT_DB, L"EventLogger: %u events not written: the database gave no connection before the shutdown",
                      static_cast<unsigned int>(events.size()));
      return true;
   }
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
                         static_cast<unsigned long long>(events[next]->event->getId()), errorText);
         g_eventLogRetryPause(RetryPause(failures));
         continue;
      }
      CountRefusedEvent(*events[next]->event, errorText);
      next++;
      oneByOne = false;
      failures = 0;
   }
   return true;
}

// The events from first to before end in one transaction, begun as the
// data writers begin theirs (which holds the cluster lease); on any failure the transaction is rolled back and nothing
// of it stays. The statements of
// a burst go in one pipeline, so on PostgreSQL they cost one round trip
// rather than one each.
bool EventLogBatch::insert(const std::vector<LoggedEvent *> &events, size_t first, size_t end, wchar_t *errorText)
{
   errorText[0] = 0;
   size_t count = end - first;
   size_t inWholeStatements = (m_rowsPerStatement > 1) ? count / m_rowsPerStatement * m_rowsPerStatement : 0;
   if ((inWholeStatements > 0) && (statementFor(m_rowsPerStatement, errorText) == nullptr))
      return false;
   if ((inWholeStatements < count) && (statementFor(1, errorText) == nullptr))
      return false;
   if (!g_dbWriterBegin(m_hdb, false))
   {
      forgetStatements();
      return false;
   }
   size_t statements = inWholeStatements / m_rowsPerStatement + (count - inWholeStatements);
   bool pipelined = (statements > 1);
   bool written = true;
   for (size_t i = first; (i < end) && written;)
   {
      size_t rows = (i < first + inWholeStatements) ? m_rowsPerStatement : 1;
      written = execute(&events[i], rows, pipelined, errorText);
      i += rows;
   }
   if (pipelined)
      written = DBEndPipeline(m_hdb, written ? errorText : nullptr) && written;
   if (written && DBCommit(m_hdb))
      return true;
   DBRollback(m_hdb);
   forgetStatements();
   return false;
}

// The row's values from position base + 1.
static void BindEventRow(db_statement_t *statement, int base, LoggedEvent &logged)
{
   const Event &event = *logged.event;
   DBBind(statement, base + 1, DB_SQLTYPE_BIGINT, event.getId());
   DBBind(statement, base + 2, DB_SQLTYPE_INTEGER, event.getCode());
   DBBind(statement, base + 3, DB_SQLTYPE_INTEGER, event.getTimestamp());
   DBBind(statement, base + 4, DB_SQLTYPE_INTEGER, static_cast<int32_t>(event.getOrigin()));
   DBBind(statement, base + 5, DB_SQLTYPE_INTEGER, event.getOriginTimestamp());
   DBBind(statement, base + 6, DB_SQLTYPE_INTEGER, event.getSourceId());
   DBBind(statement, base + 7, DB_SQLTYPE_INTEGER, event.getZoneUIN());
   DBBind(statement, base + 8, DB_SQLTYPE_INTEGER, event.getDciId());
   DBBind(statement, base + 9, DB_SQLTYPE_INTEGER, event.getSeverity());
   // Texts are converted as they are bound, so they need not outlive the call.
   DBBind(statement, base + 10, DB_SQLTYPE_VARCHAR, event.getMessage().cstrOrNull(), DB_BIND_STATIC, MAX_EVENT_LOG_TEXT);
   DBBind(statement, base + 11, DB_SQLTYPE_BIGINT, event.getRootId());
   DBBind(statement, base + 12, DB_SQLTYPE_VARCHAR, event.getTagsAsList().cstr(), DB_BIND_STATIC, MAX_EVENT_LOG_TEXT);
   // The JSON text lives as long as the event in hand.
   DBBind(statement, base + 13, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, logged.json.data(), DB_BIND_STATIC);
}

bool EventLogBatch::execute(LoggedEvent *const *events, size_t count, bool pipelined, wchar_t *errorText)
{
   db_statement_t *statement = (count == 1) ? m_rowStatement : m_rowsStatement;
   for (size_t i = 0; i < count; i++)
      BindEventRow(statement, static_cast<int>(i) * EVENT_LOG_COLUMN_COUNT, *events[i]);
   if (!(pipelined ? DBExecutePipelined(statement, errorText) : DBExecuteEx(statement, errorText)))
      return false;
   for (size_t i = 0; i < count; i++)
      ovlog_debug_tag(DEBUG_TAG_EVENT_DB, 8, L"EventLogger: DBExecute: id=%llu,code=%u",
                      static_cast<unsigned long long>(events[i]->event->getId()), events[i]->event->getCode());
   return true;
}
