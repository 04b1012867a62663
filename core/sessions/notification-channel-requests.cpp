// Clients with the server configuration right list, create, change, rename
// and delete notification channels, clear their queues and list the
// drivers. A rename is audited once its outcome is known, as a failure when
// the registry refused it.
#include "notification-channel-requests.h"

#include "named-registry-requests.h"

#include "ovcore-ai-chat-bots.h"
#include "ovcore-events-actions.h"
#include "ovcore-events-nc.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovrcc.h>

namespace
{
// Turns client requests into calls on the notification channel registry. The handlers that change
// something leave at once when the user lacks the right, then run their checks until one fails and
// reach the registry only if none did. Creating, updating and deleting end in
// FinishRegistryChange, which gets the final code, good or bad; renaming is left to
// RenameInRegistry and listing to SendServerConfigList. Channels provided by a chat bot cannot be
// updated, renamed or deleted here. ChannelRequest holds the texts that creating and updating have
// in common.
struct ChannelRequest
{
   wchar_t name[REGISTRY_NAME_SIZE];
   wchar_t driverName[REGISTRY_NAME_SIZE];
   wchar_t description[REGISTRY_DESCRIPTION_SIZE];

   explicit ChannelRequest(const OVCPMessage &request)
   {
      // The sizes are counts of characters, not bytes, and must match the array lengths declared
      // above.
      request.getFieldAsString(VID_NAME, name, REGISTRY_NAME_SIZE);
      request.getFieldAsString(VID_DRIVER_NAME, driverName, REGISTRY_NAME_SIZE);
      request.getFieldAsString(VID_DESCRIPTION, description, REGISTRY_DESCRIPTION_SIZE);
   }

   // The checks a creation and an update share, in the order clients rely on.
   uint32_t checkNames() const
   {
      // With both names empty the client gets RCC_INVALID_OBJECT_NAME, because the channel's name
      // is tested first.
      if (name[0] == 0)
         return RCC_INVALID_OBJECT_NAME;
      if (driverName[0] == 0)
         return RCC_INVALID_DRIVER_NAME;
      return RCC_SUCCESS;
   }
};

// Chat bots provide channels under their own names.
bool IsChannelNameTaken(const wchar_t *name)
{
   // Wider than the plain existence test: a chat bot's name is taken even when no channel of that
   // name is found.
   return IsNotificationChannelExists(name) || IsChatBotExists(name);
}
} // namespace

void HandleGetNotificationChannels(ClientSession &session, const OVCPMessage &request)
{
   SendServerConfigList(session, request, L"Access denied on reading notification channel list", GetNotificationChannels);
}

void HandleGetNotificationDrivers(ClientSession &session, const OVCPMessage &request)
{
   SendServerConfigList(session, request, L"Access denied on reading notification driver list", GetNotificationDrivers);
}

void HandleAddNotificationChannel(ClientSession &session, const OVCPMessage &request)
{
   // True means the request has already been dealt with, so the handler returns without a second
   // answer.
   if (RefusedWithoutServerConfigRight(session, request, L"Access denied on new notification channel creation"))
      return;
   ChannelRequest channel(request);
   uint32_t rcc = channel.checkNames();
   if ((rcc == RCC_SUCCESS) && IsChannelNameTaken(channel.name))
      rcc = RCC_OBJECT_ALREADY_EXISTS;
   if (rcc == RCC_SUCCESS)
   {
      // Nothing releases this string here, unlike in the update below. A missing configuration is
      // therefore replaced by a heap copy of the empty string and not by a literal, so that
      // CreateNotificationChannel gets the same kind of memory either way.
      char *configuration = request.getFieldAsUtf8String(VID_DRIVER_CONFIGURATION);
      rcc = CreateNotificationChannel(channel.name, channel.description, channel.driverName,
                                      (configuration != nullptr) ? configuration : MemCopyStringA(""));
   }
   // Reached with failures too; the code passed in tells the helper which outcome it has to
   // finish.
   FinishRegistryChange(session, request, rcc, NOTIFY_CHANNELS_CHANGED, L"Created new notification channel %ls", channel.name);
}

void HandleUpdateNotificationChannel(ClientSession &session, const OVCPMessage &request)
{
   if (RefusedWithoutServerConfigRight(session, request, L"Access denied on notification channel update"))
      return;
   ChannelRequest channel(request);
   uint32_t rcc = channel.checkNames();
   // Existence is tested before the chat bot check, so an unknown name is reported as such. The
   // plain test is used here, not IsChannelNameTaken: a name known only as a chat bot has no
   // channel to update.
   if ((rcc == RCC_SUCCESS) && !IsNotificationChannelExists(channel.name))
      rcc = RCC_NO_SUCH_NOTIFICATION_CHANNEL;
   if ((rcc == RCC_SUCCESS) && IsNotificationChannelProvidedByChatBot(channel.name))
      rcc = RCC_CHANNEL_PROVIDED_BY_CHAT_BOT;
   if (rcc == RCC_SUCCESS)
   {
      // The string stays with this handler and is freed after the call, so a literal can stand in
      // for a missing configuration.
      char *configuration = request.getFieldAsUtf8String(VID_DRIVER_CONFIGURATION);
      rcc =
          UpdateNotificationChannel(channel.name, channel.description, channel.driverName, (configuration != nullptr) ? configuration : "");
      MemFree(configuration);
   }
   FinishRegistryChange(session, request, rcc, NOTIFY_CHANNELS_CHANGED, L"Updated configuration of notification channel %ls", channel.name);
}

void HandleRemoveNotificationChannel(ClientSession &session, const OVCPMessage &request)
{
   if (RefusedWithoutServerConfigRight(session, request, L"Access denied on notification channel deletion"))
      return;
   wchar_t name[REGISTRY_NAME_SIZE];
   request.getFieldAsString(VID_NAME, name, REGISTRY_NAME_SIZE);
   // Set by exactly one of the three branches. A chat bot's channel is refused first, then one
   // that an action still uses, as deleting it would leave that action without its channel. A name
   // that matches nothing is left to DeleteNotificationChannel to judge.
   uint32_t rcc;
   if (IsNotificationChannelProvidedByChatBot(name))
      rcc = RCC_CHANNEL_PROVIDED_BY_CHAT_BOT;
   else if (CheckChannelIsUsedInAction(name))
      rcc = RCC_CHANNEL_IN_USE;
   else
      rcc = DeleteNotificationChannel(name);
   FinishRegistryChange(session, request, rcc, NOTIFY_CHANNELS_CHANGED, L"Notification channel %ls deleted", name);
}

void HandleRenameNotificationChannel(ClientSession &session, const OVCPMessage &request)
{
   if (RefusedWithoutServerConfigRight(session, request, L"Access denied on notification channel rename"))
      return;
   // Two different name tests are handed over: IsNotificationChannelExists, and
   // IsChannelNameTaken, which also counts chat bot names as occupied. The lambda adds the rule
   // that a chat bot's channel keeps its name. The audit text has two placeholders, one for each
   // name.
   RenameInRegistry(session, request,
                    {RCC_INVALID_OBJECT_NAME, RCC_NO_SUCH_NOTIFICATION_CHANNEL, IsNotificationChannelExists, IsChannelNameTaken,
                     [](const wchar_t *name)
                     { return IsNotificationChannelProvidedByChatBot(name) ? RCC_CHANNEL_PROVIDED_BY_CHAT_BOT : RCC_SUCCESS; },
                     RenameNotificationChannel, L"Notification channel %ls renamed to %ls"});
}

void HandleClearNotificationChannelQueue(ClientSession &session, const OVCPMessage &request)
{
   if (RefusedWithoutServerConfigRight(session, request, L"Access denied on clearing notification channel queue"))
      return;
   wchar_t name[REGISTRY_NAME_SIZE];
   request.getFieldAsString(VID_NAME, name, REGISTRY_NAME_SIZE);
   // A false result is reported as an unknown channel, so no separate existence check comes before
   // it.
   if (!ClearNotificationChannelQueue(name))
   {
      session.sendResult(request.getId(), RCC_NO_SUCH_NOTIFICATION_CHANNEL);
      return;
   }
   // Audited and answered directly instead of through FinishRegistryChange: emptying a queue
   // leaves the list of channels as it was, so NOTIFY_CHANNELS_CHANGED does not apply.
   session.writeAuditLog(L"SYSCFG", true, 0, L"Cleared notification channel \"%ls\" queue", name);
   session.sendResult(request.getId(), RCC_SUCCESS);
}
