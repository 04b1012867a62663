// A rule's JSON forms: plain (every field as stored), readable (flags and
// alarm settings by name, for rule details) and the export record, which
// names what the rule refers to so that another server can find it.
#include "ovcore-events-actions.h"
#include "ovcore-events-rule.h"
#include "ovcore-events-templates.h"
#include "ovcore-events.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects.h"

#include <ovjson.h>
#include <ovunicode.h>

// Builds a rule's JSON with the Jansson library. toJson starts with addCommonJson, the part both
// of its forms share, then adds either raw settings or, through AddReadableFlags, named booleans
// and the alarm settings that apply. createExportRecord takes the plain form and replaces keys in
// it, so key names must stay the same in both places. Each helper that returns a value gives up
// its reference, and the _new calls take that over, so nothing is released here. The finished
// object belongs to the caller of toJson or createExportRecord.
static json_t *IdArray(const std::vector<uint32_t> &ids)
{
   json_t *array = json_array();
   for (uint32_t id : ids)
      json_array_append_new(array, json_integer(id));
   return array;
}

// Jansson wants UTF-8 keys, so each wide key is converted first. The converted buffer can be freed
// straight after the call because json_object_set_new keeps its own copy of the key.
static json_t *StringMapJson(const StringMap &map)
{
   json_t *json = json_object();
   for (auto entry : map)
   {
      char *key = UTF8StringFromWideString(entry.key);
      json_object_set_new(json, key, json_string_w(entry.value));
      MemFree(key);
   }
   return json;
}

// Bit i of the mask belongs to NAMES[i], so the order of the names is fixed by the order of the
// error bits. For example, errors = 5 (bits 0 and 2) sets missingSourceObject and missingAction to
// true and the other names to false. A mask of zero gives JSON null instead of an object full of
// false values.
static json_t *ErrorsJson(uint32_t errors)
{
   if (errors == 0)
      return json_null();
   static const char *const NAMES[] = {
       "missingSourceObject",         "missingEvent", "missingAction", "missingAlarmCategory", "filterScriptCompilationError",
       "actionScriptCompilationError"};
   json_t *json = json_object();
   // The bound must follow the length of NAMES: a new error bit needs both a name and a higher
   // limit, or it is dropped from the output.
   for (int i = 0; i < 6; i++)
      json_object_set_new(json, NAMES[i], json_boolean((errors & (1u << i)) != 0));
   return json;
}

// The numeric ID is written in both cases. The GUID, which costs a lookup for each action, is
// added only when createExportRecord asks for it.
static json_t *ActionJson(const ActionExecutionConfiguration &action, bool withGuid)
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(action.actionId));
   if (withGuid)
      json_object_set_new(json, "guid", json_string_w(GetActionGUID(action.actionId).toString().cstr()));
   json_object_set_new(json, "timerDelay", json_string_w(action.timerDelay.cstrOrNull()));
   json_object_set_new(json, "timerKey", json_string_w(action.timerKey.cstrOrNull()));
   json_object_set_new(json, "blockingTimerKey", json_string_w(action.blockingTimerKey.cstrOrNull()));
   json_object_set_new(json, "snoozeTime", json_string_w(action.snoozeTime.cstrOrNull()));
   json_object_set_new(json, "active", json_boolean(action.active));
   return json;
}

// Adds to an object the caller already owns. createExportRecord later replaces sources,
// sourceExclusions, events and actions and deletes errors, so a key renamed only here would leave
// both versions in the export record.
void EPRule::addCommonJson(json_t *json) const
{
   json_object_set_new(json, "guid", json_string_w(m_guid.toString().cstr()));
   json_object_set_new(json, "chainId", json_integer(m_chainId));
   json_t *calls = json_array();
   for (const std::unique_ptr<EPRuleChainCall> &call : m_chainCalls)
      json_array_append_new(calls, json_integer(call->targetChainId));
   json_object_set_new(json, "chainCalls", calls);
   json_object_set_new(json, "sources", IdArray(m_sources));
   json_object_set_new(json, "sourceExclusions", IdArray(m_sourceExclusions));
   json_object_set_new(json, "events", IdArray(m_events));
   json_t *frames = json_array();
   for (const TimeFrame &frame : m_timeFrames)
      json_array_append_new(frames, json_pack("{s:I,s:I}", "time", static_cast<json_int_t>(frame.timeFilter), "date",
                                              static_cast<json_int_t>(frame.dateFilter)));
   json_object_set_new(json, "timeFrames", frames);
   json_t *actions = json_array();
   for (const ActionExecutionConfiguration &action : m_actions)
      json_array_append_new(actions, ActionJson(action, false));
   json_object_set_new(json, "actions", actions);
   json_object_set_new(json, "timerCancellations", m_timerCancellations.toJson());
   json_object_set_new(json, "comments", json_string_w(m_comments.cstrOrNull()));
   json_object_set_new(json, "downtimeTag", json_string_w(m_downtimeTag));
   json_object_set_new(json, "filterScript", json_string_w(m_filterScriptSource.cstrOrNull()));
   json_object_set_new(json, "actionScript", json_string_w(m_actionScriptSource.cstrOrNull()));
   json_object_set_new(json, "rootCauseAnalysisScript", json_string_w(m_rcaScriptName.cstrOrNull()));
   json_object_set_new(json, "alarmCategories", IdArray(m_alarmCategories));
   json_object_set_new(json, "alarmCategoryScript", json_string_w(m_alarmCategoryScript.cstrOrNull()));
   json_object_set_new(json, "pstorageSetActions", StringMapJson(m_pstorageSetActions));
   json_object_set_new(json, "customAttributeSetActions", StringMapJson(m_customAttributeSetActions));
   json_object_set_new(json, "pstorageDeleteActions", m_pstorageDeleteActions.toJson());
   json_object_set_new(json, "customAttributeDeleteActions", m_customAttributeDeleteActions.toJson());
   json_object_set_new(json, "aiAgentInstructions", json_string_w(m_aiAgentInstructions.cstrOrNull()));
   json_object_set_new(json, "errors", ErrorsJson(getErrors()));
}

// One flag and the severity together select one of three alarm operations. With RF_GENERATE_ALARM
// and SEVERITY_RESOLVE, resolveAlarm is true while generateAlarm and terminateAlarm are false.
// Without the flag all three are false, whatever severity is stored.
static void AddReadableFlags(json_t *json, uint32_t flags, int32_t alarmSeverity)
{
   bool alarm = (flags & RF_GENERATE_ALARM) != 0;
   bool keyOnly = (alarmSeverity == SEVERITY_TERMINATE) || (alarmSeverity == SEVERITY_RESOLVE);
   static const struct
   {
      const char *name;
      uint32_t flag;
   } NAMED_FLAGS[] = {{"stopProcessing", RF_STOP_PROCESSING},
                      {"createTicket", RF_CREATE_TICKET},
                      {"terminateByRegexp", RF_TERMINATE_BY_REGEXP},
                      {"startDowntime", RF_START_DOWNTIME},
                      {"endDowntime", RF_END_DOWNTIME},
                      {"requestAIComment", RF_REQUEST_AI_COMMENT},
                      {"createIncident", RF_CREATE_INCIDENT},
                      {"aiAnalyzeIncident", RF_AI_ANALYZE_INCIDENT},
                      {"setLogFlag", RF_FORCE_LOG},
                      {"clearLogFlag", RF_FORCE_NO_LOG},
                      {"negatedEventMatch", RF_NEGATED_EVENTS},
                      {"negatedSourceMatch", RF_NEGATED_SOURCE}};
   json_t *named = json_object();
   json_object_set_new(named, "disabled", json_boolean((flags & RF_DISABLED) != 0));
   json_object_set_new(named, "generateAlarm", json_boolean(alarm && !keyOnly));
   json_object_set_new(named, "resolveAlarm", json_boolean(alarm && (alarmSeverity == SEVERITY_RESOLVE)));
   json_object_set_new(named, "terminateAlarm", json_boolean(alarm && (alarmSeverity == SEVERITY_TERMINATE)));
   for (const auto &f : NAMED_FLAGS)
      json_object_set_new(named, f.name, json_boolean((flags & f.flag) != 0));
   // The key is the same as in the plain form, but there it holds an integer and here an object,
   // so a reader must know which form it was given.
   json_object_set_new(json, "flags", named);
}

json_t *EPRule::toJson(bool readable) const
{
   json_t *json = json_object();
   addCommonJson(json);
   // The plain form returns from this branch with every setting written, even those that have no
   // effect under the current flags.
   if (!readable)
   {
      json_object_set_new(json, "flags", json_integer(m_flags));
      json_object_set_new(json, "alarmSeverity", json_integer(m_alarmSeverity));
      json_object_set_new(json, "alarmMessage", json_string_w(m_alarmMessage.cstrOrNull()));
      json_object_set_new(json, "alarmImpact", json_string_w(m_alarmImpact.cstrOrNull()));
      json_object_set_new(json, "alarmKey", json_string_w(m_alarmKey.cstrOrNull()));
      json_object_set_new(json, "alarmTimeout", json_integer(m_alarmTimeout));
      json_object_set_new(json, "alarmTimeoutEvent", json_integer(m_alarmTimeoutEvent));
      json_object_set_new(json, "incidentDelay", json_integer(m_incidentDelay));
      json_object_set_new(json, "incidentTitle", json_string_w(m_incidentTitle.cstrOrNull()));
      json_object_set_new(json, "incidentDescription", json_string_w(m_incidentDescription.cstrOrNull()));
      json_object_set_new(json, "incidentAIAnalysisDepth", json_integer(m_incidentAIAnalysisDepth));
      json_object_set_new(json, "incidentAIPrompt", json_string_w(m_incidentAIPrompt.cstrOrNull()));
      return json;
   }
   // Alarm settings are left out altogether when the rule has no alarm operation. A resolving or
   // terminating rule shows only the key, since it raises no alarm to carry a message, impact or
   // timeout.
   if ((m_flags & RF_GENERATE_ALARM) != 0)
   {
      if ((m_alarmSeverity != SEVERITY_TERMINATE) && (m_alarmSeverity != SEVERITY_RESOLVE))
      {
         // SEVERITY_FROM_EVENT is tested first because it stands for the event's own severity and
         // is not a status with a name. The value is text here but a number in the plain form.
         json_object_set_new(
             json, "alarmSeverity",
             json_string_w((m_alarmSeverity == SEVERITY_FROM_EVENT) ? L"same as event" : GetStatusAsText(m_alarmSeverity, true)));
         json_object_set_new(json, "alarmMessage", json_string_w(m_alarmMessage.cstrOrNull()));
         json_object_set_new(json, "alarmImpact", json_string_w(m_alarmImpact.cstrOrNull()));
         json_object_set_new(json, "alarmTimeout", json_integer(m_alarmTimeout));
         json_object_set_new(json, "alarmTimeoutEvent", json_integer(m_alarmTimeoutEvent));
      }
      json_object_set_new(json, "alarmKey", json_string_w(m_alarmKey.cstrOrNull()));
   }
   AddReadableFlags(json, m_flags, m_alarmSeverity);
   return json;
}

// An ID that FindObjectById cannot resolve is skipped, so the array can be shorter than the list:
// two IDs of which one is found give one entry.
static json_t *ObjectReferences(const std::vector<uint32_t> &ids)
{
   json_t *array = json_array();
   for (uint32_t id : ids)
   {
      std::shared_ptr<NetObj> object = FindObjectById(id);
      if (object == nullptr)
         continue;
      json_t *reference = json_object();
      json_object_set_new(reference, "id", json_integer(id));
      json_object_set_new(reference, "name", json_string_w(object->getName()));
      json_object_set_new(reference, "guid", json_string_w(object->getGuid().toString().cstr()));
      json_object_set_new(reference, "class", json_integer(object->getObjectClass()));
      // Only nodes carry this key, and it is true just for the one whose ID is g_dwMgmtNode. Other
      // classes lack the key instead of having it false.
      if (object->getObjectClass() == OBJECT_NODE)
         json_object_set_new(reference, "localManagement", json_boolean(id == g_dwMgmtNode));
      json_array_append_new(array, reference);
   }
   return array;
}

static json_t *EventName(uint32_t code)
{
   wchar_t name[MAX_EVENT_NAME];
   EventNameFromCode(code, name);
   return json_string_w(name);
}

// The plain form must be built first, because each later set replaces a value under an existing
// key.
json_t *EPRule::createExportRecord() const
{
   json_t *json = toJson(false);
   // m_id counts from 0 and the exported number from 1, as in the log messages, so the rule with
   // m_id 0 is exported as 1.
   json_object_set_new(json, "id", json_integer(m_id + 1));
   // The errors tell what this server could not find or compile, which need not hold on another
   // one.
   json_object_del(json, "errors");
   json_object_set_new(json, "sources", ObjectReferences(m_sources));
   json_object_set_new(json, "sourceExclusions", ObjectReferences(m_sourceExclusions));
   json_t *events = json_array();
   // The o format takes over the reference returned by EventName, so it needs no release of its
   // own.
   for (uint32_t code : m_events)
      json_array_append_new(events, json_pack("{s:o,s:I}", "name", EventName(code), "id", static_cast<json_int_t>(code)));
   json_object_set_new(json, "events", events);
   json_t *actions = json_array();
   for (const ActionExecutionConfiguration &action : m_actions)
      json_array_append_new(actions, ActionJson(action, true));
   json_object_set_new(json, "actions", actions);
   // Replaces the numeric code from the plain form with the event's name, so the same key changes
   // from integer to string.
   json_object_set_new(json, "alarmTimeoutEvent", EventName(m_alarmTimeoutEvent));
   return json;
}
