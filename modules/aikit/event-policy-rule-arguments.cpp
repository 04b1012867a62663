// A rule's JSON as the model's arguments shape it: the members of a new
// rule, and each argument turned into the member the rule's JSON
// constructor reads, with the names the model uses for events, objects,
// alarm categories, server actions and chains resolved to identifiers.
// Only the arguments present change the rule, which is what makes a
// modification a partial one.
#include "event-policy.h"
#include "aikit.h"

#include <ovcore-events-actions.h>
#include <ovcore-events-alarm-categories.h>
#include <ovcore-events-rule.h>
#include <ovcore-events-templates.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-netobj.h>
#include <ovjson.h>
#include <ovstring.h>

#include <strings.h>

#include <functional>
#include <memory>

namespace
{
const char TEXT_EXPECTED_ARRAY[] = "expected array (or array literal as JSON string)";
const char TEXT_EXPECTED_OBJECT[] = "expected object map (or object literal as JSON string)";

// A name the model may use and the number stored for it. The codes must not be negative, since
// CodeOfName answers -1 for an unknown name and its callers take any negative value as that.
struct NamedCode
{
   const char *name;
   int code;
};

// The code of the name, letter case ignored; -1 for a name not listed.
int CodeOfName(const NamedCode *table, size_t size, const char *name)
{
   for (size_t i = 0; i < size; i++)
      if (strcasecmp(table[i].name, name) == 0)
         return table[i].code;
   return -1;
}

// Several names may share a code. These values go into alarmSeverity as they are, unlike those of
// MATCHED_SEVERITIES, which are flag bits to be combined.
const NamedCode ALARM_SEVERITIES[] = {{"normal", 0},
                                      {"info", 0},
                                      {"informational", 0},
                                      {"warning", 1},
                                      {"minor", 2},
                                      {"major", 3},
                                      {"critical", 4},
                                      {"same as event", SEVERITY_FROM_EVENT},
                                      {"from_event", SEVERITY_FROM_EVENT},
                                      {"terminate", SEVERITY_TERMINATE},
                                      {"resolve", SEVERITY_RESOLVE}};
const NamedCode MATCHED_SEVERITIES[] = {
    {"normal", RF_SEVERITY_INFO}, {"info", RF_SEVERITY_INFO},   {"informational", RF_SEVERITY_INFO}, {"warning", RF_SEVERITY_WARNING},
    {"minor", RF_SEVERITY_MINOR}, {"major", RF_SEVERITY_MAJOR}, {"critical", RF_SEVERITY_CRITICAL}};
const NamedCode ANALYSIS_DEPTHS[] = {{"quick", 0}, {"standard", 1}, {"thorough", 2}};

std::string Path(const char *argument, size_t index)
{
   return std::string(argument) + "[" + std::to_string(index) + "]";
}

// The array or object, or the one whose literal a JSON string holds; null
// for anything else.
OwnedJson LenientLiteral(json_t *value, bool array)
{
   auto fits = [array](json_t *v) { return array ? json_is_array(v) : json_is_object(v); };
   // The extra reference gives the result one of its own, so it is released the same way as a
   // freshly parsed literal and the arguments keep theirs.
   if (fits(value))
      return OwnedJson(json_incref(value));
   if (!json_is_string(value))
      return nullptr;
   // Text that does not parse gives null, which fits turns down like a literal of the wrong kind,
   // such as "5", or an object where an array is wanted.
   OwnedJson parsed(json_loads(json_string_value(value), JSON_DECODE_ANY, nullptr));
   return fits(parsed.get()) ? std::move(parsed) : nullptr;
}

// The argument as an array (or object): false with the argument error
// when it is given as anything else; true, holding nothing, when it is
// not given.
bool LiteralArgument(json_t *arguments, const char *name, bool array, OwnedJson *literal, std::string *error)
{
   // An explicit JSON null is not the same as a missing argument: json_object_get returns a value
   // for it, which is no array or object, so it ends in the argument error.
   json_t *value = json_object_get(arguments, name);
   if (value == nullptr)
      return true;
   *literal = LenientLiteral(value, array);
   if (*literal != nullptr)
      return true;
   *error = EppArgumentError(array ? TEXT_EXPECTED_ARRAY : TEXT_EXPECTED_OBJECT, name);
   return false;
}

uint32_t Flags(json_t *rule)
{
   return static_cast<uint32_t>(json_object_get_integer_or(rule, "flags", 0));
}

void SetFlags(json_t *rule, uint32_t flags)
{
   json_object_set_new(rule, "flags", json_integer(flags));
}

// One element of an argument's array resolved to an identifier; false with
// the argument error.
using Resolver = bool (*)(json_t *element, const std::string &path, uint32_t *id, std::string *error);

// An identifier given as a number, taken as it is, or as a name the
// look-up turns into one (0 when it knows no such name).
bool ResolveNumberOrName(json_t *element, const std::string &path, const char *wrongType, const char *unknownName,
                         const std::function<uint32_t(const char *name)> &lookUp, uint32_t *id, std::string *error)
{
   // A number is not looked up here; ConvertRules later refuses the rule if its conversion reports
   // anything. A number sent as text, such as "120", is taken as a name.
   if (json_is_integer(element))
   {
      *id = static_cast<uint32_t>(json_integer_value(element));
      return true;
   }
   if (!json_is_string(element))
   {
      *error = EppArgumentError(wrongType, path.c_str());
      return false;
   }
   *id = lookUp(json_string_value(element));
   // 0 is the mark of a failed look-up, so a look-up passed in here must return it for an unknown
   // name and cannot serve names whose real identifier is 0.
   if (*id != 0)
      return true;
   *error = EppArgumentError(unknownName, path.c_str(), json_string_value(element));
   return false;
}

// The "id" of the first entry of the list whose "name" is the text,
// letter case ignored; 0 when none is. The list is released.
uint32_t IdOfNamedEntry(json_t *list, const char *name)
{
   // Owns the list from here on, so the return inside the loop releases it too.
   OwnedJson entries(list);
   String wanted(name);
   size_t i;
   json_t *entry;
   json_array_foreach(entries.get(), i, entry)
   {
      if (wcscasecmp(json_object_get_text(entry, "name").cstr(), wanted.cstr()) == 0)
         return static_cast<uint32_t>(json_object_get_integer_or(entry, "id", 0));
   }
   return 0;
}

bool ResolveEventCode(json_t *element, const std::string &path, uint32_t *code, std::string *error)
{
   return ResolveNumberOrName(
       element, path, "event must be numeric code or name string", "unknown event",
       [](const char *name) { return EventCodeFromName(String(name).cstr(), 0); }, code, error);
}

bool ResolveObjectId(json_t *element, const std::string &path, uint32_t *id, std::string *error)
{
   return ResolveNumberOrName(
       element, path, "object must be numeric ID or name string", "unknown object",
       [](const char *name)
       {
          std::shared_ptr<NetObj> object = FindObjectByName(String(name).cstr(), -1);
          return (object != nullptr) ? object->getId() : 0;
       },
       id, error);
}

bool ResolveAlarmCategoryId(json_t *element, const std::string &path, uint32_t *id, std::string *error)
{
   return ResolveNumberOrName(
       element, path, "alarm category must be numeric ID or name string", "unknown alarm category",
       [](const char *name) { return IdOfNamedEntry(GetAlarmCategoriesAsJson(), name); }, id, error);
}

// Turns an argument's array into the array of identifiers stored under the member. With an object
// core-sw of id 57, sources ["core-sw", 120] becomes [57, 120]. The new array replaces the old one
// whole, so an empty array empties the member, and adding one source takes the full list.
bool ConvertIdArray(json_t *rule, json_t *arguments, const char *argument, const char *member, Resolver resolve, std::string *error)
{
   OwnedJson array;
   if (!LiteralArgument(arguments, argument, true, &array, error))
      return false;
   if (array == nullptr)
      return true;
   json_t *ids = json_array();
   size_t i;
   json_t *element;
   json_array_foreach(array.get(), i, element)
   {
      uint32_t id;
      if (!resolve(element, Path(argument, i), &id, error))
      {
         // Nothing reaches the rule unless every element resolves. The array has no owning
         // pointer, so it must be released by hand on this path; on success json_object_set_new
         // takes it over.
         json_decref(ids);
         return false;
      }
      json_array_append_new(ids, json_integer(id));
   }
   json_object_set_new(rule, member, ids);
   return true;
}

// For members the rule keeps in the same shape as the argument. Only the outer kind is checked;
// the contents go over as they are.
bool TakeOver(json_t *rule, json_t *arguments, const char *argument, const char *member, bool array, std::string *error)
{
   OwnedJson literal;
   if (!LiteralArgument(arguments, argument, array, &literal, error))
      return false;
   // json_object_set adds a reference, so the rule and the arguments may share one value, and a
   // change made through one would show in the other.
   if (literal != nullptr)
      json_object_set(rule, member, literal.get());
   return true;
}

// Takes the arguments that need no look-up. A value of the wrong type is ignored without an error.
// An empty text is copied like any other, which is how a modification clears a member.
void CopyTexts(json_t *rule, json_t *arguments)
{
   static const struct
   {
      const char *argument;
      const char *member;
   } texts[] = {{"comments", "comments"},
                {"filter_script", "filterScript"},
                {"action_script", "actionScript"},
                {"alarm_message", "alarmMessage"},
                {"alarm_impact", "alarmImpact"},
                {"alarm_key", "alarmKey"},
                {"incident_title", "incidentTitle"},
                {"incident_description", "incidentDescription"},
                {"incident_ai_prompt", "incidentAIPrompt"},
                {"downtime_tag", "downtimeTag"},
                {"rca_script_name", "rootCauseAnalysisScript"},
                {"alarm_category_script", "alarmCategoryScript"},
                {"ai_agent_instructions", "aiAgentInstructions"}};
   for (const auto &text : texts)
   {
      json_t *value = json_object_get(arguments, text.argument);
      if (json_is_string(value))
         json_object_set(rule, text.member, value);
   }
   // These two are taken only as integers; the text "30" leaves the member unchanged.
   static const char *const seconds[][2] = {{"alarm_timeout", "alarmTimeout"}, {"incident_delay", "incidentDelay"}};
   for (const auto &names : seconds)
   {
      json_t *value = json_object_get(arguments, names[0]);
      if (json_is_integer(value))
         json_object_set(rule, names[1], value);
   }
}

// A coded name argument; a value that is no text is ignored.
bool SetNamedCode(json_t *rule, json_t *arguments, const char *argument, const char *member, const NamedCode *table, size_t size,
                  const char *failure, std::string *error)
{
   const char *name = json_string_value(json_object_get(arguments, argument));
   if (name == nullptr)
      return true;
   int code = CodeOfName(table, size, name);
   if (code < 0)
   {
      *error = EppArgumentError(failure, argument, name);
      return false;
   }
   json_object_set_new(rule, member, json_integer(code));
   return true;
}

// The event may be a number or a name. The number 0 passes without a look-up and is the value a
// new rule starts with.
bool SetAlarmTimeoutEvent(json_t *rule, json_t *arguments, std::string *error)
{
   json_t *value = json_object_get(arguments, "alarm_timeout_event");
   if (value == nullptr)
      return true;
   uint32_t code;
   if (!ResolveEventCode(value, "alarm_timeout_event", &code, error))
      return false;
   json_object_set_new(rule, "alarmTimeoutEvent", json_integer(code));
   return true;
}

bool SetMatchedSeverities(json_t *rule, json_t *arguments, std::string *error)
{
   OwnedJson array;
   if (!LiteralArgument(arguments, "match_severities", true, &array, error))
      return false;
   if (array == nullptr)
      return true;
   // The bits are joined, so the order of the names and repeated ones make no difference: "minor"
   // and "critical" give RF_SEVERITY_MINOR | RF_SEVERITY_CRITICAL.
   uint32_t bits = 0;
   size_t i;
   json_t *element;
   json_array_foreach(array.get(), i, element)
   {
      std::string path = Path("match_severities", i);
      if (!json_is_string(element))
      {
         *error = EppArgumentError("severity must be string", path.c_str());
         return false;
      }
      int bit = CodeOfName(MATCHED_SEVERITIES, std::size(MATCHED_SEVERITIES), json_string_value(element));
      if (bit < 0)
      {
         *error = EppArgumentError("unknown severity value", path.c_str(), json_string_value(element));
         return false;
      }
      bits |= static_cast<uint32_t>(bit);
   }
   // An empty array selects every severity rather than leaving the rule without a severity bit.
   if (bits == 0)
      bits = RF_ALL_SEVERITIES;
   // Only the severity bits are replaced; the other flags in the same number stay.
   SetFlags(rule, (Flags(rule) & ~static_cast<uint32_t>(RF_ALL_SEVERITIES)) | bits);
   return true;
}

// Only true, a non-zero integer and the text "true" set the bit; any other
// value present clears it.
void SetRuleFlag(json_t *rule, json_t *arguments, const char *argument, uint32_t bit)
{
   json_t *value = json_object_get(arguments, argument);
   if (value == nullptr)
      return;
   bool set = json_is_true(value) || (json_is_integer(value) && (json_integer_value(value) != 0)) ||
              (json_is_string(value) && (strcasecmp(json_string_value(value), "true") == 0));
   // The flags are read again at each call, so one bit changes and what earlier calls wrote is
   // kept.
   SetFlags(rule, set ? (Flags(rule) | bit) : (Flags(rule) & ~bit));
}

void SetRuleFlags(json_t *rule, json_t *arguments)
{
   // RF_DISABLED is not in the list, so no argument of a creation or modification can disable a
   // rule; ToggleRuleDisabled does that. The severity bits are left to SetMatchedSeverities.
   static const struct
   {
      const char *argument;
      uint32_t bit;
   } flags[] = {{"stop_processing", RF_STOP_PROCESSING},
                {"generate_alarm", RF_GENERATE_ALARM},
                {"create_ticket", RF_CREATE_TICKET},
                {"terminate_by_regexp", RF_TERMINATE_BY_REGEXP},
                {"start_downtime", RF_START_DOWNTIME},
                {"end_downtime", RF_END_DOWNTIME},
                {"request_ai_comment", RF_REQUEST_AI_COMMENT},
                {"create_incident", RF_CREATE_INCIDENT},
                {"ai_analyze_incident", RF_AI_ANALYZE_INCIDENT},
                {"negated_event_match", RF_NEGATED_EVENTS},
                {"negated_source_match", RF_NEGATED_SOURCE}};
   for (const auto &flag : flags)
      SetRuleFlag(rule, arguments, flag.argument, flag.bit);
}

// The server action the entry's "id" names, by number or by name.
bool ResolveActionId(json_t *entry, size_t index, uint32_t *id, std::string *error)
{
   std::string path = "actions[" + std::to_string(index) + "].id";
   json_t *value = json_object_get(entry, "id");
   if (value == nullptr)
   {
      *error = EppArgumentError("missing action id", path.c_str());
      return false;
   }
   return ResolveNumberOrName(
       value, path, "action must be numeric ID or name string", "unknown server action",
       [](const char *name) { return IdOfNamedEntry(GetActions(), name); }, id, error);
}

// The rule keeps the timer settings as text (macro templates), so a number
// given for one is not taken.
json_t *ConvertActionEntry(json_t *entry, uint32_t id)
{
   static const char *const settings[][2] = {
       {"timer_delay", "timerDelay"}, {"timer_key", "timerKey"}, {"blocking_timer_key", "blockingTimerKey"}, {"snooze_time", "snoozeTime"}};
   // Built anew, so members of the entry that are not handled here do not get into the rule.
   json_t *converted = json_object();
   json_object_set_new(converted, "id", json_integer(id));
   for (const auto &setting : settings)
   {
      // The model's spelling comes first, then the one used in the rule's JSON, so timer settings
      // read from the policy can be sent back under the names they have there. The second is
      // consulted only when the first is missing, not when it has the wrong type.
      json_t *value = json_object_get(entry, setting[0]);
      if (value == nullptr)
         value = json_object_get(entry, setting[1]);
      if (json_is_string(value))
         json_object_set(converted, setting[1], value);
   }
   json_t *active = json_object_get(entry, "active");
   // Left out unless it is a real boolean; the text "true" is not accepted here, unlike in
   // SetRuleFlag.
   if (json_is_boolean(active))
      json_object_set(converted, "active", active);
   return converted;
}

bool ConvertActions(json_t *rule, json_t *arguments, std::string *error)
{
   OwnedJson array;
   if (!LiteralArgument(arguments, "actions", true, &array, error))
      return false;
   if (array == nullptr)
      return true;
   // Collected aside, so a bad entry leaves the rule's actions as they were, and the owning
   // pointer releases the partial list on an early return.
   OwnedJson converted(json_array());
   size_t i;
   json_t *entry;
   json_array_foreach(array.get(), i, entry)
   {
      if (!json_is_object(entry))
      {
         *error = EppArgumentError("action entry must be an object", "actions[]");
         return false;
      }
      uint32_t id;
      if (!ResolveActionId(entry, i, &id, error))
         return false;
      json_array_append_new(converted.get(), ConvertActionEntry(entry, id));
   }
   // Replaces all actions of the rule. json_object_set takes a second reference, which is needed
   // because converted drops its own at the end of the function.
   json_object_set(rule, "actions", converted.get());
   return true;
}

bool ConvertChainCalls(json_t *rule, json_t *arguments, json_t *policy, std::string *error)
{
   OwnedJson array;
   if (!LiteralArgument(arguments, "chain_calls", true, &array, error))
      return false;
   if (array == nullptr)
      return true;
   OwnedJson ids(json_array());
   size_t i;
   json_t *element;
   json_array_foreach(array.get(), i, element)
   {
      // Numbers and names are both brought to text for EppFindChain, so 7 and "7" call the same
      // chain. A negative number or one above UINT32_MAX is refused. So is an empty text, which
      // EppFindChain would read as chain 0.
      std::string path = Path("chain_calls", i);
      std::string text;
      if (json_is_integer(element) && (json_integer_value(element) >= 0) && (json_integer_value(element) <= UINT32_MAX))
         text = std::to_string(json_integer_value(element));
      else if (json_is_string(element) && (*json_string_value(element) != 0))
         text = json_string_value(element);
      else
      {
         *error = EppArgumentError("expected chain name or ID", path.c_str());
         return false;
      }
      // The edit step passes the policy as read for this user, so a chain absent from that view is
      // reported as not found.
      json_t *chain = EppFindChain(policy, text.c_str());
      if (chain == nullptr)
      {
         *error = EppArgumentError("chain not found", path.c_str(), text.c_str());
         return false;
      }
      json_array_append_new(ids.get(), json_integer(json_object_get_integer_or(chain, "id", 0)));
   }
   json_object_set(rule, "chainCalls", ids.get());
   return true;
}
} // namespace

// The caller owns the returned object. Texts and chainCalls are not set, so they are absent from a
// new rule until an argument supplies them.
json_t *EppNewRuleJson()
{
   char guid[64];
   json_t *rule = json_object();
   json_object_set_new(rule, "guid", json_string(uuid::generate().toStringA(guid)));
   // No flag but the severity bits: generating an alarm, for one, must be asked for with
   // generate_alarm.
   json_object_set_new(rule, "flags", json_integer(RF_ALL_SEVERITIES));
   json_object_set_new(rule, "alarmSeverity", json_integer(SEVERITY_FROM_EVENT));
   json_object_set_new(rule, "alarmTimeoutEvent", json_integer(0));
   for (const char *member : {"events", "sources", "sourceExclusions", "alarmCategories", "timeFrames", "actions", "timerCancellations"})
      json_object_set_new(rule, member, json_array());
   // The two set members are objects and the two delete members arrays, the same kinds TakeOver
   // demands of the arguments that replace them.
   json_object_set_new(rule, "pstorageSetActions", json_object());
   json_object_set_new(rule, "pstorageDeleteActions", json_array());
   json_object_set_new(rule, "customAttributeSetActions", json_object());
   json_object_set_new(rule, "customAttributeDeleteActions", json_array());
   return rule;
}

// Changes the rule in place and stops at the first argument that fails, with the changes made
// until then left in it, so on false the caller must drop the rule. With a null policy chain_calls
// is skipped without an error, which means that a draft can pass and the same arguments still fail
// in the edit step.
bool EppApplyRuleArguments(json_t *rule, json_t *arguments, json_t *policy, std::string *error)
{
   CopyTexts(rule, arguments);
   if (!SetAlarmTimeoutEvent(rule, arguments, error) ||
       !SetNamedCode(rule, arguments, "alarm_severity", "alarmSeverity", ALARM_SEVERITIES, std::size(ALARM_SEVERITIES),
                     "unknown alarm severity", error) ||
       !SetNamedCode(rule, arguments, "incident_ai_analysis_depth", "incidentAIAnalysisDepth", ANALYSIS_DEPTHS, std::size(ANALYSIS_DEPTHS),
                     "unknown incident AI analysis depth", error) ||
       !SetMatchedSeverities(rule, arguments, error))
      return false;
   // SetMatchedSeverities has already written the flags member by now. Both read it first and
   // change only their own bits, so neither undoes the other.
   SetRuleFlags(rule, arguments);
   // The && chain runs left to right, so the error names the first bad argument and the later ones
   // are not looked at.
   return ConvertIdArray(rule, arguments, "events", "events", ResolveEventCode, error) &&
          ConvertIdArray(rule, arguments, "sources", "sources", ResolveObjectId, error) &&
          ConvertIdArray(rule, arguments, "source_exclusions", "sourceExclusions", ResolveObjectId, error) &&
          ConvertIdArray(rule, arguments, "alarm_categories", "alarmCategories", ResolveAlarmCategoryId, error) &&
          TakeOver(rule, arguments, "time_frames", "timeFrames", true, error) &&
          TakeOver(rule, arguments, "timer_cancellations", "timerCancellations", true, error) &&
          TakeOver(rule, arguments, "pstorage_delete", "pstorageDeleteActions", true, error) &&
          TakeOver(rule, arguments, "custom_attribute_delete", "customAttributeDeleteActions", true, error) &&
          ConvertActions(rule, arguments, error) && TakeOver(rule, arguments, "pstorage_set", "pstorageSetActions", false, error) &&
          TakeOver(rule, arguments, "custom_attribute_set", "customAttributeSetActions", false, error) &&
          ((policy == nullptr) || ConvertChainCalls(rule, arguments, policy, error));
}
