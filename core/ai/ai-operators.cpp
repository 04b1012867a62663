// The AI operator store: the registry of operators in memory, their
// creation, change, reset and deletion, the history of their standing
// instructions and their message form.
#include "ovcore-ai.h"
#include "ai-operator-instance.h"
#include "ovcore-ai-operators.h"
#include "ovcore-kernel-configvars.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <algorithm>
#include <atomic>
#include <map>

namespace
{
constexpr uint32_t OPERATOR_FIELD_STRIDE = 30;
constexpr uint32_t HISTORY_FIELD_STRIDE = 10;
constexpr size_t MAX_MODEL_SLOT_BYTES = 63;
constexpr uint32_t LEAST_MIN_INTERVAL = 60;

std::mutex s_registryLock;
std::map<uint32_t, std::shared_ptr<AIOperatorInstance>> s_registry;
std::atomic<uint32_t> s_lastInstanceId{0};
std::atomic<int64_t> s_lastHistoryRecordId{0};

// Cuts the text to at most limit bytes without splitting a UTF-8 character;
// true when it was cut.
bool CutUtf8(std::string *text, size_t limit)
{
   if (text->size() <= limit)
      return false;
   size_t cut = limit;
   while ((cut > 0) && ((static_cast<unsigned char>((*text)[cut]) & 0xC0) == 0x80))
      cut--;
   text->resize(cut);
   return true;
}

// The request's members, read and validated before any is applied.
struct OperatorChanges
{
   bool hasName, hasDescription, hasScope, hasPersona, hasInstructions, hasLocked, hasOwner, hasSlot;
   bool hasMin, hasMax, hasBudget, hasRetention, hasMaxRecords, hasEnabled;
   std::string name, description, scope, persona, instructions, slot;
   bool locked, enabled;
   uint32_t owner, minInterval, maxInterval, budget, retention, maxRecords;

   bool read(json_t *request)
   {
      return ReadAIOptionalString(request, "name", &hasName, &name) && (!hasName || !name.empty()) &&
             ReadAIOptionalString(request, "description", &hasDescription, &description) &&
             ReadAIOptionalString(request, "scopeFilter", &hasScope, &scope) &&
             ReadAIOptionalString(request, "personaPrompt", &hasPersona, &persona) &&
             ReadAIOptionalString(request, "instructions", &hasInstructions, &instructions) &&
             ReadAIOptionalBoolean(request, "instructionsLocked", &hasLocked, &locked) &&
             ReadAIOptionalCount(request, "ownerUserId", &hasOwner, &owner) &&
             ReadAIOptionalString(request, "modelSlot", &hasSlot, &slot) &&
             ReadAIOptionalCount(request, "minInterval", &hasMin, &minInterval) &&
             ReadAIOptionalCount(request, "maxInterval", &hasMax, &maxInterval) &&
             ReadAIOptionalCount(request, "dailyTokenBudget", &hasBudget, &budget) &&
             ReadAIOptionalCount(request, "observationRetentionDays", &hasRetention, &retention) &&
             ReadAIOptionalCount(request, "observationMaxRecords", &hasMaxRecords, &maxRecords) &&
             ReadAIOptionalBoolean(request, "enabled", &hasEnabled, &enabled);
   }
};

std::wstring Cut(const std::wstring &text, size_t length)
{
   return text.substr(0, length);
}
} // namespace

AIOperatorInstance::AIOperatorInstance(const std::wstring &name, uint32_t ownerUserId)
    : m_id(++s_lastInstanceId), m_name(Cut(name, AI_OPERATOR_MAX_NAME_LENGTH)), m_ownerUserId(ownerUserId), m_created(time(nullptr)),
      m_modified(m_created)
{
}

uint32_t AIOperatorInstance::modifyFromJSON(json_t *request, uint32_t userId)
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   OperatorChanges changes;
   if (!changes.read(request))
      return RCC_INVALID_ARGUMENT;
   if (changes.hasOwner && (changes.owner != m_ownerUserId))
   {
      uint32_t rcc = CheckAIOperatorOwner(changes.owner, userId);
      if (rcc == RCC_ACCESS_DENIED)
         ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"AI operator [%u] \"%ls\": user [%u] is not allowed to set user [%u] as owner", m_id,
                         m_name.c_str(), userId, changes.owner);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   uint32_t minInterval = std::max(changes.hasMin ? changes.minInterval : m_minInterval, LEAST_MIN_INTERVAL);
   uint32_t maxInterval = changes.hasMax ? changes.maxInterval : m_maxInterval;
   if (maxInterval < minInterval)
      return RCC_INVALID_ARGUMENT;

   time_t now = time(nullptr);
   if (changes.hasName)
      m_name = Cut(AIWideText(changes.name), AI_OPERATOR_MAX_NAME_LENGTH);
   if (changes.hasDescription)
      m_description = Cut(AIWideText(changes.description), AI_OPERATOR_MAX_DESCRIPTION_LENGTH);
   if (changes.hasScope)
      m_scopeFilter = changes.scope;
   if (changes.hasPersona)
      m_personaPrompt = changes.persona;
   if (changes.hasLocked)
      m_instructionsLocked = changes.locked;
   if (changes.hasInstructions)
      setInstructions(changes.instructions.c_str(), now);
   if (changes.hasOwner && (changes.owner != m_ownerUserId))
   {
      ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"AI operator [%u] \"%ls\" owner changed from user [%u] to user [%u]", m_id, m_name.c_str(),
                      m_ownerUserId, changes.owner);
      m_ownerUserId = changes.owner;
   }
   if (changes.hasSlot)
   {
      m_modelSlot = changes.slot;
      CutUtf8(&m_modelSlot, MAX_MODEL_SLOT_BYTES);
   }
   m_minInterval = minInterval;
   m_maxInterval = maxInterval;
   if (changes.hasBudget)
      m_dailyTokenBudget = changes.budget;
   if (changes.hasRetention)
      m_observationRetentionDays = changes.retention;
   if (changes.hasMaxRecords)
      m_observationMaxRecords = changes.maxRecords;
   if (changes.hasEnabled)
      setEnabled(changes.enabled);
   m_modified = now;
   return RCC_SUCCESS;
}

void AIOperatorInstance::setEnabled(bool enabled)
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   if (m_enabled == enabled)
      return;
   m_enabled = enabled;
   m_modified = time(nullptr);
   if (enabled)
   {
      // Runs at the scheduler's next pass with a clean failure count.
      m_consecutiveFailures = 0;
      m_nextExecutionTime = m_modified;
   }
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"AI operator [%u] \"%ls\" %ls", m_id, m_name.c_str(), enabled ? L"enabled" : L"disabled");
}

void AIOperatorInstance::resetMemento()
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   time_t now = time(nullptr);
   setInstructions("", now);
   m_memento.clear();
   m_watchList.clear();
   m_currentFocus.clear();
   m_iteration = 0;
   m_modified = now;
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"AI operator [%u] \"%ls\" accumulated state reset", m_id, m_name.c_str());
}

uint32_t AIOperatorInstance::setInstructions(const char *text, time_t now)
{
   std::string newText = (text != nullptr) ? text : "";
   uint32_t cutLength = 0;
   size_t limit = static_cast<size_t>(std::max(ConfigReadInt(L"AIOperator.Instructions.MaxSize", 8192), 0));
   if ((limit != 0) && CutUtf8(&newText, limit))
      cutLength = static_cast<uint32_t>(newText.size());
   if (newText == m_instructions)
      return cutLength;

   m_instructionsHistory.push_back(AIInstructionRecord{++s_lastHistoryRecordId, m_iteration, now, m_instructions});
   size_t depth = static_cast<size_t>(std::max(ConfigReadInt(L"AIOperator.Instructions.HistoryDepth", 20), 0));
   if ((depth != 0) && (m_instructionsHistory.size() > depth))
      m_instructionsHistory.erase(m_instructionsHistory.begin(), m_instructionsHistory.end() - depth);
   m_instructions = newText;
   m_modified = now;
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 5, L"AI operator [%u] \"%ls\" standing instructions %ls (%d characters)", m_id, m_name.c_str(),
                   m_instructions.empty() ? L"cleared" : L"updated", static_cast<int>(m_instructions.size()));
   return cutLength;
}

void AIOperatorInstance::fillMessage(OVCPMessage *message, uint32_t baseId) const
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   message->setField(baseId, m_id);
   message->setField(baseId + 1, m_name.c_str());
   message->setField(baseId + 2, m_description.c_str());
   message->setField(baseId + 3, m_ownerUserId);
   message->setField(baseId + 4, static_cast<int16_t>(m_enabled ? 1 : 0));
   message->setField(baseId + 5, static_cast<int16_t>(0)); // no iteration is queued without a scheduler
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

uint32_t AIOperatorInstance::fillInstructionsHistoryMessage(OVCPMessage *message) const
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   uint32_t fieldId = VID_LIST_BASE;
   for (auto record = m_instructionsHistory.rbegin(); record != m_instructionsHistory.rend(); ++record, fieldId += HISTORY_FIELD_STRIDE)
   {
      message->setField(fieldId, record->recordId);
      message->setField(fieldId + 1, record->iteration);
      message->setField(fieldId + 2, static_cast<int64_t>(record->changed));
      message->setFieldFromUtf8String(fieldId + 3, record->previousText.c_str());
   }
   message->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(m_instructionsHistory.size()));
   return RCC_SUCCESS;
}

std::shared_ptr<AIOperatorInstance> FindAIOperatorInstance(uint32_t id)
{
   std::lock_guard<std::mutex> lock(s_registryLock);
   auto it = s_registry.find(id);
   return (it != s_registry.end()) ? it->second : nullptr;
}

std::vector<std::shared_ptr<AIOperatorInstance>> GetAIOperatorInstances()
{
   std::lock_guard<std::mutex> lock(s_registryLock);
   std::vector<std::shared_ptr<AIOperatorInstance>> snapshot;
   snapshot.reserve(s_registry.size());
   for (const auto &entry : s_registry)
      snapshot.push_back(entry.second);
   return snapshot;
}

uint32_t CreateAIOperatorInstance(json_t *request, uint32_t userId, uint32_t *id)
{
   json_t *name = json_object_get(request, "name");
   if (!json_is_string(name) || (*json_string_value(name) == 0))
      return RCC_INVALID_ARGUMENT;
   uint32_t owner;
   bool hasOwner;
   if (!ReadAIOptionalCount(request, "ownerUserId", &hasOwner, &owner))
      return RCC_INVALID_ARGUMENT;
   if (!hasOwner)
      owner = AIOperatorDefaultOwner();
   uint32_t rcc = CheckAIOperatorOwner(owner, userId);
   if (rcc == RCC_ACCESS_DENIED)
      ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4,
                      L"Cannot create AI operator instance \"%hs\": user [%u] is not allowed to set user [%u] as owner",
                      json_string_value(name), userId, owner);
   else if (rcc != RCC_SUCCESS)
      ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"Cannot create AI operator instance \"%hs\": owner user [%u] is not valid (RCC=%u)",
                      json_string_value(name), owner, rcc);
   if (rcc != RCC_SUCCESS)
      return rcc;

   auto instance = std::make_shared<AIOperatorInstance>(AIWideText(json_string_value(name)), owner);
   rcc = instance->modifyFromJSON(request, userId);
   if (rcc != RCC_SUCCESS)
      return rcc;
   if (json_object_get(request, "enabled") == nullptr)
      instance->setEnabled(true);
   {
      std::lock_guard<std::mutex> lock(s_registryLock);
      s_registry.emplace(instance->getId(), instance);
   }
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"Created AI operator instance [%u] \"%ls\"", instance->getId(), instance->getName().c_str());
   if (id != nullptr)
      *id = instance->getId();
   return RCC_SUCCESS;
}

uint32_t ModifyAIOperatorInstance(uint32_t id, json_t *request, uint32_t userId)
{
   auto instance = FindAIOperatorInstance(id);
   return (instance != nullptr) ? instance->modifyFromJSON(request, userId) : RCC_NO_SUCH_AI_INSTANCE;
}

uint32_t DeleteAIOperatorInstance(uint32_t id)
{
   std::shared_ptr<AIOperatorInstance> instance;
   {
      std::lock_guard<std::mutex> lock(s_registryLock);
      auto it = s_registry.find(id);
      if (it == s_registry.end())
         return RCC_NO_SUCH_AI_INSTANCE;
      instance = it->second;
      s_registry.erase(it);
   }
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"Deleted AI operator instance [%u] \"%ls\"", id, instance->getName().c_str());
   return RCC_SUCCESS;
}

uint32_t ResetAIOperatorInstanceMemento(uint32_t id)
{
   auto instance = FindAIOperatorInstance(id);
   if (instance == nullptr)
      return RCC_NO_SUCH_AI_INSTANCE;
   instance->resetMemento();
   return RCC_SUCCESS;
}

void FillAIOperatorListMessage(OVCPMessage *message)
{
   std::vector<std::shared_ptr<AIOperatorInstance>> snapshot;
   {
      std::lock_guard<std::mutex> lock(s_registryLock);
      for (const auto &[id, instance] : s_registry)
         snapshot.push_back(instance);
   }
   uint32_t fieldId = VID_LIST_BASE;
   for (const auto &instance : snapshot)
   {
      instance->fillMessage(message, fieldId);
      fieldId += OPERATOR_FIELD_STRIDE;
   }
   message->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(snapshot.size()));
}

uint32_t FillAIOperatorInstructionsHistoryMessage(uint32_t id, OVCPMessage *message)
{
   auto instance = FindAIOperatorInstance(id);
   return (instance != nullptr) ? instance->fillInstructionsHistoryMessage(message) : RCC_NO_SUCH_AI_INSTANCE;
}

// Nothing to start until this part of the assistant is stored and run.
void InitAIOperators() {}
