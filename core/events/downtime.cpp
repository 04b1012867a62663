// Downtime start and end in one transaction each.
#include "ovcore-events-downtime.h"

#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"

#include <ovdb.h>
#include <ovlog.h>

#include <ctime>

// Keeps two tables in step for each object and tag: active_downtimes holds a row while a downtime
// runs, and downtime_log keeps its history, with end_time 0 until it is closed. StartDowntime and
// EndDowntime both go through ChangeDowntime, which takes a pooled connection, opens a transaction
// and asks FindActiveDowntime for the present state. It then calls RegisterDowntime or
// CloseDowntime, so the two writes are committed or rolled back together.
static const wchar_t DOWNTIME_TAG[] = L"downtime";

// Start time of the downtime now running; false when none runs or the
// query fails (failed tells which).
static bool FindActiveDowntime(db_handle_t *hdb, uint32_t objectId, const String &tag, int64_t *startTime, bool *failed)
{
   *failed = true;
   db_statement_t *statement = DBPrepare(hdb, L"SELECT start_time FROM active_downtimes WHERE object_id=? AND downtime_tag=?");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, objectId);
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, tag.cstr(), DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(statement);
   // The result set is read after its statement is freed; it needs its own DBFreeResult below.
   DBFreeStatement(statement);
   if (result == nullptr)
      return false;
   *failed = false;
   bool found = DBGetNumRows(result) > 0;
   if (found)
      *startTime = DBGetFieldInt64(result, 0, 0);
   DBFreeResult(result);
   return found;
}

// Binds the values in order (integers as int64, texts as they are) and runs
// the statement.
static bool ExecuteWithObjectAndTag(db_handle_t *hdb, const wchar_t *query, uint32_t objectId, const String &tag, const int64_t *time,
                                    bool timeFirst)
{
   db_statement_t *statement = DBPrepare(hdb, query);
   if (statement == nullptr)
      return false;
   int position = 1;
   // The time goes before the object ID for UPDATE, whose SET clause comes ahead of WHERE, and
   // after it for INSERT; with no time the tag moves up to parameter 2.
   if ((time != nullptr) && timeFirst)
      DBBind(statement, position++, DB_SQLTYPE_BIGINT, *time);
   DBBind(statement, position++, DB_SQLTYPE_INTEGER, objectId);
   if ((time != nullptr) && !timeFirst)
      DBBind(statement, position++, DB_SQLTYPE_BIGINT, *time);
   DBBind(statement, position, DB_SQLTYPE_VARCHAR, tag.cstr(), DB_BIND_STATIC);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success;
}

static bool RegisterDowntime(db_handle_t *hdb, uint32_t objectId, const String &tag)
{
   // Both rows get the same start time. A start at 1000 gives an active row with start_time 1000
   // and a log row with start_time 1000 and end_time 0.
   int64_t now = static_cast<int64_t>(time(nullptr));
   return ExecuteWithObjectAndTag(hdb, L"INSERT INTO active_downtimes (object_id,start_time,downtime_tag) VALUES (?,?,?)", objectId, tag,
                                  &now, false) &&
          ExecuteWithObjectAndTag(hdb, L"INSERT INTO downtime_log (object_id,start_time,end_time,downtime_tag) VALUES (?,?,0,?)", objectId,
                                  tag, &now, false);
}

static bool CloseDowntime(db_handle_t *hdb, uint32_t objectId, const String &tag)
{
   int64_t now = static_cast<int64_t>(time(nullptr));
   // The end_time=0 condition limits the update to the open log row, so earlier downtimes of the
   // same tag keep their end times. A downtime started at 1000 and ended at 1600 is logged as 1000
   // to 1600.
   return ExecuteWithObjectAndTag(hdb, L"DELETE FROM active_downtimes WHERE object_id=? AND downtime_tag=?", objectId, tag, nullptr,
                                  false) &&
          ExecuteWithObjectAndTag(hdb, L"UPDATE downtime_log SET end_time=? WHERE object_id=? AND downtime_tag=? AND end_time=0", objectId,
                                  tag, &now, true);
}

// One transaction: the running downtime is looked up, then change runs when
// it is (or is not) there as wanted, else the refusal is logged. Commits
// only when change succeeds; success logs the outcome.
static void ChangeDowntime(uint32_t objectId, const String &tag, bool wantRunning, bool (*change)(db_handle_t *, uint32_t, const String &),
                           const wchar_t *outcome)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   if (DBBegin(hdb))
   {
      // Set only when a running downtime is found, so it may be read in the already registered
      // branch alone.
      int64_t startTime;
      bool failed;
      bool running = FindActiveDowntime(hdb, objectId, tag, &startTime, &failed);
      bool committed = false;
      if (!failed && (running == wantRunning))
         committed = change(hdb, objectId, tag) && DBCommit(hdb);
      else if (!failed && running)
         ovlog_debug_tag(DOWNTIME_TAG, 4, L"Downtime \"%ls\" for object [%u] already registered at %u", tag.cstr(), objectId,
                         static_cast<uint32_t>(startTime));
      else if (!failed)
         ovlog_debug_tag(DOWNTIME_TAG, 4, L"Cannot end downtime \"%ls\" for object [%u] because it is not registered", tag.cstr(),
                         objectId);
      // A failed lookup, a refusal, a failed change and a failed commit all end in the rollback.
      if (committed)
         ovlog_debug_tag(DOWNTIME_TAG, 4, outcome, tag.cstr(), objectId);
      else
         DBRollback(hdb);
   }
   DBConnectionPoolReleaseConnection(hdb);
}

void StartDowntime(uint32_t objectId, String tag)
{
   ChangeDowntime(objectId, tag, false, RegisterDowntime, L"Downtime \"%ls\" for object [%u] is now registered");
}

void EndDowntime(uint32_t objectId, String tag)
{
   ChangeDowntime(objectId, tag, true, CloseDowntime, L"Downtime \"%ls\" for object [%u] closed");
}
