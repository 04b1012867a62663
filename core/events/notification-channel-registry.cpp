// The registry of notification channels: loaded from `notification_channels`, created,
// updated, renamed and deleted with their rows, chat bot channels beside them, health checks.
#include "notification-channel.h"

#include "periodic-check.h"
#include "ovcore-kernel-db-merge.h"
#include "ovcore-events-actions.h"
#include "ovcore-events.h"
#include "ovcore-events-log-counters.h"
#include "ovcore-kernel-client-notifications.h"

#include <ovcp-notify-codes.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovshutdown.h>

#include <cstring>

namespace
{
Mutex s_registryLock;
NotificationChannelMap s_channels;
PeriodicCheck s_healthCheck;

const NCConfigurationTemplate s_chatBotTemplate = {false, true};

// A channel for a stored or new row; a driver that cannot be made leaves the
// channel without one and says why in its error message. The configuration
// is never logged: drivers keep their passwords and tokens in it.
std::shared_ptr<NotificationChannel> CreateChannelInstance(const wchar_t *name, const wchar_t *description, const wchar_t *driverName,
                                                           char *configuration)
{
   NCDriverStorageManager *storageManager = CreateNCDriverStorageManager(name);
   NCDriver *driver;
   const NCConfigurationTemplate *configurationTemplate;
   String errorMessage;
   switch (CreateChannelDriver(driverName, configuration, storageManager, &driver, &configurationTemplate))
   {
   case DriverCreation::CREATED:
      break;
   case DriverCreation::NO_SUCH_DRIVER:
      ovlog_write_tag(OVLOG_ERROR, NC_DEBUG_TAG, L"Cannot find notification channel driver %ls", driverName);
      errorMessage = String(L"Cannot find driver ") + driverName;
      break;
   case DriverCreation::BAD_CONFIGURATION:
      if (FindNotificationChannelDriver(driverName)->parseConfiguration)
      {
         ovlog_write_tag(OVLOG_ERROR, NC_DEBUG_TAG, L"Cannot parse configuration for channel %ls", name);
         errorMessage = String(L"Cannot parse configuration for channel ") + name;
      }
      break;
   case DriverCreation::FACTORY_FAILED:
      ovlog_write_tag(OVLOG_ERROR, NC_DEBUG_TAG, L"Unable to create instance of driver %ls", driverName);
      errorMessage = String(L"Unable to create instance of driver ") + driverName;
      break;
   }
   return std::make_shared<NotificationChannel>(driver, storageManager, name, description, driverName, configuration, configurationTemplate,
                                                errorMessage, false);
}

bool SaveChannel(db_handle_t *hdb, const wchar_t *name, const wchar_t *description, const wchar_t *driverName, const char *configuration)
{
   static const wchar_t *const columns[] = {L"driver_name", L"description", L"configuration", nullptr};
   DBStatementOwner stmt = DBPrepareMerge(hdb, L"notification_channels", L"name", name, columns);
   if (stmt == nullptr)
      return false;
   DBBind(stmt.get(), 1, DB_SQLTYPE_VARCHAR, driverName, DB_BIND_STATIC);
   DBBind(stmt.get(), 2, DB_SQLTYPE_VARCHAR, description, DB_BIND_STATIC);
   DBBind(stmt.get(), 3, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>(configuration), DB_BIND_STATIC);
   DBBind(stmt.get(), 4, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   return DBExecute(stmt.get());
}

bool SaveChannel(const wchar_t *name, const wchar_t *description, const wchar_t *driverName, const char *configuration)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = SaveChannel(hdb, name, description, driverName, configuration);
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

bool ExecuteWithNames(db_handle_t *hdb, const wchar_t *query, const wchar_t *first, const wchar_t *second)
{
   db_statement_t *stmt = DBPrepare(hdb, query);
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, first, DB_BIND_STATIC);
   if (second != nullptr)
      DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, second, DB_BIND_STATIC);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

// Statements on the channel's name, in one transaction: all or none.
bool ExecuteInTransaction(const std::vector<const wchar_t *> &queries, const wchar_t *first, const wchar_t *second)
{
   return DBRunInTransaction(
       [&](db_handle_t *hdb)
       {
          for (const wchar_t *query : queries)
             if (!ExecuteWithNames(hdb, query, first, second))
                return false;
          return true;
       });
}

uint32_t RenameChannel(const wchar_t *name, const wchar_t *newName, bool byChatBot)
{
   LockGuard lock(s_registryLock);
   auto it = s_channels.find(name);
   if (it == s_channels.end())
      return RCC_NO_SUCH_NOTIFICATION_CHANNEL;
   std::shared_ptr<NotificationChannel> channel = it->second;
   if (channel->isProvidedByChatBot() != byChatBot)
   {
      if (byChatBot)
         ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Standalone notification channel \"%ls\" not renamed by chat bot rename", name);
      else
         ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Attempt to rename notification channel \"%ls\" provided by chat bot denied", name);
      return RCC_ACCESS_DENIED;
   }
   String oldName(name);
   String cutName = String(newName).left(NC_NAME_LENGTH);
   if (!byChatBot)
   {
      std::vector<const wchar_t *> queries = {L"UPDATE notification_channels SET name=? WHERE name=?",
                                              L"UPDATE nc_persistent_storage SET channel_name=? WHERE channel_name=?",
                                              L"UPDATE actions SET channel_name=? WHERE channel_name=? AND action_type=3"};
      if (!ExecuteInTransaction(queries, cutName, oldName))
         return RCC_DB_FAILURE;
   }
   s_channels.erase(it);
   channel->setName(cutName);
   RenameNCDriverStorageManager(channel->getStorageManager(), cutName);
   s_channels[cutName.cstr()] = channel;
   UpdateChannelNameInActions(oldName, cutName);
   return RCC_SUCCESS;
}

// The new driver, or null with the channel's status saying so.
NCDriver *ReplacementDriver(NotificationChannel *channel, const wchar_t *driverName, const char *configuration,
                            const NCConfigurationTemplate **configurationTemplate)
{
   NCDriver *driver;
   String name = channel->getName();
   switch (CreateChannelDriver(driverName, configuration, channel->getStorageManager(), &driver, configurationTemplate))
   {
   case DriverCreation::CREATED:
      return driver;
   case DriverCreation::BAD_CONFIGURATION:
      if (FindNotificationChannelDriver(driverName)->parseConfiguration)
         ovlog_write_tag(OVLOG_ERROR, NC_DEBUG_TAG, L"Cannot parse driver configuration for channel %ls", name.cstr());
      break;
   case DriverCreation::FACTORY_FAILED:
      ovlog_write_tag(OVLOG_ERROR, NC_DEBUG_TAG, L"Cannot create driver instance for channel %ls", name.cstr());
      break;
   case DriverCreation::NO_SUCH_DRIVER:
      break;
   }
   return nullptr;
}
} // namespace

void WithNotificationChannels(const std::function<void(NotificationChannelMap &)> &callback)
{
   LockGuard lock(s_registryLock);
   callback(s_channels);
}

std::shared_ptr<NotificationChannel> FindNotificationChannel(const wchar_t *name)
{
   LockGuard lock(s_registryLock);
   auto it = s_channels.find(name);
   return (it != s_channels.end()) ? it->second : nullptr;
}

void CheckNotificationChannelsHealth()
{
   std::vector<std::shared_ptr<NotificationChannel>> channels;
   {
      LockGuard lock(s_registryLock);
      for (const auto &entry : s_channels)
         channels.push_back(entry.second);
   }
   for (const auto &channel : channels)
      channel->checkHealth();
}

bool LoadNotificationChannels()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   InitLastNotificationId(hdb);
   int count = 0;
   db_result_t *result = DBSelect(hdb, L"SELECT name,driver_name,description,configuration FROM notification_channels");
   bool loaded = (result != nullptr);
   if (result != nullptr)
   {
      count = DBGetNumRows(result);
      for (int i = 0; i < count; i++)
      {
         String name = DBGetFieldAsString(result, i, 0).left(NC_NAME_LENGTH);
         String driverName = DBGetFieldAsString(result, i, 1).left(NC_NAME_LENGTH);
         String description = DBGetFieldAsString(result, i, 2).left(NC_DESCRIPTION_LENGTH);
         char *configuration = DBGetFieldUTF8(result, i, 3, nullptr, 0);
         std::shared_ptr<NotificationChannel> channel = CreateChannelInstance(name, description, driverName, configuration);
         {
            LockGuard lock(s_registryLock);
            s_channels[name.cstr()] = channel;
         }
         ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Notification channel \"%ls\" successfully created", name.cstr());
      }
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   ovlog_debug_tag(NC_DEBUG_TAG, 1, L"%d notification channels added", count);

   StartNotificationLogWriter();
   s_healthCheck.start(CheckNotificationChannelsHealth, 60000);
   return loaded;
}

uint32_t CreateNotificationChannel(const wchar_t *name, const wchar_t *description, const wchar_t *driverName, char *configuration)
{
   std::shared_ptr<NotificationChannel> channel = CreateChannelInstance(name, description, driverName, configuration);
   LockGuard lock(s_registryLock);
   if (!SaveChannel(channel->getName(), channel->getDescription(), channel->getDriverName(), channel->getConfiguration()))
      return RCC_DB_FAILURE;
   s_channels[channel->getName().cstr()] = channel;
   return RCC_SUCCESS;
}

uint32_t UpdateNotificationChannel(const wchar_t *name, const wchar_t *description, const wchar_t *driverName, const char *configuration)
{
   std::shared_ptr<NotificationChannel> channel = FindNotificationChannel(name);
   if (channel == nullptr)
      return RCC_NO_SUCH_NOTIFICATION_CHANNEL;
   if (channel->isProvidedByChatBot())
   {
      ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Attempt to update notification channel \"%ls\" provided by chat bot denied", name);
      return RCC_ACCESS_DENIED;
   }

   const char *text = (configuration != nullptr) ? configuration : "";
   const char *current = (channel->getConfiguration() != nullptr) ? channel->getConfiguration() : "";
   bool driverChanges = wcscmp(channel->getDriverName(), driverName) != 0 || strcmp(current, text) != 0;
   String cutDescription = String(description).left(NC_DESCRIPTION_LENGTH);
   if (!SaveChannel(channel->getName(), cutDescription, driverChanges ? driverName : channel->getDriverName().cstr(),
                    driverChanges ? text : current))
      return RCC_DB_FAILURE;

   // The factory may be slow, so it runs outside the registry lock; the
   // texts that lists read change under it.
   NCDriver *driver = nullptr;
   const NCConfigurationTemplate *configurationTemplate = nullptr;
   if (driverChanges)
      driver = ReplacementDriver(channel.get(), driverName, text, &configurationTemplate);
   {
      LockGuard lock(s_registryLock);
      channel->setDescription(cutDescription);
      if (driverChanges)
         channel->replaceDriver(driver, configurationTemplate, driverName, text);
   }
   if (driverChanges && driver != nullptr)
      channel->driverCreated();
   else if (driverChanges)
      channel->driverFailed();
   channel->refreshThrottling();
   return RCC_SUCCESS;
}

uint32_t RenameNotificationChannel(const wchar_t *name, const wchar_t *newName)
{
   return RenameChannel(name, newName, false);
}

void RenameChatBotNotificationChannel(const wchar_t *name, const wchar_t *newName)
{
   RenameChannel(name, newName, true);
}

uint32_t DeleteNotificationChannel(const wchar_t *name)
{
   std::shared_ptr<NotificationChannel> channel;
   {
      LockGuard lock(s_registryLock);
      auto it = s_channels.find(name);
      if (it == s_channels.end())
         return RCC_NO_SUCH_NOTIFICATION_CHANNEL;
      if (it->second->isProvidedByChatBot())
      {
         ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Attempt to delete notification channel \"%ls\" provided by chat bot denied", name);
         return RCC_ACCESS_DENIED;
      }
      if (!ExecuteInTransaction(
              {L"DELETE FROM notification_channels WHERE name=?", L"DELETE FROM nc_persistent_storage WHERE channel_name=?"}, name,
              nullptr))
         return RCC_DB_FAILURE;
      channel = it->second;
      s_channels.erase(it);
   }
   // The last reference stops the worker, outside the registry lock.
   channel.reset();
   return RCC_SUCCESS;
}

bool IsNotificationChannelExists(const wchar_t *name)
{
   return (name != nullptr) && (FindNotificationChannel(name) != nullptr);
}

bool IsNotificationChannelProvidedByChatBot(const wchar_t *name)
{
   std::shared_ptr<NotificationChannel> channel = FindNotificationChannel(name);
   return (channel != nullptr) && channel->isProvidedByChatBot();
}

char *GetNotificationChannelConfiguration(const wchar_t *name)
{
   LockGuard lock(s_registryLock);
   auto it = s_channels.find(name);
   return (it != s_channels.end()) ? MemCopyStringA(it->second->getConfiguration()) : nullptr;
}

bool RegisterChatBotNotificationChannel(const wchar_t *name, const wchar_t *description, NCDriver *driver)
{
   {
      LockGuard lock(s_registryLock);
      if (s_channels.find(name) != s_channels.end())
      {
         ovlog_write_tag(OVLOG_WARNING, NC_DEBUG_TAG,
                         L"Cannot register notification channel for chat bot \"%ls\" - channel with same name already exists (delete the "
                         L"standalone channel to use the bot provided one)",
                         name);
         delete driver;
         return false;
      }
      auto channel = std::make_shared<NotificationChannel>(driver, CreateNCDriverStorageManager(name), name, description, L"ChatBot",
                                                           MemCopyStringA(""), &s_chatBotTemplate, L"", true);
      s_channels[channel->getName().cstr()] = channel;
   }
   ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Notification channel for chat bot \"%ls\" registered", name);
   NotifyClientSessions(NOTIFY_CHANNELS_CHANGED, 0, name);
   return true;
}

void UnregisterChatBotNotificationChannel(const wchar_t *name)
{
   std::shared_ptr<NotificationChannel> channel;
   {
      LockGuard lock(s_registryLock);
      auto it = s_channels.find(name);
      if (it != s_channels.end() && it->second->isProvidedByChatBot())
      {
         channel = it->second;
         s_channels.erase(it);
         ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Notification channel for chat bot \"%ls\" unregistered", name);
      }
   }
   NotifyClientSessions(NOTIFY_CHANNELS_CHANGED, 0, name);
}

void ShutdownNotificationChannels()
{
   s_healthCheck.stop();
   NotificationChannelMap channels;
   {
      LockGuard lock(s_registryLock);
      channels.swap(s_channels);
   }
   for (const auto &entry : channels)
      entry.second->requestStop();
   for (const auto &entry : channels)
   {
      ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Waiting for notification channel \"%ls\" worker thread to stop", entry.first.c_str());
      entry.second->stopWorker();
   }
   channels.clear();
   StopNotificationLogWriter();
   ovlog_debug_tag(NC_DEBUG_TAG, 3, L"All notification channel worker threads stopped");
}
