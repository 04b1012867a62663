// The threshold state writer "DBWriter/Thresholds". Every activation
// records its event in the threshold's row, often thousands of times a
// second on a large server, and a queued statement of its own for each
// cost more than the event. Last events wait in a map instead, one entry a
// threshold, and every FLUSH_INTERVAL_MS the writer writes what is pending
// in one transaction with a prepared statement, so a row is at most that
// much behind the threshold. Its last pass comes after every producer has
// stopped, so a shut-down server restarts with every last event it had.
#include "threshold-state-writer.h"

#include "db-writer-internal.h"
#include "../kernel/pooled-connection.h"

#include <ovcore-datacoll.h>
#include <ovcore-ha.h>
#include <ovlog.h>
#include <ovmutex.h>

#include <map>
#include <optional>
#include <string>

static const uint32_t FLUSH_INTERVAL_MS = 500;

namespace
{
struct PendingThresholdState
{
   int severity = 0;
   int64_t lastEventTimestamp = 0;
   std::optional<std::wstring> lastEventMessage;
};

// By threshold identifier, so a pass updates rows in key order.
using PendingThresholdStates = std::map<uint32_t, PendingThresholdState>;
} // namespace

static Mutex s_pendingLock;
static PendingThresholdStates s_pending;
static Condition s_stop(true);
static THREAD s_stateWriter = INVALID_THREAD_HANDLE;

void QueueThresholdLastEvent(uint32_t thresholdId, int severity, time_t timestamp, const wchar_t *message)
{
   LockGuard guard(s_pendingLock);
   PendingThresholdState &state = s_pending[thresholdId];
   state.severity = severity;
   state.lastEventTimestamp = static_cast<int64_t>(timestamp);
   state.lastEventMessage = (message != nullptr) ? std::optional<std::wstring>(message) : std::nullopt;
}

namespace
{
// Kept with the connection, since every pass runs them again.
class ThresholdStateStatements
{
 public:
   explicit ThresholdStateStatements(db_handle_t *hdb)
       : m_lastEvent(DBPrepareCached(
             hdb, L"UPDATE thresholds SET current_severity=?,last_event_timestamp=?,last_event_message=? WHERE threshold_id=?"))
   {
   }

   bool save(uint32_t thresholdId, const PendingThresholdState &state, wchar_t *errorText)
   {
      if (m_lastEvent == nullptr)
         return false;
      DBBind(m_lastEvent, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(state.severity));
      DBBind(m_lastEvent, 2, DB_SQLTYPE_BIGINT, state.lastEventTimestamp);
      DBBind(m_lastEvent, 3, DB_SQLTYPE_TEXT, state.lastEventMessage ? state.lastEventMessage->c_str() : nullptr, DB_BIND_STATIC);
      DBBind(m_lastEvent, 4, DB_SQLTYPE_INTEGER, thresholdId);
      return ExecuteWithRetry(m_lastEvent, errorText);
   }

 private:
   db_statement_t *m_lastEvent;
};
} // namespace

// As the value writers write their rows: a failed statement costs only its
// threshold; where it would abort the transaction (PostgreSQL) the fast
// pass gives up instead, and the pass is written again carefully.
static bool SaveStates(db_handle_t *hdb, ThresholdStateStatements &statements, const PendingThresholdStates &states, bool careful)
{
   bool isolate = !TransactionSurvivesErrors();
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT];
   for (const auto &[thresholdId, state] : states)
   {
      if (WriteInSavepoint(hdb, isolate && careful, errorText, [&] { return statements.save(thresholdId, state, errorText); }))
         continue;
      if (isolate && !careful)
         return false;
      ovlog_write_tag(OVLOG_WARNING, L"dc.thresholds", L"Cannot save state of threshold [%u] (event will be generated anyway)",
                      thresholdId);
   }
   return true;
}

static void FlushThresholdStates()
{
   PendingThresholdStates states;
   {
      LockGuard guard(s_pendingLock);
      states.swap(s_pending);
   }
   if (states.empty())
      return;
   PooledConnection db;
   ThresholdStateStatements statements(db.get());
   WriteBatchInTransaction(db.get(), [&](bool careful) { return SaveStates(db.get(), statements, states, careful); });
}

static void ThresholdStateWriterThread()
{
   ThreadSetName("DBWriter/Thresholds");
   while (!s_stop.wait(FLUSH_INTERVAL_MS))
   {
      if (HACheckFence())
         return;
      FlushThresholdStates();
   }
   if (!HACheckFence())
      FlushThresholdStates();
}

void StartThresholdStateWriter()
{
   s_stop.reset();
   s_stateWriter = ThreadCreateEx(ThresholdStateWriterThread);
}

void StopThresholdStateWriter()
{
   s_stop.set();
   ThreadJoin(s_stateWriter);
   s_stateWriter = INVALID_THREAD_HANDLE;
}
