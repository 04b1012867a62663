// The server action functions of the assistant. A new action is made in
// two steps, created under its name and then configured; when the second
// step fails the action is deleted again, so the model is never told of a
// failure while a half-made action stays behind.
#include "server-actions.h"

#include "aikit.h"
#include "event-policy.h"

#include <ovcore-events-actions.h>
#include <ovcore-events-policy.h>
#include <ovcore-security-audit.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>

#include <ovjson.h>
#include <ovrcc.h>

#include <strings.h>

namespace
{
const char TEXT_NO_ACCESS_RIGHTS[] = "User does not have rights to access server actions";
const char TEXT_NO_MANAGE_RIGHTS[] = "User does not have rights to manage server actions";
const char TEXT_MODIFY_FAILED[] = "Failed to modify server action";
const char TEXT_NAME_EXISTS[] = "action with this name already exists";
constexpr size_t ACTION_NAME_LENGTH = MAX_ACTION_NAME - 1;

// By action type code.
const char *const ACTION_TYPE_NAMES[] = {"local_command", "agent_command", "ssh_command", "notification", "forward_event", "ovsl_script"};
constexpr int ACTION_TYPE_COUNT = sizeof(ACTION_TYPE_NAMES) / sizeof(ACTION_TYPE_NAMES[0]);

bool HasSystemRight(uint32_t userId, uint64_t rights)
{
   return (GetEffectiveSystemRights(userId) & rights) != 0;
}

// -1 for a name the table does not have.
int ActionTypeOfName(const char *name)
{
   for (int type = 0; type < ACTION_TYPE_COUNT; type++)
   {
      if (strcasecmp(name, ACTION_TYPE_NAMES[type]) == 0)
         return type;
   }
   return -1;
}

// Only true, a non-zero integer and "true" in any case mean true.
bool IsTrueValue(json_t *value)
{
   return json_is_true(value) || (json_is_integer(value) && (json_integer_value(value) != 0)) ||
          (json_is_string(value) && (strcasecmp(json_string_value(value), "true") == 0));
}

void CopyText(json_t *arguments, const char *argument, json_t *action, const char *member)
{
   json_t *value = json_object_get(arguments, argument);
   if (json_is_string(value))
      json_object_set(action, member, value);
}

// The action JSON the arguments given ask for, new for the caller; null
// with the argument error in *error for a type the table does not have.
json_t *ServerActionFromArguments(json_t *arguments, std::string *error)
{
   json_t *action = json_object();
   CopyText(arguments, "name", action, "name");
   const char *typeName = GetJsonStringArgument(arguments, "type");
   if (typeName != nullptr)
   {
      int type = ActionTypeOfName(typeName);
      if (type < 0)
      {
         *error = EppArgumentError("unknown action type", "type", typeName);
         json_decref(action);
         return nullptr;
      }
      json_object_set_new(action, "type", json_integer(type));
   }
   json_t *disabled = json_object_get(arguments, "disabled");
   if (disabled != nullptr)
      json_object_set_new(action, "isDisabled", json_boolean(IsTrueValue(disabled)));
   CopyText(arguments, "recipient", action, "recipientAddress");
   CopyText(arguments, "email_subject", action, "emailSubject");
   CopyText(arguments, "data", action, "data");
   CopyText(arguments, "channel", action, "notificationChannelName");
   return action;
}

void SetText(json_t *object, const char *member, const wchar_t *text)
{
   if (text != nullptr)
      json_object_set_new(object, member, json_string_w(text));
}

// The action in the assistant's names; null when it is gone. Read from the
// record: the action's JSON form names its data after the type.
json_t *ServerActionSummary(uint32_t id)
{
   std::shared_ptr<Action> action = GetAction(id);
   if (action == nullptr)
      return nullptr;
   json_t *summary = json_object();
   json_object_set_new(summary, "id", json_integer(action->id));
   json_object_set_new(summary, "guid", json_string_w(action->guid.toString().cstr()));
   SetText(summary, "name", action->name);
   bool knownType = (action->type >= 0) && (action->type < ACTION_TYPE_COUNT);
   json_object_set_new(summary, "type", json_string(knownType ? ACTION_TYPE_NAMES[action->type] : "unknown"));
   json_object_set_new(summary, "disabled", json_boolean(action->isDisabled));
   SetText(summary, "recipient", action->rcptAddr);
   SetText(summary, "email_subject", action->emailSubject);
   SetText(summary, "data", action->data.cstrOrNull());
   SetText(summary, "channel", action->channelName);
   return summary;
}

std::string ServerActionResult(const char *operation, uint32_t id)
{
   json_t *result = json_pack("{s:s,s:s,s:I}", "status", "ok", "operation", operation, "id", static_cast<json_int_t>(id));
   json_t *summary = ServerActionSummary(id);
   if (summary != nullptr)
      json_object_set_new(result, "action", summary);
   return JsonResult(result);
}

std::string ActionNotFound(uint32_t id)
{
   return JsonResult(json_pack("{s:s,s:I}", "error", "action not found", "id", static_cast<json_int_t>(id)));
}

// The action "id" names, when the user may change actions; 0 with the
// answer for the model in *failure otherwise.
uint32_t ActionToChange(json_t *arguments, uint32_t userId, std::string *failure)
{
   if (!HasSystemRight(userId, SYSTEM_ACCESS_MANAGE_ACTIONS))
   {
      *failure = Refusal(TEXT_NO_MANAGE_RIGHTS);
      return 0;
   }
   uint32_t id = GetJsonIdArgument(arguments, "id");
   if (id == 0)
      *failure = EppArgumentError("id is required", "id");
   return id;
}

} // namespace

std::string F_GetEventProcessingActions(json_t *, uint32_t userId)
{
   if (!HasSystemRight(userId, SYSTEM_ACCESS_EPP | SYSTEM_ACCESS_MANAGE_ACTIONS))
      return Refusal(TEXT_NO_ACCESS_RIGHTS);
   return JsonResult(GetActions());
}

std::string F_GetEventProcessingAction(json_t *arguments, uint32_t userId)
{
   if (!HasSystemRight(userId, SYSTEM_ACCESS_EPP | SYSTEM_ACCESS_MANAGE_ACTIONS))
      return Refusal(TEXT_NO_ACCESS_RIGHTS);
   uint32_t id = GetJsonIdArgument(arguments, "id");
   if (id == 0)
      return Refusal("Action ID not provided");
   json_t *action = GetActionById(id);
   if (action == nullptr)
      return Refusal("Action with ID " + std::to_string(id) + " not found");
   return JsonResult(action);
}

std::string F_CreateServerAction(json_t *arguments, uint32_t userId)
{
   if (!HasSystemRight(userId, SYSTEM_ACCESS_MANAGE_ACTIONS))
      return Refusal(TEXT_NO_MANAGE_RIGHTS);
   const char *nameArgument = GetJsonStringArgument(arguments, "name", "");
   if (*nameArgument == 0)
      return EppArgumentError("name is required", "name");
   std::string error;
   json_t *action = ServerActionFromArguments(arguments, &error);
   if (action == nullptr)
      return error;

   String name(nameArgument);
   if (name.length() > ACTION_NAME_LENGTH)
      name = name.substring(0, ACTION_NAME_LENGTH);
   // The record's default is disabled; an action the assistant makes runs unless it says otherwise.
   if (json_object_get(action, "isDisabled") == nullptr)
      json_object_set_new(action, "isDisabled", json_false());
   uint32_t id = 0;
   uint32_t rcc = CreateAction(name.cstr(), &id);
   if (rcc != RCC_SUCCESS)
   {
      json_decref(action);
      return (rcc == RCC_OBJECT_ALREADY_EXISTS) ? EppArgumentError(TEXT_NAME_EXISTS, "name", nameArgument)
                                                : Refusal("Database failure while creating server action");
   }
   rcc = ConfigureNewAction(id, action);
   json_decref(action);
   if (rcc != RCC_SUCCESS)
      return Refusal(TEXT_MODIFY_FAILED);
   WriteAuditLog(L"SYSCFG", true, userId, nullptr, 0, 0, L"AI agent: created server action %u (%ls)", id, name.cstr());
   return ServerActionResult("create-server-action", id);
}

std::string F_ModifyServerAction(json_t *arguments, uint32_t userId)
{
   std::string failure;
   uint32_t id = ActionToChange(arguments, userId, &failure);
   if (id == 0)
      return failure;
   json_t *action = ServerActionFromArguments(arguments, &failure);
   if (action == nullptr)
      return failure;
   json_t *oldValue = nullptr;
   json_t *newValue = nullptr;
   uint32_t rcc = ModifyActionFromJson(id, action, &oldValue, &newValue);
   json_decref(action);
   if (rcc == RCC_SUCCESS)
      WriteAuditLogWithJsonValues(L"SYSCFG", true, userId, nullptr, 0, 0, oldValue, newValue, L"AI agent: modified server action %u", id);
   json_decref(oldValue);
   json_decref(newValue);
   switch (rcc)
   {
   case RCC_SUCCESS:
      return ServerActionResult("modify-server-action", id);
   case RCC_OBJECT_ALREADY_EXISTS:
      return EppArgumentError(TEXT_NAME_EXISTS, "name");
   case RCC_INVALID_ACTION_ID:
      return ActionNotFound(id);
   default:
      return Refusal(TEXT_MODIFY_FAILED);
   }
}

std::string F_DeleteServerAction(json_t *arguments, uint32_t userId)
{
   std::string failure;
   uint32_t id = ActionToChange(arguments, userId, &failure);
   if (id == 0)
      return failure;
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   if ((policy != nullptr) && policy->isActionInUse(id))
      return JsonResult(json_pack("{s:s,s:I,s:s}", "error", "action is in use by event processing policy", "id",
                                  static_cast<json_int_t>(id), "hint", "Remove the action from referencing rules before deleting"));
   switch (DeleteAction(id))
   {
   case RCC_SUCCESS:
      WriteAuditLog(L"SYSCFG", true, userId, nullptr, 0, 0, L"AI agent: deleted server action %u", id);
      return JsonResult(json_pack("{s:s,s:s,s:I}", "status", "ok", "operation", "delete-server-action", "id", static_cast<json_int_t>(id)));
   case RCC_INVALID_ACTION_ID:
      return ActionNotFound(id);
   default:
      return Refusal("Failed to delete server action");
   }
}
