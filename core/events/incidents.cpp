// The incident manager: loading the active incidents, creating incidents,
// the ID-based operations and comments.
#include "incident-list.h"
#include "ovcore-events-incidents.h"

#include "ovcore-kernel-db-merge.h"
#include "ovcore-events-builder.h"
#include "ovcore-events.h"
#include "ovcore-kernel-ids.h"
#include "../kernel/pooled-connection.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>

// Keeps the incidents that are not closed in g_incidentList and offers operations on them by ID.
// InitIncidentManager fills the list at start, CreateIncident adds to it, and closing an incident
// takes it out. The operations look the ID up there and pass the work to the Incident object,
// which does its own locking and writing. A closed incident is therefore unknown to them, and
// LoadIncidentById is the way to read one from the database.
#define INCIDENT_LOAD_QUERY                                                                                                                \
   L"SELECT id,creation_time,last_change_time,state,assigned_user_id,title,source_alarm_id,source_object_id,created_by_user,"              \
   L"resolved_by_user,closed_by_user,resolve_time,close_time FROM incidents"

// Returns false when the query fails, after giving the connection back; an empty table is a
// success.
bool InitIncidentManager()
{
   ovlog_debug_tag(INCIDENT_DEBUG_TAG, 1, L"Initializing incident manager");
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // 4 is the position of "Closed" in the state name table, so this loads the four states before
   // it. The literal must follow if the state numbers change.
   db_result_t *result = DBSelect(hdb, INCIDENT_LOAD_QUERY L" WHERE state<4");
   if (result == nullptr)
   {
      DBConnectionPoolReleaseConnection(hdb);
      return false;
   }
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
   {
      auto incident = std::make_shared<Incident>(result, i);
      // Done before add, so that an incident is complete when other threads can find it.
      incident->loadLinkedAlarms(hdb);
      g_incidentList.add(incident);
   }
   DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
   ovlog_debug_tag(INCIDENT_DEBUG_TAG, 1, L"Incident manager initialized, %d active incidents loaded", g_incidentList.size());
   return true;
}

// There is nothing to write out here, because the change methods store their rows as they go.
void ShutdownIncidentManager()
{
   ovlog_debug_tag(INCIDENT_DEBUG_TAG, 1, L"Incident manager shutdown");
}

// Checks neither that the incident exists nor that it is open; that is the caller's part. It takes
// no incident lock, so changeState can call it while holding one.
bool SaveIncidentComment(uint32_t incidentId, const wchar_t *text, uint32_t userId, bool aiGenerated, uint32_t *commentId)
{
   static const wchar_t *const columns[] = {L"incident_id", L"creation_time", L"user_id", L"comment_text", L"ai_generated", nullptr};
   uint32_t id = CreateUniqueId(IDG_INCIDENT_COMMENT);
   if (id == 0)
   {
      ovlog_write_tag(OVLOG_ERROR, INCIDENT_DEBUG_TAG, L"Cannot write comment of incident [%u] to the database", incidentId);
      return false;
   }
   PooledConnection hdb;
   DBStatementOwner statement = DBPrepareMerge(hdb, L"incident_comments", L"id", id, columns);
   bool success = false;
   if (statement != nullptr)
   {
      DBBind(statement.get(), 1, DB_SQLTYPE_INTEGER, incidentId);
      DBBind(statement.get(), 2, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(time(nullptr)));
      DBBind(statement.get(), 3, DB_SQLTYPE_INTEGER, userId);
      DBBind(statement.get(), 4, DB_SQLTYPE_TEXT, text, DB_BIND_STATIC);
      DBBind(statement.get(), 5, DB_SQLTYPE_VARCHAR, aiGenerated ? L"1" : L"0", DB_BIND_STATIC);
      // The key is bound after the five listed columns, so a new column moves this number too.
      DBBind(statement.get(), 6, DB_SQLTYPE_INTEGER, id);
      success = DBExecute(statement.get());
   }
   if (!success)
      ovlog_write_tag(OVLOG_ERROR, INCIDENT_DEBUG_TAG, L"Cannot write comment of incident [%u] to the database", incidentId);
   // Set on success only; after a failure the caller's variable keeps its old value.
   if (success && (commentId != nullptr))
      *commentId = id;
   return success;
}

// Saves the row, logs, links the alarm, and only then puts the incident in the list. Failing to
// get an ID or save the row ends the call with nothing added. Later write failures do not: the
// incident stays, and RCC_DB_FAILURE is returned although incidentId has been set.
uint32_t CreateIncident(uint32_t sourceObjectId, const wchar_t *title, const wchar_t *initialComment, uint32_t sourceAlarmId,
                        uint32_t userId, uint32_t *incidentId)
{
   // Refuses early, before an ID is used up or a row written. Source alarm 0 means there is none.
   if ((sourceAlarmId != 0) && (g_incidentList.findByAlarmId(sourceAlarmId) != nullptr))
      return RCC_ALARM_ALREADY_IN_INCIDENT;
   uint32_t id = CreateUniqueId(IDG_INCIDENT);
   if (id == 0)
      return RCC_DB_FAILURE;
   auto incident = std::make_shared<Incident>(id, sourceObjectId, title, sourceAlarmId, userId);
   if (!incident->saveToDatabase())
   {
      ovlog_write_tag(OVLOG_ERROR, INCIDENT_DEBUG_TAG, L"Cannot write new incident [%u] to the database", incident->getId());
      return RCC_DB_FAILURE;
   }
   // logActivity and linkAlarm come after saveToDatabase because their rows refer to this
   // incident, and linkAlarm also updates its row.
   bool saved = incident->logActivity(INCIDENT_ACTIVITY_CREATED, userId, nullptr, nullptr, nullptr);
   if ((initialComment != nullptr) && (initialComment[0] != 0))
      saved = SaveIncidentComment(incident->getId(), initialComment, userId, false, nullptr) &&
              incident->logActivity(INCIDENT_ACTIVITY_COMMENT_ADDED, userId, nullptr, nullptr, nullptr) && saved;
   // An alarm another creator linked meanwhile stays with that incident.
   if ((sourceAlarmId != 0) && (incident->linkAlarm(sourceAlarmId, userId) == RCC_DB_FAILURE))
      saved = false;
   // Until this line the ID-based operations cannot find the incident, so they cannot change it
   // halfway through its creation.
   g_incidentList.add(incident);
   EventBuilder(SYS_INCIDENT_OPENED, sourceObjectId)
       .param(L"incidentId", incident->getId())
       .param(L"title", incident->getTitle().cstr())
       .param(L"sourceAlarmId", sourceAlarmId)
       .param(L"userId", userId)
       .post();
   if (incidentId != nullptr)
      *incidentId = incident->getId();
   ovlog_debug_tag(INCIDENT_DEBUG_TAG, 4, L"Created incident %u \"%ls\" from object %u, alarm %u", incident->getId(),
                   incident->getTitle().cstr(), sourceObjectId, sourceAlarmId);
   incident->notifyClients();
   return saved ? RCC_SUCCESS : RCC_DB_FAILURE;
}

// Looks in memory only, so a closed incident gives null.
std::shared_ptr<Incident> FindIncidentById(uint32_t incidentId)
{
   return g_incidentList.get(incidentId);
}

std::shared_ptr<Incident> FindIncidentByAlarmId(uint32_t alarmId)
{
   return g_incidentList.findByAlarmId(alarmId);
}

// Prefers the live object from the list, so that callers share its current state. Otherwise it
// builds a separate object from the row and does not add it to the list. Null means that the ID
// has no row or the query failed.
std::shared_ptr<Incident> LoadIncidentById(uint32_t incidentId)
{
   std::shared_ptr<Incident> incident = g_incidentList.get(incidentId);
   if (incident != nullptr)
      return incident;
   // The query needs at most 209 characters with a 10-digit ID; check this size when columns are
   // added to INCIDENT_LOAD_QUERY.
   wchar_t query[320];
   swprintf(query, 320, INCIDENT_LOAD_QUERY L" WHERE id=%u", incidentId);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, query);
   if ((result != nullptr) && (DBGetNumRows(result) > 0))
   {
      incident = std::make_shared<Incident>(result, 0);
      incident->loadLinkedAlarms(hdb);
   }
   DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
   return incident;
}

uint32_t ChangeIncidentState(uint32_t incidentId, int state, uint32_t userId, const wchar_t *comment)
{
   // This local reference keeps the incident alive while changeState removes it from the list on
   // closing.
   std::shared_ptr<Incident> incident = g_incidentList.get(incidentId);
   return (incident != nullptr) ? incident->changeState(state, userId, comment) : RCC_INVALID_INCIDENT_ID;
}

// Passes no comment, which changeState accepts for Resolved and Closed but not for Blocked.
uint32_t ResolveIncident(uint32_t incidentId, uint32_t userId)
{
   return ChangeIncidentState(incidentId, INCIDENT_STATE_RESOLVED, userId, nullptr);
}

uint32_t CloseIncident(uint32_t incidentId, uint32_t userId)
{
   return ChangeIncidentState(incidentId, INCIDENT_STATE_CLOSED, userId, nullptr);
}

uint32_t AssignIncident(uint32_t incidentId, uint32_t assignedUserId, uint32_t userId)
{
   std::shared_ptr<Incident> incident = g_incidentList.get(incidentId);
   return (incident != nullptr) ? incident->assign(assignedUserId, userId) : RCC_INVALID_INCIDENT_ID;
}

uint32_t UpdateIncident(uint32_t incidentId, const wchar_t *title, uint32_t userId)
{
   std::shared_ptr<Incident> incident = g_incidentList.get(incidentId);
   return (incident != nullptr) ? incident->update(title, userId) : RCC_INVALID_INCIDENT_ID;
}

uint32_t LinkAlarmToIncident(uint32_t incidentId, uint32_t alarmId, uint32_t userId)
{
   std::shared_ptr<Incident> incident = g_incidentList.get(incidentId);
   return (incident != nullptr) ? incident->linkAlarm(alarmId, userId) : RCC_INVALID_INCIDENT_ID;
}

uint32_t UnlinkAlarmFromIncident(uint32_t incidentId, uint32_t alarmId, uint32_t userId)
{
   std::shared_ptr<Incident> incident = g_incidentList.get(incidentId);
   return (incident != nullptr) ? incident->unlinkAlarm(alarmId, userId) : RCC_INVALID_INCIDENT_ID;
}

// Leaves the incident's row and its last change time as they are. If the comment is stored but the
// activity record fails, the result is RCC_DB_FAILURE even though commentId has been set.
uint32_t AddIncidentComment(uint32_t incidentId, const wchar_t *text, uint32_t userId, uint32_t *commentId, bool aiGenerated)
{
   std::shared_ptr<Incident> incident = g_incidentList.get(incidentId);
   if (incident == nullptr)
      return RCC_INVALID_INCIDENT_ID;
   // The incident was found in the list but may have been closed since, because changeState sets
   // the state before it removes the incident.
   if (incident->getState() == INCIDENT_STATE_CLOSED)
      return RCC_INCIDENT_CLOSED;
   if (!SaveIncidentComment(incidentId, text, userId, aiGenerated, commentId))
      return RCC_DB_FAILURE;
   bool saved = incident->logActivity(INCIDENT_ACTIVITY_COMMENT_ADDED, userId, nullptr, nullptr, nullptr);
   incident->notifyClients();
   return saved ? RCC_SUCCESS : RCC_DB_FAILURE;
}
