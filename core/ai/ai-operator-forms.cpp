// The forms in which clients, the web API and scripts read AI operators:
// the message fields of the operator list, the JSON objects, the console
// line, and the history of standing instructions as message records and
// JSON.
#include "ai-operator-instance.h"
#include "ovcore-ai-operators.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovrcc.h>
#include <ovsrvconsole.h>
#include <ovtext.h>

#include <memory>
#include <vector>

namespace
{
// Distance between the first fields of two operators in a message. fillMessage uses offsets 0 to
// 26, so 27 to 29 are free; a field at offset 30 would overwrite the next operator's id.
constexpr uint32_t OPERATOR_FIELD_STRIDE = 30;
// Each history record uses offsets 0 to 3 of its ten.
constexpr uint32_t HISTORY_FIELD_STRIDE = 10;

// Zero stands for a time that is not set and becomes JSON null, so readers do not see a date in
// 1970.
json_t *OperatorTimeJson(time_t t)
{
   return (t != 0) ? json_string(FormatISO8601Timestamp(t).c_str()) : json_null();
}

// Turns empty text into null. toJson uses it for the description and the last explanation, while
// its other texts stay empty strings.
json_t *OperatorTextJson(const std::wstring &text)
{
   return text.empty() ? json_null() : json_string(AIUtf8Text(text).c_str());
}

// Null when no operator has the id.
std::unique_ptr<std::vector<AIInstructionRecord>> OperatorHistory(uint32_t id)
{
   // Tested first so that an unknown operator gives null, while a known one without history gives
   // an empty list; both callers rely on the difference.
   if (GetAIOperatorInstance(id) == nullptr)
      return nullptr;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // The records are read into memory so that the connection goes back to the pool before the
   // message or JSON is built.
   auto records = std::make_unique<std::vector<AIInstructionRecord>>(ReadAIInstructionHistory(hdb, id));
   DBConnectionPoolReleaseConnection(hdb);
   return records;
}
} // namespace

// The offsets are a contract with the clients that read the message: an existing one must keep its
// meaning, and a new field belongs after the last.
void AIOperatorInstance::fillMessage(OVCPMessage *message, uint32_t baseId) const
{
   // One lock over all the fields keeps an iteration or an edit from mixing old and new values
   // within one operator.
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   message->setField(baseId, m_id);
   message->setField(baseId + 1, m_name.c_str());
   message->setField(baseId + 2, m_description.c_str());
   message->setField(baseId + 3, m_ownerUserId);
   message->setField(baseId + 4, static_cast<int16_t>(m_enabled ? 1 : 0));
   message->setField(baseId + 5, static_cast<int16_t>(m_executing ? 1 : 0));
   // Members kept as UTF-8 go through setFieldFromUtf8String, while wide strings such as the name
   // go through setField.
   message->setFieldFromUtf8String(baseId + 6, m_scopeFilter.c_str());
   message->setFieldFromUtf8String(baseId + 7, m_modelSlot.c_str());
   message->setField(baseId + 8, m_minInterval);
   message->setField(baseId + 9, m_maxInterval);
   message->setField(baseId + 10, m_dailyTokenBudget);
   message->setField(baseId + 11, m_tokensUsed);
   message->setFieldFromUtf8String(baseId + 12, m_personaPrompt.c_str());
   message->setField(baseId + 13, m_currentFocus.c_str());
   message->setFieldFromUtf8String(baseId + 14, m_watchList.c_str());
   message->setFieldFromUtf8String(baseId + 15, m_memento.c_str());
   message->setField(baseId + 16, m_observationRetentionDays);
   message->setField(baseId + 17, m_observationMaxRecords);
   // Times are widened to 64 bits whatever the size of time_t. An unset time is sent as 0 here,
   // where toJson gives null.
   message->setField(baseId + 18, static_cast<int64_t>(m_lastExecutionTime));
   message->setField(baseId + 19, static_cast<int64_t>(m_nextExecutionTime));
   message->setField(baseId + 20, m_iteration);
   message->setField(baseId + 21, m_consecutiveFailures);
   message->setField(baseId + 22, m_lastExplanation.c_str());
   message->setField(baseId + 23, static_cast<int64_t>(m_created));
   message->setField(baseId + 24, static_cast<int64_t>(m_modified));
   message->setFieldFromUtf8String(baseId + 25, m_instructions.c_str());
   message->setField(baseId + 26, static_cast<int16_t>(m_instructionsLocked ? 1 : 0));
}

// Returns a new object that the caller must release. json_object_set_new takes over each value's
// reference, so the values need no release of their own.
json_t *AIOperatorInstance::toJson() const
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   json_t *object = json_object();
   json_object_set_new(object, "id", json_integer(m_id));
   json_object_set_new(object, "name", json_string(AIUtf8Text(m_name).c_str()));
   json_object_set_new(object, "description", OperatorTextJson(m_description));
   json_object_set_new(object, "ownerUserId", json_integer(m_ownerUserId));
   json_object_set_new(object, "enabled", json_boolean(m_enabled));
   json_object_set_new(object, "executing", json_boolean(m_executing));
   json_object_set_new(object, "scopeFilter", json_string(m_scopeFilter.c_str()));
   json_object_set_new(object, "modelSlot", json_string(m_modelSlot.c_str()));
   json_object_set_new(object, "minInterval", json_integer(m_minInterval));
   json_object_set_new(object, "maxInterval", json_integer(m_maxInterval));
   json_object_set_new(object, "dailyTokenBudget", json_integer(m_dailyTokenBudget));
   // The same counter that fillMessage sends at offset 11, under a key that names the day.
   json_object_set_new(object, "tokensUsedToday", json_integer(m_tokensUsed));
   json_object_set_new(object, "personaPrompt", json_string(m_personaPrompt.c_str()));
   json_object_set_new(object, "currentFocus", json_string(AIUtf8Text(m_currentFocus).c_str()));
   json_object_set_new(object, "watchList", json_string(m_watchList.c_str()));
   json_object_set_new(object, "memento", json_string(m_memento.c_str()));
   json_object_set_new(object, "observationRetentionDays", json_integer(m_observationRetentionDays));
   json_object_set_new(object, "observationMaxRecords", json_integer(m_observationMaxRecords));
   json_object_set_new(object, "instructions", json_string(m_instructions.c_str()));
   json_object_set_new(object, "instructionsLocked", json_boolean(m_instructionsLocked));
   json_object_set_new(object, "lastExecutionTime", OperatorTimeJson(m_lastExecutionTime));
   json_object_set_new(object, "nextExecutionTime", OperatorTimeJson(m_nextExecutionTime));
   json_object_set_new(object, "iteration", json_integer(m_iteration));
   json_object_set_new(object, "consecutiveFailures", json_integer(m_consecutiveFailures));
   json_object_set_new(object, "lastExplanation", OperatorTextJson(m_lastExplanation));
   json_object_set_new(object, "created", OperatorTimeJson(m_created));
   json_object_set_new(object, "modified", OperatorTimeJson(m_modified));
   return object;
}

void FillAIOperatorListMessage(OVCPMessage *message)
{
   // The fields and the final count come from this one list, so an operator added or removed
   // meanwhile cannot make them disagree. The third operator's fields start at VID_LIST_BASE + 60.
   std::vector<std::shared_ptr<AIOperatorInstance>> snapshot = GetAIOperatorInstances();
   uint32_t fieldId = VID_LIST_BASE;
   for (const auto &instance : snapshot)
   {
      instance->fillMessage(message, fieldId);
      fieldId += OPERATOR_FIELD_STRIDE;
   }
   message->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(snapshot.size()));
}

// Returns null for an unknown id; otherwise the caller owns the returned object.
json_t *GetAIOperatorInstanceAsJson(uint32_t id)
{
   auto instance = GetAIOperatorInstance(id);
   return (instance != nullptr) ? instance->toJson() : nullptr;
}

json_t *GetAIOperatorInstancesAsJson()
{
   // With no operators the result is an empty array, not null.
   json_t *list = json_array();
   for (const auto &instance : GetAIOperatorInstances())
      json_array_append_new(list, instance->toJson());
   return list;
}

uint32_t FillAIOperatorInstructionsHistoryMessage(uint32_t id, OVCPMessage *message)
{
   // An unknown operator is refused before any field is set, so the message is left untouched. A
   // known one without history succeeds with a count of 0.
   auto records = OperatorHistory(id);
   if (records == nullptr)
      return RCC_NO_SUCH_AI_INSTANCE;
   uint32_t fieldId = VID_LIST_BASE;
   for (const AIInstructionRecord &record : *records)
   {
      message->setField(fieldId, record.recordId);
      message->setField(fieldId + 1, record.iteration);
      message->setField(fieldId + 2, static_cast<int64_t>(record.changed));
      message->setFieldFromUtf8String(fieldId + 3, record.previousText.c_str());
      fieldId += HISTORY_FIELD_STRIDE;
   }
   message->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(records->size()));
   return RCC_SUCCESS;
}

json_t *GetAIOperatorInstructionsHistoryAsJson(uint32_t id)
{
   // Null means an unknown operator; an empty history gives an empty array.
   auto records = OperatorHistory(id);
   if (records == nullptr)
      return nullptr;
   json_t *list = json_array();
   for (const AIInstructionRecord &record : *records)
      json_array_append_new(list, json_pack("{s:I,s:I,s:o,s:s}", "id", static_cast<json_int_t>(record.recordId), "iteration",
                                            static_cast<json_int_t>(record.iteration), "timestamp", OperatorTimeJson(record.changed),
                                            "previousText", record.previousText.c_str()));
   return list;
}

void AIOperatorInstance::printConsoleLine(ServerConsole *console) const
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   // Two buffers are needed because both formatted times are used in the same printf call.
   wchar_t lastTime[TIMESTAMP_TEXT_SIZE], nextTime[TIMESTAMP_TEXT_SIZE];
   const wchar_t *last = (m_lastExecutionTime > 0) ? FormatTimestamp(m_lastExecutionTime, lastTime) : L"never";
   // A disabled operator shows never even if a next execution time is still stored.
   const wchar_t *next = m_enabled ? FormatTimestamp(m_nextExecutionTime, nextTime) : L"never";
   int enabledChecks = 0;
   // getCheckCount locks m_lock a second time on this thread, which the recursive mutex allows.
   // Three enabled checks out of five are printed as 3/5.
   int checks = getCheckCount(&enabledChecks);
   console->printf(L" %-6u | %-24ls | %-8ls | %-9ls | %-20ls | %-20ls | %9u | %12u | %3d/%-3d\n", m_id, m_name.c_str(), m_enabled ? L"yes" : L"no",
                   m_executing ? L"running" : L"idle", last, next, m_iteration, static_cast<uint32_t>(m_tokensUsed), enabledChecks, checks);
}
