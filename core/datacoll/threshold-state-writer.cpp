// The threshold state writer "DBWriter/Thresholds". Every activation
// records its event in the threshold's row, often thousands of times a
// second on a large server, and a queued statement of its own for each
// cost more than the event. Last events wait in a map instead, one entry a
// threshold, and every FLUSH_INTERVAL_MS the writer writes what is pending
// in one transaction with a prepared statement, so a row is at most that
// much behind the threshold. A row the database refuses stays pending and
// is tried again after growing pauses, up to MAX_ATTEMPTS times; the state
// moves refused on the value's thread join it there. Its last pass comes
// after every producer has stopped and tries whatever is pending, so a
// shut-down server restarts with every last event it had.
#include "threshold-state-writer.h"

#include "db-writer-internal.h"
#include "../kernel/pooled-connection.h"

#include <ovcore-datacoll.h>
#include <ovcore-kernel-ha.h>
#include <ovlog.h>
#include <ovmutex.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>

static const uint32_t FLUSH_INTERVAL_MS = 500;
static const int MAX_ATTEMPTS = 10;
static const int64_t FIRST_RETRY_PAUSE_MS = 100;
static const int64_t LONGEST_RETRY_PAUSE_MS = 5000;
static const wchar_t THRESHOLD_STATE_DEBUG_TAG[] = L"dc.thresholds";
static const wchar_t STATE_UPDATE[] = L"UPDATE thresholds SET current_state=? WHERE threshold_id=?";
static const wchar_t LAST_EVENT_UPDATE[] =
    L"UPDATE thresholds SET current_severity=?,last_event_timestamp=?,last_event_message=? WHERE threshold_id=?";

namespace
{
struct PendingLastEvent
{
   int severity = 0;
   int64_t timestamp = 0;
   bool hasMessage = false;
   std::wstring message; // kept with its room while there is none
};

struct PendingThresholdState
{
   std::optional<bool> reached; // a refused state move
   std::optional<PendingLastEvent> lastEvent;
   int failures = 0;
   int64_t retryAtMs = 0;
};

// By threshold identifier, so a pass updates rows in key order.
using PendingThresholdStates = std::map<uint32_t, PendingThresholdState>;
} // namespace

static Mutex s_pendingLock;
static PendingThresholdStates s_pending;
// Thresholds with a state move pending or being written by the writer.
static std::set<uint32_t> s_waitingMoves;
static std::atomic<size_t> s_waitingMoveCount{0};
static Condition s_stop(true);
static THREAD s_stateWriter = INVALID_THREAD_HANDLE;

static int64_t NowMs()
{
   return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Doubles with every failure of the same row, up to a ceiling.
static int64_t RetryPause(int failures)
{
   return std::min(FIRST_RETRY_PAUSE_MS << std::min(failures - 1, 16), LONGEST_RETRY_PAUSE_MS);
}

static bool WriteStateNow(uint32_t thresholdId, bool reached)
{
   PooledConnection hdb;
   db_statement_t *statement = (hdb.get() != nullptr) ? DBPrepareCached(hdb.get(), STATE_UPDATE) : nullptr;
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(reached ? 1 : 0));
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, thresholdId);
   return DBExecute(statement);
}

// With the pending lock held.
static void MarkMoveWaiting(uint32_t thresholdId)
{
   if (s_waitingMoves.insert(thresholdId).second)
      s_waitingMoveCount++;
}

// Queues the move behind one of the same threshold still waiting; false
// when none waits. Only the threshold's own thread adds its waiting moves,
// so a count of none read here is not undone before the move is written.
static bool QueueBehindWaitingMove(uint32_t thresholdId, bool reached)
{
   if (s_waitingMoveCount.load() == 0)
      return false;
   LockGuard guard(s_pendingLock);
   if (s_waitingMoves.count(thresholdId) == 0)
      return false;
   s_pending[thresholdId].reached = reached;
   return true;
}

void SaveThresholdState(uint32_t thresholdId, bool reached)
{
   if (QueueBehindWaitingMove(thresholdId, reached) || WriteStateNow(thresholdId, reached))
      return;
   ovlog_write_tag(OVLOG_WARNING, THRESHOLD_STATE_DEBUG_TAG, L"Cannot save state of threshold [%u] (event will be generated anyway), trying again later",
                   thresholdId);
   LockGuard guard(s_pendingLock);
   PendingThresholdState &state = s_pending[thresholdId];
   state.reached = reached;
   if (state.failures == 0)
      state.retryAtMs = NowMs() + RetryPause(1);
   MarkMoveWaiting(thresholdId);
}

// Thousands of times a second: a last event still waiting is overwritten in
// place, so its text reuses the room it has.
void QueueThresholdLastEvent(uint32_t thresholdId, int severity, time_t timestamp, const wchar_t *message, size_t length)
{
   LockGuard guard(s_pendingLock);
   std::optional<PendingLastEvent> &pending = s_pending[thresholdId].lastEvent;
   PendingLastEvent &lastEvent = pending ? *pending : pending.emplace();
   lastEvent.severity = severity;
   lastEvent.timestamp = static_cast<int64_t>(timestamp);
   lastEvent.hasMessage = (message != nullptr);
   if (message != nullptr)
      lastEvent.message.assign(message, length);
}

namespace
{
// Kept with the connection, since every pass runs them again.
class ThresholdStateStatements
{
 public:
   explicit ThresholdStateStatements(db_handle_t *hdb)
       : m_state(DBPrepareCached(hdb, STATE_UPDATE)), m_lastEvent(DBPrepareCached(hdb, LAST_EVENT_UPDATE))
   {
   }

   bool save(uint32_t thresholdId, const PendingThresholdState &state, wchar_t *errorText)
   {
      return (!state.reached || saveReached(thresholdId, *state.reached, errorText)) &&
             (!state.lastEvent || saveLastEvent(thresholdId, *state.lastEvent, errorText));
   }

 private:
   db_statement_t *m_state;
   db_statement_t *m_lastEvent;

   bool saveReached(uint32_t thresholdId, bool reached, wchar_t *errorText)
   {
      if (m_state == nullptr)
         return false;
      DBBind(m_state, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(reached ? 1 : 0));
      DBBind(m_state, 2, DB_SQLTYPE_INTEGER, thresholdId);
      return ExecuteWithRetry(m_state, errorText);
   }

   bool saveLastEvent(uint32_t thresholdId, const PendingLastEvent &lastEvent, wchar_t *errorText)
   {
      if (m_lastEvent == nullptr)
         return false;
      DBBind(m_lastEvent, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(lastEvent.severity));
      DBBind(m_lastEvent, 2, DB_SQLTYPE_BIGINT, lastEvent.timestamp);
      DBBind(m_lastEvent, 3, DB_SQLTYPE_TEXT, lastEvent.hasMessage ? lastEvent.message.c_str() : nullptr, DB_BIND_STATIC);
      DBBind(m_lastEvent, 4, DB_SQLTYPE_INTEGER, thresholdId);
      return ExecuteWithRetry(m_lastEvent, errorText);
   }
};

// The rows a pass could not write, with the database's answer.
using RefusedRows = std::map<uint32_t, std::wstring>;
} // namespace

// As the value writers write their rows: a failed statement costs only its
// threshold; where it would abort the transaction (PostgreSQL) the fast
// pass gives up instead, and the pass is written again carefully.
static bool SaveStates(db_handle_t *hdb, ThresholdStateStatements &statements, const PendingThresholdStates &states, bool careful,
                       RefusedRows &refused)
{
   bool isolate = !TransactionSurvivesErrors();
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT];
   refused.clear();
   for (const auto &entry : states)
   {
      uint32_t thresholdId = entry.first;
      const auto &state = entry.second;
      if (WriteInSavepoint(hdb, isolate && careful, errorText, [&] { return statements.save(thresholdId, state, errorText); }))
         continue;
      if (isolate && !careful)
         return false;
      refused.emplace(thresholdId, errorText);
   }
   return true;
}

// The entries due now (every entry when all), taken out of the pending map.
static PendingThresholdStates TakeDueStates(bool all)
{
   PendingThresholdStates due;
   int64_t now = NowMs();
   LockGuard guard(s_pendingLock);
   if (all)
   {
      due.swap(s_pending);
      return due;
   }
   for (auto it = s_pending.begin(); it != s_pending.end();)
   {
      if (it->second.retryAtMs > now)
      {
         ++it;
         continue;
      }
      due.insert(s_pending.extract(it++));
   }
   return due;
}

// A refused row goes back to the pending map for its next attempt, under
// what came for the threshold meanwhile; after MAX_ATTEMPTS it is given up.
static void RequeueRefused(uint32_t thresholdId, PendingThresholdState &&state, const std::wstring &errorText)
{
   if (++state.failures >= MAX_ATTEMPTS)
   {
      ovlog_write_tag(OVLOG_WARNING, THRESHOLD_STATE_DEBUG_TAG, L"Cannot save state of threshold [%u] after %d attempts: %ls", thresholdId, MAX_ATTEMPTS,
                      errorText.c_str());
      return;
   }
   ovlog_debug_tag(THRESHOLD_STATE_DEBUG_TAG, 4, L"State of threshold [%u] not written (%ls), trying again", thresholdId, errorText.c_str());
   PendingThresholdState &pending = s_pending[thresholdId];
   if (!pending.reached)
      pending.reached = state.reached;
   if (!pending.lastEvent)
      pending.lastEvent = std::move(state.lastEvent);
   pending.failures = state.failures;
   pending.retryAtMs = NowMs() + RetryPause(state.failures);
}

static void SettlePass(PendingThresholdStates &&states, const RefusedRows &refused)
{
   LockGuard guard(s_pendingLock);
   for (auto &[thresholdId, state] : states)
   {
      auto failure = refused.find(thresholdId);
      if (failure != refused.end())
         RequeueRefused(thresholdId, std::move(state), failure->second);
      auto pending = s_pending.find(thresholdId);
      if ((pending == s_pending.end() || !pending->second.reached) && s_waitingMoves.erase(thresholdId) > 0)
         s_waitingMoveCount--;
   }
}

static bool WriteStates(db_handle_t *hdb, const PendingThresholdStates &states, RefusedRows &refused)
{
   ThresholdStateStatements statements(hdb);
   return WriteBatchInTransaction(hdb, [&](bool careful) { return SaveStates(hdb, statements, states, careful, refused); });
}

static void FlushThresholdStates(bool all)
{
   PendingThresholdStates states = TakeDueStates(all);
   if (states.empty())
      return;
   WriterConnection db;
   RefusedRows refused;
   if (db.get() == nullptr || !WriteStates(db.get(), states, refused))
   {
      // A fenced node writes no more; at shutdown the wait for the database ran out.
      if (!HACheckFence())
         ovlog_write_tag(OVLOG_ERROR, THRESHOLD_STATE_DEBUG_TAG,
                         L"%u threshold states were not saved (the database did not take them before the shutdown)",
                         static_cast<unsigned int>(states.size()));
      refused.clear();
   }
   SettlePass(std::move(states), refused);
}

static void ThresholdStateWriterThread()
{
   ThreadSetName("DBWriter/Thresholds");
   while (!s_stop.wait(FLUSH_INTERVAL_MS))
   {
      if (HACheckFence())
         return;
      FlushThresholdStates(false);
   }
   if (!HACheckFence())
      FlushThresholdStates(true);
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
