// The identifiers of events, notifications and server action executions: each starts above the
// saved counter and the largest stored id, by the gap that clears a former active server's rows.
#include "ovcore-events-log-counters.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-kernel-ids.h"

#include <ovdb.h>

#include <algorithm>
#include <atomic>
#include <string>

// Hands out increasing ids from three atomic counters. Each counter begins at 0, so its Init
// function must raise it from the database before the matching Create function is used, or stored
// ids would be given out again. After that, Create calls may come from several threads, and the
// getters supply the current values that RegisterEventLogIdCounters offers for saving.
static std::atomic<uint64_t> s_lastEventId{0};
static std::atomic<int64_t> s_lastNotificationId{0};
static std::atomic<int64_t> s_lastActionExecutionLogRecordId{0};

// A database without the log yet keeps the counter as it is, without a
// failed query in the log.
static uint64_t LargestStoredId(db_handle_t *hdb, const wchar_t *table, const wchar_t *query)
{
   // The 0 for an absent table, a failed query or an empty result never beats a larger counter in
   // the callers' std::max.
   if (DBIsTableExist(hdb, table) == 0)
      return 0;
   db_result_t *result = DBSelect(hdb, query);
   if (result == nullptr)
      return 0;
   uint64_t largest = (DBGetNumRows(result) > 0) ? DBGetFieldUInt64(result, 0, 0) : 0;
   DBFreeResult(result);
   return largest;
}

void InitLastEventId(db_handle_t *hdb)
{
   uint64_t value = std::max(s_lastEventId.load(), ConfigReadUInt64(L"LastEventId", 0));
   value = std::max(value, LargestStoredId(hdb, L"event_log", L"SELECT max(event_id) FROM event_log"));
   // With 500 in memory, 480 saved, 510 in the table and a gap of 100, the counter becomes 610 and
   // the next event gets 611.
   s_lastEventId = value + HAGetRecordIdGap();
}

uint64_t GetLastEventId()
{
   return s_lastEventId;
}

uint64_t CreateUniqueEventId()
{
   // The atomic increment itself returns the new value, so two threads cannot get the same id, as
   // they could if the counter were read again afterwards.
   return ++s_lastEventId;
}

void InitLastActionExecutionLogRecordId(db_handle_t *hdb)
{
   int64_t value = std::max(s_lastActionExecutionLogRecordId.load(), ConfigReadInt64(L"LastActionExecutionLogRecordId", 0));
   value = std::max(value, static_cast<int64_t>(
                               LargestStoredId(hdb, L"server_action_execution_log", L"SELECT max(id) FROM server_action_execution_log")));
   s_lastActionExecutionLogRecordId = value + HAGetRecordIdGap();
}

int64_t GetLastActionExecutionLogRecordId()
{
   return s_lastActionExecutionLogRecordId;
}

int64_t CreateUniqueActionExecutionLogRecordId()
{
   return ++s_lastActionExecutionLogRecordId;
}

void InitLastNotificationId(db_handle_t *hdb)
{
   int64_t value = std::max(s_lastNotificationId.load(), ConfigReadInt64(L"LastNotificationId", 0));
   // The cast is needed because std::max takes two arguments of one type.
   value = std::max(value, static_cast<int64_t>(LargestStoredId(hdb, L"notification_log", L"SELECT max(id) FROM notification_log")));
   s_lastNotificationId = value + HAGetRecordIdGap();
}

int64_t GetLastNotificationId()
{
   return s_lastNotificationId;
}

int64_t CreateUniqueNotificationId()
{
   return ++s_lastNotificationId;
}

void RegisterEventLogIdCounters()
{
   RegisterSavedIdCounter(L"LastEventId", [] { return std::to_wstring(GetLastEventId()); }, InitLastEventId);
   RegisterSavedIdCounter(L"LastActionExecutionLogRecordId", [] { return std::to_wstring(GetLastActionExecutionLogRecordId()); });
   RegisterSavedIdCounter(L"LastNotificationId", [] { return std::to_wstring(GetLastNotificationId()); });
}
