// One incident's life cycle: state changes, assignment, title, linked
// alarms, and the rows each change writes.
#include "incident-list.h"
#include "ovcore-events-incidents.h"

#include "ovcore-events-alarms.h"
#include "ovcore-events-builder.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-kernel-db-merge.h"
#include "ovcore-security-users.h"
#include "../kernel/pooled-connection.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <algorithm>
#include <functional>
#include <utility>

// Changes one incident in memory and writes the change to the database while the incident's mutex
// is held. The five change methods share one path: lock, refuse a closed incident, alter the
// fields, write the row and an activity record through saveChange, then notify clients after
// unlocking. Linking and unlinking also go through g_incidentList, which records which incident
// holds an alarm. The mutex is a plain std::mutex, so code running under it reads the fields
// directly and must not call the locking getters. A failed write is reported as RCC_DB_FAILURE,
// but the change stays in memory.
static const size_t MAX_INCIDENT_TITLE = 255;
static const size_t MAX_ACTIVITY_VALUE = 255;
static const size_t MAX_ACTIVITY_DETAILS = 1000;

const wchar_t *GetIncidentStateName(int state)
{
   // Indexed by the state value, so the names must stay in the order of the state constants, and a
   // new state needs its name here.
   static const wchar_t *const names[] = {L"Open", L"In Progress", L"Blocked", L"Resolved", L"Closed"};
   // The cast makes a negative state a huge number, so one comparison covers both ends: -1 becomes
   // 4294967295 and gives "Unknown", while 2 gives "Blocked".
   return (static_cast<unsigned int>(state) <= INCIDENT_STATE_CLOSED) ? names[state] : L"Unknown";
}

// Null gives an empty string. The limit counts wchar_t units: a title of 300 is cut to its first
// 255, a title of 40 is kept whole.
static String CutText(const wchar_t *text, size_t maxLength)
{
   if (text == nullptr)
      return String();
   size_t length = wcslen(text);
   return String(text, std::min(length, maxLength));
}

// Hands its first argument back, so a writer can log and return in one statement.
static bool ReportWriteFailure(bool success, const wchar_t *what, uint32_t incidentId)
{
   if (!success)
      ovlog_write_tag(OVLOG_ERROR, INCIDENT_DEBUG_TAG, L"Cannot write %ls of incident [%u] to the database", what, incidentId);
   return success;
}

// Fills memory only; the row appears when saveToDatabase runs. m_lastChangeTime is copied from
// m_creationTime, and members are initialized in declaration order, so m_creationTime has to be
// declared first in the class.
Incident::Incident(uint32_t id, uint32_t sourceObjectId, const wchar_t *title, uint32_t sourceAlarmId, uint32_t createdByUser)
    : m_id(id), m_creationTime(time(nullptr)), m_lastChangeTime(m_creationTime), m_title(CutText(title, MAX_INCIDENT_TITLE)),
      m_sourceAlarmId(sourceAlarmId), m_sourceObjectId(sourceObjectId), m_createdByUser(createdByUser)
{
}

// Reads columns by position, so the indexes 0 to 12 must match the column order of
// INCIDENT_LOAD_QUERY, from id to close_time. Linked alarms live in another table and need a
// loadLinkedAlarms call afterwards.
Incident::Incident(db_result_t *result, int row)
    : m_id(DBGetFieldUInt32(result, row, 0)), m_creationTime(DBGetFieldInt64(result, row, 1)),
      m_lastChangeTime(DBGetFieldInt64(result, row, 2)), m_state(DBGetFieldInt32(result, row, 3)),
      m_assignedUserId(DBGetFieldUInt32(result, row, 4)), m_title(DBGetFieldAsString(result, row, 5)),
      m_sourceAlarmId(DBGetFieldUInt32(result, row, 6)), m_sourceObjectId(DBGetFieldUInt32(result, row, 7)),
      m_createdByUser(DBGetFieldUInt32(result, row, 8)), m_resolvedByUser(DBGetFieldUInt32(result, row, 9)),
      m_closedByUser(DBGetFieldUInt32(result, row, 10)), m_resolveTime(DBGetFieldInt64(result, row, 11)),
      m_closeTime(DBGetFieldInt64(result, row, 12))
{
}

// The lock is gone when the value is returned, so the state may already have changed when the
// caller looks at it. The change methods therefore test m_state again under their own lock.
int Incident::getState() const
{
   std::lock_guard<std::mutex> lock(m_mutex);
   return m_state;
}

uint32_t Incident::getAssignedUserId() const
{
   std::lock_guard<std::mutex> lock(m_mutex);
   return m_assignedUserId;
}

String Incident::getTitle() const
{
   std::lock_guard<std::mutex> lock(m_mutex);
   return m_title;
}

// Returns a copy, so the caller can walk it without the lock while alarms are linked or unlinked.
std::vector<uint32_t> Incident::getLinkedAlarms() const
{
   std::lock_guard<std::mutex> lock(m_mutex);
   return m_linkedAlarms;
}

// Appends to m_linkedAlarms without clearing it, so it is meant for an incident just built from
// its row; a second call would list the alarms twice. Returns false when the query fails, leaving
// the list as it was.
bool Incident::loadLinkedAlarms(db_handle_t *hdb)
{
   wchar_t query[96];
   // The fixed text takes 55 characters and a 32-bit ID at most 10, so 96 leaves room.
   swprintf(query, 96, L"SELECT alarm_id FROM incident_alarms WHERE incident_id=%u", m_id);
   db_result_t *result = DBSelect(hdb, query);
   if (result == nullptr)
      return false;
   std::lock_guard<std::mutex> lock(m_mutex);
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
      m_linkedAlarms.push_back(DBGetFieldUInt32(result, i, 0));
   DBFreeResult(result);
   return true;
}

// Times are stored as whole seconds in 32 bits; the cast drops anything above 4294967295.
static void BindTime(db_statement_t *statement, int position, time_t value)
{
   DBBind(statement, position, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(value));
}

// Prepares the statement on a pooled connection, lets bind fill it in and
// runs it; false when it cannot be prepared or fails.
static bool ExecuteIncidentStatement(const std::function<DBStatementOwner(db_handle_t *)> &prepare,
                                     const std::function<void(db_statement_t *)> &bind)
{
   // Declared before the statement, because locals are destroyed in reverse order: the statement
   // goes first, while its connection is still held.
   PooledConnection hdb;
   DBStatementOwner statement = prepare(hdb);
   if (statement == nullptr)
      return false;
   bind(statement.get());
   return DBExecute(statement.get());
}

// Shorthand for plain SQL text. The query pointer is captured as it is, which works because the
// lambda runs before this call returns.
static bool ExecuteIncidentQuery(const wchar_t *query, const std::function<void(db_statement_t *)> &bind)
{
   return ExecuteIncidentStatement([query](db_handle_t *hdb) { return DBStatementOwner(DBPrepare(hdb, query)); }, bind);
}

// Writes the whole incident, including the columns that updateInDatabase leaves out. It takes no
// lock; CreateIncident calls it before the incident is in the list, when no other thread can reach
// it.
bool Incident::saveToDatabase()
{
   // The order sets the parameter numbers below: creation_time is 1 and close_time is 12. The null
   // pointer ends the list.
   static const wchar_t *const columns[] = {L"creation_time",
                                            L"last_change_time",
                                            L"state",
                                            L"assigned_user_id",
                                            L"title",
                                            L"source_alarm_id",
                                            L"source_object_id",
                                            L"created_by_user",
                                            L"resolved_by_user",
                                            L"closed_by_user",
                                            L"resolve_time",
                                            L"close_time",
                                            nullptr};
   return ExecuteIncidentStatement([this](db_handle_t *hdb) { return DBPrepareMerge(hdb, L"incidents", L"id", m_id, columns); },
                                   [this](db_statement_t *statement)
                                   {
                                      BindTime(statement, 1, m_creationTime);
                                      BindTime(statement, 2, m_lastChangeTime);
                                      DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_state);
                                      DBBind(statement, 4, DB_SQLTYPE_INTEGER, m_assignedUserId);
                                      // Bound from the incident's own string, which lives on past
                                      // the execute. Both CutText calls keep a title set here
                                      // within this limit.
                                      DBBind(statement, 5, DB_SQLTYPE_VARCHAR, m_title.cstr(), DB_BIND_STATIC, MAX_INCIDENT_TITLE);
                                      DBBind(statement, 6, DB_SQLTYPE_INTEGER, m_sourceAlarmId);
                                      DBBind(statement, 7, DB_SQLTYPE_INTEGER, m_sourceObjectId);
                                      DBBind(statement, 8, DB_SQLTYPE_INTEGER, m_createdByUser);
                                      DBBind(statement, 9, DB_SQLTYPE_INTEGER, m_resolvedByUser);
                                      DBBind(statement, 10, DB_SQLTYPE_INTEGER, m_closedByUser);
                                      BindTime(statement, 11, m_resolveTime);
                                      BindTime(statement, 12, m_closeTime);
                                      // The key comes after the listed columns, so adding a column
                                      // moves it from 13 to 14.
                                      DBBind(statement, 13, DB_SQLTYPE_INTEGER, m_id);
                                   });
}

// The caller holds the incident's lock.
bool Incident::updateInDatabase()
{
   bool success = ExecuteIncidentQuery(L"UPDATE incidents SET last_change_time=?,state=?,assigned_user_id=?,title=?,resolved_by_user=?,"
                                       L"closed_by_user=?,resolve_time=?,close_time=? WHERE id=?",
                                       [this](db_statement_t *statement)
                                       {
                                          BindTime(statement, 1, m_lastChangeTime);
                                          DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_state);
                                          DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_assignedUserId);
                                          DBBind(statement, 4, DB_SQLTYPE_VARCHAR, m_title.cstr(), DB_BIND_STATIC, MAX_INCIDENT_TITLE);
                                          DBBind(statement, 5, DB_SQLTYPE_INTEGER, m_resolvedByUser);
                                          DBBind(statement, 6, DB_SQLTYPE_INTEGER, m_closedByUser);
                                          BindTime(statement, 7, m_resolveTime);
                                          BindTime(statement, 8, m_closeTime);
                                          DBBind(statement, 9, DB_SQLTYPE_INTEGER, m_id);
                                       });
   return ReportWriteFailure(success, L"changes", m_id);
}

// Uses m_id but no field guarded by the mutex, so it works both under the lock, as from
// saveChange, and without it, as from CreateIncident. Callers pass null for values that don't
// apply to the activity type.
bool Incident::logActivity(int type, uint32_t userId, const wchar_t *oldValue, const wchar_t *newValue, const wchar_t *details)
{
   uint32_t recordId = CreateUniqueId(IDG_INCIDENT_ACTIVITY);
   // An ID of 0 means none could be allocated; nothing is inserted and the failure is logged like
   // a failed write.
   if (recordId == 0)
      return ReportWriteFailure(false, L"activity", m_id);
   bool success = ExecuteIncidentQuery(L"INSERT INTO incident_activity_log (id,incident_id,timestamp,user_id,activity_type,old_value,"
                                       L"new_value,details) VALUES (?,?,?,?,?,?,?,?)",
                                       [&](db_statement_t *statement)
                                       {
                                          DBBind(statement, 1, DB_SQLTYPE_INTEGER, recordId);
                                          DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_id);
                                          BindTime(statement, 3, time(nullptr));
                                          DBBind(statement, 4, DB_SQLTYPE_INTEGER, userId);
                                          DBBind(statement, 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(type));
                                          DBBind(statement, 6, DB_SQLTYPE_VARCHAR, oldValue, DB_BIND_STATIC, MAX_ACTIVITY_VALUE);
                                          DBBind(statement, 7, DB_SQLTYPE_VARCHAR, newValue, DB_BIND_STATIC, MAX_ACTIVITY_VALUE);
                                          DBBind(statement, 8, DB_SQLTYPE_VARCHAR, details, DB_BIND_STATIC, MAX_ACTIVITY_DETAILS);
                                       });
   return ReportWriteFailure(success, L"activity", m_id);
}

bool Incident::insertAlarmLink(uint32_t alarmId, uint32_t userId)
{
   bool success = ExecuteIncidentQuery(L"INSERT INTO incident_alarms (incident_id,alarm_id,linked_time,linked_by_user) VALUES (?,?,?,?)",
                                       [&](db_statement_t *statement)
                                       {
                                          DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
                                          DBBind(statement, 2, DB_SQLTYPE_INTEGER, alarmId);
                                          // Takes the incident's change time as the link time, so
                                          // linkAlarm must set m_lastChangeTime before calling
                                          // this.
                                          BindTime(statement, 3, m_lastChangeTime);
                                          DBBind(statement, 4, DB_SQLTYPE_INTEGER, userId);
                                       });
   return ReportWriteFailure(success, L"alarm link", m_id);
}

bool Incident::deleteAlarmLink(uint32_t alarmId)
{
   bool success = ExecuteIncidentQuery(L"DELETE FROM incident_alarms WHERE incident_id=? AND alarm_id=?",
                                       [&](db_statement_t *statement)
                                       {
                                          DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
                                          DBBind(statement, 2, DB_SQLTYPE_INTEGER, alarmId);
                                       });
   return ReportWriteFailure(success, L"alarm link", m_id);
}

// Reads no field guarded by the mutex: the title arrives in values, copied by the caller. Values
// are matched to names by position, so their order must follow the table row, and there may be no
// more of them than the row has names.
void Incident::postEvent(uint32_t code, const std::vector<String> &values) const
{
   // One row per event code, counted from SYS_INCIDENT_OPENED, so the codes must be consecutive
   // and in this order. Rows shorter than seven are padded with null pointers.
   static const wchar_t *const names[][7] = {
       {L"incidentId", L"title", L"sourceAlarmId", L"userId"},
       {L"incidentId", L"title", L"oldState", L"oldStateName", L"newState", L"newStateName", L"userId"},
       {L"incidentId", L"title", L"assignedUserId", L"assignedUserName", L"assignedByUserId"},
       {L"incidentId", L"title", L"alarmId", L"userId"},
       {L"incidentId", L"title", L"alarmId", L"userId"},
   };
   const wchar_t *const *parameterNames = names[code - SYS_INCIDENT_OPENED];
   EventBuilder builder(code, m_sourceObjectId);
   for (size_t i = 0; i < values.size(); i++)
      builder.param(parameterNames[i], values[i].cstr());
   builder.post();
}

// Resolved resolves every linked alarm, Closed terminates them; what the
// alarms answer does not change the incident.
void Incident::applyStateToLinkedAlarms(int state) const
{
   for (uint32_t alarmId : m_linkedAlarms)
      ResolveAlarmById(alarmId, nullptr, state == INCIDENT_STATE_CLOSED, true);
}

// The row and the activity record of a change; the caller holds the lock.
bool Incident::saveChange(int type, uint32_t userId, const wchar_t *oldValue, const wchar_t *newValue)
{
   // Kept in a variable so that the activity record is attempted even when the update fails; the
   // result is true when both writes succeed.
   bool saved = updateInDatabase();
   return logActivity(type, userId, oldValue, newValue, nullptr) && saved;
}

static uint32_t ResultOf(bool saved)
{
   return saved ? RCC_SUCCESS : RCC_DB_FAILURE;
}

// Closed is final; from any other state each valid state can be reached, even the current one, and
// the change is recorded again. For example, Resolved back to Open is accepted and leaves the
// resolver and resolve time in place.
uint32_t Incident::changeState(int state, uint32_t userId, const wchar_t *comment)
{
   bool saved;
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      // Tested before the arguments, so a closed incident answers RCC_INCIDENT_CLOSED even for an
      // invalid state. The early returns below happen before any field is altered.
      if (m_state == INCIDENT_STATE_CLOSED)
         return RCC_INCIDENT_CLOSED;
      // The unsigned cast also rejects negative states.
      if (static_cast<unsigned int>(state) > INCIDENT_STATE_CLOSED)
         return RCC_INVALID_INCIDENT_STATE;
      bool hasComment = (comment != nullptr) && (comment[0] != 0);
      // Blocking needs a reason: a null or empty comment is refused here. For the other states the
      // comment is optional.
      if ((state == INCIDENT_STATE_BLOCKED) && !hasComment)
         return RCC_INCIDENT_COMMENT_REQUIRED;
      int oldState = m_state;
      m_state = state;
      m_lastChangeTime = time(nullptr);
      if (state == INCIDENT_STATE_RESOLVED)
      {
         m_resolvedByUser = userId;
         // Reuses the change time, so the two columns carry the same second.
         m_resolveTime = m_lastChangeTime;
      }
      else if (state == INCIDENT_STATE_CLOSED)
      {
         m_closedByUser = userId;
         m_closeTime = m_lastChangeTime;
      }
      // Runs before the incident's own rows are written, and a failed write does not take it back.
      if ((state == INCIDENT_STATE_RESOLVED) || (state == INCIDENT_STATE_CLOSED))
         applyStateToLinkedAlarms(state);
      saved = saveChange(INCIDENT_ACTIVITY_STATE_CHANGED, userId, GetIncidentStateName(oldState), GetIncidentStateName(state));
      postEvent(SYS_INCIDENT_STATE_CHANGED,
                {String::toString(m_id), m_title, String::toString(static_cast<int32_t>(oldState)), GetIncidentStateName(oldState),
                 String::toString(static_cast<int32_t>(state)), GetIncidentStateName(state), String::toString(userId)});
      if (hasComment)
         saved = SaveIncidentComment(m_id, comment, userId, false, nullptr) &&
                 logActivity(INCIDENT_ACTIVITY_COMMENT_ADDED, userId, nullptr, nullptr, nullptr) && saved;
   }
   if (state == INCIDENT_STATE_CLOSED)
      g_incidentList.remove(m_id);
   notifyClients();
   return ResultOf(saved);
}

// Records the old and new user IDs as text: going from user 0 to user 5 logs "0" and "5". The new
// ID is stored without a check here.
uint32_t Incident::assign(uint32_t assignedUserId, uint32_t userId)
{
   bool saved;
   String title;
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_state == INCIDENT_STATE_CLOSED)
         return RCC_INCIDENT_CLOSED;
      uint32_t previousUserId = m_assignedUserId;
      m_assignedUserId = assignedUserId;
      m_lastChangeTime = time(nullptr);
      saved =
          saveChange(INCIDENT_ACTIVITY_ASSIGNED, userId, String::toString(previousUserId).cstr(), String::toString(assignedUserId).cstr());
      // Copied under the lock so that the event can be built after unlocking without reading
      // m_title again.
      title = m_title;
   }
   // Buffer handed to ResolveUserId for the name; it must last until postEvent has returned.
   wchar_t userName[64];
   postEvent(SYS_INCIDENT_ASSIGNED, {String::toString(m_id), title, String::toString(assignedUserId),
                                     ResolveUserId(assignedUserId, userName, true), String::toString(userId)});
   notifyClients();
   return ResultOf(saved);
}

// Posts no event, unlike the other change methods.
uint32_t Incident::update(const wchar_t *title, uint32_t userId)
{
   bool saved;
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_state == INCIDENT_STATE_CLOSED)
         return RCC_INCIDENT_CLOSED;
      // A null or empty title keeps the old one, yet the change time and an activity record are
      // still written.
      if ((title != nullptr) && (title[0] != 0))
         m_title = CutText(title, MAX_INCIDENT_TITLE);
      m_lastChangeTime = time(nullptr);
      saved = saveChange(INCIDENT_ACTIVITY_UPDATED, userId, nullptr, nullptr);
   }
   notifyClients();
   return ResultOf(saved);
}

// Linking an alarm this incident already has succeeds without writing rows or posting an event.
uint32_t Incident::linkAlarm(uint32_t alarmId, uint32_t userId)
{
   bool saved;
   String title;
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_state == INCIDENT_STATE_CLOSED)
         return RCC_INCIDENT_CLOSED;
      // Claimed in the shared list before this incident's own list is touched; a non-zero answer
      // is taken to mean that another incident holds the alarm.
      if (g_incidentList.claimAlarm(alarmId, m_id) != 0)
         return RCC_ALARM_ALREADY_IN_INCIDENT;
      if (std::find(m_linkedAlarms.begin(), m_linkedAlarms.end(), alarmId) != m_linkedAlarms.end())
         return RCC_SUCCESS;
      m_linkedAlarms.push_back(alarmId);
      m_lastChangeTime = time(nullptr);
      saved = insertAlarmLink(alarmId, userId);
      // saveChange stands before the && so that it runs even when the link row failed;
      // RCC_DB_FAILURE is returned if any of the three writes fails.
      saved = saveChange(INCIDENT_ACTIVITY_ALARM_LINKED, userId, nullptr, String::toString(alarmId).cstr()) && saved;
      title = m_title;
   }
   postEvent(SYS_INCIDENT_ALARM_LINKED, {String::toString(m_id), title, String::toString(alarmId), String::toString(userId)});
   notifyClients();
   return ResultOf(saved);
}

// An alarm that is not linked here counts as success and changes nothing, so repeating the call
// does no harm.
uint32_t Incident::unlinkAlarm(uint32_t alarmId, uint32_t userId)
{
   bool saved;
   String title;
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_state == INCIDENT_STATE_CLOSED)
         return RCC_INCIDENT_CLOSED;
      auto it = std::find(m_linkedAlarms.begin(), m_linkedAlarms.end(), alarmId);
      if (it == m_linkedAlarms.end())
         return RCC_SUCCESS;
      m_linkedAlarms.erase(it);
      // Gives up the claim made by linkAlarm, so that another incident can take the alarm. This
      // happens before the link row is deleted and is not undone if the delete fails.
      g_incidentList.releaseAlarm(alarmId, m_id);
      m_lastChangeTime = time(nullptr);
      saved = deleteAlarmLink(alarmId);
      // The alarm ID goes in as the old value with no new one, the reverse of linkAlarm.
      saved = saveChange(INCIDENT_ACTIVITY_ALARM_UNLINKED, userId, String::toString(alarmId).cstr(), nullptr) && saved;
      title = m_title;
   }
   postEvent(SYS_INCIDENT_ALARM_UNLINKED, {String::toString(m_id), title, String::toString(alarmId), String::toString(userId)});
   notifyClients();
   return ResultOf(saved);
}
