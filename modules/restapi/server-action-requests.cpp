// Server actions, the commands and notifications the event processing
// policy runs: listed, read, created, changed and deleted. An action is
// created under its name and then configured from the same document; when
// the configuration is refused the new action is deleted again, so a
// client is never told of an action that kept default settings instead.
#include "two-factor-actions-tunnels.h"

#include "request-texts.h"
#include "result-answers.h"

#include <ovcore-events-actions.h>
#include <ovcore-events-nc.h>
#include <ovcore-events-policy.h>
#include <ovcore-security-system-rights.h>

#include <ovjson.h>
#include <ovrcc.h>

namespace
{
constexpr size_t ACTION_NAME_LENGTH = 63;
constexpr size_t CHANNEL_NAME_LENGTH = 63;

const ResultAnswer ACTION_ANSWERS[] = {
    {RCC_INVALID_ACTION_ID, ANY_OPERATION, 404, nullptr},
    {RCC_OBJECT_ALREADY_EXISTS, ANY_OPERATION, 409, "Action with this name already exists"},
};

// The members beyond "name" that configure a new action.
const char *const CONFIGURATION_MEMBERS[] = {"type", "isDisabled",       "isMarkdown",   "sendGeoLocation",
                                             "data", "recipientAddress", "emailSubject", "notificationChannelName"};

bool HasConfiguration(json_t *request)
{
   for (const char *member : CONFIGURATION_MEMBERS)
   {
      if (json_object_get(request, member) != nullptr)
         return true;
   }
   return false;
}

bool MayReadActions(Context *context)
{
   return context->checkSystemAccessRights(SYSTEM_ACCESS_EPP | SYSTEM_ACCESS_MANAGE_ACTIONS);
}

// 0, or 400 for a channel that does not exist: a notification through it
// would be dropped at every event.
int RefuseUnknownChannel(Context *context, json_t *request)
{
   String channel = GetJsonText(request, "notificationChannelName", String(), CHANNEL_NAME_LENGTH);
   if (channel.isEmpty() || IsNotificationChannelExists(channel))
      return 0;
   return AnswerFormattedReason(context, 400, L"Notification channel \"%ls\" does not exist", channel.cstr());
}

int AnswerAction(Context *context, uint32_t id, int status)
{
   json_t *action = GetActionById(id);
   return (action != nullptr) ? AnswerWithDocument(context, action, status) : status;
}
} // namespace

int H_ServerActionList(Context *context)
{
   if (!MayReadActions(context))
      return 403;
   return AnswerWithDocument(context, GetActions(), 200);
}

int H_ServerActionDetails(Context *context)
{
   if (!MayReadActions(context))
      return 403;
   uint32_t id = context->getPlaceholderValueAsUInt32(L"action-id", 0);
   if (id == 0)
      return 400;
   json_t *action = GetActionById(id);
   return (action != nullptr) ? AnswerWithDocument(context, action, 200) : 404;
}

int H_ServerActionCreate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_MANAGE_ACTIONS))
      return 403;
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
      return 400;
   if (!json_is_string(json_object_get(request, "name")))
   {
      context->setErrorResponse("Missing or invalid name field");
      return 400;
   }
   int refused = RefuseUnknownChannel(context, request);
   if (refused != 0)
      return refused;
   String name = GetJsonText(request, "name", String(), ACTION_NAME_LENGTH);
   uint32_t id = 0;
   uint32_t rcc = CreateAction(name, &id);
   if ((rcc == RCC_SUCCESS) && HasConfiguration(request))
      rcc = ConfigureNewAction(id, request);
   if (rcc != RCC_SUCCESS)
      return AnswerResult(context, ACTION_ANSWERS, ANY_OPERATION, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, L"Server action %u created", id);
   return AnswerAction(context, id, 201);
}

int H_ServerActionUpdate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_MANAGE_ACTIONS))
      return 403;
   uint32_t id = context->getPlaceholderValueAsUInt32(L"action-id", 0);
   if (id == 0)
      return 400;
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
      return 400;
   int refused = RefuseUnknownChannel(context, request);
   if (refused != 0)
      return refused;
   json_t *oldValue = nullptr;
   json_t *newValue = nullptr;
   uint32_t rcc = ModifyActionFromJson(id, request, &oldValue, &newValue);
   if (rcc != RCC_SUCCESS)
      return AnswerResult(context, ACTION_ANSWERS, ANY_OPERATION, rcc);
   context->writeAuditLogWithValues(L"SYSCFG", true, 0, oldValue, newValue, L"Server action %u updated", id);
   json_decref(oldValue);
   return AnswerWithDocument(context, newValue, 200);
}

int H_ServerActionDelete(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_MANAGE_ACTIONS))
      return 403;
   uint32_t id = context->getPlaceholderValueAsUInt32(L"action-id", 0);
   if (id == 0)
      return 400;
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   if ((policy != nullptr) && policy->isActionInUse(id))
   {
      context->setErrorResponse("Action is used in event processing policy");
      return 409;
   }
   uint32_t rcc = DeleteAction(id);
   if (rcc != RCC_SUCCESS)
      return AnswerResult(context, ACTION_ANSWERS, ANY_OPERATION, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, L"Server action %u deleted", id);
   return 204;
}
