// A threshold in JSON: the object an import or the web API makes one from
// or changes one with, the export record and the full form with its state.
// Events travel by name, so a record names the events of this server's
// templates; a name this server does not know takes the default events.
#include "ovcore-datacoll-threshold.h"

#include "json-member-readers.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-events.h"

#include <ovjson.h>
#include <ovsrv-dci-types.h>

namespace
{
uint32_t ReadEventCode(json_t *value, const wchar_t *defaultName, uint32_t defaultCode)
{
   return EventCodeFromName(json_is_string(value) ? String(json_string_value(value)).cstr() : defaultName, defaultCode);
}

// Older records give the sample count as "param1".
int64_t ReadSampleCount(json_t *json)
{
   json_t *value = json_object_get(json, "sampleCount");
   if (value != nullptr)
      return json_is_integer(value) ? json_integer_value(value) : 0;
   return json_object_get_integer_or(json, "param1", 1);
}

json_t *EventName(uint32_t code)
{
   wchar_t name[MAX_EVENT_NAME];
   EventNameFromCode(code, name);
   return json_string_w(name);
}
} // namespace

Threshold::Threshold(json_t *json, const DCItem *dci)
{
   createId();
   associate(dci);
   m_eventCode = ReadEventCode(json_object_get(json, "activationEvent"), L"SYS_THRESHOLD_REACHED", SYS_THRESHOLD_REACHED);
   m_rearmEventCode = ReadEventCode(json_object_get(json, "deactivationEvent"), L"SYS_THRESHOLD_REARMED", SYS_THRESHOLD_REARMED);
   int code;
   if (ReadJsonCode(json_object_get(json, "function"), g_dciThresholdFunctionNames, &code))
      m_function = static_cast<uint8_t>(code);
   if (ReadJsonCode(json_object_get(json, "condition"), g_dciThresholdOperationNames, &code))
      m_operation = static_cast<uint8_t>(code);
   setValue(json_object_get_text(json, "value").cstr());
   setSampleCount(ReadSampleCount(json));
   m_deactivationSampleCount = static_cast<int32_t>(json_object_get_integer_or(json, "deactivationSampleCount", 1));
   setScript(json_object_get_text(json, "script").cstr());
   m_disabled = json_boolean_or(json_object_get(json, "disabled"), false);
   m_regenerateOnValueChange = json_boolean_or(json_object_get(json, "regenerateOnValueChange"), false);
   m_repeatInterval = static_cast<int32_t>(json_object_get_integer_or(json, "repeatInterval", -1));
}

void Threshold::updateFromJson(json_t *json)
{
   json_t *value = json_object_get(json, "activationEvent");
   if (json_is_string(value))
      m_eventCode = ReadEventCode(value, nullptr, m_eventCode);
   value = json_object_get(json, "deactivationEvent");
   if (json_is_string(value))
      m_rearmEventCode = ReadEventCode(value, nullptr, m_rearmEventCode);

   int code;
   if (ReadJsonCode(json_object_get(json, "function"), g_dciThresholdFunctionNames, &code))
      m_function = static_cast<uint8_t>(code);
   if (ReadJsonCode(json_object_get(json, "condition"), g_dciThresholdOperationNames, &code))
      m_operation = static_cast<uint8_t>(code);

   value = json_object_get(json, "value");
   if (json_is_string(value))
      setValue(String(json_string_value(value)).cstr());

   value = json_object_get(json, "sampleCount");
   if (value == nullptr)
      value = json_object_get(json, "param1");
   if (json_is_integer(value))
      setSampleCount(json_integer_value(value));

   value = json_object_get(json, "deactivationSampleCount");
   if (value != nullptr)
      setDeactivationSampleCount(static_cast<int32_t>(json_integer_or(value, m_deactivationSampleCount)));
   value = json_object_get(json, "repeatInterval");
   if (value != nullptr)
      m_repeatInterval = static_cast<int32_t>(json_integer_or(value, m_repeatInterval));
   m_regenerateOnValueChange = json_boolean_or(json_object_get(json, "regenerateOnValueChange"), m_regenerateOnValueChange);
   m_disabled = json_boolean_or(json_object_get(json, "disabled"), m_disabled);

   value = json_object_get(json, "script");
   if (json_is_string(value))
      setScript(String(json_string_value(value)).cstr());
}

bool JsonThresholdSampleCountInRange(json_t *threshold)
{
   return IsThresholdSampleCountInRange(ReadSampleCount(threshold));
}

bool JsonThresholdSampleCountsInRange(json_t *thresholds)
{
   size_t i;
   json_t *element;
   json_array_foreach(thresholds, i, element)
   {
      if (!JsonThresholdSampleCountInRange(element))
         return false;
   }
   return true;
}

json_t *Threshold::createExportRecord() const
{
   json_t *record = json_object();
   json_object_set_new(record, "id", json_integer(m_id));
   json_object_set_new(record, "function", json_integer(m_function));
   json_object_set_new(record, "condition", json_integer(m_operation));
   json_object_set_new(record, "value", json_string_w(m_value.getString()));
   json_object_set_new(record, "activationEvent", EventName(m_eventCode));
   json_object_set_new(record, "deactivationEvent", EventName(m_rearmEventCode));
   json_object_set_new(record, "sampleCount", json_integer(m_sampleCount));
   json_object_set_new(record, "deactivationSampleCount", json_integer(m_deactivationSampleCount));
   json_object_set_new(record, "repeatInterval", json_integer(m_repeatInterval));
   json_object_set_new(record, "script", json_string_w(m_scriptSource.cstr()));
   json_object_set_new(record, "regenerateOnValueChange", json_boolean(m_regenerateOnValueChange));
   return record;
}

json_t *Threshold::toJson() const
{
   json_t *root = json_object();
   json_object_set_new(root, "id", json_integer(m_id));
   json_object_set_new(root, "targetId", json_integer(m_targetId));
   json_object_set_new(root, "activationEvent", EventName(m_eventCode));
   json_object_set_new(root, "deactivationEvent", EventName(m_rearmEventCode));
   json_object_set_new(root, "value", json_string_w(m_value.getString()));
   json_object_set_new(root, "function", json_string_w(CodeToText(m_function, g_dciThresholdFunctionNames, L"last")));
   json_object_set_new(root, "condition", json_string_w(CodeToText(m_operation, g_dciThresholdOperationNames, L"equal")));
   json_object_set_new(root, "dataType", json_string_w(CodeToText(m_dataType, g_dciDataTypeNames, L"int32")));
   json_object_set_new(root, "currentSeverity", json_string_w(CodeToText(m_currentSeverity, g_severityNames, L"normal")));
   json_object_set_new(root, "sampleCount", json_integer(m_sampleCount));
   json_object_set_new(root, "deactivationSampleCount", json_integer(m_deactivationSampleCount));
   json_object_set_new(root, "script", json_string_w(m_scriptSource.cstr()));
   json_object_set_new(root, "isReached", json_boolean(m_isReached));
   json_object_set_new(root, "disabled", json_boolean(m_disabled));
   json_object_set_new(root, "numMatches", json_integer(m_numMatches));
   json_object_set_new(root, "numClearMatches", json_integer(m_numClearMatches));
   json_object_set_new(root, "repeatInterval", json_integer(m_repeatInterval));
   json_object_set_new(root, "lastEventTimestamp", json_integer(static_cast<json_int_t>(m_lastEventTimestamp)));
   json_object_set_new(root, "lastEventMessage", m_lastEventMessage.isEmpty() ? json_null() : json_string_w(m_lastEventMessage.cstr()));
   json_object_set_new(root, "regenerateOnValueChange", json_boolean(m_regenerateOnValueChange));
   return root;
}
