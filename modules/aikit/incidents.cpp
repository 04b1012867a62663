// The rules every incident function shares (the incident and its source
// object under the user's rights, the brief form of an object), the full
// reading of one incident, and the assignee the source object suggests.
#include "incidents.h"
#include "aikit.h"
#include "logs.h"

#include <ovcore-events-alarms.h>
#include <ovcore-events-incidents.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-security-userdb-objects.h>
#include <ovcore-security-users.h>
#include <ovdb.h>
#include <ovjson.h>

#include <memory>
#include <vector>

namespace
{
// An alarm of the incident is shown as an alarm list shows it: to a user
// who may view the alarms of its source object and one of its categories.
bool MayViewLinkedAlarm(const Alarm &alarm, uint32_t userId, uint64_t systemRights)
{
   // The object is looked up first because its access list decides the first half of the check. If
   // it no longer exists, the alarm is hidden, even from a user who could see its category.
   std::shared_ptr<NetObj> source = FindObjectById(alarm.getSourceObject());
   return (source != nullptr) && source->checkAccessRights(userId, OBJECT_ACCESS_READ_ALARMS) &&
          alarm.checkCategoryAccess(userId, systemRights);
}

// Returns a new JSON object that the caller must own or hand on; LinkedAlarmDetails gives it to
// its array. Severity goes out as a name, while state stays a number.
json_t *LinkedAlarmBrief(const Alarm &alarm)
{
   json_t *brief = json_object();
   json_object_set_new(brief, "id", json_integer(alarm.getAlarmId()));
   json_object_set_new(brief, "severity", json_string_w(StatusName(static_cast<uint32_t>(alarm.getCurrentSeverity()))));
   json_object_set_new(brief, "message", json_string_w(alarm.getMessage()));
   json_object_set_new(brief, "sourceObject", json_integer(alarm.getSourceObject()));
   json_object_set_new(brief, "sourceObjectName", ObjectNameToJson(alarm.getSourceObject()));
   json_object_set_new(brief, "state", json_integer(alarm.getStateCode()));
   json_object_set_new(brief, "creationTime", json_timestamp_or_null(alarm.getCreationTime()));
   json_object_set_new(brief, "lastChangeTime", json_timestamp_or_null(alarm.getLastChangeTime()));
   return brief;
}

// Alarms no longer active are left out; the incident's own list still
// names them.
json_t *LinkedAlarmDetails(const Incident &incident, uint32_t userId)
{
   // Read once, before the loop, since the user's system rights are the same for every alarm of
   // the incident.
   uint64_t systemRights = GetEffectiveSystemRights(userId);
   json_t *details = json_array();
   for (uint32_t alarmId : incident.getLinkedAlarms())
   {
      // The lookup hands over an object that must be freed, so the pointer owns it for one pass of
      // the loop. The brief has to be complete before the pass ends.
      std::unique_ptr<Alarm> alarm(FindAlarmById(alarmId));
      if ((alarm != nullptr) && MayViewLinkedAlarm(*alarm, userId, systemRights))
         json_array_append_new(details, LinkedAlarmBrief(*alarm));
   }
   return details;
}

// Columns are read by position, in the order of the SELECT in IncidentComments: 0 is the id, 1 the
// creation time, 2 the user, 3 the text. A change to either place needs the same change in the
// other.
json_t *IncidentCommentRecord(db_result_t *result, int row)
{
   json_t *comment = json_object();
   json_object_set_new(comment, "id", json_integer(DBGetFieldUInt32(result, row, 0)));
   json_object_set_new(comment, "creationTime", json_timestamp_or_null(DBGetFieldInt64(result, row, 1)));
   json_object_set_new(comment, "userId", json_integer(DBGetFieldUInt32(result, row, 2)));
   // With no buffer passed, the text comes back in allocated memory. The JSON string has its own
   // copy, so the text is freed here once that has been made. A null column becomes a JSON null,
   // so the member is present in each comment.
   wchar_t *text = DBGetField(result, row, 3, nullptr, 0);
   json_object_set_new(comment, "text", (text != nullptr) ? json_string_w(text) : json_null());
   MemFree(text);
   return comment;
}

// Oldest first; empty when the table cannot be read.
json_t *IncidentComments(uint32_t incidentId)
{
   // Created before the database is touched, so that a failed prepare or select still gives the
   // caller a valid, empty array.
   json_t *comments = json_array();
   // The connection is borrowed from a pool and given back at the single exit below. A return
   // added in between would have to release it, and free the statement and result, itself.
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement =
       DBPrepare(hdb, L"SELECT id,creation_time,user_id,comment_text FROM incident_comments WHERE incident_id=? ORDER BY creation_time");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, incidentId);
      db_result_t *result = DBSelectPrepared(statement);
      // The null test sits in the loop condition, so a failed select means no passes and control
      // still reaches the clean-up.
      for (int row = 0; (result != nullptr) && (row < DBGetNumRows(result)); row++)
         json_array_append_new(comments, IncidentCommentRecord(result, row));
      // Released in the reverse order of creation: the result, then its statement, then the
      // connection both depend on.
      DBFreeResult(result);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return comments;
}
} // namespace

// An empty return value means success. The two output pointers are written only after the last
// check, so callers must test the returned text before they dereference either of them.
std::string AccessIncident(json_t *arguments, uint32_t userId, IncidentScope scope, uint64_t rights, std::shared_ptr<Incident> *incident,
                           std::shared_ptr<NetObj> *source)
{
   uint32_t incidentId = GetJsonIdArgument(arguments, "incident_id");
   if (incidentId == 0)
      return Refusal("Incident ID must be provided");
   // The scope picks the lookup. A closed incident asked for with ANY is loaded, while the same ID
   // with ACTIVE ends in "Incident not found".
   std::shared_ptr<Incident> found = (scope == IncidentScope::ANY) ? LoadIncidentById(incidentId) : FindIncidentById(incidentId);
   if (found == nullptr)
      return Refusal("Incident not found");
   // The user's rights are checked on the source object, not on the incident, so an incident whose
   // object has been deleted is refused to everyone.
   std::shared_ptr<NetObj> object = FindObjectById(found->getSourceObjectId());
   if ((object == nullptr) || !object->checkAccessRights(userId, rights))
      return Refusal("Access denied or source object not found");
   *incident = std::move(found);
   *source = std::move(object);
   return std::string();
}

// Returns a new object the caller owns and may extend: the topology function adds interface names
// to it before putting it in a list. Status is the numeric value, not its name.
json_t *ObjectBrief(const NetObj &object)
{
   json_t *brief = json_object();
   json_object_set_new(brief, "id", json_integer(object.getId()));
   json_object_set_new(brief, "name", json_string_w(object.getName()));
   const wchar_t *className = object.getObjectClassNameW();
   json_object_set_new(brief, "className", (className != nullptr) ? json_string_w(className) : json_null());
   json_object_set_new(brief, "status", json_integer(object.getStatus()));
   return brief;
}

// Asks for the right to manage incidents as well as to read, unlike the assignee and topology
// functions, which need read access alone. The incident's own JSON is the base, and the three
// members set below are added to it.
std::string F_GetIncidentDetails(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<Incident> incident;
   std::shared_ptr<NetObj> source;
   std::string refusal =
       AccessIncident(arguments, userId, IncidentScope::ANY, OBJECT_ACCESS_READ | OBJECT_ACCESS_MANAGE_INCIDENTS, &incident, &source);
   if (!refusal.empty())
      return refusal;
   json_t *details = incident->toJson(false);
   json_object_set_new(details, "sourceObject", ObjectBrief(*source));
   // Filtered alarm by alarm for this user, so this list can be shorter than the alarm IDs the
   // incident itself carries.
   json_object_set_new(details, "linkedAlarmDetails", LinkedAlarmDetails(*incident, userId));
   json_object_set_new(details, "comments", IncidentComments(incident->getId()));
   return JsonResult(details);
}

std::string F_SuggestIncidentAssignee(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<Incident> incident;
   std::shared_ptr<NetObj> source;
   std::string refusal = AccessIncident(arguments, userId, IncidentScope::ANY, OBJECT_ACCESS_READ, &incident, &source);
   if (!refusal.empty())
      return refusal;
   std::unique_ptr<StructArray<ResponsibleUser>> responsible(source->getAllResponsibleUsers(nullptr));
   json_t *suggestion = json_object();
   // Having nobody to suggest is an ordinary answer, not a refusal: the ID is 0 and the reason
   // says why. It also guards the read of the first entry below.
   if (responsible->isEmpty())
   {
      json_object_set_new(suggestion, "suggestedUserId", json_integer(0));
      json_object_set_new(suggestion, "reason", json_string("No responsible users configured for this object"));
      return JsonResult(suggestion);
   }
   // The first entry wins and no ranking is done here. With three responsible users, the first is
   // suggested and "totalResponsibleUsers" is 3, which tells the model that there were others.
   uint32_t suggested = responsible->get(0)->userId;
   json_object_set_new(suggestion, "suggestedUserId", json_integer(suggested));
   // The user may be missing from the user database. The ID is then still returned, just without a
   // name.
   std::vector<std::unique_ptr<UserDatabaseObject>> users = FindUserDBObjects({suggested});
   if (!users.empty())
      json_object_set_new(suggestion, "suggestedUserName", json_string_w(users.front()->getName()));
   json_object_set_new(suggestion, "reason", json_string("Responsible user for source object"));
   json_object_set_new(suggestion, "totalResponsibleUsers", json_integer(responsible->size()));
   return JsonResult(suggestion);
}
