// The model's functions on its operator's standing checks: create-check,
// update-check, delete-check and test-check, usable only inside the
// operator's iteration. What the model writes is audited like a person's
// change, and its scripts run with the owner's read access only: text the
// model read must not become a script that changes things on its own.
#include "ai-operator-instance.h"
#include "ovcore-ai-functions.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-security-audit.h"

#include <ovrcc.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <strings.h>

namespace
{
const char *const OUTSIDE_ITERATION = "Error: this function can only be used during AI operator execution";

json_int_t IntegerArgument(json_t *value)
{
   if (json_is_integer(value))
      return json_integer_value(value);
   if (json_is_string(value))
      return strtoll(json_string_value(value), nullptr, 0);
   return json_is_true(value) ? 1 : 0;
}

bool BooleanArgument(json_t *value)
{
   if (json_is_string(value))
      return strcasecmp(json_string_value(value), "false") != 0;
   if (json_is_integer(value))
      return json_integer_value(value) != 0;
   return !json_is_false(value);
}

// Empty when the object can be bound, else the reply; *objectId 0 for none.
std::string ResolveCheckObject(json_t *arguments, uint32_t userId, uint32_t *objectId)
{
   std::shared_ptr<NetObj> object = FindObjectByNameOrId(arguments, "object", -1);
   if (object == nullptr)
      return "Error: object not found";
   if (!object->checkAccessRights(userId, OBJECT_ACCESS_READ))
      return "Error: access to object denied";
   *objectId = object->getId();
   return std::string();
}

// The model's arguments in the request form of a check change; empty when
// they convert, else the reply.
std::string ConvertAICheckArguments(json_t *arguments, uint32_t userId, json_t *request)
{
   for (const char *key : {"name", "description", "source", "action"})
   {
      json_t *value = json_object_get(arguments, key);
      if (value != nullptr)
         json_object_set(request, key, value);
   }
   const char *const counts[][2] = {{"interval", "interval"}, {"cooldown", "cooldown"}, {"renotify_interval", "renotifyInterval"}};
   for (const auto &count : counts)
   {
      json_t *value = json_object_get(arguments, count[0]);
      if (value != nullptr)
         json_object_set_new(request, count[1], json_integer(IntegerArgument(value)));
   }
   json_t *enabled = json_object_get(arguments, "enabled");
   if (enabled != nullptr)
      json_object_set_new(request, "enabled", json_boolean(BooleanArgument(enabled)));
   json_t *object = json_object_get(arguments, "object");
   if (object == nullptr)
      return std::string();
   const char *reference = json_is_string(object) ? json_string_value(object) : "";
   uint32_t objectId = 0;
   if ((*reference != 0) && (strcasecmp(reference, "none") != 0))
   {
      std::string refusal = ResolveCheckObject(arguments, userId, &objectId);
      if (!refusal.empty())
         return refusal;
   }
   json_object_set_new(request, "objectId", json_integer(objectId));
   return std::string();
}

std::string ErrorReply(uint32_t rcc, const std::string &errorText)
{
   switch (rcc)
   {
   case RCC_ACCESS_DENIED:
      return "Error: check is locked by administrator and cannot be modified or deleted";
   case RCC_DB_FAILURE:
      return "Error: cannot save check to database";
   case RCC_RESOURCE_NOT_AVAILABLE:
      return "Error: " + errorText;
   case RCC_SCRIPT_COMPILATION_ERROR:
      return "Error: script compilation failed: " + errorText;
   case RCC_NO_SUCH_LOG_RECORD:
      return "Error: check with given ID does not exist in this instance";
   default:
      return "Error: invalid check configuration: " + errorText;
   }
}

// 0 when the argument names no check.
uint32_t CheckIdArgument(json_t *arguments)
{
   json_t *id = json_object_get(arguments, "id");
   if (!json_is_integer(id) && !json_is_string(id) && !json_is_true(id))
      return 0;
   json_int_t value = IntegerArgument(id);
   return ((value > 0) && (value <= UINT32_MAX)) ? static_cast<uint32_t>(value) : 0;
}

void AuditModelChange(const AIOperatorInstance &instance, uint32_t checkId, const wchar_t *what)
{
   WriteAuditLog(L"SYSCFG", true, instance.getOwnerUserId(), nullptr, 0, 0,
                 L"Standing check [%u] of AI operator instance [%u] %ls by the model", checkId, instance.getId(), what);
}

// The arguments converted to a request and handed to the change; its reply.
std::string ChangeByModel(json_t *arguments, uint32_t userId, const std::function<std::string(json_t *request)> &change)
{
   json_t *request = json_object();
   std::string reply = ConvertAICheckArguments(arguments, userId, request);
   if (reply.empty())
      reply = change(request);
   json_decref(request);
   return reply;
}

std::string CreateCheck(json_t *arguments, uint32_t userId)
{
   auto instance = GetCurrentAIOperator();
   if (instance == nullptr)
      return OUTSIDE_ITERATION;
   return ChangeByModel(arguments, userId,
                        [&instance](json_t *request)
                        {
                           uint32_t checkId = 0;
                           std::string errorText;
                           uint32_t rcc = instance->createCheck(request, true, &checkId, &errorText);
                           if (rcc != RCC_SUCCESS)
                              return ErrorReply(rcc, errorText);
                           AuditModelChange(*instance, checkId, L"created");
                           return "Check created with ID " + std::to_string(checkId);
                        });
}

std::string UpdateCheck(json_t *arguments, uint32_t userId)
{
   auto instance = GetCurrentAIOperator();
   if (instance == nullptr)
      return OUTSIDE_ITERATION;
   uint32_t checkId = CheckIdArgument(arguments);
   if (checkId == 0)
      return "Error: id parameter is required";
   return ChangeByModel(arguments, userId,
                        [&instance, checkId](json_t *request)
                        {
                           std::string errorText;
                           uint32_t rcc = instance->modifyCheck(checkId, request, true, &errorText);
                           if (rcc != RCC_SUCCESS)
                              return ErrorReply(rcc, errorText);
                           AuditModelChange(*instance, checkId, L"modified");
                           return "Check " + std::to_string(checkId) + " updated";
                        });
}

std::string DeleteCheck(json_t *arguments, uint32_t)
{
   auto instance = GetCurrentAIOperator();
   if (instance == nullptr)
      return OUTSIDE_ITERATION;
   uint32_t checkId = CheckIdArgument(arguments);
   if (checkId == 0)
      return "Error: id parameter is required";
   uint32_t rcc = instance->deleteCheck(checkId, true);
   return (rcc == RCC_SUCCESS) ? "Check " + std::to_string(checkId) + " deleted" : ErrorReply(rcc, std::string());
}

std::string TestCheck(json_t *arguments, uint32_t userId)
{
   if (GetCurrentAIOperator() == nullptr)
      return OUTSIDE_ITERATION;
   json_t *source = json_object_get(arguments, "source");
   if (!json_is_string(source) || (*json_string_value(source) == 0))
      return "Error: source parameter is required";
   uint32_t objectId = 0;
   if (json_object_get(arguments, "object") != nullptr)
   {
      std::string refusal = ResolveCheckObject(arguments, userId, &objectId);
      if (!refusal.empty())
         return refusal;
   }
   std::string compileError;
   std::shared_ptr<OVSL_Program> program = CompileAICheckScript(json_string_value(source), &compileError);
   if (program == nullptr)
      return "Error: script compilation failed: " + compileError;
   AICheckResult result = ExecuteAICheckScript(program, objectId, L"test", ConfigReadULong(L"AIOperator.Checks.ExecutionTimeLimit", 10),
                                               userId, AICheckRights::OWNER_READ_ONLY);
   std::string reply = std::string("verdict=") + AICheckVerdictName(result.verdict);
   if (result.verdict == AICheckVerdict::ERROR)
      reply += "\nerror=" + result.error;
   if (result.verdict == AICheckVerdict::FIRED)
   {
      reply += "\ntitle=" + result.title + "\nseverity=" + std::to_string(result.severity);
      if (!result.details.empty())
         reply += "\ndetails=" + result.details;
   }
   return reply;
}

void RegisterFunctions()
{
   RegisterAIAssistantFunction(
       "create-check",
       "Create a standing check for this AI operator instance (available only during AI operator execution). A standing check is an OVSL "
       "script run by the server on schedule without LLM involvement. Script contract: $object is bound to the check's object (or null); "
       "return null or false when everything is fine; return a string (title) or a hash with 'title', 'severity', and 'details' to fire; "
       "any other value is an error. Source is compiled first; compilation errors are returned.",
       {{"name", "Short check name (max 63 chars)"},
        {"description", "Optional: what the check watches and why"},
        {"source", "OVSL source code of the check"},
        {"interval", "Run interval in seconds (minimum 30, default 300)", "integer"},
        {"object", "Optional: name or ID of the object bound as $object"},
        {"action",
         "Action when the check fires: 'wake' (start an iteration with the payload) or 'observe' (record observation directly); default "
         "'wake'"},
        {"cooldown", "Optional: minimum seconds between two action applications (default 0)", "integer"},
        {"renotify_interval",
         "Optional: seconds after which the action is applied again while the check stays fired (default 0 = only on the quiet->fired "
         "edge)",
         "integer"}},
       CreateCheck);
   RegisterAIAssistantFunction(
       "update-check",
       "Update a standing check of this AI operator instance (available only during AI operator execution). Only provided fields are "
       "changed; changed source is compiled first. Locked checks cannot be updated.",
       {{"id", "Check ID", "integer"},
        {"name", "Optional: new name"},
        {"description", "Optional: new description"},
        {"source", "Optional: new OVSL source code"},
        {"interval", "Optional: new run interval in seconds (minimum 30)", "integer"},
        {"object", "Optional: name or ID of the object bound as $object ('none' to unbind)"},
        {"action", "Optional: 'wake' or 'observe'"},
        {"cooldown", "Optional: new cooldown in seconds", "integer"},
        {"renotify_interval", "Optional: new renotify interval in seconds", "integer"},
        {"enabled", "Optional: enable or disable the check", "boolean"}},
       UpdateCheck);
   RegisterAIAssistantFunction("delete-check",
                               "Delete a standing check of this AI operator instance (available only during AI operator execution). Locked "
                               "checks cannot be deleted.",
                               {{"id", "Check ID", "integer"}}, DeleteCheck);
   RegisterAIAssistantFunction(
       "test-check",
       "Run standing check source once with the real security context and return its verdict without creating a check or recording "
       "anything (available only during AI operator execution). Use it to validate a script before create-check or update-check.",
       {{"source", "OVSL source code to test"}, {"object", "Optional: name or ID of the object bound as $object"}}, TestCheck);
}
} // namespace

void RegisterAIOperatorCheckFunctions()
{
   // Start-up may run again (a reload); the registry keeps its functions.
   static std::once_flag registered;
   std::call_once(registered, RegisterFunctions);
}
