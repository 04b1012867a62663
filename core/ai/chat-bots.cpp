// The chat bot registry: bots created, changed, renamed and deleted with
// their rows in `chat_bots` and `chat_bot_users`, loaded and started at
// activation, watched by the monitor thread and stopped at shutdown. Each
// bot offers a notification channel under its name.
#include "chat-bot.h"

#include "ovcore-ai.h"
#include "ovcore-kernel-db-merge.h"

#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovthread.h>

#include <map>

namespace
{
// The distance between the first field identifiers of two bots in a message: the second bot starts
// at VID_LIST_BASE + 4096. What fillMessage writes for one bot must fit in that range.
constexpr uint32_t FIELDS_PER_BOT = 4096;
// Also the precision of the idle time-out: a session may outlast it by up to about a minute.
constexpr uint32_t MONITOR_INTERVAL_MS = 60000;
// The client result of a name a bot or a notification channel holds.
constexpr uint32_t RCC_NAME_TAKEN = RCC_INVALID_2FA_METHOD_NAME;

// Read without a lock throughout, so the links must be set before the first bot is loaded or
// created.
ChatBotLinks s_links;
Mutex s_chatBotsLock;
// Guarded by s_chatBotsLock. The key is the bot's cut name and has to change together with the
// bot's own name, as RenameChatBot does.
std::map<std::wstring, std::shared_ptr<ChatBot>> s_bots;
// Made by the load and freed by the shutdown once the thread has ended, so
// a process that ends without the shutdown never destroys it under a waiter.
Condition *s_stopMonitor = nullptr;
THREAD s_monitorThread = INVALID_THREAD_HANDLE;

std::wstring CutName(const wchar_t *name)
{
   // The same cut as in the ChatBot constructor, so that the key, the database row and the bot
   // agree on the name.
   return std::wstring(name).substr(0, CHAT_BOT_NAME_LENGTH);
}

// The returned pointer keeps the bot alive after the lock is released, even if it is deleted from
// the registry meanwhile. The name is not cut, so one longer than 63 characters finds nothing.
std::shared_ptr<ChatBot> FindBot(const wchar_t *name)
{
   LockGuard lock(s_chatBotsLock);
   auto it = s_bots.find(name);
   return (it != s_bots.end()) ? it->second : nullptr;
}

void NotifyChange()
{
   s_links.notifyClients(NOTIFY_CHAT_BOTS_CHANGED);
}

// Writes the bot's row and replaces its mappings in one transaction. Each failing statement
// returns false from the body, so a bot is not reported as saved with half of its mappings.
bool SaveBot(const wchar_t *name, const ChatBotSettings &bot)
{
   static const wchar_t *const columns[] = {L"driver_name", L"description", L"configuration", L"idle_timeout", L"provider_slot", nullptr};
   // The default is stored in place of 0, so the row holds the same time-out that the running bot
   // uses.
   uint32_t idleTimeout = (bot.idleTimeout != 0) ? bot.idleTimeout : CHAT_BOT_DEFAULT_IDLE_TIMEOUT;
   return DBRunInTransaction(
       [&](db_handle_t *hdb)
       {
          // Parameters 1 to 5 follow the order of the columns array and the key comes last as 6. A
          // column added to the array shifts the key's number.
          DBStatementOwner merge = DBPrepareMerge(hdb, L"chat_bots", L"name", name, columns);
          if (merge == nullptr)
             return false;
          DBBind(merge.get(), 1, DB_SQLTYPE_VARCHAR, bot.driverName.c_str(), DB_BIND_STATIC);
          DBBind(merge.get(), 2, DB_SQLTYPE_VARCHAR, bot.description.c_str(), DB_BIND_STATIC);
          DBBind(merge.get(), 3, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>(bot.configuration.c_str()), DB_BIND_STATIC);
          DBBind(merge.get(), 4, DB_SQLTYPE_INTEGER, idleTimeout);
          DBBind(merge.get(), 5, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, const_cast<char *>(bot.providerSlot.c_str()), DB_BIND_STATIC);
          DBBind(merge.get(), 6, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
          bool saved = DBExecute(merge.get());
          if (!saved)
             return false;
          // The old mappings are removed as a whole, so peers missing from the new list disappear
          // and the inserts below start from none.
          if (!DBExecuteBound(hdb, L"DELETE FROM chat_bot_users WHERE channel_name=?",
                              [&](db_statement_t *stmt) { DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC); }))
             return false;
          for (const ChatBotUserMapping &mapping : bot.userMappings)
          {
             if (!DBExecuteBound(hdb, L"INSERT INTO chat_bot_users (channel_name,peer_id,user_id) VALUES (?,?,?)",
                                 [&](db_statement_t *stmt)
                                 {
                                    DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
                                    DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, const_cast<char *>(mapping.peerId.c_str()),
                                           DB_BIND_STATIC);
                                    DBBind(stmt, 3, DB_SQLTYPE_INTEGER, mapping.userId);
                                 }))
                return false;
          }
          return true;
       });
}

// A peer listed twice keeps its last user, as the bot's table does, so the
// rows never meet the table's key twice.
ChatBotSettings WithoutRepeatedPeers(const ChatBotSettings &settings)
{
   ChatBotSettings unique = settings;
   std::map<std::string, uint32_t> users;
   // The identifier is cut before it serves as a key, so two that differ only after 127 bytes
   // count as one. With A for user 5, B for user 6 and A again for user 7, the result is A with 7
   // and B with 6.
   for (const ChatBotUserMapping &mapping : settings.userMappings)
      users[mapping.peerId.substr(0, 127)] = mapping.userId;
   unique.userMappings.clear();
   for (const auto &[peerId, userId] : users)
      unique.userMappings.push_back({peerId, userId});
   return unique;
}

// Each statement with the first name bound, and the second when given.
bool RunOnNames(std::initializer_list<const wchar_t *> queries, const wchar_t *first, const wchar_t *second)
{
   // The statements share one transaction, so the tables that carry the name change together or
   // the call fails.
   return DBRunInTransaction(
       [&](db_handle_t *hdb)
       {
          for (const wchar_t *query : queries)
          {
             if (!DBExecuteBound(hdb, query,
                                 [&](db_statement_t *stmt)
                                 {
                                    DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, first, DB_BIND_STATIC);
                                    // The deletions have a single parameter and pass null here.
                                    // For a rename the new name is the first parameter and the old
                                    // name the second, in the order of SET and WHERE.
                                    if (second != nullptr)
                                       DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, second, DB_BIND_STATIC);
                                 }))
                return false;
          }
          return true;
       });
}

std::vector<ChatBotUserMapping> LoadMappings(db_handle_t *hdb, const wchar_t *name)
{
   std::vector<ChatBotUserMapping> mappings;
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT peer_id,user_id FROM chat_bot_users WHERE channel_name=?");
   // A failed query yields no mappings. The bot still starts, but treats each peer as unmapped and
   // ignores it.
   if (stmt == nullptr)
      return mappings;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(stmt);
   if (result != nullptr)
   {
      for (int i = 0; i < DBGetNumRows(result); i++)
      {
         // Room for 127 bytes and the terminator, the same limit that applies when mappings are
         // saved.
         char peerId[128];
         mappings.push_back({DBGetFieldUTF8(result, i, 0, peerId, sizeof(peerId)), DBGetFieldUInt32(result, i, 1)});
      }
      DBFreeResult(result);
   }
   DBFreeStatement(stmt);
   return mappings;
}

std::string Utf8Field(db_result_t *result, int row, int column)
{
   // Without a buffer the call allocates the text, so that a long configuration is not cut. It is
   // copied and then freed here; a null result becomes an empty string.
   char *text = DBGetFieldUTF8(result, row, column, nullptr, 0);
   std::string value = (text != nullptr) ? text : "";
   MemFree(text);
   return value;
}

// Constructed, started and offered as a notification channel.
std::shared_ptr<ChatBot> StartBot(const wchar_t *name, const ChatBotSettings &settings)
{
   std::shared_ptr<ChatBot> bot = ChatBot::create(name, settings);
   // The result is not checked: a bot whose driver fails to start is still registered and listed
   // with its error message, and an update with another driver or configuration can start it.
   bot->start();
   s_links.registerChannel(name, bot->getDescription().c_str(), CreateChatBotChannelDriver(bot));
   return bot;
}

void MonitorThread(Condition *stop)
{
   ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 2, L"Chat bot monitoring thread started");
   // The wait returns false when the interval has passed and true when the shutdown sets the
   // condition, so a stop request ends the pause at once. A check already running is finished
   // first.
   while (!stop->wait(MONITOR_INTERVAL_MS))
      CheckChatBots(time(nullptr));
   ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 2, L"Chat bot monitoring thread stopped");
}
} // namespace

const ChatBotLinks &GetChatBotLinks()
{
   return s_links;
}

void SetChatBotLinks(const ChatBotLinks &links)
{
   s_links = links;
}

bool LoadChatBots()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT name,driver_name,description,configuration,idle_timeout,provider_slot FROM chat_bots");
   // A failed query is reported by the result, but the monitor starts all the same, so bots
   // created later are still watched.
   bool loaded = (result != nullptr);
   if (result != nullptr)
   {
      int count = DBGetNumRows(result);
      for (int i = 0; i < count; i++)
      {
         String name = DBGetFieldAsString(result, i, 0);
         ChatBotSettings settings;
         settings.driverName = DBGetFieldAsString(result, i, 1).cstr();
         settings.description = DBGetFieldAsString(result, i, 2).cstr();
         settings.configuration = Utf8Field(result, i, 3);
         settings.idleTimeout = DBGetFieldUInt32(result, i, 4);
         settings.providerSlot = Utf8Field(result, i, 5);
         settings.userMappings = LoadMappings(hdb, name);
         // The driver is started before the registry lock is taken, so a slow start does not hold
         // up other users of the registry.
         std::shared_ptr<ChatBot> bot = StartBot(name, settings);
         {
            LockGuard lock(s_chatBotsLock);
            // The bot's own name is the key, as the constructor may have cut the one from the row.
            s_bots[bot->getName()] = bot;
         }
         ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 4, L"Chat bot \"%ls\" successfully created", name.cstr());
      }
      DBFreeResult(result);
      ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 1, L"%d chat bots loaded", count);
   }
   DBConnectionPoolReleaseConnection(hdb);
   s_stopMonitor = new Condition(true);
   s_monitorThread = ThreadCreateEx(MonitorThread, s_stopMonitor);
   return loaded;
}

// Ends the monitor before it touches the bots, so no health check or idle check runs while they
// are being shut down. Without an earlier load there is no thread to join and that part is
// skipped.
void ShutdownChatBots()
{
   if (s_stopMonitor != nullptr)
   {
      s_stopMonitor->set();
      ThreadJoin(s_monitorThread);
      s_monitorThread = INVALID_THREAD_HANDLE;
      // The condition is deleted after the join, since the thread waits on it until it ends.
      delete s_stopMonitor;
      s_stopMonitor = nullptr;
   }
   std::map<std::wstring, std::shared_ptr<ChatBot>> bots;
   {
      LockGuard lock(s_chatBotsLock);
      // The registry is emptied first, so lookups find no bot from here on and the shutdowns below
      // run without the lock.
      bots.swap(s_bots);
   }
   for (auto &[name, bot] : bots)
   {
      // The channel goes before the bot, so that notifications are no longer routed to a bot that
      // is closing.
      s_links.unregisterChannel(name.c_str());
      bot->shutdown();
   }
   ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 3, L"All chat bots stopped");
}

void CheckChatBots(time_t now)
{
   std::vector<std::shared_ptr<ChatBot>> bots;
   {
      LockGuard lock(s_chatBotsLock);
      // The pointers are copied because the checks call into drivers and close sessions, which may
      // take long. A bot deleted meanwhile stays alive until this list is gone.
      for (const auto &[name, bot] : s_bots)
         bots.push_back(bot);
   }
   for (const auto &bot : bots)
   {
      bot->checkHealth();
      bot->checkIdleSessions(now);
   }
}

bool IsChatBotExists(const wchar_t *name)
{
   return (name != nullptr) && (FindBot(name) != nullptr);
}

uint32_t CreateChatBot(const wchar_t *name, const ChatBotSettings &settings)
{
   std::wstring cutName = CutName(name);
   ChatBotSettings unique = WithoutRepeatedPeers(settings);
   {
      // The lock is held from the name check to the insertion, so two requests for one name cannot
      // both succeed. Names are shared with the notification channels, hence the second test.
      LockGuard lock(s_chatBotsLock);
      if ((s_bots.count(cutName) != 0) || s_links.channelExists(cutName.c_str()))
         return RCC_NAME_TAKEN;
      // Saved before it is started: when the database fails, no driver runs and no channel is
      // registered.
      if (!SaveBot(cutName.c_str(), unique))
         return RCC_DB_FAILURE;
      s_bots[cutName] = StartBot(cutName.c_str(), unique);
   }
   ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 3, L"Chat bot \"%ls\" created", cutName.c_str());
   NotifyChange();
   return RCC_SUCCESS;
}

uint32_t UpdateChatBot(const wchar_t *name, const ChatBotSettings &settings)
{
   std::shared_ptr<ChatBot> bot = FindBot(name);
   if (bot == nullptr)
      return RCC_NO_SUCH_NOTIFICATION_CHANNEL;
   ChatBotSettings unique = WithoutRepeatedPeers(settings);
   // The database comes first, so a failure leaves the running bot with its old settings. Both the
   // rows and the bot get the list without repeated peers.
   if (!SaveBot(bot->getName().c_str(), unique))
      return RCC_DB_FAILURE;
   bot->update(unique);
   NotifyChange();
   return RCC_SUCCESS;
}

// Renames the rows, the registry key, the bot and its channel, without restarting the driver or
// closing sessions.
uint32_t RenameChatBot(const wchar_t *oldName, const wchar_t *newName)
{
   std::wstring cutName = CutName(newName);
   {
      LockGuard lock(s_chatBotsLock);
      // A rename to the bot's present name also ends here, because the bot itself holds that name.
      if ((s_bots.count(cutName) != 0) || s_links.channelExists(cutName.c_str()))
         return RCC_NAME_TAKEN;
      auto it = s_bots.find(oldName);
      if (it == s_bots.end())
         return RCC_NO_SUCH_NOTIFICATION_CHANNEL;
      if (!RunOnNames({L"UPDATE chat_bots SET name=? WHERE name=?", L"UPDATE chat_bot_users SET channel_name=? WHERE channel_name=?",
                       L"UPDATE nc_persistent_storage SET channel_name=? WHERE channel_name=?"},
                      cutName.c_str(), oldName))
         return RCC_DB_FAILURE;
      // This copy keeps the bot alive while it is out of the map, as the erase removes the
      // registry's pointer and invalidates the iterator.
      std::shared_ptr<ChatBot> bot = it->second;
      s_bots.erase(it);
      bot->rename(cutName.c_str());
      s_bots[cutName] = bot;
   }
   s_links.renameChannel(oldName, cutName.c_str());
   NotifyChange();
   return RCC_SUCCESS;
}

uint32_t DeleteChatBot(const wchar_t *name)
{
   std::shared_ptr<ChatBot> bot;
   {
      LockGuard lock(s_chatBotsLock);
      auto it = s_bots.find(name);
      if (it == s_bots.end())
         return RCC_NO_SUCH_NOTIFICATION_CHANNEL;
      // The rows go first, including what the driver stored under this name. If that fails, the
      // bot stays registered and running.
      if (!RunOnNames({L"DELETE FROM chat_bots WHERE name=?", L"DELETE FROM chat_bot_users WHERE channel_name=?",
                       L"DELETE FROM nc_persistent_storage WHERE channel_name=?"},
                      name, nullptr))
         return RCC_DB_FAILURE;
      bot = it->second;
      s_bots.erase(it);
   }
   s_links.unregisterChannel(name);
   // Done outside the registry lock, as it stops the driver and closes each session.
   bot->shutdown();
   ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 3, L"Chat bot \"%ls\" deleted", name);
   NotifyChange();
   return RCC_SUCCESS;
}

void GetChatBots(OVCPMessage *msg)
{
   LockGuard lock(s_chatBotsLock);
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(s_bots.size()));
   uint32_t base = VID_LIST_BASE;
   for (const auto &[name, bot] : s_bots)
   {
      bot->fillMessage(msg, base);
      // Advances by the full range whatever the bot has used, so a reader can compute the start of
      // each bot from its index.
      base += FIELDS_PER_BOT;
   }
}

json_t *GetChatBots(bool withConfiguration)
{
   json_t *bots = json_array();
   LockGuard lock(s_chatBotsLock);
   for (const auto &[name, bot] : s_bots)
      json_array_append_new(bots, bot->toJson(withConfiguration));
   return bots;
}

// Returns null for an unknown name. Otherwise the caller owns the JSON object and releases it, as
// UpdateChatBotFromJson does.
json_t *GetChatBotByName(const wchar_t *name, bool withConfiguration)
{
   std::shared_ptr<ChatBot> bot = FindBot(name);
   return (bot != nullptr) ? bot->toJson(withConfiguration) : nullptr;
}

uint32_t CreateChatBotFromJson(json_t *json)
{
   std::wstring name = ReadChatBotName(json, "name");
   ChatBotSettings settings = ReadChatBotSettings(json);
   // Checked here because missing members are read as empty. A bot needs a name as its key and a
   // driver to start.
   if (name.empty() || settings.driverName.empty())
      return RCC_INVALID_ARGUMENT;
   return CreateChatBot(name.c_str(), settings);
}

uint32_t UpdateChatBotFromJson(const wchar_t *name, json_t *json)
{
   // The configuration is requested too; without it, an update that does not mention it would be
   // read as an empty configuration and saved over the old one.
   json_t *current = GetChatBotByName(name, true);
   if (current == nullptr)
      return RCC_NO_SUCH_NOTIFICATION_CHANNEL;
   // Members given in the input replace the current ones and the others stay, so a partial update
   // works. The replacement is not recursive: a list of mappings in the input takes the place of
   // the whole old list.
   json_object_update(current, json);
   uint32_t rcc = UpdateChatBot(name, ReadChatBotSettings(current));
   json_decref(current);
   return rcc;
}
