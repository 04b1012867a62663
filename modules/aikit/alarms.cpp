// The alarm functions of the AI assistant. Every alarm is a copy the
// handler owns and releases before it returns; state changes go through the
// core's operations, whose result codes become the per-alarm reasons, so an
// alarm changed by someone else between the check and the operation is
// reported rather than overwritten.
#include "alarms.h"
#include "aikit.h"

#include <ovcore-ai-functions.h>
#include <ovcore-events-alarm-comments.h>
#include <ovcore-events-alarms.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-objects-status.h>
#include <ovcore-security-users.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovrcc.h>

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// Applied by RelatedEventsToJson to the rows it copies out; the query itself carries no limit.
const size_t MAX_RELATED_EVENTS = 50;
// Counted without the terminating null, so a buffer for the name needs one element more.
const size_t EVENT_NAME_COLUMN_SIZE = 255;

// Keeps an alarm that cannot be found apart from one the user may not handle, so that callers can
// answer the two cases with different texts.
enum class AlarmAccess
{
   GRANTED,
   DENIED,
   NOT_ACTIVE
};

// Chosen by the entry function and carried unchanged through ModifyAlarms to ChangeAlarm and
// ApplyAlarmChange, where it decides the object right required and the core operation called.
enum class AlarmChange
{
   ACKNOWLEDGE,
   RESOLVE,
   TERMINATE
};

// The order of the names must follow the numeric state codes, since the code is the index.
// Anything outside 0 to 3 gives "unknown" instead of reading past the table.
const char *StateName(int state)
{
   static const char *const names[] = {"outstanding", "acknowledged", "resolved", "terminated"};
   return ((state >= 0) && (state < 4)) ? names[state] : "unknown";
}

// Indexed like StateName: 0 is "normal" and 4 is "critical". The range check also covers
// severities that RelatedEventRow reads from the database, where 5 would come out as "unknown".
const char *SeverityName(int severity)
{
   static const char *const names[] = {"normal", "warning", "minor", "major", "critical"};
   return ((severity >= 0) && (severity < 5)) ? names[severity] : "unknown";
}

// Returns string literals, so callers never free the text, and never null, because ChangeAlarm
// uses null to mean success. Codes without a case of their own fall back to "operation failed".
const char *ResultCodeReason(uint32_t code)
{
   switch (code)
   {
   case RCC_ACCESS_DENIED:
      return "access denied";
   case RCC_OUT_OF_STATE_REQUEST:
      return "operation is not valid for current alarm state";
   case RCC_DB_FAILURE:
      return "database error";
   case RCC_INVALID_ALARM_ID:
      return "invalid alarm id";
   case RCC_ALARM_OPEN_IN_HELPDESK:
      return "alarm is open in an external helpdesk system and cannot be terminated";
   case RCC_ALARM_NOT_OUTSTANDING:
      return "alarm is not in outstanding state and cannot be acknowledged";
   default:
      return "operation failed";
   }
}

// The alarm's source object (null when it is gone) holds the right and one
// of the alarm's categories admits the user.
bool MayHandleAlarm(const Alarm &alarm, const NetObj *source, uint32_t userId, uint64_t systemRights, uint64_t objectRights)
{
   // The null test has to stay first: the short-circuit keeps a missing source from being
   // dereferenced. The object right varies with the caller's action, while the category check
   // takes the user's system rights.
   return (source != nullptr) && source->checkAccessRights(userId, objectRights) && alarm.checkCategoryAccess(userId, systemRights);
}

// Works on its own copy of the alarm and frees it on return, so nothing is held when the caller
// goes on to the core operation. An alarm whose source object is gone comes back as DENIED, not
// NOT_ACTIVE.
AlarmAccess CheckAlarmAccess(uint32_t alarmId, uint32_t userId, uint64_t systemRights, uint64_t objectRights)
{
   std::unique_ptr<Alarm> alarm(FindAlarmById(alarmId));
   if (alarm == nullptr)
      return AlarmAccess::NOT_ACTIVE;
   std::shared_ptr<NetObj> source = FindObjectById(alarm->getSourceObject());
   return MayHandleAlarm(*alarm, source.get(), userId, systemRights, objectRights) ? AlarmAccess::GRANTED : AlarmAccess::DENIED;
}

// Bit n set: state n is listed. Terminated alarms are never filtered out.
unsigned int SelectedStates(const char *filter)
{
   // With the numbering StateName uses, outstanding is bit 0 and acknowledged bit 1, so "active"
   // yields 1 | 2 = 3 and a resolved alarm, bit 2, does not match.
   const unsigned int outstanding = 1u << ALARM_STATE_OUTSTANDING;
   const unsigned int acknowledged = 1u << ALARM_STATE_ACKNOWLEDGED;
   const unsigned int resolved = 1u << ALARM_STATE_RESOLVED;
   if (strcasecmp(filter, "all") == 0)
      return outstanding | acknowledged | resolved;
   if (strcasecmp(filter, "active") == 0)
      return outstanding | acknowledged;
   if (strcasecmp(filter, "outstanding") == 0)
      return outstanding;
   if (strcasecmp(filter, "acknowledged") == 0)
      return acknowledged;
   if (strcasecmp(filter, "resolved") == 0)
      return resolved;
   // An unrecognised filter selects none of the three states and raises no error.
   return 0;
}

bool IsStateSelected(int state, unsigned int selected)
{
   // Codes above resolved are accepted before the shift, so the mask needs no bit for them.
   return (state > ALARM_STATE_RESOLVED) || ((selected & (1u << state)) != 0);
}

// The caller owns the returned object. Each json_object_set_new hands the new value's reference to
// the summary, so no value is released separately here.
json_t *AlarmSummary(const Alarm &alarm)
{
   json_t *summary = json_object();
   json_object_set_new(summary, "id", json_integer(alarm.getAlarmId()));
   json_object_set_new(summary, "state", json_string(StateName(alarm.getStateCode())));
   json_object_set_new(summary, "severity", json_string(SeverityName(alarm.getCurrentSeverity())));
   json_object_set_new(summary, "source_object_id", json_integer(alarm.getSourceObject()));
   json_object_set_new(summary, "source_name", ObjectNameToJson(alarm.getSourceObject()));
   json_object_set_new(summary, "message", json_string_w(alarm.getMessage()));
   json_object_set_new(summary, "repeat_count", json_integer(alarm.getRepeatCount()));
   json_object_set_new(summary, "creation_time", json_timestamp_or_null(alarm.getCreationTime()));
   json_object_set_new(summary, "last_change_time", json_timestamp_or_null(alarm.getLastChangeTime()));
   // The user is named only for the state the alarm is in now: a resolved alarm shows resolved_by
   // but not acknowledged_by, even if it was acknowledged earlier.
   if (alarm.getStateCode() == ALARM_STATE_RESOLVED)
      json_object_set_new(summary, "resolved_by", UserNameToJson(alarm.getResolvedByUser()));
   if (alarm.getStateCode() == ALARM_STATE_ACKNOWLEDGED)
      json_object_set_new(summary, "acknowledged_by", UserNameToJson(alarm.getAckByUser()));
   return summary;
}

// Leaves the member out altogether for empty text, so a reader of the JSON must treat these
// members as optional.
void SetTextIfNotEmpty(json_t *object, const char *member, const SharedString &text)
{
   if (!text.isEmpty())
      json_object_set_new(object, member, json_string_w(text));
}

// Takes the source object as a reference because the caller has already looked it up and checked
// rights on it; it must not be called for an alarm whose source is gone. The caller owns the
// result and adds comments and events to it.
json_t *AlarmDetails(const Alarm &alarm, const NetObj &source)
{
   json_t *details = json_object();
   json_object_set_new(details, "id", json_integer(alarm.getAlarmId()));
   json_object_set_new(details, "state", json_string(StateName(alarm.getStateCode())));
   json_object_set_new(details, "sticky", json_boolean(alarm.isSticky()));
   json_object_set_new(details, "current_severity", json_string(SeverityName(alarm.getCurrentSeverity())));
   json_object_set_new(details, "original_severity", json_string(SeverityName(alarm.getOriginalSeverity())));
   json_object_set_new(details, "message", json_string_w(alarm.getMessage()));
   SetTextIfNotEmpty(details, "key", alarm.getKey());
   json_object_set_new(details, "source_object_id", json_integer(source.getId()));
   json_object_set_new(details, "source_object_name", json_string_w(source.getName()));
   json_object_set_new(details, "source_object_class", json_string(source.getObjectClassNameA()));
   json_object_set_new(details, "source_object_status", json_string_w(GetStatusAsText(source.getStatus(), false)));
   json_object_set_new(details, "creation_time", json_timestamp_or_null(alarm.getCreationTime()));
   json_object_set_new(details, "last_change_time", json_timestamp_or_null(alarm.getLastChangeTime()));
   json_object_set_new(details, "repeat_count", json_integer(alarm.getRepeatCount()));
   // Zero means that no DCI is linked to the alarm, so the member is omitted.
   if (alarm.getDciId() != 0)
      json_object_set_new(details, "dci_id", json_integer(alarm.getDciId()));
   SetTextIfNotEmpty(details, "epp_rule_description", alarm.getRuleDescription());
   if (alarm.getStateCode() == ALARM_STATE_ACKNOWLEDGED)
      json_object_set_new(details, "acknowledged_by", UserNameToJson(alarm.getAckByUser()));
   if (alarm.getAckTimeout() != 0)
      json_object_set_new(details, "sticky_acknowledgment_expires", json_timestamp_or_null(alarm.getAckTimeout()));
   if (alarm.getStateCode() == ALARM_STATE_RESOLVED)
      json_object_set_new(details, "resolved_by", UserNameToJson(alarm.getResolvedByUser()));
   // Both helpdesk members depend on this test. A state that is neither ignored nor open is
   // reported as "closed", and the reference is still left out when empty.
   if (alarm.getHelpDeskState() != ALARM_HELPDESK_IGNORED)
   {
      json_object_set_new(details, "helpdesk_state", json_string((alarm.getHelpDeskState() == ALARM_HELPDESK_OPEN) ? "open" : "closed"));
      SetTextIfNotEmpty(details, "helpdesk_reference", alarm.getHelpDeskRef());
   }
   SetTextIfNotEmpty(details, "impact", alarm.getImpact());
   return details;
}

// The array exists before the list is fetched, so a null list gives an empty array and the details
// carry a "comments" member either way. The unique_ptr frees the fetched list on both paths.
json_t *AlarmCommentsToJson(uint32_t alarmId)
{
   json_t *comments = json_array();
   std::unique_ptr<ObjectArray<AlarmComment>> list(GetAlarmComments(alarmId));
   if (list == nullptr)
      return comments;
   for (int i = 0; i < list->size(); i++)
   {
      const AlarmComment *comment = list->get(i);
      json_t *entry = json_object();
      json_object_set_new(entry, "id", json_integer(comment->getNoteId()));
      json_object_set_new(entry, "time", json_timestamp_or_null(comment->getChangeTime()));
      json_object_set_new(entry, "user", UserNameToJson(comment->getUserId()));
      json_object_set_new(entry, "text", json_string_w(comment->getText()));
      json_array_append_new(comments, entry);
   }
   return comments;
}

// The column numbers 0 to 6 follow the SELECT list in RelatedEventsToJson; reordering or inserting
// a column there means renumbering here.
json_t *RelatedEventRow(db_result_t *result, int row)
{
   // The same size, terminator included, is passed to DBGetField below; the array and that
   // argument must change together.
   wchar_t name[EVENT_NAME_COLUMN_SIZE + 1];
   wchar_t message[MAX_ALARM_MESSAGE + 1];
   uint32_t sourceId = DBGetFieldUInt32(result, row, 4);
   json_t *event = json_object();
   json_object_set_new(event, "event_id", json_integer(static_cast<json_int_t>(DBGetFieldUInt64(result, row, 0))));
   json_object_set_new(event, "event_code", json_integer(DBGetFieldUInt32(result, row, 1)));
   json_object_set_new(event, "name", json_string_w(DBGetField(result, row, 2, name, EVENT_NAME_COLUMN_SIZE + 1)));
   json_object_set_new(event, "severity", json_string(SeverityName(DBGetFieldInt32(result, row, 3))));
   json_object_set_new(event, "source_object_id", json_integer(sourceId));
   json_object_set_new(event, "source_object_name", ObjectNameToJson(sourceId));
   json_object_set_new(event, "timestamp", json_timestamp_or_null(static_cast<time_t>(DBGetFieldInt64(result, row, 5))));
   json_object_set_new(event, "message", json_string_w(DBGetField(result, row, 6, message, MAX_ALARM_MESSAGE + 1)));
   return event;
}

// The newest events first; an empty list when they cannot be read.
json_t *RelatedEventsToJson(uint32_t alarmId)
{
   json_t *events = json_array();
   // Released at the end whether or not preparing or running the query worked. The statement and
   // the result are freed inside their own blocks, before the connection goes back to the pool.
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, L"SELECT event_id,event_code,event_name,severity,source_object_id,event_timestamp,message "
                                              L"FROM alarm_events WHERE alarm_id=? ORDER BY event_timestamp DESC");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, alarmId);
      db_result_t *result = DBSelectPrepared(statement);
      if (result != nullptr)
      {
         // The descending sort makes this cut keep the newest: of 120 rows the first 50 are
         // copied, and of 7 rows all 7.
         int count = std::min(DBGetNumRows(result), static_cast<int>(MAX_RELATED_EVENTS));
         for (int row = 0; row < count; row++)
            json_array_append_new(events, RelatedEventRow(result, row));
         DBFreeResult(result);
      }
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return events;
}

// One identifier from an integer or a decimal text; 0 for anything else.
uint32_t AlarmIdFromJson(json_t *value)
{
   // Text without a leading number makes strtoul return 0, the same value as for an unsupported
   // type, and RequestedAlarmIds drops it.
   if (json_is_integer(value))
      return static_cast<uint32_t>(json_integer_value(value));
   if (json_is_string(value))
      return static_cast<uint32_t>(strtoul(json_string_value(value), nullptr, 10));
   return 0;
}

// Duplicates stay: each asks for one operation.
std::vector<uint32_t> RequestedAlarmIds(json_t *arguments)
{
   // Accepts an array or a single value. [17, "18", "x"] gives 17 and 18; the unusable entry is
   // skipped and is not counted as requested. A missing argument is a null value, which reads as 0
   // and leaves the list empty.
   std::vector<uint32_t> ids;
   json_t *alarms = json_object_get(arguments, "alarms");
   if (json_is_array(alarms))
   {
      for (size_t i = 0; i < json_array_size(alarms); i++)
      {
         uint32_t id = AlarmIdFromJson(json_array_get(alarms, i));
         if (id != 0)
            ids.push_back(id);
      }
   }
   else
   {
      uint32_t id = AlarmIdFromJson(alarms);
      if (id != 0)
         ids.push_back(id);
   }
   return ids;
}

// Filled once by ModifyAlarms and applied to every identifier of the request. ApplyAlarmChange
// uses sticky and timeoutSeconds only when acknowledging.
struct AlarmChangeOptions
{
   AlarmChange change;
   bool sticky;
   uint32_t timeoutSeconds;
   bool includeSubordinates;
};

uint32_t ApplyAlarmChange(uint32_t alarmId, const AlarmChangeOptions &options)
{
   if (options.change == AlarmChange::ACKNOWLEDGE)
      return AckAlarmById(alarmId, nullptr, options.sticky, options.timeoutSeconds, options.includeSubordinates);
   // Resolving and terminating share one core operation; the flag tells them apart.
   return ResolveAlarmById(alarmId, nullptr, options.change == AlarmChange::TERMINATE, options.includeSubordinates);
}

// The reason the change failed, or null when it was made.
const char *ChangeAlarm(uint32_t alarmId, uint32_t userId, uint64_t systemRights, const AlarmChangeOptions &options)
{
   // Terminating needs a right of its own, while acknowledging and resolving share the update
   // right. A user may therefore be able to resolve an alarm but not terminate it.
   uint64_t right = (options.change == AlarmChange::TERMINATE) ? OBJECT_ACCESS_TERM_ALARMS : OBJECT_ACCESS_UPDATE_ALARMS;
   // Checked for each alarm, since every one can have a different source object and different
   // categories.
   switch (CheckAlarmAccess(alarmId, userId, systemRights, right))
   {
   case AlarmAccess::NOT_ACTIVE:
      return "invalid alarm id (alarm is not currently active)";
   case AlarmAccess::DENIED:
      return "access denied";
   case AlarmAccess::GRANTED:
      break;
   }
   uint32_t code = ApplyAlarmChange(alarmId, options);
   return (code == RCC_SUCCESS) ? nullptr : ResultCodeReason(code);
}

// Runs the same change over all requested identifiers. A failure is recorded for its own alarm and
// does not stop the rest: three identifiers with one refused give requested 3, succeeded 2, failed
// 1 and three result entries.
std::string ModifyAlarms(json_t *arguments, uint32_t userId, AlarmChange change)
{
   std::vector<uint32_t> ids = RequestedAlarmIds(arguments);
   if (ids.empty())
      return Refusal("one or more alarm IDs must be provided in \"alarms\" argument");

   AlarmChangeOptions options;
   options.change = change;
   // Sticky and the time-out are read only for an acknowledgement; given with another change, they
   // are ignored.
   options.sticky = (change == AlarmChange::ACKNOWLEDGE) && GetJsonBooleanArgument(arguments, "sticky", false);
   int64_t timeoutMinutes = (change == AlarmChange::ACKNOWLEDGE) ? GetJsonIntegerArgument(arguments, "timeout_minutes", 0) : 0;
   // A time-out beyond what the core holds waits as long as it can rather
   // than wrapping round to a short one.
   const int64_t longestTimeoutMinutes = UINT32_MAX / 60;
   // The cap is 71582788 minutes, or 4294967280 seconds, which still fits 32 bits. The product is
   // formed in 64 bits and narrowed afterwards. 30 minutes become 1800 seconds, while zero or a
   // negative number gives 0.
   options.timeoutSeconds = (timeoutMinutes >= 1) ? static_cast<uint32_t>(std::min(timeoutMinutes, longestTimeoutMinutes) * 60) : 0;
   options.includeSubordinates = GetJsonBooleanArgument(arguments, "include_subordinates", true);
   // Read once for the whole request, unlike the object rights, which depend on each alarm's
   // source.
   uint64_t systemRights = GetEffectiveSystemRights(userId);

   json_t *results = json_array();
   size_t succeeded = 0;
   for (uint32_t id : ids)
   {
      const char *reason = ChangeAlarm(id, userId, systemRights, options);
      json_t *entry = json_object();
      json_object_set_new(entry, "alarm_id", json_integer(id));
      json_object_set_new(entry, "status", json_string((reason == nullptr) ? "ok" : "error"));
      if (reason != nullptr)
         json_object_set_new(entry, "reason", json_string(reason));
      else
         succeeded++;
      json_array_append_new(results, entry);
   }
   // Takes over the results array, so only the outcome is passed on. Requested always equals
   // succeeded plus failed, as both come from the same list.
   json_t *outcome = json_object();
   json_object_set_new(outcome, "requested", json_integer(static_cast<json_int_t>(ids.size())));
   json_object_set_new(outcome, "succeeded", json_integer(static_cast<json_int_t>(succeeded)));
   json_object_set_new(outcome, "failed", json_integer(static_cast<json_int_t>(ids.size() - succeeded)));
   json_object_set_new(outcome, "results", results);
   return JsonResult(outcome);
}
} // namespace

// Filters by state, then by scope, then by rights. Alarms the user may not read are left out
// without a trace in the answer, so a short or empty list is no proof that no others exist.
std::string F_AlarmList(json_t *arguments, uint32_t userId)
{
   uint64_t systemRights = GetEffectiveSystemRights(userId);
   // Zero stands for no scope and switches off the scope test in the loop.
   uint32_t scopeId = 0;
   std::shared_ptr<NetObj> scope = FindObjectByNameOrId(arguments, "object", -1);
   if (scope != nullptr)
   {
      // Reading the scope object is required in addition to the right on each alarm's own source,
      // which is still checked below.
      if (!scope->checkAccessRights(userId, OBJECT_ACCESS_READ))
         return Refusal(AI_ACCESS_DENIED);
      scopeId = scope->getId();
   }
   unsigned int selected = SelectedStates(GetJsonStringArgument(arguments, "state", "active"));

   json_t *list = json_array();
   for (const std::unique_ptr<Alarm> &alarm : GetAlarms(0, false))
   {
      // The state test comes first because it needs only the alarm copy and spares the object
      // lookup for alarms that are not wanted.
      if (!IsStateSelected(alarm->getStateCode(), selected))
         continue;
      std::shared_ptr<NetObj> source = FindObjectById(alarm->getSourceObject());
      if (source == nullptr)
         continue;
      // An alarm belongs to the scope when its source is the scope object itself or when isParent
      // confirms the scope for that source.
      if ((scopeId != 0) && (source->getId() != scopeId) && !source->isParent(scopeId))
         continue;
      if (MayHandleAlarm(*alarm, source.get(), userId, systemRights, OBJECT_ACCESS_READ_ALARMS))
         json_array_append_new(list, AlarmSummary(*alarm));
   }
   return JsonResult(list);
}

std::string F_GetAlarmDetails(json_t *arguments, uint32_t userId)
{
   uint32_t alarmId = GetJsonIdArgument(arguments, "alarm");
   if (alarmId == 0)
      return Refusal("alarm ID must be provided");
   std::unique_ptr<Alarm> alarm(FindAlarmById(alarmId));
   if (alarm == nullptr)
      return Refusal("invalid alarm id (alarm is not currently active; terminated alarms are not retained in the active alarm list)");
   std::shared_ptr<NetObj> source = FindObjectById(alarm->getSourceObject());
   // A missing source is refused here too, which is what allows the source to be dereferenced
   // below.
   if (!MayHandleAlarm(*alarm, source.get(), userId, GetEffectiveSystemRights(userId), OBJECT_ACCESS_READ_ALARMS))
      return Refusal(AI_ACCESS_DENIED);
   json_t *details = AlarmDetails(*alarm, *source);
   // Everything needed from the copy is already in the details. Comments and events are fetched by
   // identifier, so the copy is not kept during those reads.
   alarm.reset();
   json_object_set_new(details, "comments", AlarmCommentsToJson(alarmId));
   json_object_set_new(details, "related_events", RelatedEventsToJson(alarmId));
   return JsonResult(details);
}

std::string F_AcknowledgeAlarm(json_t *arguments, uint32_t userId)
{
   return ModifyAlarms(arguments, userId, AlarmChange::ACKNOWLEDGE);
}

std::string F_ResolveAlarm(json_t *arguments, uint32_t userId)
{
   return ModifyAlarms(arguments, userId, AlarmChange::RESOLVE);
}

std::string F_TerminateAlarm(json_t *arguments, uint32_t userId)
{
   return ModifyAlarms(arguments, userId, AlarmChange::TERMINATE);
}

// Both arguments are checked before the alarm is looked up. Commenting takes the same object right
// as acknowledging and resolving.
std::string F_AddAlarmComment(json_t *arguments, uint32_t userId)
{
   uint32_t alarmId = GetJsonIdArgument(arguments, "alarm");
   if (alarmId == 0)
      return Refusal("alarm ID must be provided");
   String text(GetJsonStringArgument(arguments, "text", ""));
   if (text.isEmpty())
      return Refusal("comment text must be provided");
   switch (CheckAlarmAccess(alarmId, userId, GetEffectiveSystemRights(userId), OBJECT_ACCESS_UPDATE_ALARMS))
   {
   case AlarmAccess::DENIED:
      return Refusal(AI_ACCESS_DENIED);
   case AlarmAccess::NOT_ACTIVE:
      return Refusal("invalid alarm id (alarm is not currently active)");
   case AlarmAccess::GRANTED:
      break;
   }
   // Passed by address so that the core operation can hand back the comment's identifier, which is
   // reported only on success.
   uint32_t commentId = 0;
   uint32_t code = UpdateAlarmComment(alarmId, &commentId, text, userId, true);
   json_t *outcome = json_object();
   json_object_set_new(outcome, "alarm_id", json_integer(alarmId));
   json_object_set_new(outcome, "status", json_string((code == RCC_SUCCESS) ? "ok" : "error"));
   if (code == RCC_SUCCESS)
      json_object_set_new(outcome, "comment_id", json_integer(commentId));
   else
      json_object_set_new(outcome, "reason", json_string(ResultCodeReason(code)));
   // A failure of the core operation is returned as a JSON outcome with status "error" and a
   // reason; the checks above answer with a refusal instead.
   return JsonResult(outcome);
}
