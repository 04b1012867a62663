// Query accounting: performance counters, the query trace, the long-running
// query report, the utility tracer and the driver events of failed
// statements, including the recovery of a lost connection.
#include "dbinternal.h"
#include <ovlog.h>
#include <ovtime.h>
#include <algorithm>
#include <atomic>
#include <unistd.h>

static std::atomic<uint64_t> s_selectQueries;
static std::atomic<uint64_t> s_nonSelectQueries;
static std::atomic<uint64_t> s_longRunningQueries;
static std::atomic<uint64_t> s_failedQueries;
static std::atomic<bool> s_queryTrace;
static std::atomic<uint32_t> s_longRunningThreshold;
static std::atomic<DBUtilityQueryTracer> s_utilityTracer;
static thread_local uint64_t s_threadFailedQueries = 0;

int64_t StatementStartTime()
{
   return (s_queryTrace || s_longRunningThreshold != 0) ? GetMonotonicClockTime() : 0;
}

void DBEnableQueryTrace(bool enabled)
{
   s_queryTrace = enabled;
}

bool DBIsQueryTraceEnabled()
{
   return s_queryTrace;
}

void DBSetLongRunningThreshold(uint32_t milliseconds)
{
   s_longRunningThreshold = milliseconds;
}

void DBSetUtilityQueryTracer(DBUtilityQueryTracer tracer)
{
   s_utilityTracer = tracer;
}

uint64_t DBGetThreadFailedQueryCount()
{
   return s_threadFailedQueries;
}

void DBGetPerfCounters(LIBOVDB_PERF_COUNTERS *counters)
{
   counters->selectQueries = s_selectQueries;
   counters->nonSelectQueries = s_nonSelectQueries;
   counters->totalQueries = counters->selectQueries + counters->nonSelectQueries;
   counters->longRunningQueries = s_longRunningQueries;
   counters->failedQueries = s_failedQueries;
}

static void NotifyDriverEvent(db_handle_t *hdb, uint32_t event, const wchar_t *query, const wchar_t *errorText, bool connectionLost)
{
   db_driver_t *driver = hdb->driver;
   if (driver->eventHandler != nullptr)
      driver->eventHandler(event, query, errorText, connectionLost, driver->eventContext);
}

// No bound while negative: the thread waits as long as the server is away.
static thread_local int64_t s_reconnectLimitMs = -1;

DBReconnectLimit::DBReconnectLimit(uint32_t timeoutMs) : m_outerTimeoutMs(s_reconnectLimitMs)
{
   s_reconnectLimitMs = timeoutMs;
}

DBReconnectLimit::~DBReconnectLimit()
{
   s_reconnectLimitMs = m_outerTimeoutMs;
}

// Tries at once, then backs off up to half a minute between attempts: a
// server restart should be picked up quickly without hammering a dead host.
// Under a DBReconnectLimit it stops trying at the bound and leaves the
// connection marked lost.
static bool RestoreConnection(db_handle_t *hdb)
{
   // The server ended any open transaction with the session; later COMMITs
   // must fail, not pretend, whether or not the session comes back here.
   hdb->transactionLevel = 0;
   int64_t deadline = (s_reconnectLimitMs >= 0) ? GetMonotonicClockTime() + s_reconnectLimitMs : -1;
   uint32_t delay = 1;
   while (hdb->driver->calls->reconnect(hdb->connection) != DBDRV_SUCCESS)
   {
      int64_t pauseMs = delay * 1000;
      if (deadline >= 0)
      {
         pauseMs = std::min(pauseMs, deadline - GetMonotonicClockTime());
         if (pauseMs <= 0)
         {
            hdb->lost = true;
            return false;
         }
      }
      ovlog_debug_tag(L"db.drv", 4, L"Database server still unreachable, next attempt in %u seconds", delay);
      usleep(static_cast<useconds_t>(pauseMs * 1000));
      delay = std::min(delay * 2, 30u);
   }
   hdb->lost = false;
   RunSessionInitCallback(hdb);
   return true;
}

static void ReportRestored(db_handle_t *hdb)
{
   ovlog_write_tag(OVLOG_INFO, L"db", L"Database connection restored");
   NotifyDriverEvent(hdb, DBEVENT_CONNECTION_RESTORED, nullptr, nullptr, false);
}

void RestoreConnectionLeftLost(db_handle_t *hdb)
{
   if (hdb->lost && hdb->reconnectEnabled && RestoreConnection(hdb))
      ReportRestored(hdb);
}

// Some servers quote the statement in their error text, so both are masked.
static void LogFailure(const wchar_t *query, const wchar_t *errorText)
{
   ovlog_write_tag(OVLOG_ERROR, L"db", L"SQL query failed (%ls): %ls", MaskPasswordLiterals(errorText).cstr(),
                   MaskPasswordLiterals(query).cstr());
}

static void ReportFailure(db_handle_t *hdb, const wchar_t *query, int status, const char *errorText)
{
   s_failedQueries++;
   s_threadFailedQueries++;
   String error(errorText);
   bool lost = (status == DBDRV_CONNECTION_LOST);
   DBUtilityQueryTracer tracer = s_utilityTracer;
   if (tracer != nullptr)
      tracer(query, true, error);
   else
      LogFailure(query, error);

   if (lost)
   {
      ovlog_write_tag(OVLOG_WARNING, L"db", L"Database connection lost (%ls)", error.cstr());
      NotifyDriverEvent(hdb, DBEVENT_CONNECTION_LOST, nullptr, error, true);
   }
   NotifyDriverEvent(hdb, DBEVENT_QUERY_FAILED, query, error, lost);
   if (lost && hdb->reconnectEnabled && RestoreConnection(hdb))
      ReportRestored(hdb);
}

void CompleteStatement(db_handle_t *hdb, const wchar_t *query, bool isSelect, int64_t startTime, int status, const char *errorText)
{
   if (isSelect)
      s_selectQueries++;
   else
      s_nonSelectQueries++;

   uint32_t elapsed = (startTime != 0) ? static_cast<uint32_t>(GetMonotonicClockTime() - startTime) : 0;
   if (s_queryTrace)
      ovlog_debug_tag(L"db.query", 9, L"%ls query: \"%ls\" [%u ms]", isSelect ? L"SELECT" : L"SQL", query, elapsed);

   uint32_t threshold = s_longRunningThreshold;
   if (threshold != 0 && elapsed >= threshold)
   {
      s_longRunningQueries++;
      ovlog_write_tag(OVLOG_WARNING, L"db.query", L"Long running query: \"%ls\" [%u ms]", query, elapsed);
   }

   if (status != DBDRV_SUCCESS)
   {
      ReportFailure(hdb, query, status, errorText);
      return;
   }
   DBUtilityQueryTracer tracer = s_utilityTracer;
   if (tracer != nullptr)
      tracer(query, false, nullptr);
}
