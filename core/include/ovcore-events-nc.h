// Notification channels: named instances of notification drivers, each with
// its own queue and worker thread that hands the queued messages to the
// driver, retries, logs every message in notification_log and raises the
// failure, overflow and health events. Drivers come from the ".ncd"
// libraries of the "ncdrv" library folder and from the built-in script
// driver "OVSL"; chat bots add channels of their own that are never stored.
// The driver interface itself is ovsrv-nc.h.
//
// Thread-safety: any thread. One registry lock guards the channel map; it is
// taken before any lock of a channel. The driver registry is filled at
// activation, before the channels load, and only grows.
#pragma once

#include <ovsrv-nc.h>

#include <cstdint>

class Event;
class NetObj;
class OVCPMessage;
class Table;
typedef struct json_t json_t;

// Drivers
void RegisterNotificationChannelDriver(const wchar_t *name, NCDriverFactory factory, const NCConfigurationTemplate *configurationTemplate,
                                       bool parseConfiguration);
// Stores under channelName; the caller owns (and deletes) it.
NCDriverStorageManager *CreateNCDriverStorageManager(const wchar_t *channelName);
void DestroyNCDriverStorageManager(NCDriverStorageManager *storageManager);
void GetNotificationDrivers(OVCPMessage *msg);
json_t *GetNotificationDriversAsJson();
// Whether a driver of that name loaded.
bool IsNotificationChannelDriverKnown(const wchar_t *name);

// Queueing. recipients is a list separated by semicolons, trimmed in place;
// callers pass a writable copy (or null for one message without recipient).
void SendNotification(const wchar_t *channelName, wchar_t *recipients, const wchar_t *subject, const wchar_t *body, uint32_t eventCode,
                      uint64_t eventId, const uuid &ruleId, const wchar_t *ruleDescription, bool markdown, const GeoLocation &location);
// The same with a copy of the event and the object kept in every message.
void SendNotification(const wchar_t *channelName, wchar_t *recipients, const wchar_t *subject, const wchar_t *body, const Event *event,
                      const std::shared_ptr<NetObj> &object, const uuid &ruleId, const wchar_t *ruleDescription, bool markdown,
                      const GeoLocation &location);
bool ClearNotificationChannelQueue(const wchar_t *channelName);

// Registry. Create, update, rename and delete answer RCC_DB_FAILURE, with
// nothing changed in memory, when the database refuses the change;
// RCC_NO_SUCH_NOTIFICATION_CHANNEL for an unknown name and RCC_ACCESS_DENIED
// for a channel a chat bot provides. configuration is UTF-8; create takes it
// over, update copies it.
uint32_t CreateNotificationChannel(const wchar_t *name, const wchar_t *description, const wchar_t *driverName, char *configuration);
uint32_t UpdateNotificationChannel(const wchar_t *name, const wchar_t *description, const wchar_t *driverName, const char *configuration);
// Moves the channel's stored driver entries along with it.
uint32_t RenameNotificationChannel(const wchar_t *name, const wchar_t *newName);
// Deletes its row and its stored driver entries; its worker stops when the
// last reference goes.
uint32_t DeleteNotificationChannel(const wchar_t *name);
bool IsNotificationChannelExists(const wchar_t *name);
bool IsNotificationChannelProvidedByChatBot(const wchar_t *name);
// A new copy the caller frees, or null.
char *GetNotificationChannelConfiguration(const wchar_t *name);

// Chat bots' channels; register takes over the driver (deleting it when it
// refuses).
bool RegisterChatBotNotificationChannel(const wchar_t *name, const wchar_t *description, NCDriver *driver);
void UnregisterChatBotNotificationChannel(const wchar_t *name);
void RenameChatBotNotificationChannel(const wchar_t *name, const wchar_t *newName);

void GetNotificationChannels(OVCPMessage *msg);
json_t *GetNotificationChannels(bool summaryOnly, bool withConfiguration);
json_t *GetNotificationChannelByName(const wchar_t *name, bool withConfiguration);
void GetNotificationChannels(Table *table);
