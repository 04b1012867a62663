// Standing checks of AI operators: scripts an operator keeps so the server
// can watch a condition without asking the model. They are created, changed
// and deleted by people and by the model (which cannot touch a locked
// check), compiled when their source changes and never run yet.
#include "ai-operator-instance.h"
#include "ovcore-ai-operators.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovsl-compiler.h>
#include <ovsl-program.h>

#include <atomic>
#include <memory>
#include <strings.h>

namespace
{
constexpr uint32_t CHECK_FIELD_STRIDE = 30;
constexpr uint32_t LEAST_INTERVAL = 30;
constexpr int ACTION_WAKE = 0;
constexpr int ACTION_OBSERVE = 1;

std::atomic<uint32_t> s_lastCheckId{0};

uint32_t Refuse(std::string *errorText, const char *reason, uint32_t rcc = RCC_INVALID_ARGUMENT)
{
   if (errorText != nullptr)
      *errorText = reason;
   return rcc;
}

// The action as 0 or 1, or as "wake" or "observe" in any letter case; -1 otherwise.
int ReadAction(json_t *member)
{
   if (json_is_integer(member) && ((json_integer_value(member) == ACTION_WAKE) || (json_integer_value(member) == ACTION_OBSERVE)))
      return static_cast<int>(json_integer_value(member));
   if (json_is_string(member) && (strcasecmp(json_string_value(member), "wake") == 0))
      return ACTION_WAKE;
   if (json_is_string(member) && (strcasecmp(json_string_value(member), "observe") == 0))
      return ACTION_OBSERVE;
   return -1;
}

// The compiler's message when the source does not compile, else empty.
std::string CompileError(const std::string &source)
{
   OVSL_CompilationDiagnostic diagnostic;
   std::unique_ptr<OVSL_Program> program(OVSLCompile(source.c_str(), nullptr, &diagnostic));
   return (program != nullptr) ? std::string() : AIUtf8Text(diagnostic.errorText.cstr());
}

const char *ObjectRefusal(uint32_t objectId, uint32_t userId)
{
   auto object = FindObjectById(objectId);
   if (object == nullptr)
      return "object does not exist";
   if (!object->checkAccessRights(userId, OBJECT_ACCESS_READ))
      return "owner account of the AI operator instance has no read access to object";
   return nullptr;
}

// Validates every member before it applies any; the caller holds the
// operator's lock and names the owner, whose read access an object needs.
uint32_t ApplyCheckRequest(AIOperatorCheck *check, json_t *request, bool byModel, uint32_t userId, std::string *errorText)
{
   if (byModel && check->locked)
      return Refuse(errorText, "check is locked", RCC_ACCESS_DENIED);
   bool hasName, hasDescription, hasSource, hasInterval, hasObject, hasCooldown, hasRenotify, hasEnabled, hasLocked = false;
   std::string name, description, source;
   uint32_t interval, objectId, cooldown, renotify;
   bool enabled, locked;
   if (!ReadAIOptionalString(request, "name", &hasName, &name) || (hasName && name.empty()))
      return Refuse(errorText, "name must be a non-empty string");
   if (!ReadAIOptionalString(request, "description", &hasDescription, &description))
      return Refuse(errorText, "description must be a string");
   if (!ReadAIOptionalString(request, "source", &hasSource, &source) || (hasSource && source.empty()))
      return Refuse(errorText, "source must be a non-empty string");
   if (!ReadAIOptionalCount(request, "interval", &hasInterval, &interval) ||
       !ReadAIOptionalCount(request, "objectId", &hasObject, &objectId) ||
       !ReadAIOptionalCount(request, "cooldown", &hasCooldown, &cooldown) ||
       !ReadAIOptionalCount(request, "renotifyInterval", &hasRenotify, &renotify))
      return Refuse(errorText, "interval, objectId, cooldown, and renotifyInterval must be non-negative 32 bit integers");
   json_t *actionMember = json_object_get(request, "action");
   int action = (actionMember != nullptr) ? ReadAction(actionMember) : check->action;
   if (action < 0)
      return Refuse(errorText, "action must be 'wake' or 'observe'");
   if (!ReadAIOptionalBoolean(request, "enabled", &hasEnabled, &enabled))
      return Refuse(errorText, "enabled must be a boolean");
   if (!byModel && !ReadAIOptionalBoolean(request, "locked", &hasLocked, &locked))
      return Refuse(errorText, "locked must be a boolean");
   if (hasObject && (objectId != 0) && (objectId != check->objectId))
   {
      const char *refusal = ObjectRefusal(objectId, userId);
      if (refusal != nullptr)
         return Refuse(errorText, refusal);
   }
   bool sourceChanged = hasSource && (source != check->source);
   if (sourceChanged)
   {
      std::string compileError = CompileError(source);
      if (!compileError.empty())
         return Refuse(errorText, compileError.c_str(), RCC_SCRIPT_COMPILATION_ERROR);
   }

   if (hasName)
      check->name = AIWideText(name).substr(0, AI_OPERATOR_MAX_NAME_LENGTH);
   if (hasDescription)
      check->description = AIWideText(description).substr(0, AI_OPERATOR_MAX_DESCRIPTION_LENGTH);
   if (sourceChanged)
   {
      check->source = source;
      check->compileError.clear();
      check->consecutiveErrors = 0;
   }
   else if (hasEnabled && enabled && !check->enabled)
   {
      check->consecutiveErrors = 0;
   }
   if (hasInterval)
      check->interval = std::max(interval, LEAST_INTERVAL);
   if (hasObject)
      check->objectId = objectId;
   check->action = action;
   if (hasCooldown)
      check->cooldown = cooldown;
   if (hasRenotify)
      check->renotifyInterval = renotify;
   if (hasEnabled)
      check->enabled = enabled;
   if (hasLocked)
      check->locked = locked;
   check->modified = time(nullptr);
   return RCC_SUCCESS;
}

const wchar_t *Author(bool byModel)
{
   return byModel ? L"model" : L"user";
}
} // namespace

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
   // Fields 13 to 16 and 18 (last run, verdict, fire, payload, run count)
   // stay 0: nothing runs a check yet.
   message->setField(baseId + 13, static_cast<int64_t>(0));
   message->setField(baseId + 14, static_cast<int16_t>(0));
   message->setField(baseId + 15, static_cast<int64_t>(0));
   message->setField(baseId + 16, L"");
   message->setField(baseId + 17, consecutiveErrors);
   message->setField(baseId + 18, static_cast<uint32_t>(0));
   message->setField(baseId + 19, static_cast<int64_t>(created));
   message->setField(baseId + 20, static_cast<int64_t>(modified));
   message->setFieldFromUtf8String(baseId + 21, compileError.c_str());
}

uint32_t AIOperatorInstance::createCheck(json_t *request, bool byModel, uint32_t *checkId, std::string *errorText)
{
   json_t *name = json_object_get(request, "name");
   if (!json_is_string(name) || (*json_string_value(name) == 0))
      return Refuse(errorText, "name is required");
   json_t *source = json_object_get(request, "source");
   if (!json_is_string(source) || (*json_string_value(source) == 0))
      return Refuse(errorText, "source is required");

   std::lock_guard<std::recursive_mutex> lock(m_lock);
   int32_t limit = ConfigReadInt(L"AIOperator.Checks.MaxPerInstance", 32);
   if ((limit >= 1) && (m_checks.size() >= static_cast<size_t>(limit)))
      return Refuse(errorText, "check limit for this instance is reached; delete a check that is no longer needed first",
                    RCC_RESOURCE_NOT_AVAILABLE);
   time_t now = time(nullptr);
   AIOperatorCheck check{};
   check.id = ++s_lastCheckId;
   check.instanceId = m_id;
   check.createdByModel = byModel;
   check.created = now;
   check.modified = now;
   uint32_t rcc = ApplyCheckRequest(&check, request, byModel, m_ownerUserId, errorText);
   if (rcc != RCC_SUCCESS)
      return rcc;
   m_checks.push_back(check);
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"AI operator [%u] \"%ls\": standing check [%u] \"%ls\" created by %ls", m_id, m_name.c_str(),
                   check.id, check.name.c_str(), Author(byModel));
   if (checkId != nullptr)
      *checkId = check.id;
   return RCC_SUCCESS;
}

uint32_t AIOperatorInstance::modifyCheck(uint32_t checkId, json_t *request, bool byModel, std::string *errorText)
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   auto check = std::find_if(m_checks.begin(), m_checks.end(), [checkId](const AIOperatorCheck &c) { return c.id == checkId; });
   if (check == m_checks.end())
      return RCC_NO_SUCH_LOG_RECORD;
   uint32_t rcc = ApplyCheckRequest(&*check, request, byModel, m_ownerUserId, errorText);
   if (rcc == RCC_SUCCESS)
      ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"AI operator [%u] \"%ls\": standing check [%u] \"%ls\" modified by %ls", m_id,
                      m_name.c_str(), checkId, check->name.c_str(), Author(byModel));
   return rcc;
}

uint32_t AIOperatorInstance::deleteCheck(uint32_t checkId, bool byModel)
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   auto check = std::find_if(m_checks.begin(), m_checks.end(), [checkId](const AIOperatorCheck &c) { return c.id == checkId; });
   if (check == m_checks.end())
      return RCC_NO_SUCH_LOG_RECORD;
   if (byModel && check->locked)
      return RCC_ACCESS_DENIED;
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"AI operator [%u] \"%ls\": standing check [%u] \"%ls\" deleted by %ls", m_id, m_name.c_str(),
                   checkId, check->name.c_str(), Author(byModel));
   m_checks.erase(check);
   return RCC_SUCCESS;
}

void AIOperatorInstance::fillCheckListMessage(OVCPMessage *message) const
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   uint32_t fieldId = VID_LIST_BASE;
   for (const auto &check : m_checks)
   {
      check.fillMessage(message, fieldId);
      fieldId += CHECK_FIELD_STRIDE;
   }
   message->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(m_checks.size()));
}

uint32_t CreateAIOperatorCheck(uint32_t instanceId, json_t *request, bool byModel, uint32_t *checkId, std::string *errorText)
{
   auto instance = FindAIOperatorInstance(instanceId);
   return (instance != nullptr) ? instance->createCheck(request, byModel, checkId, errorText) : RCC_NO_SUCH_AI_INSTANCE;
}

uint32_t ModifyAIOperatorCheck(uint32_t instanceId, uint32_t checkId, json_t *request, bool byModel, std::string *errorText)
{
   auto instance = FindAIOperatorInstance(instanceId);
   return (instance != nullptr) ? instance->modifyCheck(checkId, request, byModel, errorText) : RCC_NO_SUCH_AI_INSTANCE;
}

uint32_t DeleteAIOperatorCheck(uint32_t instanceId, uint32_t checkId, bool byModel)
{
   auto instance = FindAIOperatorInstance(instanceId);
   return (instance != nullptr) ? instance->deleteCheck(checkId, byModel) : RCC_NO_SUCH_AI_INSTANCE;
}

uint32_t FillAIOperatorChecksMessage(uint32_t instanceId, OVCPMessage *message)
{
   auto instance = FindAIOperatorInstance(instanceId);
   if (instance == nullptr)
      return RCC_NO_SUCH_AI_INSTANCE;
   instance->fillCheckListMessage(message);
   return RCC_SUCCESS;
}
