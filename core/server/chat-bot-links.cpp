// Ties the chat bots to the layers above them: the notification channel
// registry that shares their names and carries notifications through their
// channels, the per-channel store their drivers keep state in, and the
// client sessions told when the bot list changes.
#include "../events/notification-channel.h"

#include "ovcore-ai-chat-bots.h"
#include "ovcore-events-nc.h"
#include "ovcore-sessions.h"

namespace
{
void NotifyClients(uint32_t code)
{
   NotifyClientSessions(code, 0);
}

[[maybe_unused]] const bool s_chatBotLinksSet =
    (SetChatBotLinks({IsNotificationChannelExists, RegisterChatBotNotificationChannel, UnregisterChatBotNotificationChannel,
                      RenameChatBotNotificationChannel, CreateNCDriverStorageManager, RenameNCDriverStorageManager, NotifyClients}),
     true);
} // namespace
