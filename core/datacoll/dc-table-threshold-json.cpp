// The JSON form of table thresholds, which is also their export record:
// events by name, condition operations by name; read back leniently.
#include "ovcore-datacoll-table-threshold.h"

#include "ovcore-datacoll-threshold.h"
#include "ovcore-events.h"

#include <ovjson.h>
#include <ovtext.h>

// An event name, or the default when the member is absent or no name.
static uint32_t EventCodeOf(json_t *json, const char *member, uint32_t defaultCode)
{
   // An absent member gives a null pointer, which json_is_string answers with false, so it takes
   // the default just as a member of another type does.
   json_t *value = json_object_get(json, member);
   return json_is_string(value) ? EventCodeFromName(json_text_or_empty(value).cstr(), defaultCode) : defaultCode;
}

// Returns a new reference, which toJson passes on to json_object_set_new.
static json_t *EventNameToJson(uint32_t code)
{
   wchar_t name[MAX_EVENT_NAME];
   EventNameFromCode(code, name);
   return json_string_w(name);
}

// Starts from the default constructor and reads events, counts and conditions. The "id" written by
// toJson is not read back, so the identifier stays as the default constructor left it.
DCTableThreshold::DCTableThreshold(json_t *json) : DCTableThreshold()
{
   setEvents(EventCodeOf(json, "activationEvent", SYS_TABLE_THRESHOLD_ACTIVATED),
             EventCodeOf(json, "deactivationEvent", SYS_TABLE_THRESHOLD_DEACTIVATED));
   // A missing count is read as 1.
   setSampleCounts(static_cast<int32_t>(json_object_get_integer_or(json, "sampleCount", 1)),
                   static_cast<int32_t>(json_object_get_integer_or(json, "deactivationSampleCount", 1)));
   size_t g, c;
   json_t *groupJson, *conditionJson;
   // The loop runs zero times when "groups" is absent or not an array, which leaves the threshold
   // without conditions.
   json_array_foreach(json_object_get(json, "groups"), g, groupJson)
   {
      DCTableConditionGroup group;
      json_array_foreach(json_object_get(groupJson, "conditions"), c, conditionJson)
      {
         json_t *operation = json_object_get(conditionJson, "operation");
         // The operation may be a numeric code or a name; a missing or unknown name becomes code
         // 0.
         int code = json_is_integer(operation) ? static_cast<int>(json_integer_value(operation))
                                               : CodeFromText(json_text_or_empty(operation).cstr(), g_dciThresholdOperationNames, 0);
         group.addCondition(DCTableCondition(json_object_get_text(conditionJson, "column").cstr(), code,
                                             json_object_get_text(conditionJson, "value").cstr()));
      }
      // A group is added even if its "conditions" array is missing or empty.
      m_groups.push_back(group);
   }
}

// Builds a new object that the caller has to release.
json_t *DCTableThreshold::toJson() const
{
   json_t *root = json_object();
   json_object_set_new(root, "id", json_integer(m_id));
   json_t *groups = json_array();
   // Groups and conditions are written in their order in memory, and the constructor above appends
   // them in the same order.
   for (const DCTableConditionGroup &group : m_groups)
   {
      json_t *conditions = json_array();
      for (const DCTableCondition &condition : group.getConditions())
      {
         json_t *element = json_object();
         json_object_set_new(element, "column", json_string_w(condition.getColumn()));
         // An operation code without a name in the table is written as "equal".
         json_object_set_new(element, "operation",
                             json_string_w(CodeToText(condition.getOperation(), g_dciThresholdOperationNames, L"equal")));
         json_object_set_new(element, "value", json_string_w(condition.getValue()));
         json_array_append_new(conditions, element);
      }
      json_t *element = json_object();
      // The "new" calls take over the reference they are given, so the nested arrays and objects
      // need no release here.
      json_object_set_new(element, "conditions", conditions);
      json_array_append_new(groups, element);
   }
   json_object_set_new(root, "groups", groups);
   json_object_set_new(root, "activationEvent", EventNameToJson(m_activationEvent));
   json_object_set_new(root, "deactivationEvent", EventNameToJson(m_deactivationEvent));
   json_object_set_new(root, "sampleCount", json_integer(m_sampleCount));
   json_object_set_new(root, "deactivationSampleCount", json_integer(m_deactivationSampleCount));
   return root;
}
