// The JSON form of table thresholds, which is also their export record:
// events by name, condition operations by name.
#include "ovcore-datacoll-table-threshold.h"

#include "ovcore-events.h"

#include <ovjson.h>

static const wchar_t *const OPERATION_NAMES[] = {L"less",  L"lessOrEqual", L"equal", L"greaterOrEqual", L"greater",
                                                 L"notEqual", L"like",     L"notLike", L"iLike",         L"iNotLike"};

static const wchar_t *OperationName(int operation)
{
   return ((operation >= 0) && (operation < static_cast<int>(sizeof(OPERATION_NAMES) / sizeof(OPERATION_NAMES[0]))))
             ? OPERATION_NAMES[operation]
             : L"equal";
}

static json_t *EventNameToJson(uint32_t code)
{
   wchar_t name[MAX_EVENT_NAME];
   EventNameFromCode(code, name);
   return json_string_w(name);
}

json_t *DCTableThreshold::toJson() const
{
   json_t *root = json_object();
   json_object_set_new(root, "id", json_integer(m_id));
   json_t *groups = json_array();
   for (const DCTableConditionGroup &group : m_groups)
   {
      json_t *conditions = json_array();
      for (const DCTableCondition &condition : group.getConditions())
      {
         json_t *element = json_object();
         json_object_set_new(element, "column", json_string_w(condition.getColumn()));
         json_object_set_new(element, "operation", json_string_w(OperationName(condition.getOperation())));
         json_object_set_new(element, "value", json_string_w(condition.getValue()));
         json_array_append_new(conditions, element);
      }
      json_t *element = json_object();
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
