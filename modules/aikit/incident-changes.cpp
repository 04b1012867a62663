// The incident functions that change incidents in the user's name: a
// comment, alarms linked one by one or several at once, the assignee, and
// new incidents on an object or from a group of alarms. Each checks the
// user's right to manage incidents, then leaves the change to the core's
// incident operation and turns its result code into text. An alarm is
// linked only when it is active and the user may manage incidents on its
// own source object and see its category; a refused alarm is named.
#include "incidents.h"
#include "aikit.h"
#include "exact-object-lookup.h"

#include <ovcore-ai-functions.h>
#include <ovcore-events-alarms.h>
#include <ovcore-events-incidents.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-security-users.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <memory>

namespace
{
// AssignIncident callers compare the result of ResolveUserName with this value; a match is
// reported as "User not found" and never reaches the core operation.
const uint32_t UNKNOWN_USER_ID = 0xFFFFFFFF;

// The format holds one %u.
std::string IncidentRefusal(const char *format, uint32_t value)
{
   // The message is cut to this buffer. The longest format used here, "Failed to create incident:
   // error code %u", stays far below 128 characters even with a ten-digit number, but a longer
   // format needs a larger buffer.
   char buffer[128];
   snprintf(buffer, sizeof(buffer), format, value);
   return Refusal(buffer);
}

// RCC_SUCCESS when the user may link the alarm: it is active, and the user
// may manage incidents on its source object and sees one of its categories.
uint32_t CheckAlarmForLink(uint32_t alarmId, uint32_t userId, uint64_t systemRights)
{
   // The found alarm is owned here and freed on every return path, so nothing of it may be kept
   // after the check.
   std::unique_ptr<Alarm> alarm(FindAlarmById(alarmId));
   if (alarm == nullptr)
      return RCC_INVALID_ALARM_ID;
   // The right is tested on the alarm's own source object, which may differ from the incident's
   // object. An alarm whose source object no longer exists is answered with access denied, as
   // there is nothing to check the right on.
   std::shared_ptr<NetObj> source = FindObjectById(alarm->getSourceObject());
   if ((source == nullptr) || !source->checkAccessRights(userId, OBJECT_ACCESS_MANAGE_INCIDENTS) ||
       !alarm->checkCategoryAccess(userId, systemRights))
      return RCC_ACCESS_DENIED;
   return RCC_SUCCESS;
}

// Checks first and links second, giving back one code for both steps. Callers therefore can't tell
// whether RCC_ACCESS_DENIED or RCC_INVALID_ALARM_ID came from the check or from the link
// operation, and treat them alike.
uint32_t LinkCheckedAlarm(uint32_t incidentId, uint32_t alarmId, uint32_t userId, uint64_t systemRights)
{
   uint32_t code = CheckAlarmForLink(alarmId, userId, systemRights);
   return (code == RCC_SUCCESS) ? LinkAlarmToIncident(incidentId, alarmId, userId) : code;
}

// The refusal of a single alarm the user may not link; empty when allowed.
std::string AlarmLinkRefusal(uint32_t code, uint32_t alarmId)
{
   // Only the codes that CheckAlarmForLink can return besides success have a text here.
   // F_CreateIncident reads an empty string as permission to go on, so a new failure code in that
   // check needs a branch here too, or the refused alarm would pass.
   if (code == RCC_INVALID_ALARM_ID)
      return IncidentRefusal("Alarm %u not found", alarmId);
   if (code == RCC_ACCESS_DENIED)
      return IncidentRefusal("Access denied to alarm %u", alarmId);
   return std::string();
}

// Short reasons for one entry of the failure list. The entry carries the alarm number and error
// code separately, so the text needs neither, and the default covers codes without a wording of
// their own.
const char *LinkFailureReason(uint32_t code)
{
   switch (code)
   {
   case RCC_ALARM_ALREADY_IN_INCIDENT:
      return "Alarm already in another incident";
   case RCC_INVALID_ALARM_ID:
      return "Alarm not found";
   case RCC_ACCESS_DENIED:
      return "Access denied";
   default:
      return "Failed to link";
   }
}

// Running result of LinkAlarmList. The array is created with the struct and has no destructor to
// free it, so whoever declares a LinkOutcome must either hand failures to a JSON object or release
// it with json_decref, exactly once.
struct LinkOutcome
{
   json_int_t linked = 0;
   json_t *failures = json_array();
};

// Elements from first on, in order; only integers count, 0 is skipped and
// an alarm listed twice is linked (and counted) twice.
void LinkAlarmList(uint32_t incidentId, json_t *alarmIds, size_t first, uint32_t userId, LinkOutcome *outcome)
{
   // Read once for the whole list, so each alarm is judged by the same system rights.
   uint64_t systemRights = GetEffectiveSystemRights(userId);
   for (size_t i = first; i < json_array_size(alarmIds); i++)
   {
      json_t *element = json_array_get(alarmIds, i);
      // Anything but an integer becomes 0 and is skipped without a failure entry. For [7, "8", 0,
      // -3], 7 is tried, "8" and 0 leave no trace, and -3 is reported as a failure.
      json_int_t value = json_is_integer(element) ? json_integer_value(element) : 0;
      if (value == 0)
         continue;
      // Cut to the core's 32 bits, a larger number would name another alarm.
      uint32_t alarmId = ((value > 0) && (value <= static_cast<json_int_t>(UINT32_MAX))) ? static_cast<uint32_t>(value) : 0;
      uint32_t code = (alarmId != 0) ? LinkCheckedAlarm(incidentId, alarmId, userId, systemRights) : RCC_INVALID_ALARM_ID;
      if (code == RCC_SUCCESS)
      {
         outcome->linked++;
         continue;
      }
      json_t *failure = json_object();
      // Reports the number as it was received, not the 32-bit form, so an out-of-range or negative
      // entry can be recognised in the answer.
      json_object_set_new(failure, "alarmId", json_integer(value));
      json_object_set_new(failure, "errorCode", json_integer(code));
      json_object_set_new(failure, "reason", json_string(LinkFailureReason(code)));
      // The array takes over the reference to the entry, so it must not be released here. One
      // refused alarm doesn't stop the loop, and those linked before it stay linked.
      json_array_append_new(outcome->failures, failure);
   }
}

// The user's own text as wide text; null when the member is no string.
std::unique_ptr<String> OptionalIncidentText(json_t *arguments, const char *name)
{
   // Unlike RequiredIncidentText, this keeps "not given" apart from a text: the callers pass a
   // null pointer to CreateIncident when there is no comment.
   const char *text = GetJsonStringArgument(arguments, name);
   return (text != nullptr) ? std::make_unique<String>(text) : nullptr;
}

// A non-empty string member as wide text; empty otherwise.
String RequiredIncidentText(json_t *arguments, const char *name)
{
   const char *text = GetJsonStringArgument(arguments, name);
   return ((text != nullptr) && (*text != 0)) ? String(text) : String();
}

// Shared start of the answer for both ways of creating an incident. The caller owns the returned
// object and may add members before giving it to JsonResult.
json_t *NewIncidentResult(uint32_t incidentId, const NetObj &source)
{
   json_t *result = json_object();
   json_object_set_new(result, "success", json_true());
   json_object_set_new(result, "incidentId", json_integer(incidentId));
   json_object_set_new(result, "sourceObjectId", json_integer(source.getId()));
   json_object_set_new(result, "sourceObjectName", json_string_w(source.getName()));
   return result;
}

json_t *IncidentSuccess()
{
   json_t *result = json_object();
   json_object_set_new(result, "success", json_true());
   return result;
}
} // namespace

std::string F_AddIncidentComment(json_t *arguments, uint32_t userId)
{
   // Tested before the lookup so that a missing number gets its own message; AccessIncident then
   // reads the same argument again to find the incident.
   if (GetJsonIdArgument(arguments, "incident_id") == 0)
      return Refusal("Incident ID must be provided");
   String text = RequiredIncidentText(arguments, "text");
   if (text.isEmpty())
      return Refusal("Comment text must be provided");
   std::shared_ptr<Incident> incident;
   std::shared_ptr<NetObj> source;
   // Fills incident and source only for use after an empty refusal; the code below dereferences
   // incident without another test.
   std::string refusal = AccessIncident(arguments, userId, IncidentScope::ACTIVE, OBJECT_ACCESS_MANAGE_INCIDENTS, &incident, &source);
   if (!refusal.empty())
      return refusal;
   uint32_t commentId = 0;
   uint32_t code = AddIncidentComment(incident->getId(), text.cstr(), userId, &commentId, true);
   if (code != RCC_SUCCESS)
      return IncidentRefusal("Failed to add comment: error code %u", code);
   json_t *result = IncidentSuccess();
   json_object_set_new(result, "commentId", json_integer(commentId));
   return JsonResult(result);
}

std::string F_LinkAlarmToIncident(json_t *arguments, uint32_t userId)
{
   if (GetJsonIdArgument(arguments, "incident_id") == 0)
      return Refusal("Incident ID must be provided");
   uint32_t alarmId = GetJsonIdArgument(arguments, "alarm_id");
   if (alarmId == 0)
      return Refusal("Alarm ID must be provided");
   std::shared_ptr<Incident> incident;
   std::shared_ptr<NetObj> source;
   std::string refusal = AccessIncident(arguments, userId, IncidentScope::ACTIVE, OBJECT_ACCESS_MANAGE_INCIDENTS, &incident, &source);
   if (!refusal.empty())
      return refusal;
   // Unlike the list function, a single alarm is reported by a refusal of the whole call, so the
   // code is turned into text below instead of a failure entry.
   uint32_t code = LinkCheckedAlarm(incident->getId(), alarmId, userId, GetEffectiveSystemRights(userId));
   if (code == RCC_SUCCESS)
      return JsonResult(IncidentSuccess());
   // Handled before AlarmLinkRefusal, which has no text for this code and would let it fall
   // through to the general error message.
   if (code == RCC_ALARM_ALREADY_IN_INCIDENT)
      return Refusal("Alarm is already linked to another incident");
   refusal = AlarmLinkRefusal(code, alarmId);
   return !refusal.empty() ? refusal : IncidentRefusal("Failed to link alarm: error code %u", code);
}

std::string F_LinkAlarmsToIncident(json_t *arguments, uint32_t userId)
{
   if (GetJsonIdArgument(arguments, "incident_id") == 0)
      return Refusal("Incident ID must be provided");
   json_t *alarmIds = json_object_get(arguments, "alarm_ids");
   // An empty array is accepted here and gives a linkedCount of 0 with an empty failures list,
   // whereas F_CreateIncidentFromAlarms refuses one.
   if (!json_is_array(alarmIds))
      return Refusal("Alarm IDs array must be provided");
   std::shared_ptr<Incident> incident;
   std::shared_ptr<NetObj> source;
   std::string refusal = AccessIncident(arguments, userId, IncidentScope::ACTIVE, OBJECT_ACCESS_MANAGE_INCIDENTS, &incident, &source);
   if (!refusal.empty())
      return refusal;
   LinkOutcome outcome;
   LinkAlarmList(incident->getId(), alarmIds, 0, userId, &outcome);
   json_t *result = json_object();
   // There is no "success" member, because the outcome may be mixed: of three alarms with one
   // refused, linkedCount is 2 and failures has one entry.
   json_object_set_new(result, "linkedCount", json_integer(outcome.linked));
   // Passes ownership of the array to the result; outcome.failures must not be released
   // afterwards.
   json_object_set_new(result, "failures", outcome.failures);
   return JsonResult(result);
}

std::string F_AssignIncident(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<Incident> incident;
   std::shared_ptr<NetObj> source;
   std::string refusal = AccessIncident(arguments, userId, IncidentScope::ACTIVE, OBJECT_ACCESS_MANAGE_INCIDENTS, &incident, &source);
   if (!refusal.empty())
      return refusal;
   uint32_t assignee = GetJsonIdArgument(arguments, "user_id");
   // A given user_id wins, and user_name is then not read at all. The name is looked up only when
   // the number is missing or 0.
   if (assignee == 0)
   {
      String name = RequiredIncidentText(arguments, "user_name");
      if (name.isEmpty())
         return Refusal("User ID or user name must be provided");
      assignee = ResolveUserName(name.cstr());
      if (assignee == UNKNOWN_USER_ID)
         return Refusal("User not found");
   }
   uint32_t code = AssignIncident(incident->getId(), assignee, userId);
   if (code != RCC_SUCCESS)
      return IncidentRefusal("Failed to assign incident: error code %u", code);
   json_t *result = IncidentSuccess();
   json_object_set_new(result, "assignedUserId", json_integer(assignee));
   return JsonResult(result);
}

std::string F_CreateIncident(json_t *arguments, uint32_t userId)
{
   String title = RequiredIncidentText(arguments, "title");
   if (title.isEmpty())
      return Refusal("Incident title must be provided");
   // A guess would open the incident on another object.
   std::shared_ptr<NetObj> source;
   std::string refusal = FindExactObject(arguments, "source_object", -1, userId, "Source object not found", &source);
   if (!refusal.empty())
      return refusal;
   // FindExactObject only settles which object is meant; the right to manage incidents on it is
   // tested separately here.
   if (!source->checkAccessRights(userId, OBJECT_ACCESS_MANAGE_INCIDENTS))
      return Refusal("Access denied - insufficient permissions to manage incidents on this object");
   std::unique_ptr<String> comment = OptionalIncidentText(arguments, "initial_comment");
   uint32_t alarmId = GetJsonIdArgument(arguments, "source_alarm_id");
   if (alarmId != 0)
   {
      // Checked before the incident is created, so that a refused alarm leaves no incident behind.
      // An alarm that already belongs to another incident passes this check and is caught by the
      // result code of CreateIncident.
      std::string refusal = AlarmLinkRefusal(CheckAlarmForLink(alarmId, userId, GetEffectiveSystemRights(userId)), alarmId);
      if (!refusal.empty())
         return refusal;
   }
   uint32_t incidentId = 0;
   // Without an alarm, alarmId is still 0 here and is passed on as such.
   uint32_t code =
       CreateIncident(source->getId(), title.cstr(), (comment != nullptr) ? comment->cstr() : nullptr, alarmId, userId, &incidentId);
   if (code == RCC_ALARM_ALREADY_IN_INCIDENT)
      return Refusal("Failed to create incident: alarm is already linked to another incident");
   if (code != RCC_SUCCESS)
      return IncidentRefusal("Failed to create incident: error code %u", code);
   return JsonResult(NewIncidentResult(incidentId, *source));
}

std::string F_CreateIncidentFromAlarms(json_t *arguments, uint32_t userId)
{
   String title = RequiredIncidentText(arguments, "title");
   if (title.isEmpty())
      return Refusal("Incident title must be provided");
   json_t *alarmIds = json_object_get(arguments, "alarm_ids");
   // json_array_size gives 0 for a missing member or a value that is no array, so this one test
   // covers those cases as well as an empty array.
   if (json_array_size(alarmIds) == 0)
      return Refusal("Alarm IDs array must be provided and non-empty");
   json_t *first = json_array_get(alarmIds, 0);
   json_int_t firstValue = json_is_integer(first) ? json_integer_value(first) : 0;
   // The first alarm decides the source object, so a bad first element refuses the whole call,
   // while later ones only end up in linkFailures or are skipped.
   if ((firstValue <= 0) || (firstValue > static_cast<json_int_t>(UINT32_MAX)))
      return Refusal("Invalid first alarm ID");
   uint32_t firstAlarmId = static_cast<uint32_t>(firstValue);
   std::unique_ptr<Alarm> alarm(FindAlarmById(firstAlarmId));
   if (alarm == nullptr)
      return Refusal("First alarm not found");
   std::shared_ptr<NetObj> source = FindObjectById(alarm->getSourceObject());
   if (source == nullptr)
      return Refusal("Source object for first alarm not found");
   // Same conditions as in CheckAlarmForLink, written out because the source object is needed
   // afterwards and each case has its own message.
   if (!source->checkAccessRights(userId, OBJECT_ACCESS_MANAGE_INCIDENTS) ||
       !alarm->checkCategoryAccess(userId, GetEffectiveSystemRights(userId)))
      return Refusal("Access denied - insufficient permissions to manage incidents on source object");
   alarm.reset();
   std::unique_ptr<String> comment = OptionalIncidentText(arguments, "initial_comment");
   uint32_t incidentId = 0;
   uint32_t code =
       CreateIncident(source->getId(), title.cstr(), (comment != nullptr) ? comment->cstr() : nullptr, firstAlarmId, userId, &incidentId);
   if (code == RCC_ALARM_ALREADY_IN_INCIDENT)
      return Refusal("Failed to create incident: first alarm is already linked to another incident");
   if (code != RCC_SUCCESS)
      return IncidentRefusal("Failed to create incident: error code %u", code);

   LinkOutcome outcome;
   // CreateIncident has already linked the first alarm, so counting starts at 1 and the list at
   // index 1. For [7, 9, 11] with 11 refused, linkedAlarmCount is 2 and linkFailures holds one
   // entry.
   outcome.linked = 1;
   LinkAlarmList(incidentId, alarmIds, 1, userId, &outcome);
   json_t *result = NewIncidentResult(incidentId, *source);
   json_object_set_new(result, "linkedAlarmCount", json_integer(outcome.linked));
   // The array either moves into the result or is released here; doing both, or neither, would
   // break its reference count.
   if (json_array_size(outcome.failures) > 0)
      json_object_set_new(result, "linkFailures", outcome.failures);
   else
      json_decref(outcome.failures);
   return JsonResult(result);
}
