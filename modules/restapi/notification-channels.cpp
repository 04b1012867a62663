// Notification channels: listed, read, created, changed, renamed, deleted,
// their queues cleared and messages sent through them, and the drivers
// they can use. Every change of the channel set is told to client
// sessions. A channel's configuration may hold the driver's passwords: it
// is answered only to holders of the right and never written to the log
// or to an audit record.
#include "registries.h"
#include "request-texts.h"
#include "result-answers.h"

#include <ovcore-events-actions.h>
#include <ovcore-events-nc.h>
#include <ovcore-kernel-client-notifications.h>
#include <ovcore-security-system-rights.h>

#include <ovcp-notify-codes.h>
#include <ovgeolocation.h>
#include <ovrcc.h>

namespace
{
// Names fit 63 characters, descriptions and subjects 255.
constexpr size_t CHANNEL_NAME_LENGTH = 63;
constexpr size_t CHANNEL_TEXT_LENGTH = 255;

constexpr uint32_t CHANNEL_CREATE = 0x1;
constexpr uint32_t CHANNEL_UPDATE = 0x2;
constexpr uint32_t CHANNEL_RENAME = 0x4;
constexpr uint32_t CHANNEL_DELETE = 0x8;

// A chat bot may take the name between the check and the change.
const ResultAnswer CHANNEL_ANSWERS[] = {
   {RCC_NO_SUCH_NOTIFICATION_CHANNEL, ANY_OPERATION, 404, nullptr},
   {RCC_ACCESS_DENIED, CHANNEL_UPDATE, 409, "Notification channel is provided by chat bot and cannot be modified"},
   {RCC_ACCESS_DENIED, CHANNEL_RENAME, 409, "Notification channel is provided by chat bot and cannot be renamed"},
   {RCC_ACCESS_DENIED, CHANNEL_DELETE, 409, "Notification channel is provided by chat bot and cannot be deleted"},
};

// The drivers are those that loaded (GET v1/notification-drivers).
int RefuseUnknownDriver(Context *context, const String &driverName)
{
   return AnswerFormattedReason(context, 400, L"Unknown notification driver \"%ls\"", driverName.cstr());
}

String ChannelName(Context *context)
{
   return String(context->getPlaceholderValue(L"channel-name")).left(CHANNEL_NAME_LENGTH);
}

// The status for a request on the channel the route names (0 to go on);
// a channel a chat bot provides is refused with the text given.
int CheckNamedChannel(Context *context, const String &name, const char *providedByChatBotReason)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
      return 403;
   if (name.isEmpty())
      return 400;
   if (!IsNotificationChannelExists(name))
      return 404;
   if ((providedByChatBotReason != nullptr) && IsNotificationChannelProvidedByChatBot(name))
   {
      context->setErrorResponse(providedByChatBotReason);
      return 409;
   }
   return 0;
}

// A heap copy of the member's UTF-8 text when it is a string, else of the
// fallback (which may be null); the registry takes it over or copies it.
char *ChannelConfigurationOr(json_t *document, const char *fallback)
{
   const char *text = json_string_value(json_object_get(document, "configuration"));
   return MemCopyStringA((text != nullptr) ? text : ((fallback != nullptr) ? fallback : ""));
}

// The registry's result of a change; a change done is told to client
// sessions and audited with its text.
int AnswerChannelChange(Context *context, uint32_t operation, uint32_t rcc, int status, const wchar_t *format, const wchar_t *name)
{
   if (rcc != RCC_SUCCESS)
      return AnswerResult(context, CHANNEL_ANSWERS, operation, rcc);
   NotifyClientSessions(NOTIFY_CHANNELS_CHANGED, 0);
   context->writeAuditLog(L"SYSCFG", true, 0, format, name);
   return status;
}

// The channel as it now is, with the status given; no body when it is gone.
int AnswerChannel(Context *context, const String &name, int status)
{
   json_t *channel = GetNotificationChannelByName(name, true);
   return (channel != nullptr) ? AnswerWithDocument(context, channel, status) : status;
}

// The new name of a rename request when it is free; false with the status
// and its error body left otherwise.
bool ReadNewChannelName(Context *context, json_t *request, String *newName, int *status)
{
   *status = 400;
   if (!json_is_string(json_object_get(request, "newName")))
   {
      context->setErrorResponse("Missing or invalid required field (newName)");
      return false;
   }
   *newName = GetJsonText(request, "newName", String(), CHANNEL_NAME_LENGTH);
   if (newName->isEmpty())
   {
      context->setErrorResponse("New channel name cannot be empty");
      return false;
   }
   if (IsNotificationChannelExists(*newName))
   {
      context->setErrorResponse("Notification channel with this name already exists");
      *status = 409;
      return false;
   }
   return true;
}
} // namespace

int H_NotificationChannelList(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
      return 403;
   return AnswerWithDocument(context, GetNotificationChannels(false, true), 200);
}

int H_NotificationChannelDetails(Context *context)
{
   String name = ChannelName(context);
   int status = CheckNamedChannel(context, name, nullptr);
   return (status != 0) ? status : AnswerChannel(context, name, 200);
}

int H_NotificationDriverList(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
      return 403;
   return AnswerWithDocument(context, GetNotificationDriversAsJson(), 200);
}

int H_NotificationChannelCreate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
      return 403;
   json_t *request = RequireRequestDocument(context, "H_NotificationChannelCreate");
   if (request == nullptr)
      return 400;
   if (!json_is_string(json_object_get(request, "name")) || !json_is_string(json_object_get(request, "driverName")))
   {
      context->setErrorResponse("Missing or invalid required fields (name, driverName)");
      return 400;
   }
   String name = GetJsonText(request, "name", String(), CHANNEL_NAME_LENGTH);
   String driverName = GetJsonText(request, "driverName", String(), CHANNEL_NAME_LENGTH);
   if (name.isEmpty())
   {
      context->setErrorResponse("Channel name cannot be empty");
      return 400;
   }
   if (driverName.isEmpty())
   {
      context->setErrorResponse("Driver name cannot be empty");
      return 400;
   }
   if (IsNotificationChannelExists(name))
   {
      context->setErrorResponse("Notification channel with this name already exists");
      return 409;
   }
   if (!IsNotificationChannelDriverKnown(driverName))
      return RefuseUnknownDriver(context, driverName);
   String description = GetJsonText(request, "description", String(), CHANNEL_TEXT_LENGTH);
   uint32_t rcc = CreateNotificationChannel(name, description, driverName, ChannelConfigurationOr(request, nullptr));
   int status = AnswerChannelChange(context, CHANNEL_CREATE, rcc, 201, L"Notification channel \"%ls\" created via REST API", name);
   return (rcc == RCC_SUCCESS) ? AnswerChannel(context, name, status) : status;
}

int H_NotificationChannelUpdate(Context *context)
{
   String name = ChannelName(context);
   int status = CheckNamedChannel(context, name, "Notification channel is provided by chat bot and cannot be modified");
   if (status != 0)
      return status;
   json_t *request = RequireRequestDocument(context, "H_NotificationChannelUpdate");
   if (request == nullptr)
      return 400;
   json_t *current = GetNotificationChannelByName(name, true);
   if (current == nullptr)
      return 404;
   String driverName = GetJsonText(request, "driverName", GetJsonText(current, "driverName"), CHANNEL_NAME_LENGTH);
   String description = GetJsonText(request, "description", GetJsonText(current, "description"), CHANNEL_TEXT_LENGTH);
   json_decref(current);
   // A channel whose driver did not load keeps it while the request names
   // no other.
   if ((json_object_get(request, "driverName") != nullptr) && !IsNotificationChannelDriverKnown(driverName))
      return RefuseUnknownDriver(context, driverName);
   char *currentConfiguration = GetNotificationChannelConfiguration(name);
   char *configuration = ChannelConfigurationOr(request, currentConfiguration);
   MemFree(currentConfiguration);

   uint32_t rcc = UpdateNotificationChannel(name, description, driverName, configuration);
   MemFree(configuration);
   status = AnswerChannelChange(context, CHANNEL_UPDATE, rcc, 200, L"Notification channel \"%ls\" updated via REST API", name);
   return (rcc == RCC_SUCCESS) ? AnswerChannel(context, name, status) : status;
}

int H_NotificationChannelDelete(Context *context)
{
   String name = ChannelName(context);
   int status = CheckNamedChannel(context, name, "Notification channel is provided by chat bot and cannot be deleted");
   if (status != 0)
      return status;
   if (CheckChannelIsUsedInAction(name))
   {
      context->setErrorResponse("Notification channel is used in server actions");
      return 409;
   }
   return AnswerChannelChange(context, CHANNEL_DELETE, DeleteNotificationChannel(name), 204, L"Notification channel \"%ls\" deleted via REST API", name);
}

int H_NotificationChannelRename(Context *context)
{
   String name = ChannelName(context);
   int status = CheckNamedChannel(context, name, "Notification channel is provided by chat bot and cannot be renamed");
   if (status != 0)
      return status;
   json_t *request = RequireRequestDocument(context, "H_NotificationChannelRename");
   if (request == nullptr)
      return 400;
   String newName;
   if (!ReadNewChannelName(context, request, &newName, &status))
      return status;
   // Audited only once the registry has renamed it: a refused rename is no change.
   uint32_t rcc = RenameNotificationChannel(name, newName);
   if (rcc != RCC_SUCCESS)
      return AnswerResult(context, CHANNEL_ANSWERS, CHANNEL_RENAME, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, L"Notification channel \"%ls\" renamed to \"%ls\" via REST API", name.cstr(), newName.cstr());
   NotifyClientSessions(NOTIFY_CHANNELS_CHANGED, 0);
   return 200;
}

int H_NotificationChannelClearQueue(Context *context)
{
   String name = ChannelName(context);
   int status = CheckNamedChannel(context, name, nullptr);
   if (status != 0)
      return status;
   if (!ClearNotificationChannelQueue(name))
      return 404;
   context->writeAuditLog(L"SYSCFG", true, 0, L"Notification channel \"%ls\" queue cleared via REST API", name.cstr());
   return 204;
}

int H_NotificationChannelSend(Context *context)
{
   String name = ChannelName(context);
   int status = CheckNamedChannel(context, name, nullptr);
   if (status != 0)
      return status;
   json_t *request = RequireRequestDocument(context, "H_NotificationChannelSend");
   if (request == nullptr)
      return 400;
   if (!json_is_string(json_object_get(request, "recipient")) || !json_is_string(json_object_get(request, "body")))
   {
      context->setErrorResponse("Missing or invalid required fields (recipient, body)");
      return 400;
   }
   String recipients = GetJsonText(request, "recipient");
   String subject = GetJsonText(request, "subject", String(), CHANNEL_TEXT_LENGTH);
   String body = GetJsonText(request, "body");
   // The queue trims and splits the recipients in place.
   wchar_t *writableRecipients = MemCopyStringW(recipients);
   SendNotification(name, writableRecipients, subject, body, 0, 0, uuid::NULL_UUID, nullptr, false, GeoLocation());
   MemFree(writableRecipients);
   return 204;
}
