// The JSON form of the fields every item kind has, and the partial update
// that the web API sends, read through the table of the members it takes.
// Codes travel as names where the tables below have one; an update takes a
// name or the plain code.
#include "ovcore-datacoll-item.h"

#include "json-member-readers.h"
#include "ovcore-datacoll-error.h"

#include <ovjson.h>
#include <ovrcc.h>
#include <ovstrlist.h>
#include <ovtext.h>

#include <functional>
#include <cwchar>

namespace
{
// A name's position in each of these tables is its code, for writing and for reading alike:
// L"custom" is 1 here. Inserting or reordering names would change the meaning of stored codes.
const wchar_t *const SCHEDULE_TYPE_NAMES[] = {L"default", L"custom", L"advanced"};
const wchar_t *const RETENTION_TYPE_NAMES[] = {L"default", L"custom", L"none"};
const wchar_t *const STATUS_NAMES[] = {L"active", L"disabled", L"unsupported"};
const wchar_t *const INSTANCE_DISCOVERY_METHOD_NAMES[] = {
    L"none",       L"agentList",     L"agentTable",   L"snmpWalkValues",  L"snmpWalkOids", L"script", L"winperf",
    L"webService", L"internalTable", L"smclpTargets", L"smclpProperties", L"push",         L"otlp"};
// Codes run from 0, so the highest origin code plus one is the count that ReadCodeValue uses as
// its exclusive limit.
constexpr int ORIGIN_COUNT = DCI_ORIGIN_COMPUTED + 1;

using NameOfCode = std::function<const wchar_t *(int)>;

// Codes outside a table take its first name.
template <size_t N> NameOfCode TableNames(const wchar_t *const (&names)[N])
{
   // The function keeps a reference to the table, not a copy, so it must be used only with tables
   // that outlive it, as the constants above do. Code 5 in the three status names gives L"active".
   return [&names](int code) { return ((code >= 0) && (code < static_cast<int>(N))) ? names[code] : names[0]; };
}

template <size_t N> constexpr int TableSize(const wchar_t *const (&)[N])
{
   return static_cast<int>(N);
}

// Zero stands for a time that was never set and becomes null. The flag must match the unit of the
// timestamp: toJson passes true for m_lastPollTime and false for m_lastCheck.
json_t *TimeToJson(int64_t timestamp, bool milliseconds)
{
   if (timestamp == 0)
      return json_null();
   return json_string((milliseconds ? FormatISO8601TimestampMs(timestamp) : FormatISO8601Timestamp(timestamp)).c_str());
}

// A null list gives an empty array, so a reader of the JSON cannot tell it from a list without
// entries.
json_t *StringListToJson(const StringList *list)
{
   json_t *array = json_array();
   for (int i = 0; (list != nullptr) && (i < list->size()); i++)
      json_array_append_new(array, json_string_w(list->get(i)));
   return array;
}

// A code of the table, or one of its count names (letter case ignored).
bool ReadCodeValue(json_t *value, const NameOfCode &nameOf, int count, int *code)
{
   if (json_is_integer(value))
   {
      json_int_t given = json_integer_value(value);
      // The range is checked on the wide JSON integer before the cast to int. Otherwise 4294967296
      // could be narrowed to 0 and pass as a valid code.
      if ((given < 0) || (given >= count))
         return false;
      *code = static_cast<int>(given);
      return true;
   }
   if (!json_is_string(value))
      return false;
   String name(json_string_value(value));
   // The lowest code wins if two codes share a name, and *code is left untouched when nothing
   // matches, so callers must test the result first.
   for (int i = 0; i < count; i++)
   {
      if (wcscasecmp(name, nameOf(i)) == 0)
      {
         *code = i;
         return true;
      }
   }
   return false;
}

// Clients send an interval or a retention time as a number or as its
// text.
bool IsTimeText(json_t *value)
{
   // Booleans, arrays and objects are turned down here, before TimeText would have to make a text
   // of them.
   return json_is_string(value) || json_is_number(value) || json_is_null(value);
}

// A code of the table or one of its names.
template <typename Item, typename T>
JsonMember<Item> TableCodeMember(const char *name, const NameOfCode &nameOf, int count, T Item::*field)
{
   // Checking and storing are separate: the value is decoded at once, and the returned step
   // carries just the field and the code. An empty JsonTake reports a value that is neither a
   // known name nor a code in range.
   return {name, [nameOf, count, field](json_t *value) -> JsonTake<Item>
           {
              int code;
              if (!ReadCodeValue(value, nameOf, count, &code))
                 return {};
              return [field, code](Item &item) { item.*field = static_cast<T>(code); };
           }};
}

// Members of other types leave the list alone.
void ReadSchedules(json_t *value, std::unique_ptr<StringList> *schedules)
{
   if (json_is_null(value))
   {
      schedules->reset();
      return;
   }
   if (!json_is_array(value))
      return;
   // An empty array leaves an empty list rather than a null pointer, though toJson writes both as
   // [].
   schedules->reset(new StringList());
   size_t i;
   json_t *element;
   json_array_foreach(value, i, element)
   {
      // Elements that are not strings are skipped without refusing the update: ["0 * * * *", 5]
      // stores one schedule.
      if (json_is_string(element))
         (*schedules)->add(String(json_string_value(element)));
   }
}

// Unlike the schedules, null leaves this list as it is; only an array replaces it, and [] empties
// it. Elements that are not integers are skipped, so [3, "x", 7] stores 3 and 7.
void ReadAccessList(json_t *value, IntegerArray<uint32_t> *accessList)
{
   if (!json_is_array(value))
      return;
   accessList->clear();
   size_t i;
   json_t *element;
   json_array_foreach(value, i, element)
   {
      if (json_is_integer(element))
         accessList->add(static_cast<uint32_t>(json_integer_value(element)));
   }
}

// Intervals are stored as text, so numbers are formatted first: 60 becomes L"60" and 1.5 becomes
// L"1.5".
String TimeText(json_t *value)
{
   if (json_is_integer(value))
      return String::format(L"%lld", static_cast<long long>(json_integer_value(value)));
   if (json_is_real(value))
      return String::format(L"%g", json_real_value(value));
   return json_text_or_empty(value);
}

} // namespace

const wchar_t *DCObject::getStatusName(int status)
{
   return TableNames(STATUS_NAMES)(status);
}

// The lock is held for the whole walk, so the fields agree with each other. The caller owns the
// returned object; the "_new" calls hand each member's reference over to it.
json_t *DCObject::toJson()
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   json_t *root = json_object();
   json_object_set_new(root, "id", json_integer(m_id));
   json_object_set_new(root, "guid", json_string_w(m_guid.toString()));
   json_object_set_new(root, "name", json_string_w(m_name.cstr()));
   json_object_set_new(root, "description", json_string_w(m_description.cstr()));
   json_object_set_new(root, "systemTag", json_string_w(m_systemTag.cstr()));
   json_object_set_new(root, "userTag", json_string_w(m_userTag.cstr()));
   json_object_set_new(root, "lastPollTime", TimeToJson(m_lastPollTime, true));
   json_object_set_new(root, "pollingScheduleType", json_string_w(TableNames(SCHEDULE_TYPE_NAMES)(m_pollingScheduleType)));
   // This is the source text, not the effective interval, and it is empty unless the schedule type
   // is custom after an update from JSON. The retention time below works the same way.
   json_object_set_new(root, "pollingInterval", json_string_w(m_pollingIntervalSrc));
   json_object_set_new(root, "retentionType", json_string_w(TableNames(RETENTION_TYPE_NAMES)(m_retentionType)));
   json_object_set_new(root, "retentionTime", json_string_w(m_retentionTimeSrc));
   json_object_set_new(root, "origin", json_string_w(getDataProviderName(m_origin)));
   json_object_set_new(root, "status", json_string_w(getStatusName(m_status)));
   // Busy and the deletion mark are written as the integers 0 and 1, not as JSON booleans.
   json_object_set_new(root, "busy", json_integer(m_busy ? 1 : 0));
   json_object_set_new(root, "scheduledForDeletion", json_integer(m_scheduledForDeletion ? 1 : 0));
   json_object_set_new(root, "flags", json_integer(m_flags));
   json_object_set_new(root, "templateId", json_integer(m_templateId));
   json_object_set_new(root, "templateItemId", json_integer(m_templateItemId));
   json_object_set_new(root, "schedules", StringListToJson(m_schedules.get()));
   json_object_set_new(root, "lastCheck", TimeToJson(m_lastCheck, false));
   json_object_set_new(root, "errorCount", json_integer(m_errorCount));
   json_object_set_new(root, "lastCollectionError", json_string_w(GetDataCollectionErrorName(m_lastCollectionError)));
   json_object_set_new(root, "resourceId", json_integer(m_resourceId));
   json_object_set_new(root, "sourceNode", json_integer(m_sourceNode));
   json_object_set_new(root, "relatedObject", json_integer(m_relatedObject));
   json_object_set_new(root, "snmpPort", json_integer(m_snmpPort));
   json_object_set_new(root, "snmpVersion", json_integer(m_snmpVersion));
   json_object_set_new(root, "snmpContext", json_string_w(m_snmpContext.cstr()));
   json_object_set_new(root, "snmpAgentName", json_string_w(m_snmpAgentName.cstr()));
   json_object_set_new(root, "perfTabSettings", json_string_w(m_perfTabSettings.cstr()));
   json_object_set_new(root, "transformationScript", json_string_w(m_transformationScriptSource.cstr()));
   json_object_set_new(root, "comments", json_string_w(m_comments.cstr()));
   json_object_set_new(root, "instanceDiscoveryMethod",
                       json_string_w(TableNames(INSTANCE_DISCOVERY_METHOD_NAMES)(m_instanceDiscoveryMethod)));
   json_object_set_new(root, "instanceDiscoveryData", json_string_w(m_instanceDiscoveryData.cstr()));
   json_object_set_new(root, "instanceFilter", json_string_w(m_instanceFilterSource.cstr()));
   json_object_set_new(root, "instanceName", json_string_w(m_instanceName.cstr()));
   json_t *accessList = json_array();
   for (uint32_t userId : m_accessList)
      json_array_append_new(accessList, json_integer(userId));
   json_object_set_new(root, "accessList", accessList);
   json_object_set_new(root, "instanceRetentionTime", json_integer(m_instanceRetentionTime));
   return root;
}

// The table is static and built on the first call, then shared by all items. Its entries therefore
// hold pointers to members, and the item is passed in when a step runs.
const JsonMembers<DCObject> &DCObject::jsonMembers()
{
   // Only the custom type (code 1 for both) keeps the text: the update's
   // last step clears it for the others.
   auto timeText = [](const char *name, String DCObject::*field)
   {
      // The text is made while the value is checked, and the step captures its own copy, so
      // storing it needs no further look at the JSON value.
      return JsonMember<DCObject>{name, [field](json_t *value) -> JsonTake<DCObject>
                                  {
                                     if (!IsTimeText(value))
                                        return {};
                                     String text = TimeText(value);
                                     return [field, text](DCObject &item) { item.*field = text; };
                                  }};
   };
   // A value that is not a text gives the empty source, which clears the script.
   auto script = [](const char *name, void (DCObject::*set)(const wchar_t *))
   {
      return JsonMember<DCObject>{name, [set](json_t *value) -> JsonTake<DCObject>
                                  {
                                     String source = json_text_or_empty(value);
                                     // The source goes through the setter instead of straight into
                                     // the field, which leaves to the setter whatever must change
                                     // together with the text.
                                     return [set, source](DCObject &item) { (item.*set)(source); };
                                  }};
   };
   // The origin names come from getDataProviderName instead of a table here, which is why
   // ORIGIN_COUNT has to give the limit separately.
   const NameOfCode originNames = [](int code) { return getDataProviderName(code); };
   static const JsonMembers<DCObject> members{
       TextMember("name", &DCObject::m_name),
       TextMember("description", &DCObject::m_description),
       TextMember("systemTag", &DCObject::m_systemTag),
       TextMember("userTag", &DCObject::m_userTag),
       TextMember("snmpContext", &DCObject::m_snmpContext),
       TextMember("snmpAgentName", &DCObject::m_snmpAgentName),
       TextMember("perfTabSettings", &DCObject::m_perfTabSettings),
       TextMember("comments", &DCObject::m_comments),
       TextMember("instanceDiscoveryData", &DCObject::m_instanceDiscoveryData),
       TextMember("instanceName", &DCObject::m_instanceName),
       IntegerMember("flags", &DCObject::m_flags),
       IntegerMember("resourceId", &DCObject::m_resourceId),
       IntegerMember("sourceNode", &DCObject::m_sourceNode),
       IntegerMember("relatedObject", &DCObject::m_relatedObject),
       IntegerMember("snmpPort", &DCObject::m_snmpPort),
       IntegerMember("snmpVersion", &DCObject::m_snmpVersion),
       IntegerMember("instanceRetentionTime", &DCObject::m_instanceRetentionTime),
       TableCodeMember("origin", originNames, ORIGIN_COUNT, &DCObject::m_origin),
       TableCodeMember("instanceDiscoveryMethod", TableNames(INSTANCE_DISCOVERY_METHOD_NAMES), TableSize(INSTANCE_DISCOVERY_METHOD_NAMES),
                       &DCObject::m_instanceDiscoveryMethod),
       {"status", [](json_t *value) -> JsonTake<DCObject>
        {
           int status;
           if (!ReadCodeValue(value, TableNames(STATUS_NAMES), TableSize(STATUS_NAMES), &status))
              return {};
           // Status is the one coded member that is not a plain store: it passes through
           // setStatus, so a change made by JSON follows that method's path.
           return [status](DCObject &item) { item.setStatus(status, true, true); };
        }},
       // The type before its text, which the type decides on.
       TableCodeMember("pollingScheduleType", TableNames(SCHEDULE_TYPE_NAMES), TableSize(SCHEDULE_TYPE_NAMES),
                       &DCObject::m_pollingScheduleType),
       timeText("pollingInterval", &DCObject::m_pollingIntervalSrc),
       TableCodeMember("retentionType", TableNames(RETENTION_TYPE_NAMES), TableSize(RETENTION_TYPE_NAMES), &DCObject::m_retentionType),
       timeText("retentionTime", &DCObject::m_retentionTimeSrc),
       script("transformationScript", &DCObject::setTransformationScriptInternal),
       script("instanceFilter", &DCObject::setInstanceFilter),
       CheckedMember<DCObject>("schedules", IsAnyJson, [](DCObject &item, json_t *value) { ReadSchedules(value, &item.m_schedules); }),
       CheckedMember<DCObject>("accessList", IsAnyJson, [](DCObject &item, json_t *value) { ReadAccessList(value, &item.m_accessList); }),
   };
   return members;
}

// Only a new item must bring a name. For it a missing name, a value of another type and "" are all
// refused before the other members are read; an update may leave the name out.
RefusedJsonMember DCObject::readJsonMembers(json_t *json, bool isNew, JsonDefinitionSteps *steps)
{
   json_t *name = json_object_get(json, "name");
   if (isNew && (!json_is_string(name) || (*json_string_value(name) == 0)))
      return {"name", nullptr};
   return jsonMembers().read(json, *this, steps);
}

// Works in two phases: the members are read into steps first, and the steps run only if none was
// refused. A bad value in one member thus leaves the other members unapplied. The caller may pass
// null for refused if it needs only the result code.
uint32_t DCObject::updateFromJSON(json_t *json, bool isNew, RefusedJsonMember *refused)
{
   JsonDefinitionSteps steps;
   RefusedJsonMember refusal = readJsonMembers(json, isNew, &steps);
   if (refusal.member != nullptr)
   {
      if (refused != nullptr)
         *refused = refusal;
      return RCC_INVALID_ARGUMENT;
   }

   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // Must be read before the steps run, because they can change the retention settings; the old
   // class is needed at the end to queue the migration.
   DCObjectStorageClass oldStorageClass = getStorageClass();
   for (const std::function<void()> &step : steps)
      step();
   // Reported after the steps, when a new name is already in place, and still under the lock. It
   // is called for every accepted update, even one that leaves the name alone.
   noteLookupChange();
   // A text sent with another type is dropped here: {"pollingScheduleType": "default",
   // "pollingInterval": "30"} ends with an empty source. This also clears an older text when only
   // the type changes.
   if (m_pollingScheduleType != DCI_SCHEDULE_CUSTOM)
      m_pollingIntervalSrc = String();
   if (m_retentionType != DCI_RETENTION_CUSTOM)
      m_retentionTimeSrc = String();
   // Has to follow the clearing above, so that the intervals are worked out from the final source
   // texts.
   updateTimeIntervalsInternal();
   queueStorageClassMigration(oldStorageClass, true);
   return RCC_SUCCESS;
}

// This implementation has no record to offer and returns null, not an empty object, so a caller
// must test the result before using it.
json_t *DCObject::createExportRecord() const
{
   return nullptr;
}
