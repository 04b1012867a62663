// A standing check's record: its id from the process-wide counter, its
// settings changed from a request validated whole before any member is
// applied, and the state a run leaves.
#include "ai-operator-instance.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"

#include <ovrcc.h>

#include <algorithm>
#include <atomic>
#include <strings.h>

namespace
{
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

const char *ObjectRefusal(uint32_t objectId, uint32_t userId)
{
   auto object = FindObjectById(objectId);
   if (object == nullptr)
      return "object does not exist";
   if (!object->checkAccessRights(userId, OBJECT_ACCESS_READ))
      return "owner account of the AI operator instance has no read access to object";
   return nullptr;
}

// The request's members, read and validated before any is applied.
struct CheckChanges
{
   bool hasName, hasDescription, hasSource, hasInterval, hasObject, hasCooldown, hasRenotify, hasEnabled, hasLocked = false;
   std::string name, description, source;
   uint32_t interval, objectId, cooldown, renotify;
   bool enabled, locked;
   int action;

   uint32_t read(json_t *request, bool byModel, int currentAction, std::string *errorText)
   {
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
      action = (actionMember != nullptr) ? ReadAction(actionMember) : currentAction;
      if (action < 0)
         return Refuse(errorText, "action must be 'wake' or 'observe'");
      if (!ReadAIOptionalBoolean(request, "enabled", &hasEnabled, &enabled))
         return Refuse(errorText, "enabled must be a boolean");
      if (!byModel && !ReadAIOptionalBoolean(request, "locked", &hasLocked, &locked))
         return Refuse(errorText, "locked must be a boolean");
      return RCC_SUCCESS;
   }
};
} // namespace

uint32_t GetLastAICheckId()
{
   return s_lastCheckId;
}

void RaiseLastAICheckId(uint32_t id)
{
   uint32_t current = s_lastCheckId;
   while ((current < id) && !s_lastCheckId.compare_exchange_weak(current, id))
      ;
}

AIOperatorCheck::AIOperatorCheck(uint32_t instanceId, bool byModel)
    : id(++s_lastCheckId), instanceId(instanceId), createdByModel(byModel), created(AIOperatorClockNow()), modified(created)
{
}

uint32_t AIOperatorCheck::modifyFromJSON(json_t *request, bool byModel, uint32_t userId, std::string *errorText)
{
   if (byModel && locked)
      return Refuse(errorText, "check is locked", RCC_ACCESS_DENIED);
   CheckChanges changes;
   uint32_t rcc = changes.read(request, byModel, action, errorText);
   if (rcc != RCC_SUCCESS)
      return rcc;
   // A binding kept as it is was tested when it was made.
   if (changes.hasObject && (changes.objectId != 0) && (changes.objectId != objectId))
   {
      const char *refusal = ObjectRefusal(changes.objectId, userId);
      if (refusal != nullptr)
         return Refuse(errorText, refusal);
   }
   bool sourceChanged = changes.hasSource && (changes.source != source);
   std::shared_ptr<OVSL_Program> newProgram;
   if (sourceChanged)
   {
      std::string compilerMessage;
      newProgram = CompileAICheckScript(changes.source, &compilerMessage);
      if (newProgram == nullptr)
         return Refuse(errorText, compilerMessage.c_str(), RCC_SCRIPT_COMPILATION_ERROR);
   }

   if (changes.hasName)
      name = AIWideText(changes.name).substr(0, AI_OPERATOR_MAX_NAME_LENGTH);
   if (changes.hasDescription)
      description = AIWideText(changes.description).substr(0, AI_OPERATOR_MAX_DESCRIPTION_LENGTH);
   if (sourceChanged)
   {
      source = changes.source;
      program = newProgram;
      compileError.clear();
      consecutiveErrors = 0;
      // What the model wrote runs with read access only, whoever made the check.
      if (byModel)
         createdByModel = true;
   }
   else if (changes.hasEnabled && changes.enabled && !enabled)
   {
      consecutiveErrors = 0;
   }
   if (changes.hasInterval)
      interval = std::max(changes.interval, LEAST_INTERVAL);
   if (changes.hasObject)
      objectId = changes.objectId;
   action = changes.action;
   if (changes.hasCooldown)
      cooldown = changes.cooldown;
   if (changes.hasRenotify)
      renotifyInterval = changes.renotify;
   if (changes.hasEnabled)
      enabled = changes.enabled;
   if (changes.hasLocked)
      locked = changes.locked;
   modified = AIOperatorClockNow();
   return RCC_SUCCESS;
}

bool AIOperatorCheck::recordRun(int64_t now, const AICheckResult &result, AICheckTransition transition)
{
   lastRun = now;
   runCount++;
   switch (transition)
   {
   case AICheckTransition::SUPPRESSED:
      // Verdict and fire time stay, so the next fired run is a new edge
      // measured against the cooldown again.
      consecutiveErrors = 0;
      return false;
   case AICheckTransition::CLEARED:
      lastVerdict = AICheckVerdict::QUIET;
      consecutiveErrors = 0;
      return true;
   case AICheckTransition::FIRED:
   case AICheckTransition::RENOTIFIED:
      lastVerdict = AICheckVerdict::FIRED;
      lastFire = now;
      lastPayload = BuildAICheckPayload(result);
      consecutiveErrors = 0;
      return true;
   case AICheckTransition::ERROR:
      lastVerdict = AICheckVerdict::ERROR;
      lastPayload = BuildAICheckPayload(result);
      consecutiveErrors++;
      return true;
   default:
   {
      bool unchanged = (lastVerdict == result.verdict) && (consecutiveErrors == 0);
      lastVerdict = result.verdict;
      consecutiveErrors = 0;
      return !unchanged;
   }
   }
}
