// The chat bot registry: named instances of chat bot drivers that connect a
// chat service to the assistant, kept in memory and in tables chat_bots and
// chat_bot_users. Until the assistant is built no driver is kept, so a bot
// is stored and listed but never runs: it carries the error of a driver
// that cannot be found and provides no notification channel.
//
// Thread-safety: any thread. Changes take the registry's change lock for
// their whole course and write the database before memory, so a change the
// database refuses leaves memory as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class OVCPMessage;

// Who may talk to a bot: the chat service's user identifier (UTF-8, at most
// 127 bytes) and the system user it acts as.
struct ChatBotUserMapping
{
   std::string peerId;
   uint32_t userId;
};

// The settings a client gives a bot; an idle time-out of 0 becomes 1800
// seconds.
struct ChatBotSettings
{
   std::wstring description;
   std::wstring driverName;
   std::string configuration; // UTF-8
   uint32_t idleTimeout = 0;
   std::string providerSlot; // UTF-8, at most 31 bytes; empty: the chat's default
   std::vector<ChatBotUserMapping> userMappings;
};

// Bots and notification channels share one name space; the notification
// channels lie above this layer, so callers check that no channel has the
// name before they create or rename a bot.
// RCC_SUCCESS; RCC_OBJECT_ALREADY_EXISTS when a bot has the name;
// RCC_DB_FAILURE when the database refuses the rows.
uint32_t CreateChatBot(const wchar_t *name, const ChatBotSettings &settings);
// RCC_SUCCESS, RCC_NO_SUCH_NOTIFICATION_CHANNEL for an unknown name, RCC_DB_FAILURE.
uint32_t UpdateChatBot(const wchar_t *name, const ChatBotSettings &settings);
// The rows and the bot's stored driver entries move with it. RCC_SUCCESS,
// RCC_OBJECT_ALREADY_EXISTS, RCC_NO_SUCH_NOTIFICATION_CHANNEL, RCC_DB_FAILURE.
uint32_t RenameChatBot(const wchar_t *oldName, const wchar_t *newName);
// RCC_SUCCESS, RCC_NO_SUCH_NOTIFICATION_CHANNEL, RCC_DB_FAILURE.
uint32_t DeleteChatBot(const wchar_t *name);
bool IsChatBotExists(const wchar_t *name);

// VID_NUM_ELEMENTS bots, bot i from 0x10000000 + 4096 * i: name,
// description, driver name, configuration, driver running, health, idle
// time-out, provider slot, sessions, last inbound message time, error
// message, mapping count, then (peer id, user id) per mapping.
void GetChatBots(OVCPMessage *msg);
// The registered driver names from 0x10000000, their count in VID_DRIVER_COUNT.
void GetChatBotDrivers(OVCPMessage *msg);
