// The outside forms of incidents: client messages, the update every change
// pushes, the filtered lists, the activity log and the JSON forms. A user
// sees an incident when the user may read its source object.
#include "incident-list.h"
#include "ovcore-events-incidents.h"

#include "ovcore-kernel-client-notifications.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-security-users.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <algorithm>
#include <functional>

static const uint32_t INCIDENT_LIST_BASE = 0x60000000;
static const uint32_t ACTIVITY_LIST_BASE = 0x61000000;
static const uint32_t COMMENT_LIST_BASE = 0x62000000;
static const int DEFAULT_LIST_LIMIT = 1000;
static const int MAX_LIST_LIMIT = 10000;

#define COMMENT_QUERY L"SELECT id,incident_id,creation_time,user_id,comment_text,ai_generated FROM incident_comments WHERE incident_id=%u"
#define ACTIVITY_QUERY                                                                                                                     \
   L"SELECT id,incident_id,timestamp,user_id,activity_type,old_value,new_value,details FROM incident_activity_log WHERE incident_id=%u"

// Runs the query with the incident's ID; null when it fails.
static db_result_t *SelectForIncident(const wchar_t *format, uint32_t incidentId)
{
   wchar_t query[256];
   swprintf(query, 256, format, incidentId);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, query);
   DBConnectionPoolReleaseConnection(hdb);
   return result;
}

static json_t *JsonTime(int64_t seconds)
{
   return (seconds != 0) ? json_string(FormatISO8601Timestamp(seconds).c_str()) : json_null();
}

static json_t *JsonUserName(uint32_t userId)
{
   wchar_t name[64];
   return json_string_w(ResolveUserId(userId, name, true));
}

static json_t *JsonTextOrNull(const String &text)
{
   return text.isEmpty() ? json_null() : json_string_w(text.cstr());
}

static bool MayRead(const std::shared_ptr<NetObj> &object, uint32_t userId)
{
   return (object != nullptr) && object->checkAccessRights(userId, ACCESS_READ);
}

static void FillComments(OVCPMessage *msg, uint32_t incidentId)
{
   db_result_t *result = SelectForIncident(COMMENT_QUERY L" ORDER BY creation_time,id", incidentId);
   int count = (result != nullptr) ? DBGetNumRows(result) : 0;
   msg->setField(VID_NUM_COMMENTS, static_cast<int32_t>(count));
   for (int i = 0; i < count; i++)
   {
      uint32_t base = COMMENT_LIST_BASE + 10 * i;
      msg->setField(base, DBGetFieldUInt32(result, i, 0));
      msg->setField(base + 1, DBGetFieldUInt32(result, i, 1));
      msg->setField(base + 2, DBGetFieldInt64(result, i, 2));
      msg->setField(base + 3, DBGetFieldUInt32(result, i, 3));
      SharedString text = DBGetFieldAsSharedString(result, i, 4);
      if (!text.isNull())
         msg->setField(base + 4, text.cstr());
      msg->setField(base + 5, static_cast<int16_t>(DBGetFieldInt32(result, i, 5) != 0 ? 1 : 0));
   }
   DBFreeResult(result);
}

void Incident::fillMessage(OVCPMessage *msg) const
{
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      msg->setField(VID_INCIDENT_ID, m_id);
      msg->setField(VID_CREATION_TIME, static_cast<int64_t>(m_creationTime));
      msg->setField(VID_LAST_CHANGE_TIME, static_cast<int64_t>(m_lastChangeTime));
      msg->setField(VID_INCIDENT_STATE, static_cast<int16_t>(m_state));
      msg->setField(VID_ASSIGNED_USER_ID, m_assignedUserId);
      if (!m_title.isEmpty())
         msg->setField(VID_INCIDENT_TITLE, m_title);
      msg->setField(VID_ALARM_ID, m_sourceAlarmId);
      msg->setField(VID_OBJECT_ID, m_sourceObjectId);
      msg->setField(VID_USER_ID, m_createdByUser);
      msg->setField(VID_RESOLVED_BY_USER, m_resolvedByUser);
      msg->setField(VID_CLOSED_BY_USER, m_closedByUser);
      msg->setField(VID_RESOLVE_TIME, static_cast<int64_t>(m_resolveTime));
      msg->setField(VID_CLOSE_TIME, static_cast<int64_t>(m_closeTime));
      msg->setField(VID_NUM_ALARMS, static_cast<uint32_t>(m_linkedAlarms.size()));
      msg->setFieldFromInt32Array(VID_ALARM_ID_LIST, m_linkedAlarms.size(), m_linkedAlarms.data());
   }
   FillComments(msg, m_id);
}

void Incident::fillSummaryMessage(OVCPMessage *msg, uint32_t base) const
{
   std::lock_guard<std::mutex> lock(m_mutex);
   msg->setField(base, m_id);
   msg->setField(base + 1, static_cast<int64_t>(m_creationTime));
   msg->setField(base + 2, static_cast<int64_t>(m_lastChangeTime));
   msg->setField(base + 3, static_cast<int16_t>(m_state));
   msg->setField(base + 4, m_assignedUserId);
   if (!m_title.isEmpty())
      msg->setField(base + 5, m_title);
   msg->setField(base + 6, m_sourceObjectId);
   msg->setField(base + 7, static_cast<uint32_t>(m_linkedAlarms.size()));
}

void Incident::notifyClients() const
{
   OVCPMessage msg(CMD_INCIDENT_UPDATE, 0, 5);
   fillMessage(&msg);
   NotifyClientSessions(msg, static_cast<const wchar_t *>(nullptr));
}

static json_t *CommentToJson(db_result_t *result, int row)
{
   json_t *json = json_object();
   uint32_t userId = DBGetFieldUInt32(result, row, 3);
   json_object_set_new(json, "id", json_integer(DBGetFieldUInt32(result, row, 0)));
   json_object_set_new(json, "incidentId", json_integer(DBGetFieldUInt32(result, row, 1)));
   json_object_set_new(json, "userId", json_integer(userId));
   json_object_set_new(json, "userName", JsonUserName(userId));
   json_object_set_new(json, "creationTime", JsonTime(DBGetFieldInt64(result, row, 2)));
   json_object_set_new(json, "text", json_string_w(DBGetFieldAsString(result, row, 4).cstr()));
   json_object_set_new(json, "aiGenerated", json_boolean(DBGetFieldInt32(result, row, 5) != 0));
   return json;
}

// One JSON object per row of the query; an empty array when it fails.
static json_t *RowsAsJson(const wchar_t *query, uint32_t incidentId, json_t *(*rowToJson)(db_result_t *, int))
{
   json_t *rows = json_array();
   db_result_t *result = SelectForIncident(query, incidentId);
   int count = (result != nullptr) ? DBGetNumRows(result) : 0;
   for (int i = 0; i < count; i++)
      json_array_append_new(rows, rowToJson(result, i));
   DBFreeResult(result);
   return rows;
}

json_t *GetIncidentCommentsAsJson(uint32_t incidentId)
{
   return RowsAsJson(COMMENT_QUERY L" ORDER BY creation_time,id", incidentId, CommentToJson);
}

json_t *Incident::toJson(bool withComments) const
{
   json_t *json = json_object();
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      std::shared_ptr<NetObj> source = FindObjectById(m_sourceObjectId);
      json_object_set_new(json, "id", json_integer(m_id));
      json_object_set_new(json, "creationTime", JsonTime(m_creationTime));
      json_object_set_new(json, "lastChangeTime", JsonTime(m_lastChangeTime));
      json_object_set_new(json, "state", json_integer(m_state));
      json_object_set_new(json, "stateName", json_string_w(GetIncidentStateName(m_state)));
      json_object_set_new(json, "assignedUserId", json_integer(m_assignedUserId));
      json_object_set_new(json, "assignedUserName", JsonUserName(m_assignedUserId));
      json_object_set_new(json, "title", json_string_w(m_title.cstr()));
      json_object_set_new(json, "sourceAlarmId", json_integer(m_sourceAlarmId));
      json_object_set_new(json, "sourceObjectId", json_integer(m_sourceObjectId));
      json_object_set_new(json, "sourceObjectName", json_string_w((source != nullptr) ? source->getName() : L""));
      json_object_set_new(json, "createdByUser", json_integer(m_createdByUser));
      json_object_set_new(json, "createdByUserName", JsonUserName(m_createdByUser));
      json_object_set_new(json, "resolvedByUser", json_integer(m_resolvedByUser));
      json_object_set_new(json, "resolvedByUserName", JsonUserName(m_resolvedByUser));
      json_object_set_new(json, "closedByUser", json_integer(m_closedByUser));
      json_object_set_new(json, "closedByUserName", JsonUserName(m_closedByUser));
      json_object_set_new(json, "resolveTime", JsonTime(m_resolveTime));
      json_object_set_new(json, "closeTime", JsonTime(m_closeTime));
      json_t *alarms = json_array();
      for (uint32_t alarmId : m_linkedAlarms)
         json_array_append_new(alarms, json_integer(alarmId));
      json_object_set_new(json, "linkedAlarms", alarms);
      json_object_set_new(json, "alarmCount", json_integer(static_cast<json_int_t>(m_linkedAlarms.size())));
   }
   if (withComments)
      json_object_set_new(json, "comments", GetIncidentCommentsAsJson(m_id));
   return json;
}

uint32_t GetIncidentActivity(uint32_t incidentId, OVCPMessage *msg)
{
   db_result_t *result = SelectForIncident(ACTIVITY_QUERY L" ORDER BY timestamp,id", incidentId);
   if (result == nullptr)
      return RCC_DB_FAILURE;
   int count = DBGetNumRows(result);
   msg->setField(VID_NUM_ELEMENTS, static_cast<int32_t>(count));
   for (int i = 0; i < count; i++)
   {
      uint32_t base = ACTIVITY_LIST_BASE + 11 * i;
      msg->setField(base, DBGetFieldUInt32(result, i, 0));
      msg->setField(base + 1, DBGetFieldUInt32(result, i, 1));
      msg->setField(base + 2, DBGetFieldInt64(result, i, 2));
      msg->setField(base + 3, DBGetFieldUInt32(result, i, 3));
      msg->setField(base + 4, DBGetFieldInt32(result, i, 4));
      for (int column : {5, 6})
      {
         SharedString value = DBGetFieldAsSharedString(result, i, column);
         if (!value.isNull())
            msg->setField(base + column, value.cstr());
      }
      msg->setField(base + 7, DBGetFieldAsString(result, i, 7));
   }
   DBFreeResult(result);
   return RCC_SUCCESS;
}

static json_t *ActivityToJson(db_result_t *result, int row)
{
   json_t *json = json_object();
   uint32_t userId = DBGetFieldUInt32(result, row, 3);
   json_object_set_new(json, "id", json_integer(DBGetFieldUInt32(result, row, 0)));
   json_object_set_new(json, "incidentId", json_integer(DBGetFieldUInt32(result, row, 1)));
   json_object_set_new(json, "timestamp", JsonTime(DBGetFieldInt64(result, row, 2)));
   json_object_set_new(json, "userId", json_integer(userId));
   json_object_set_new(json, "userName", JsonUserName(userId));
   json_object_set_new(json, "activityType", json_integer(DBGetFieldInt32(result, row, 4)));
   json_object_set_new(json, "oldValue", JsonTextOrNull(DBGetFieldAsString(result, row, 5)));
   json_object_set_new(json, "newValue", JsonTextOrNull(DBGetFieldAsString(result, row, 6)));
   json_object_set_new(json, "details", JsonTextOrNull(DBGetFieldAsString(result, row, 7)));
   return json;
}

json_t *GetIncidentActivityAsJson(uint32_t incidentId)
{
   return RowsAsJson(ACTIVITY_QUERY L" ORDER BY timestamp DESC,id DESC", incidentId, ActivityToJson);
}

// One row of the incident list query: id, creation time, last change time,
// state, assigned user, title, source object ID, number of linked alarms.
typedef std::function<void(db_unbuffered_result_t *row, const std::shared_ptr<NetObj> &source)> IncidentRowCallback;

static void QueryIncidents(uint32_t userId, uint32_t objectId, const IntegerArray<int> *states, int64_t timeFrom, int64_t timeTo,
                           int maxRecords, const IncidentRowCallback &callback)
{
   StringBuffer query(L"SELECT i.id,i.creation_time,i.last_change_time,i.state,i.assigned_user_id,i.title,i.source_object_id,(SELECT "
                      L"COUNT(*) FROM incident_alarms a WHERE a.incident_id=i.id) FROM incidents i WHERE 1=1");
   if (objectId != 0)
      query.append((L" AND i.source_object_id=" + std::to_wstring(objectId)).c_str());
   if ((states != nullptr) && !states->isEmpty())
   {
      query.append(L" AND i.state IN (");
      for (int i = 0; i < states->size(); i++)
      {
         if (i > 0)
            query.append(L",");
         query.append(std::to_wstring(states->get(i)).c_str());
      }
      query.append(L")");
   }
   if (timeFrom != 0)
      query.append((L" AND i.creation_time>=" + std::to_wstring(timeFrom)).c_str());
   if (timeTo != 0)
      query.append((L" AND i.creation_time<=" + std::to_wstring(timeTo)).c_str());
   query.append(L" ORDER BY i.id DESC");
   int limit = (maxRecords <= 0) ? DEFAULT_LIST_LIMIT : std::min(maxRecords, MAX_LIST_LIMIT);

   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_unbuffered_result_t *result = DBSelectUnbuffered(hdb, query.cstr());
   int count = 0;
   while ((result != nullptr) && (count < limit) && DBFetch(result))
   {
      std::shared_ptr<NetObj> source = FindObjectById(DBGetFieldUInt32(result, 6));
      if (!MayRead(source, userId))
         continue;
      callback(result, source);
      count++;
   }
   if (result != nullptr)
      DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
}

static void FillSummaryFromRow(OVCPMessage *msg, uint32_t base, db_unbuffered_result_t *row, const NetObj &source)
{
   msg->setField(base, DBGetFieldUInt32(row, 0));
   msg->setField(base + 1, DBGetFieldInt64(row, 1));
   msg->setField(base + 2, DBGetFieldInt64(row, 2));
   msg->setField(base + 3, static_cast<int16_t>(DBGetFieldInt32(row, 3)));
   msg->setField(base + 4, DBGetFieldUInt32(row, 4));
   wchar_t title[256];
   if (DBGetField(row, 5, title, 256) != nullptr)
      msg->setField(base + 5, title);
   msg->setField(base + 6, source.getId());
   msg->setField(base + 7, DBGetFieldUInt32(row, 7));
}

// Only active states, no limit and no time range: memory answers.
static bool NeedsDatabase(const IntegerArray<int> &states, int64_t timeFrom, int64_t timeTo, int maxRecords)
{
   return states.isEmpty() || (maxRecords != 0) || (timeFrom != 0) || (timeTo != 0) || states.contains(INCIDENT_STATE_CLOSED);
}

void SendIncidentsToClient(uint32_t objectId, const IntegerArray<int> &states, int64_t timeFrom, int64_t timeTo, int maxRecords,
                           uint32_t requestId, uint32_t userId, const ClientReply &reply)
{
   OVCPMessage msg(CMD_REQUEST_COMPLETED, requestId);
   if ((objectId != 0) && !MayRead(FindObjectById(objectId), userId))
   {
      msg.setField(VID_RCC, static_cast<uint32_t>(RCC_ACCESS_DENIED));
      reply(msg);
      return;
   }
   uint32_t count = 0;
   if (NeedsDatabase(states, timeFrom, timeTo, maxRecords))
   {
      QueryIncidents(userId, objectId, &states, timeFrom, timeTo, maxRecords,
                     [&](db_unbuffered_result_t *row, const std::shared_ptr<NetObj> &source)
                     { FillSummaryFromRow(&msg, INCIDENT_LIST_BASE + 10 * count++, row, *source); });
   }
   else
   {
      for (const std::shared_ptr<Incident> &incident : g_incidentList.snapshot())
      {
         uint32_t sourceId = incident->getSourceObjectId();
         bool visible = (objectId != 0) ? (sourceId == objectId) : MayRead(FindObjectById(sourceId), userId);
         if (visible && states.contains(incident->getState()))
            incident->fillSummaryMessage(&msg, INCIDENT_LIST_BASE + 10 * count++);
      }
   }
   msg.setField(VID_NUM_ELEMENTS, count);
   msg.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   reply(msg);
}

json_t *GetIncidentSummariesAsJson(uint32_t userId, uint32_t objectId, const IntegerArray<int> *states, int64_t timeFrom, int64_t timeTo,
                                   int maxRecords)
{
   json_t *summaries = json_array();
   QueryIncidents(userId, objectId, states, timeFrom, timeTo, maxRecords,
                  [&](db_unbuffered_result_t *row, const std::shared_ptr<NetObj> &source)
                  {
                     int state = DBGetFieldInt32(row, 3);
                     uint32_t assignedUserId = DBGetFieldUInt32(row, 4);
                     wchar_t title[256];
                     json_t *json = json_object();
                     json_object_set_new(json, "id", json_integer(DBGetFieldUInt32(row, 0)));
                     json_object_set_new(json, "state", json_integer(state));
                     json_object_set_new(json, "stateName", json_string_w(GetIncidentStateName(state)));
                     json_object_set_new(json, "title", json_string_w(DBGetField(row, 5, title, 256)));
                     json_object_set_new(json, "sourceObjectId", json_integer(source->getId()));
                     json_object_set_new(json, "sourceObjectName", json_string_w(source->getName()));
                     json_object_set_new(json, "assignedUserId", json_integer(assignedUserId));
                     json_object_set_new(json, "assignedUserName", JsonUserName(assignedUserId));
                     json_object_set_new(json, "alarmCount", json_integer(DBGetFieldUInt32(row, 7)));
                     json_object_set_new(json, "creationTime", JsonTime(DBGetFieldInt64(row, 1)));
                     json_object_set_new(json, "lastChangeTime", JsonTime(DBGetFieldInt64(row, 2)));
                     json_array_append_new(summaries, json);
                  });
   return summaries;
}
