// The incident functions that read the database: the events around an
// incident's creation on the objects it concerns, and an object's incidents
// (its history, or the active ones). Only numbers are written into the
// statements: object identifiers and time bounds.
#include "incidents.h"
#include "aikit.h"

#include <ovcore-ai-functions.h>
#include <ovcore-events-alarms.h>
#include <ovcore-events-incidents.h>
#include <ovcore-events-templates.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovsrv-query-limit.h>
#include <ovtext.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// The statement sorts newest first, so when more events match, the oldest ones in the window are
// left out.
const int MAX_INCIDENT_EVENTS = 100;
// Seconds, equal to the "1h" that ReadIncidentWindow assumes when no window is given. It is handed
// to ParseDuration as its fallback value.
const uint32_t DEFAULT_INCIDENT_WINDOW = 3600;
const size_t INCIDENT_WINDOW_TEXT_LENGTH = 63;
const int64_t DEFAULT_INCIDENT_HISTORY = 20;
const int64_t MAX_INCIDENT_HISTORY = 100;
// Characters of a title without the terminator; buffers add one for it.
const size_t INCIDENT_TITLE_LENGTH = 255;

// Copies at most 63 characters of the argument into a wide string and parses that. The result is
// unsigned, so the window never has a negative length, and the caller widens it to 64 bits before
// calculating with it.
uint32_t ReadIncidentWindow(json_t *arguments)
{
   String text(GetJsonStringArgument(arguments, "time_window", "1h"));
   std::wstring window(text.cstr(), std::min(text.length(), INCIDENT_WINDOW_TEXT_LENGTH));
   return ParseDuration(window.c_str(), DEFAULT_INCIDENT_WINDOW);
}

// The incident's source first, then the source of each active linked
// alarm, each object once. Events of objects the user may not read stay out.
std::vector<uint32_t> IncidentEventSources(const Incident &incident, uint32_t userId)
{
   // The incident's own source is added without a check here, because F_GetIncidentRelatedEvents
   // has already asked AccessIncident for the read right. The list is thus never empty, and the IN
   // (...) clause built from it always has a member.
   std::vector<uint32_t> sources = {incident.getSourceObjectId()};
   for (uint32_t alarmId : incident.getLinkedAlarms())
   {
      std::unique_ptr<Alarm> alarm(FindAlarmById(alarmId));
      // Alarms that are no longer found are skipped, as are sources already listed. An incident on
      // object 5 with alarms from 5, 8 and 8 gives 5, 8.
      if ((alarm == nullptr) || (std::find(sources.begin(), sources.end(), alarm->getSourceObject()) != sources.end()))
         continue;
      std::shared_ptr<NetObj> object = FindObjectById(alarm->getSourceObject());
      if ((object != nullptr) && object->checkAccessRights(userId, OBJECT_ACCESS_READ))
         sources.push_back(alarm->getSourceObject());
   }
   return sources;
}

// Both bounds are whole seconds since 1970: a window longer than the time
// since then starts at 0, and the end may lie beyond 32 bits.
StringBuffer IncidentEventsQuery(const std::vector<uint32_t> &sources, int64_t from, int64_t to)
{
   StringBuffer list;
   for (uint32_t id : sources)
   {
      // The comma goes before every number except the first, so 5 and 8 become "5,8".
      if (!list.isEmpty())
         list.append(L',');
      list.append(id);
   }
   StringBuffer query;
   // On this database the column is a timestamp, so the bounds are converted from seconds and the
   // selected value back to seconds. Both variants return the same columns in the same order,
   // which IncidentEventRecord relies on when it reads by position.
   if (g_dbSyntax == DB_SYNTAX_TSDB)
      query.appendFormattedString(L"SELECT event_id,event_code,date_part('epoch',event_timestamp)::int AS event_timestamp,event_source,"
                                  L"event_severity,event_message FROM event_log WHERE event_source IN (%ls) AND event_timestamp BETWEEN "
                                  L"to_timestamp(%lld) AND to_timestamp(%lld) ORDER BY event_timestamp DESC",
                                  list.cstr(), static_cast<long long>(from), static_cast<long long>(to));
   else
      query.appendFormattedString(L"SELECT event_id,event_code,event_timestamp,event_source,event_severity,event_message FROM event_log "
                                  L"WHERE event_source IN (%ls) AND event_timestamp BETWEEN %lld AND %lld ORDER BY event_timestamp DESC",
                                  list.cstr(), static_cast<long long>(from), static_cast<long long>(to));
   // Applied last, since it works on the complete statement, and shared by both variants.
   ApplyQueryRowLimit(query, MAX_INCIDENT_EVENTS);
   return query;
}

json_t *IncidentEventRecord(db_result_t *result, int row)
{
   // Column numbers follow the SELECT list of IncidentEventsQuery; a column added or moved there
   // must be changed here too.
   uint32_t code = DBGetFieldUInt32(result, row, 1);
   uint32_t sourceId = DBGetFieldUInt32(result, row, 3);
   json_t *event = json_object();
   json_object_set_new(event, "id", json_integer(static_cast<json_int_t>(DBGetFieldUInt64(result, row, 0))));
   json_object_set_new(event, "code", json_integer(code));
   json_object_set_new(event, "timestamp", json_timestamp_or_null(DBGetFieldInt64(result, row, 2)));
   json_object_set_new(event, "sourceId", json_integer(sourceId));
   json_object_set_new(event, "sourceName", ObjectNameToJson(sourceId));
   json_object_set_new(event, "severity", json_integer(DBGetFieldInt32(result, row, 4)));
   // With no buffer given, the text is allocated and has to be freed with MemFree once
   // json_string_w has copied it. A missing message becomes JSON null.
   wchar_t *message = DBGetField(result, row, 5, nullptr, 0);
   json_object_set_new(event, "message", (message != nullptr) ? json_string_w(message) : json_null());
   MemFree(message);
   wchar_t name[MAX_EVENT_NAME];
   // An event code without a known name simply has no "name" member; the code itself is still in
   // the record.
   if (EventNameFromCode(code, name))
      json_object_set_new(event, "name", json_string_w(name));
   return event;
}

// Rows of the statement, each as the builder makes it; none when it fails.
json_t *SelectIncidentRows(const StringBuffer &query, json_t *(*build)(db_result_t *, int))
{
   json_t *rows = json_array();
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, query.cstr());
   // The null test comes first in the condition, so a failed statement skips the loop and yields
   // an empty array, just like one that matches no rows.
   for (int row = 0; (result != nullptr) && (row < DBGetNumRows(result)); row++)
      json_array_append_new(rows, build(result, row));
   // The result is freed before its connection goes back to the pool, where another thread may
   // take it.
   DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
   return rows;
}

// Builder for SelectIncidentRows; the positions match the SELECT list in ListObjectIncidents, from
// id at 0 to close_time at 6.
json_t *IncidentSummary(db_result_t *result, int row)
{
   int state = DBGetFieldInt32(result, row, 3);
   uint32_t assignee = DBGetFieldUInt32(result, row, 4);
   json_t *summary = json_object();
   json_object_set_new(summary, "id", json_integer(DBGetFieldUInt32(result, row, 0)));
   json_object_set_new(summary, "creationTime", json_timestamp_or_null(DBGetFieldInt64(result, row, 1)));
   json_object_set_new(summary, "lastChangeTime", json_timestamp_or_null(DBGetFieldInt64(result, row, 2)));
   json_object_set_new(summary, "state", json_integer(state));
   json_object_set_new(summary, "stateName", json_string_w(GetIncidentStateName(state)));
   json_object_set_new(summary, "assignedUserId", json_integer(assignee));
   // 0 means nobody is assigned: the number is still written, but no name is looked up.
   if (assignee != 0)
      json_object_set_new(summary, "assignedUserName", UserNameToJson(assignee));
   wchar_t title[INCIDENT_TITLE_LENGTH + 1];
   json_object_set_new(summary, "title", json_string_w(DBGetField(result, row, 5, title, INCIDENT_TITLE_LENGTH + 1)));
   int64_t closeTime = DBGetFieldInt64(result, row, 6);
   // A close time of 0 means the incident isn't closed, and the member is left out.
   if (closeTime != 0)
      json_object_set_new(summary, "closeTime", json_timestamp_or_null(closeTime));
   return summary;
}

// rowLimit 0: every row.
std::string ListObjectIncidents(const NetObj &object, bool activeOnly, int rowLimit)
{
   StringBuffer query;
   query.appendFormattedString(
       L"SELECT id,creation_time,last_change_time,state,assigned_user_id,title,close_time FROM incidents WHERE source_object_id=%u",
       object.getId());
   // Keeps the states below 4, which the skill's table describes to the model as Open, In
   // Progress, Blocked and Resolved.
   if (activeOnly)
      query.append(L" AND state<4");
   query.append(L" ORDER BY creation_time DESC");
   if (rowLimit != 0)
      ApplyQueryRowLimit(query, rowLimit);
   json_t *incidents = SelectIncidentRows(query, IncidentSummary);
   json_t *listing = json_object();
   json_object_set_new(listing, "objectId", json_integer(object.getId()));
   json_object_set_new(listing, "objectName", json_string_w(object.getName()));
   // The listing takes over the array here, but the pointer stays valid for the count on the next
   // line because the listing still holds it.
   json_object_set_new(listing, "incidents", incidents);
   json_object_set_new(listing, "count", json_integer(static_cast<json_int_t>(json_array_size(incidents))));
   return JsonResult(listing);
}

std::string ListIncidentsOfNamedObject(json_t *arguments, uint32_t userId, bool activeOnly, int rowLimit)
{
   std::shared_ptr<NetObj> object = FindObjectByNameOrId(arguments, "object", -1);
   if (object == nullptr)
      return Refusal(AI_OBJECT_NOT_FOUND);
   // Listing incidents needs the right to manage them, not just to read the object, unlike the
   // related events.
   if (!object->checkAccessRights(userId, OBJECT_ACCESS_MANAGE_INCIDENTS))
      return Refusal(AI_ACCESS_DENIED);
   return ListObjectIncidents(*object, activeOnly, rowLimit);
}
} // namespace

std::string F_GetIncidentRelatedEvents(json_t *arguments, uint32_t userId)
{
   // The event log has its own system right, tested before anything is looked up; access to the
   // incident alone isn't enough.
   if ((GetEffectiveSystemRights(userId) & SYSTEM_ACCESS_VIEW_EVENT_LOG) == 0)
      return Refusal("User does not have rights to view event log");
   if (GetJsonIdArgument(arguments, "incident_id") == 0)
      return Refusal("Incident ID must be provided");
   int64_t window = ReadIncidentWindow(arguments);
   std::shared_ptr<Incident> incident;
   std::shared_ptr<NetObj> source;
   // ANY also admits incidents that are no longer active, as past ones can be analysed too; only
   // the read right is needed.
   std::string refusal = AccessIncident(arguments, userId, IncidentScope::ANY, OBJECT_ACCESS_READ, &incident, &source);
   if (!refusal.empty())
      return refusal;
   int64_t created = incident->getCreationTime();
   StringBuffer query =
       IncidentEventsQuery(IncidentEventSources(*incident, userId), std::max<int64_t>(created - window, 0), created + window);
   return JsonResult(SelectIncidentRows(query, IncidentEventRecord));
}

std::string F_GetIncidentHistory(json_t *arguments, uint32_t userId)
{
   int64_t count = GetJsonIntegerArgument(arguments, "max_count", DEFAULT_INCIDENT_HISTORY);
   // A negative count asks for everything, which the cap bounds.
   int64_t limit = (count < 0) ? MAX_INCIDENT_HISTORY : std::clamp<int64_t>(count, 1, MAX_INCIDENT_HISTORY);
   return ListIncidentsOfNamedObject(arguments, userId, false, static_cast<int>(limit));
}

std::string F_GetOpenIncidents(json_t *arguments, uint32_t userId)
{
   // The row limit of 0 returns every active incident of the object, however many there are.
   return ListIncidentsOfNamedObject(arguments, userId, true, 0);
}
