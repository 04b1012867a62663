// A rule from the current export format or a rule import. References that
// this server cannot resolve (chains, events, objects, actions) are
// dropped with a warning; a rule that named events and kept none is
// disabled, since with no event codes it would match every event.
#include "ovcore-events-actions.h"
#include "ovcore-config-tools-import.h"
#include "ovcore-events-import.h"
#include "ovcore-events-policy.h"
#include "ovcore-events-rule.h"
#include "ovcore-events-templates.h"
#include "ovcore-objects-lookup.h"

#include <ovjson.h>

// Builds a rule from a JSON object. The constructor starts from defaults, takes the GUID and
// flags, then lets one reader per section fill the rule, and compiles the scripts once their
// sources are in place. The GUID comes first because the readers' warnings name the rule by it.
// Members of the wrong type are treated as missing, and array entries of an unexpected type are
// skipped, so a damaged section costs its own entries and not the rule. The import context may be
// null, in which case the same entries are dropped without a message.
#define IMPORT_LABEL L"EPRule::EPRule()"

// Takes strings only, so numbers must be formatted by the caller. The second text is ignored by
// formats with a single placeholder.
static void Log(ImportContext *context, int type, const wchar_t *format, const String &a, const String &b = String())
{
   if (context != nullptr)
      context->log(type, IMPORT_LABEL, format, a.cstr(), b.cstr());
}

// The const_cast is there because the helper takes a non-const object. The result is cut to 32
// bits, so -1 would become 4294967295.
static uint32_t JsonUInt(const json_t *json, const char *member, uint32_t defaultValue)
{
   return static_cast<uint32_t>(json_object_get_integer_or(const_cast<json_t *>(json), member, defaultValue));
}

// Missing, null and non-string members are null; so is an empty text
// where emptyIsNull says so.
static SharedString JsonText(const json_t *json, const char *member, bool emptyIsNull = false)
{
   json_t *value = json_object_get(json, member);
   if (!json_is_string(value))
      return SharedString();
   String text = json_text_or_empty(value);
   return (emptyIsNull && text.isEmpty()) ? SharedString() : SharedString(text);
}

// Returning null for anything but an array lets callers loop without a check, as
// json_array_foreach runs zero times on null.
static json_t *JsonArray(const json_t *json, const char *member)
{
   json_t *value = json_object_get(json, member);
   return json_is_array(value) ? value : nullptr;
}

EPRule::EPRule(const json_t *json, ImportContext *context)
{
   initDefaults(0);
   uuid guid = uuid::parse(json_object_get_text(const_cast<json_t *>(json), "guid").cstr());
   // A missing or unreadable GUID leaves the value that initDefaults set.
   if (!guid.isNull())
      m_guid = guid;
   // Must be set before the events are read: disableWithoutEvents adds RF_DISABLED to these flags,
   // and a later assignment would wipe it out.
   m_flags = JsonUInt(json, "flags", 0);
   readJsonChainCalls(json, context);
   readJsonEvents(json, context);
   readJsonSources(json, context);
   json_t *frames = JsonArray(json, "timeFrames");
   size_t i;
   json_t *element;
   json_array_foreach(frames, i, element)
   {
      if (json_is_object(element))
         addTimeFrame(JsonUInt(element, "time", 0), static_cast<uint64_t>(json_object_get_integer_or(element, "date", 0)));
   }
   readJsonActions(json, context);
   json_array_foreach(JsonArray(json, "timerCancellations"), i, element)
   {
      String key = json_text_or_empty(element);
      if (!key.isEmpty())
         m_timerCancellations.add(key);
   }
   readJsonTexts(json);
   json_array_foreach(JsonArray(json, "alarmCategories"), i, element)
   {
      // Category IDs are taken without a lookup; one that does not exist here shows up later as
      // RULE_ERROR_MISSING_CATEGORY in getErrors.
      if (json_is_integer(element))
         m_alarmCategories.push_back(static_cast<uint32_t>(json_integer_value(element)));
   }
   // Needs the script sources, so it has to follow readJsonTexts.
   compileScripts(false);
   // The rule is kept even when a script does not compile. With no filter program, matchScript
   // then passes every event that reaches it.
   if (!m_filterScriptSource.isEmpty() && (m_filterProgram == nullptr))
      Log(context, IMPORT_LOG_ERROR, L"Failed to compile evaluation script for event processing policy rule %ls", m_guid.toString());
   if (!m_actionScriptSource.isEmpty() && (m_actionProgram == nullptr))
      Log(context, IMPORT_LOG_ERROR, L"Failed to compile action script for event processing policy rule %ls", m_guid.toString());
}

void EPRule::readJsonChainCalls(const json_t *json, ImportContext *context)
{
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   size_t i;
   json_t *element;
   json_array_foreach(JsonArray(json, "chainCalls"), i, element)
   {
      if (json_is_string(element))
      {
         // 0xFFFFFFFF stands for not found, and is also used when there is no policy to ask. Zero
         // therefore counts as a found chain ID.
         uint32_t id = (policy != nullptr) ? policy->findChainIdByGuid(uuid::parseA(json_string_value(element))) : 0xFFFFFFFF;
         if (id != 0xFFFFFFFF)
            addChainCall(id);
         else
            Log(context, IMPORT_LOG_WARNING, L"Event processing rule %ls calls unknown chain %ls - the call is dropped", m_guid.toString(),
                json_text_or_empty(element));
      }
      else if (json_is_integer(element))
      {
         // An integer is taken as a chain ID of this server, so it is checked for existence
         // instead of being translated.
         uint32_t id = static_cast<uint32_t>(json_integer_value(element));
         if ((policy != nullptr) && policy->chainExists(id))
            addChainCall(id);
         else
            Log(context, IMPORT_LOG_WARNING, L"Event processing rule %ls calls unknown chain [%ls] - the call is dropped",
                m_guid.toString(), String::format(L"%u", id));
      }
   }
}

void EPRule::readJsonEvents(const json_t *json, ImportContext *context)
{
   json_t *events = JsonArray(json, "events");
   size_t i;
   json_t *element;
   json_array_foreach(events, i, element)
   {
      if (json_is_integer(element))
      {
         // An integer is taken as the event code itself, without looking for a template; getErrors
         // flags a code that has none. Zero is skipped silently.
         if (json_integer_value(element) != 0)
            addEvent(static_cast<uint32_t>(json_integer_value(element)));
         continue;
      }
      if (!json_is_object(element))
         continue;
      String name = json_object_get_text(element, "name");
      // Zero serves as the not-found default, so an unknown name and a missing one end in the same
      // warning.
      uint32_t code = name.isEmpty() ? 0 : EventCodeFromName(name.cstr(), 0);
      if (code != 0)
         addEvent(code);
      else
         Log(context, IMPORT_LOG_WARNING,
             L"Event processing policy rule import: rule \"%ls\" refers to unknown event \"%ls\" (ID not provided or invalid)",
             m_guid.toString(), name.isEmpty() ? String(L"(unnamed)") : name);
   }
   // What counts is the size of the array, not what was usable in it. With [0] the size is 1 and
   // no event is added, so the rule is disabled; an empty or missing array leaves it enabled for
   // every event.
   disableWithoutEvents(json_array_size(events) > 0, context);
}

// Integers must name an existing object; exported references are resolved
// by GUID, the local-management flag or name.
static void ReadJsonObjectList(json_t *array, std::vector<uint32_t> *ids, const uuid &ruleGuid, const wchar_t *label,
                               const wchar_t *missingFormat, ImportContext *context)
{
   // Handed to the resolver so that its messages can say which rule holds the reference.
   String referencedBy = String::format(L"event processing policy rule \"%ls\"", ruleGuid.toString().cstr());
   size_t i;
   json_t *element;
   json_array_foreach(array, i, element)
   {
      if (json_is_integer(element))
      {
         uint32_t id = static_cast<uint32_t>(json_integer_value(element));
         if (FindObjectById(id) != nullptr)
            ids->push_back(id);
         else
            Log(context, IMPORT_LOG_WARNING, missingFormat, ruleGuid.toString(), String::format(L"%u", id));
      }
      else if (json_is_object(element))
      {
         // A missing class is passed as -1 and a missing localManagement as false. A result of
         // zero means nothing was resolved, and the entry is left out.
         uint32_t id = ResolveImportedObjectReference(
             uuid::parse(json_object_get_text(element, "guid").cstr()), json_boolean_or(json_object_get(element, "localManagement"), false),
             json_object_get_text(element, "name").cstr(), static_cast<int>(json_object_get_integer_or(element, "class", -1)), context,
             label, referencedBy.cstr());
         if (id != 0)
            ids->push_back(id);
      }
   }
}

void EPRule::readJsonSources(const json_t *json, ImportContext *context)
{
   // The format must have two text placeholders, first the rule's GUID and then the object ID, as
   // ReadJsonObjectList fills them in that order.
   ReadJsonObjectList(JsonArray(json, "sources"), &m_sources, m_guid, L"Source object",
                      L"Event processing policy rule import: rule \"%ls\" refers to non-existent source object [%ls]", context);
   ReadJsonObjectList(JsonArray(json, "sourceExclusions"), &m_sourceExclusions, m_guid, L"Source exclusion",
                      L"Event processing policy rule import: rule \"%ls\" refers to non-existent source exclusion object [%ls]", context);
}

void EPRule::readJsonActions(const json_t *json, ImportContext *context)
{
   size_t i;
   json_t *element;
   json_array_foreach(JsonArray(json, "actions"), i, element)
   {
      if (!json_is_object(element))
         continue;
      uuid guid = uuid::parse(json_object_get_text(element, "guid").cstr());
      uint32_t entryId = JsonUInt(element, "id", 0);
      // The GUID is tried first and the numeric ID is the fallback. With an unknown GUID and ID
      // 12, action 12 of this server is used if it exists; otherwise the entry is dropped.
      uint32_t id = guid.isNull() ? 0 : FindActionByGUID(guid);
      if ((id == 0) && IsValidActionId(entryId))
         id = entryId;
      if (id == 0)
      {
         // Calls the context directly because this message has three values, one of them a number,
         // which Log cannot take.
         if (context != nullptr)
            context->log(IMPORT_LOG_WARNING, IMPORT_LABEL,
                         L"Event processing policy rule import: rule \"%ls\" references action that does not exist (GUID=%ls, ID=%u)",
                         m_guid.toString().cstr(), guid.isNull() ? L"N/A" : guid.toString().cstr(), entryId);
         // Stands outside the context check so that the entry is dropped even when nothing is
         // logged.
         continue;
      }
      ActionExecutionConfiguration action;
      action.actionId = id;
      // Empty delays and keys become null here, unlike the alarm texts, which keep an empty
      // string.
      action.timerDelay = JsonText(element, "timerDelay", true);
      action.timerKey = JsonText(element, "timerKey", true);
      action.blockingTimerKey = JsonText(element, "blockingTimerKey", true);
      action.snoozeTime = JsonText(element, "snoozeTime", true);
      // An entry that does not say otherwise is active.
      action.active = json_boolean_or(json_object_get(element, "active"), true);
      m_actions.push_back(action);
   }
}

// A missing member gives no iterations, and values that are not strings are skipped. An empty
// string is stored as such, whereas the XML import stores null for it.
static void ReadJsonSetMap(const json_t *json, const char *member, StringMap *map)
{
   json_t *object = json_object_get(json, member);
   const char *key;
   json_t *value;
   json_object_foreach(object, key, value)
   {
      if (json_is_string(value))
         map->set(String(key).cstr(), json_text_or_empty(value));
   }
}

static void ReadJsonDeleteList(const json_t *json, const char *member, StringList *list)
{
   size_t i;
   json_t *element;
   json_array_foreach(JsonArray(json, member), i, element)
   {
      String text = json_text_or_empty(element);
      if (!text.isEmpty())
         list->add(text);
   }
}

void EPRule::readJsonTexts(const json_t *json)
{
   json_t *object = const_cast<json_t *>(json);
   m_comments = JsonText(json, "comments");
   m_alarmSeverity = static_cast<int32_t>(json_object_get_integer_or(object, "alarmSeverity", 0));
   m_alarmTimeout = JsonUInt(json, "alarmTimeout", 0);
   json_t *timeoutEvent = json_object_get(json, "alarmTimeoutEvent");
   // An integer is used as the event code unchecked. Otherwise a name is looked up, with
   // SYS_ALARM_TIMEOUT standing in for a missing one, and the fixed code applies if the lookup
   // finds nothing.
   if (json_is_integer(timeoutEvent))
      m_alarmTimeoutEvent = static_cast<uint32_t>(json_integer_value(timeoutEvent));
   else
      m_alarmTimeoutEvent = EventCodeFromName(json_is_string(timeoutEvent) ? json_text_or_empty(timeoutEvent).cstr() : L"SYS_ALARM_TIMEOUT",
                                              SYS_ALARM_TIMEOUT_CODE);
   m_alarmKey = JsonText(json, "alarmKey");
   m_alarmMessage = JsonText(json, "alarmMessage");
   m_alarmImpact = JsonText(json, "alarmImpact");
   m_rcaScriptName = JsonText(json, "rootCauseAnalysisScript");
   m_alarmCategoryScript = JsonText(json, "alarmCategoryScript");
   m_aiAgentInstructions = JsonText(json, "aiAgentInstructions");
   setDowntimeTag(json_object_get_text(object, "downtimeTag").cstr());
   ReadJsonSetMap(json, "pstorageSetActions", &m_pstorageSetActions);
   ReadJsonDeleteList(json, "pstorageDeleteActions", &m_pstorageDeleteActions);
   ReadJsonSetMap(json, "customAttributeSetActions", &m_customAttributeSetActions);
   ReadJsonDeleteList(json, "customAttributeDeleteActions", &m_customAttributeDeleteActions);
   // Only the text is stored here; the constructor compiles it after this method returns.
   m_filterScriptSource = JsonText(json, "filterScript");
   m_actionScriptSource = JsonText(json, "actionScript");
   m_incidentDelay = JsonUInt(json, "incidentDelay", 0);
   m_incidentTitle = JsonText(json, "incidentTitle");
   m_incidentDescription = JsonText(json, "incidentDescription");
   m_incidentAIAnalysisDepth = static_cast<int32_t>(json_object_get_integer_or(object, "incidentAIAnalysisDepth", 0));
   m_incidentAIPrompt = JsonText(json, "incidentAIPrompt");
}
