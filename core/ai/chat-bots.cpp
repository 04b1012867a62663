// The chat bot registry's least form: bots are created, changed, renamed
// and deleted with their rows in `chat_bots` and `chat_bot_users`, loaded at
// activation and listed for clients. No driver is kept yet, so none runs.
#include "ovcore-ai-chat-bots.h"
#include "ovcore-ai.h"
#include "ovcore-config-tools-merge.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovthread.h>

#include <functional>
#include <map>

namespace
{
constexpr const wchar_t *DEBUG_TAG = L"chatbot";
constexpr uint32_t DEFAULT_IDLE_TIMEOUT = 1800;
constexpr size_t NAME_LENGTH = 63;
constexpr uint32_t FIELDS_PER_BOT = 4096;
// What a bot without a driver reports, as a failed start would.
constexpr const wchar_t *NO_DRIVER_MESSAGE = L"Cannot find driver";

// One change at a time, database write included; the map lock is held only
// to read or change the map.
Mutex s_changeLock;
Mutex s_mapLock;
std::map<std::wstring, ChatBotSettings> s_bots;

ChatBotSettings Normalized(const ChatBotSettings &settings)
{
   ChatBotSettings normalized = settings;
   if (normalized.idleTimeout == 0)
      normalized.idleTimeout = DEFAULT_IDLE_TIMEOUT;
   return normalized;
}

bool Exists(const wchar_t *name)
{
   LockGuard lock(s_mapLock);
   return s_bots.count(name) != 0;
}


bool SaveBot(const wchar_t *name, const ChatBotSettings &bot)
{
   static const wchar_t *const columns[] = {L"driver_name", L"description", L"configuration", L"idle_timeout", L"provider_slot", nullptr};
   return DBRunInTransaction(
       [&](db_handle_t *hdb)
       {
          db_statement_t *merge = DBPrepareMerge(hdb, L"chat_bots", L"name", name, columns);
          if (merge == nullptr)
             return false;
          DBBind(merge, 1, DB_SQLTYPE_VARCHAR, bot.driverName.c_str(), DB_BIND_STATIC);
          DBBind(merge, 2, DB_SQLTYPE_VARCHAR, bot.description.c_str(), DB_BIND_STATIC);
          DBBind(merge, 3, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>(bot.configuration.c_str()), DB_BIND_STATIC);
          DBBind(merge, 4, DB_SQLTYPE_INTEGER, bot.idleTimeout);
          DBBind(merge, 5, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, const_cast<char *>(bot.providerSlot.c_str()), DB_BIND_STATIC);
          DBBind(merge, 6, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
          if (!DBExecute(merge))
             return false;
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

// Each statement with the first name bound, and the second when given.
bool RunOnNames(std::initializer_list<const wchar_t *> queries, const wchar_t *first, const wchar_t *second)
{
   return DBRunInTransaction(
       [&](db_handle_t *hdb)
       {
          for (const wchar_t *query : queries)
          {
             if (!DBExecuteBound(hdb, query,
                             [&](db_statement_t *stmt)
                             {
                                DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, first, DB_BIND_STATIC);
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
   if (stmt == nullptr)
      return mappings;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(stmt);
   if (result != nullptr)
   {
      for (int i = 0; i < DBGetNumRows(result); i++)
      {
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
   char *text = DBGetFieldUTF8(result, row, column, nullptr, 0);
   std::string value = (text != nullptr) ? text : "";
   MemFree(text);
   return value;
}
} // namespace

void LoadChatBots()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT name,driver_name,description,configuration,idle_timeout,provider_slot FROM chat_bots");
   if (result != nullptr)
   {
      int count = DBGetNumRows(result);
      for (int i = 0; i < count; i++)
      {
         String name = DBGetFieldAsString(result, i, 0);
         ChatBotSettings bot;
         bot.driverName = DBGetFieldAsString(result, i, 1).cstr();
         bot.description = DBGetFieldAsString(result, i, 2).cstr();
         bot.configuration = Utf8Field(result, i, 3);
         bot.idleTimeout = DBGetFieldUInt32(result, i, 4);
         bot.providerSlot = Utf8Field(result, i, 5);
         bot.userMappings = LoadMappings(hdb, name);
         LockGuard lock(s_mapLock);
         s_bots[name.cstr()] = Normalized(bot);
      }
      DBFreeResult(result);
      ovlog_debug_tag(DEBUG_TAG, 1, L"%d chat bots loaded", count);
   }
   DBConnectionPoolReleaseConnection(hdb);
}

void ShutdownChatBots()
{
   LockGuard lock(s_mapLock);
   s_bots.clear();
}

bool IsChatBotExists(const wchar_t *name)
{
   return (name != nullptr) && Exists(name);
}

uint32_t CreateChatBot(const wchar_t *name, const ChatBotSettings &settings)
{
   LockGuard change(s_changeLock);
   if (Exists(name))
      return RCC_OBJECT_ALREADY_EXISTS;
   ChatBotSettings bot = Normalized(settings);
   if (!SaveBot(name, bot))
      return RCC_DB_FAILURE;
   {
      LockGuard lock(s_mapLock);
      s_bots[name] = bot;
   }
   ovlog_debug_tag(DEBUG_TAG, 3, L"Chat bot \"%ls\" created", name);
   return RCC_SUCCESS;
}

uint32_t UpdateChatBot(const wchar_t *name, const ChatBotSettings &settings)
{
   LockGuard change(s_changeLock);
   if (!Exists(name))
      return RCC_NO_SUCH_NOTIFICATION_CHANNEL;
   ChatBotSettings bot = Normalized(settings);
   if (!SaveBot(name, bot))
      return RCC_DB_FAILURE;
   LockGuard lock(s_mapLock);
   s_bots[name] = bot;
   return RCC_SUCCESS;
}

uint32_t RenameChatBot(const wchar_t *oldName, const wchar_t *newName)
{
   LockGuard change(s_changeLock);
   std::wstring cutName = std::wstring(newName).substr(0, NAME_LENGTH);
   if (Exists(cutName.c_str()))
      return RCC_OBJECT_ALREADY_EXISTS;
   if (!Exists(oldName))
      return RCC_NO_SUCH_NOTIFICATION_CHANNEL;
   if (!RunOnNames({L"UPDATE chat_bots SET name=? WHERE name=?", L"UPDATE chat_bot_users SET channel_name=? WHERE channel_name=?",
                    L"UPDATE nc_persistent_storage SET channel_name=? WHERE channel_name=?"},
                   cutName.c_str(), oldName))
      return RCC_DB_FAILURE;
   LockGuard lock(s_mapLock);
   auto node = s_bots.extract(oldName);
   node.key() = cutName;
   s_bots.insert(std::move(node));
   return RCC_SUCCESS;
}

uint32_t DeleteChatBot(const wchar_t *name)
{
   LockGuard change(s_changeLock);
   if (!Exists(name))
      return RCC_NO_SUCH_NOTIFICATION_CHANNEL;
   if (!RunOnNames({L"DELETE FROM chat_bots WHERE name=?", L"DELETE FROM chat_bot_users WHERE channel_name=?",
                    L"DELETE FROM nc_persistent_storage WHERE channel_name=?"},
                   name, nullptr))
      return RCC_DB_FAILURE;
   {
      LockGuard lock(s_mapLock);
      s_bots.erase(name);
   }
   ovlog_debug_tag(DEBUG_TAG, 3, L"Chat bot \"%ls\" deleted", name);
   return RCC_SUCCESS;
}

void GetChatBots(OVCPMessage *msg)
{
   LockGuard lock(s_mapLock);
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(s_bots.size()));
   uint32_t base = VID_LIST_BASE;
   for (const auto &[name, bot] : s_bots)
   {
      msg->setField(base, name.c_str());
      msg->setField(base + 1, bot.description.c_str());
      msg->setField(base + 2, bot.driverName.c_str());
      msg->setFieldFromUtf8String(base + 3, bot.configuration.c_str());
      msg->setField(base + 4, static_cast<uint16_t>(0));
      msg->setField(base + 5, static_cast<uint16_t>(0));
      msg->setField(base + 6, bot.idleTimeout);
      msg->setFieldFromUtf8String(base + 7, bot.providerSlot.c_str());
      msg->setField(base + 8, static_cast<uint32_t>(0));
      msg->setField(base + 9, static_cast<uint64_t>(0));
      msg->setField(base + 10, NO_DRIVER_MESSAGE);
      msg->setField(base + 11, static_cast<uint32_t>(bot.userMappings.size()));
      uint32_t fieldId = base + 12;
      for (const ChatBotUserMapping &mapping : bot.userMappings)
      {
         msg->setFieldFromUtf8String(fieldId++, mapping.peerId.c_str());
         msg->setField(fieldId++, mapping.userId);
      }
      base += FIELDS_PER_BOT;
   }
}

void GetChatBotDrivers(OVCPMessage *msg)
{
   msg->setField(VID_DRIVER_COUNT, static_cast<uint32_t>(0));
}
