// The chat bot registry: named instances of chat bot drivers that connect an
// account on a chat service to the assistant, kept in memory and in tables
// chat_bots and chat_bot_users. A notification channel driver that also
// creates chat bot drivers registers its factory here; every bot runs one
// driver instance, talks to its mapped peers through the assistant and
// provides a notification channel under its own name. A bot whose driver
// cannot start stays registered with the reason in its error message.
//
// A bot's configuration is a driver's secret: it is stored and handed to
// clients with the right to read it, never logged.
//
// Thread-safety: any thread. Create and rename hold the registry lock for
// their whole course, database write included; the database is written
// before memory, so a change the database refuses answers RCC_DB_FAILURE
// and leaves the bots as they were.
#pragma once

#include <ovsrv-nc.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <jansson.h>

class OVCPMessage;

// Who may talk to a bot: the chat service's peer identifier (UTF-8, at most
// 127 bytes) and the system user it acts as.
struct ChatBotUserMapping
{
   std::string peerId;
   uint32_t userId;
};

// The settings of a bot; an idle time-out of 0 becomes 1800 seconds.
struct ChatBotSettings
{
   std::wstring description;
   std::wstring driverName;
   std::string configuration; // UTF-8
   uint32_t idleTimeout = 0;
   std::string providerSlot; // UTF-8, at most 31 bytes; empty: the chat's default
   std::vector<ChatBotUserMapping> userMappings;
};

// Bots and notification channels share one name space. Results:
// RCC_SUCCESS; RCC_INVALID_2FA_METHOD_NAME (130) when a bot or a channel
// holds the name; RCC_NO_SUCH_NOTIFICATION_CHANNEL for an unknown bot;
// RCC_DB_FAILURE when the database refuses the change.
uint32_t CreateChatBot(const wchar_t *name, const ChatBotSettings &settings);
// Restarts the driver only when its name or configuration changes.
uint32_t UpdateChatBot(const wchar_t *name, const ChatBotSettings &settings);
// The rows, the bot's stored driver entries and its channel move with it;
// its driver and sessions go on as they were.
uint32_t RenameChatBot(const wchar_t *oldName, const wchar_t *newName);
uint32_t DeleteChatBot(const wchar_t *name);
bool IsChatBotExists(const wchar_t *name);

// VID_NUM_ELEMENTS bots, bot i from 0x10000000 + 4096 * i: name,
// description, driver name, configuration, driver running, health, idle
// time-out, provider slot, sessions, last inbound message time, error
// message, mapping count, then (peer id, user id) per mapping.
void GetChatBots(OVCPMessage *msg);
// The JSON forms: an array of all bots, and one bot or null.
json_t *GetChatBots(bool withConfiguration);
json_t *GetChatBotByName(const wchar_t *name, bool withConfiguration);
// The registered driver names from 0x10000000, their count in VID_DRIVER_COUNT.
void GetChatBotDrivers(OVCPMessage *msg);
json_t *GetChatBotDriversAsJson();
// RCC_INVALID_ARGUMENT when "name" or "driverName" is missing or empty;
// otherwise as CreateChatBot.
uint32_t CreateChatBotFromJson(json_t *json);
// The given members over the bot's current form; otherwise as UpdateChatBot.
uint32_t UpdateChatBotFromJson(const wchar_t *name, json_t *json);

// One pass of the monitor thread at time now: every bot's health check,
// then its idle sessions closed.
void CheckChatBots(time_t now);

// What the bots need of the layers above them: the notification channels
// that share their names and carry notifications through them, the
// per-channel store their drivers keep state in, and the clients told of a
// change (code only). The composition root sets them.
struct ChatBotLinks
{
   bool (*channelExists)(const wchar_t *name);
   // Takes over the driver.
   bool (*registerChannel)(const wchar_t *name, const wchar_t *description, NCDriver *driver);
   void (*unregisterChannel)(const wchar_t *name);
   void (*renameChannel)(const wchar_t *name, const wchar_t *newName);
   NCDriverStorageManager *(*createStorage)(const wchar_t *name);
   void (*renameStorage)(NCDriverStorageManager *storage, const wchar_t *newName);
   void (*notifyClients)(uint32_t code);
};
void SetChatBotLinks(const ChatBotLinks &links);
