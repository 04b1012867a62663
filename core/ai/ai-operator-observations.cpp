// Observations of the AI operators: each finding stored in
// ai_operator_observations and handed to the event subsystem's poster, its
// review state set by people who may see what it is about, and the
// housekeeper's trimming by age and by count per operator.
#include "ai-operator-instance.h"
#include "ovcore-ai-observations.h"
#include "ovcore-ai-operators.h"
#include "ovcore-ai-rights.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects.h"
#include "ovcore-security-system-rights.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovunicode.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace
{
// Findings get their ids from one in-memory counter, and each one that was stored goes on to a
// poster function set through SetAIObservationEventPoster. LoadAIObservationCounter has to run
// before the first finding is recorded, because the counter starts at 0 and would otherwise repeat
// ids already in the table. Ids grow with each new record, and the trimming by count relies on
// that to tell newer rows from older ones. A state change first reads which object the row is
// about, then checks the user's rights, and only then writes.
constexpr size_t MAX_OBSERVATION_TITLE_LENGTH = 255;
constexpr int64_t OBSERVATION_SECONDS_PER_DAY = 86400;

// Last id handed out. It is atomic so that findings recorded at the same time on several threads
// get different ids without a lock.
std::atomic<int64_t> s_lastObservationId{0};

// The poster lives in a function-local static, which is constructed on first use and so exists
// whenever it is set or called. Until it is set it is an empty function.
std::function<void(const AIObservationEvent &)> &EventPoster()
{
   static std::function<void(const AIObservationEvent &)> poster;
   return poster;
}

// Limits copied out of one operator. A 0 in either limit means that the server-wide default
// applies.
struct ObservationLimits
{
   uint32_t instanceId;
   uint32_t retentionDays;
   uint32_t maxRecords;
};

void DeleteOlderObservations(db_handle_t *hdb, uint32_t instanceId, int64_t before)
{
   // The cutoff comes in Unix seconds. With the TSDB syntax it has to pass through to_timestamp,
   // as it does when the row is inserted; otherwise the column is compared with the plain number.
   const wchar_t *query = (g_dbSyntax == DB_SYNTAX_TSDB)
                              ? L"DELETE FROM ai_operator_observations WHERE instance_id=? AND observation_timestamp<to_timestamp(?)"
                              : L"DELETE FROM ai_operator_observations WHERE instance_id=? AND observation_timestamp<?";
   DBExecuteBound(hdb, query,
                  [&](db_statement_t *statement)
                  {
                     DBBind(statement, 1, DB_SQLTYPE_INTEGER, instanceId);
                     DBBind(statement, 2, DB_SQLTYPE_BIGINT, before);
                  });
}

void KeepNewestObservations(db_handle_t *hdb, uint32_t instanceId, uint32_t limit)
{
   std::wstring query = L"SELECT id FROM ai_operator_observations WHERE instance_id=" + std::to_wstring(instanceId) + L" ORDER BY id DESC";
   db_result_t *result = DBSelect(hdb, query.c_str());
   if (result == nullptr)
      return;
   // Rows come newest first, so the row at index limit is the newest one to drop. With a limit of
   // 1000 and 1003 rows, index 1000 holds the 1001st newest id, and deleting up to that id removes
   // three rows. With 1000 rows or fewer the value is -1 and nothing is deleted.
   int64_t lastDropped = (DBGetNumRows(result) > static_cast<int>(limit)) ? DBGetFieldInt64(result, static_cast<int>(limit), 0) : -1;
   DBFreeResult(result);
   if (lastDropped < 0)
      return;
   DBExecuteBound(hdb, L"DELETE FROM ai_operator_observations WHERE instance_id=? AND id<=?",
                  [&](db_statement_t *statement)
                  {
                     DBBind(statement, 1, DB_SQLTYPE_INTEGER, instanceId);
                     DBBind(statement, 2, DB_SQLTYPE_BIGINT, lastDropped);
                  });
}
} // namespace

// A finding about no object still needs a source for its event: the cluster object in cluster
// mode, otherwise this server's own node.
uint32_t AIOperatorEventSource(uint32_t objectId)
{
   if (objectId != 0)
      return objectId;
   return HAIsClusterMode() ? g_serverClusterObjectId : g_dwMgmtNode;
}

void SetAIObservationEventPoster(std::function<void(const AIObservationEvent &)> poster)
{
   // Passing an empty function turns posting off, since the poster is tested before it is called.
   EventPoster() = std::move(poster);
}

void LoadAIObservationCounter()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT max(id) FROM ai_operator_observations");
   int64_t largest = ((result != nullptr) && (DBGetNumRows(result) > 0)) ? DBGetFieldInt64(result, 0, 0) : 0;
   if (result != nullptr)
      DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
   // The next id is one above this sum: with a largest stored id of 500 and a gap of 0, the first
   // new finding gets 501. A failed query counts as a largest id of 0.
   s_lastObservationId = largest + HAGetRecordIdGap();
}

int64_t RecordAIOperatorObservation(const AIOperatorInstance &instance, int severity, const char *title, const char *body,
                                    const char *references, uint32_t objectId)
{
   // The id is taken before the insert, so a failed insert leaves a gap in the numbering and the
   // id is not used again.
   int64_t id = ++s_lastObservationId;
   // The title is cut to 255 wide characters after conversion, so the cut cannot split a UTF-8
   // sequence. The event carries the same shortened title, while the body is stored uncut.
   std::wstring wideTitle = AIWideText((title != nullptr) ? title : "").substr(0, MAX_OBSERVATION_TITLE_LENGTH);
   int64_t now = time(nullptr);
   uint32_t instanceId = instance.getId();
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool stored = DBExecuteBound(
       hdb,
       (g_dbSyntax == DB_SYNTAX_TSDB) ? L"INSERT INTO ai_operator_observations (id,observation_timestamp,instance_id,severity,title,body,object_id,refs,state) "
                                        L"VALUES (?,to_timestamp(?),?,?,?,?,?,?,'0')"
                                      : L"INSERT INTO ai_operator_observations (id,observation_timestamp,instance_id,severity,title,body,object_id,refs,state) "
                                        L"VALUES (?,?,?,?,?,?,?,?,'0')",
       [&](db_statement_t *statement)
       {
          DBBind(statement, 1, DB_SQLTYPE_BIGINT, id);
          DBBind(statement, 2, DB_SQLTYPE_BIGINT, now);
          DBBind(statement, 3, DB_SQLTYPE_INTEGER, instanceId);
          DBBind(statement, 4, DB_SQLTYPE_INTEGER, static_cast<int32_t>(severity));
          // Static binding stores only the pointer, so the title, body and references must stay
          // unchanged until the statement has run.
          DBBind(statement, 5, DB_SQLTYPE_VARCHAR, wideTitle.c_str(), DB_BIND_STATIC);
          DBBind(statement, 6, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>((body != nullptr) ? body : ""), DB_BIND_STATIC);
          DBBind(statement, 7, DB_SQLTYPE_INTEGER, objectId);
          DBBind(statement, 8, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>((references != nullptr) ? references : ""),
                 DB_BIND_STATIC);
       });
   DBConnectionPoolReleaseConnection(hdb);
   // No event is posted for a finding that was not stored, so an event's observation id refers to
   // a row that was written.
   if (!stored)
      return -1;

   std::wstring name = instance.getName();
   if (EventPoster())
      EventPoster()(AIObservationEvent{AIOperatorEventSource(objectId), instanceId, name, id, severity, wideTitle});
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 5, L"AI operator [%u] \"%ls\" recorded observation %lld (severity=%d): %hs", instanceId,
                   name.c_str(), static_cast<long long>(id), severity, (title != nullptr) ? title : "");
   return id;
}

uint32_t UpdateAIOperatorObservationState(int64_t observationId, int state, uint32_t userId, uint32_t *objectId)
{
   if ((state < 0) || (state > 2))
      return RCC_INVALID_ARGUMENT;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, L"SELECT object_id FROM ai_operator_observations WHERE id=?");
   db_result_t *result = nullptr;
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_BIGINT, observationId);
      result = DBSelectPrepared(statement);
      DBFreeStatement(statement);
   }
   if (result == nullptr)
   {
      DBConnectionPoolReleaseConnection(hdb);
      return RCC_DB_FAILURE;
   }
   bool found = DBGetNumRows(result) > 0;
   uint32_t observedObject = found ? DBGetFieldUInt32(result, 0, 0) : 0;
   DBFreeResult(result);
   if (!found)
   {
      DBConnectionPoolReleaseConnection(hdb);
      return RCC_NO_SUCH_LOG_RECORD;
   }
   // Filled in as soon as the row is found, before the rights are checked. It stays untouched for
   // an invalid state, a failed query or an unknown id.
   if (objectId != nullptr)
      *objectId = observedObject;

   bool allowed;
   if (observedObject != 0)
   {
      // A finding about an object needs the alarm update right on that object. If the object no
      // longer exists, nobody passes this check; a finding with object id 0 needs the system right
      // for AI operators instead.
      std::shared_ptr<NetObj> object = FindObjectById(observedObject);
      allowed = (object != nullptr) && object->checkAccessRights(userId, OBJECT_ACCESS_UPDATE_ALARMS);
   }
   else
   {
      allowed = AIUserHasSystemRight(userId, SYSTEM_ACCESS_AI_OPERATORS);
   }
   if (!allowed)
   {
      DBConnectionPoolReleaseConnection(hdb);
      return RCC_ACCESS_DENIED;
   }
   // The state is stored as one character, so 2 becomes the text "2". The range check above keeps
   // this to a single digit.
   wchar_t digit[2] = {static_cast<wchar_t>(L'0' + state), 0};
   bool updated = DBExecuteBound(hdb, L"UPDATE ai_operator_observations SET state=? WHERE id=?",
                                 [&](db_statement_t *update)
                                 {
                                    DBBind(update, 1, DB_SQLTYPE_VARCHAR, digit, DB_BIND_STATIC);
                                    DBBind(update, 2, DB_SQLTYPE_BIGINT, observationId);
                                 });
   DBConnectionPoolReleaseConnection(hdb);
   return updated ? RCC_SUCCESS : RCC_DB_FAILURE;
}

void CleanupAIOperatorObservations(db_handle_t *hdb, time_t now)
{
   // Negative settings become 0, which switches the default limit off. Without the clamp, -1 would
   // turn into 4294967295 in the unsigned type.
   uint32_t defaultRetention = static_cast<uint32_t>(std::max(ConfigReadInt(L"AIOperatorObservations.RetentionTime", 90), 0));
   uint32_t defaultMaxRecords = static_cast<uint32_t>(std::max(ConfigReadInt(L"AIOperatorObservations.MaxRecordsPerInstance", 1000), 0));
   std::vector<ObservationLimits> limits;
   // The limits are copied first, so the deletes below run without holding on to the operators.
   for (const auto &instance : GetAIOperatorInstances())
      limits.push_back({instance->getId(), instance->getObservationRetentionDays(), instance->getObservationMaxRecords()});
   for (const ObservationLimits &operatorLimits : limits)
   {
      // An operator's own value wins over the default, and if both are 0 its rows are not trimmed
      // by age. With 90 days the cutoff is now minus 7776000 seconds; the day length is a 64-bit
      // constant, so the product is not computed in 32 bits.
      uint32_t retention = (operatorLimits.retentionDays != 0) ? operatorLimits.retentionDays : defaultRetention;
      if (retention != 0)
         DeleteOlderObservations(hdb, operatorLimits.instanceId, static_cast<int64_t>(now) - retention * OBSERVATION_SECONDS_PER_DAY);
      // The count limit is applied after the age limit, so it counts only the rows that are left.
      uint32_t maxRecords = (operatorLimits.maxRecords != 0) ? operatorLimits.maxRecords : defaultMaxRecords;
      if (maxRecords != 0)
         KeepNewestObservations(hdb, operatorLimits.instanceId, maxRecords);
   }
}
