// The forms in which clients, the web API and the model read standing
// checks: the message fields of the check list, the JSON objects, and the
// compact block of the operator's prompt.
#include "ai-operator-instance.h"
#include "ovcore-ai-operators.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovtext.h>

namespace
{
constexpr uint32_t CHECK_FIELD_STRIDE = 30;

json_t *TimeJson(int64_t t)
{
   return (t != 0) ? json_string(FormatISO8601Timestamp(t).c_str()) : json_null();
}

json_t *WideJson(const std::wstring &text)
{
   return json_string(AIUtf8Text(text).c_str());
}

const char *ActionName(int action)
{
   return (action == 1) ? "observe" : "wake";
}
} // namespace

json_t *AIOperatorCheck::toJson() const
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(id));
   json_object_set_new(json, "instanceId", json_integer(instanceId));
   json_object_set_new(json, "name", WideJson(name));
   json_object_set_new(json, "description", description.empty() ? json_null() : WideJson(description));
   json_object_set_new(json, "enabled", json_boolean(enabled));
   json_object_set_new(json, "locked", json_boolean(locked));
   json_object_set_new(json, "createdBy", json_string(createdByModel ? "model" : "human"));
   json_object_set_new(json, "source", json_string(source.c_str()));
   json_object_set_new(json, "interval", json_integer(interval));
   json_object_set_new(json, "objectId", json_integer(objectId));
   json_object_set_new(json, "action", json_string(ActionName(action)));
   json_object_set_new(json, "cooldown", json_integer(cooldown));
   json_object_set_new(json, "renotifyInterval", json_integer(renotifyInterval));
   json_object_set_new(json, "lastRun", TimeJson(lastRun));
   json_object_set_new(json, "lastVerdict", json_string(AICheckVerdictName(lastVerdict)));
   json_object_set_new(json, "lastFire", TimeJson(lastFire));
   json_object_set_new(json, "lastPayload", json_string(lastPayload.c_str()));
   json_object_set_new(json, "consecutiveErrors", json_integer(consecutiveErrors));
   json_object_set_new(json, "runCount", json_integer(runCount));
   json_object_set_new(json, "compileError", compileError.empty() ? json_null() : json_string(compileError.c_str()));
   json_object_set_new(json, "created", TimeJson(created));
   json_object_set_new(json, "modified", TimeJson(modified));
   return json;
}

json_t *AIOperatorCheck::toPromptJson() const
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(id));
   json_object_set_new(json, "name", WideJson(name));
   if (!description.empty())
      json_object_set_new(json, "description", WideJson(description));
   json_object_set_new(json, "interval", json_integer(interval));
   if (objectId != 0)
      json_object_set_new(json, "object_id", json_integer(objectId));
   json_object_set_new(json, "action", json_string(ActionName(action)));
   json_object_set_new(json, "enabled", json_boolean(enabled));
   json_object_set_new(json, "locked", json_boolean(locked));
   json_object_set_new(json, "last_verdict", json_string(AICheckVerdictName(lastVerdict)));
   if (lastRun != 0)
      json_object_set_new(json, "last_run", TimeJson(lastRun));
   if (lastFire != 0)
      json_object_set_new(json, "last_fire", TimeJson(lastFire));
   if (consecutiveErrors != 0)
      json_object_set_new(json, "consecutive_errors", json_integer(consecutiveErrors));
   if (lastVerdict == AICheckVerdict::ERROR)
   {
      json_t *payload = json_loads(lastPayload.c_str(), 0, nullptr);
      json_t *error = json_object_get(payload, "error");
      if (error != nullptr)
         json_object_set(json, "last_error", error);
      json_decref(payload);
   }
   return json;
}

void AIOperatorCheck::fillMessage(OVCPMessage *message, uint32_t baseId) const
{
   message->setField(baseId, id);
   message->setField(baseId + 1, instanceId);
   message->setField(baseId + 2, name.c_str());
   message->setField(baseId + 3, description.c_str());
   message->setField(baseId + 4, static_cast<int16_t>(enabled ? 1 : 0));
   message->setField(baseId + 5, static_cast<int16_t>(locked ? 1 : 0));
   message->setField(baseId + 6, static_cast<int16_t>(createdByModel ? 1 : 0));
   message->setFieldFromUtf8String(baseId + 7, source.c_str());
   message->setField(baseId + 8, interval);
   message->setField(baseId + 9, objectId);
   message->setField(baseId + 10, static_cast<int16_t>(action));
   message->setField(baseId + 11, cooldown);
   message->setField(baseId + 12, renotifyInterval);
   message->setField(baseId + 13, lastRun);
   message->setField(baseId + 14, static_cast<int16_t>(lastVerdict));
   message->setField(baseId + 15, lastFire);
   message->setFieldFromUtf8String(baseId + 16, lastPayload.c_str());
   message->setField(baseId + 17, consecutiveErrors);
   message->setField(baseId + 18, runCount);
   message->setField(baseId + 19, static_cast<int64_t>(created));
   message->setField(baseId + 20, static_cast<int64_t>(modified));
   message->setFieldFromUtf8String(baseId + 21, compileError.c_str());
}

void AIOperatorInstance::fillCheckListMessage(OVCPMessage *message) const
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   uint32_t fieldId = VID_LIST_BASE;
   for (const auto &check : m_checks)
   {
      check->fillMessage(message, fieldId);
      fieldId += CHECK_FIELD_STRIDE;
   }
   message->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(m_checks.size()));
}

json_t *AIOperatorInstance::getCheckAsJson(uint32_t checkId) const
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   int index = findCheckIndex(checkId);
   return (index >= 0) ? m_checks[index]->toJson() : nullptr;
}

json_t *AIOperatorInstance::getChecksAsJson() const
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   json_t *list = json_array();
   for (const auto &check : m_checks)
      json_array_append_new(list, check->toJson());
   return list;
}

void AIOperatorInstance::appendChecksToPrompt(std::string &prompt) const
{
   if (m_checks.empty())
      return;
   json_t *list = json_array();
   for (const auto &check : m_checks)
      json_array_append_new(list, check->toPromptJson());
   char *text = json_dumps(list, JSON_COMPACT);
   prompt += "\n<checks>";
   prompt += (text != nullptr) ? text : "[]";
   prompt += "</checks>";
   free(text);
   json_decref(list);
}

json_t *GetAIOperatorCheckAsJson(uint32_t instanceId, uint32_t checkId)
{
   auto instance = GetAIOperatorInstance(instanceId);
   return (instance != nullptr) ? instance->getCheckAsJson(checkId) : nullptr;
}

json_t *GetAIOperatorChecksAsJson(uint32_t instanceId)
{
   auto instance = GetAIOperatorInstance(instanceId);
   return (instance != nullptr) ? instance->getChecksAsJson() : nullptr;
}

uint32_t FillAIOperatorChecksMessage(uint32_t instanceId, OVCPMessage *message)
{
   auto instance = GetAIOperatorInstance(instanceId);
   if (instance == nullptr)
      return RCC_NO_SUCH_AI_INSTANCE;
   instance->fillCheckListMessage(message);
   return RCC_SUCCESS;
}
