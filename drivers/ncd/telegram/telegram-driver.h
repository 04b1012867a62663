// The Telegram driver's shared parts: the Bot API request routine with its
// proxy failover, the chat registry (chats learned from updates, kept in the
// channel's storage so they survive a restart) and the driver, whose update
// thread learns chats and topics and, for a chat bot, hands private messages
// and button choices to the bot's sink.
//
// The registry and every chat's topics are read and changed only under the
// registry lock; Bot API requests use handles of their own.
#pragma once

#include "ncd-http.h"

#include <ovsrv-nc.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <ovmutex.h>

class StringList;

#define TELEGRAM_DEBUG_TAG L"ncd.telegram"

// The service's Bot API host, reached over HTTPS on port 443.
extern const char *const TELEGRAM_API_HOST;

struct TelegramResult
{
   long status;
   bool transportFailure; // every route failed in transport
   json_t *response;      // owned by the caller; null when none
};

// One Bot API call; a GET without a request object. Tokens reach no log line.
TelegramResult SendTelegramRequest(const char *token, const StructArray<ProxyInfo> *proxies, long ipResolve, bool useLocalResolver,
                                   const char *method, json_t *request);

// The API host resolved here as a CONNECT_TO entry, for proxies that would
// otherwise resolve it themselves; null when it gives no plain unicast address.
curl_slist *CreateConnectToList(long ipResolve);

// A chat the bot has seen; names are UTF-8.
struct TelegramChat
{
   int64_t id = 0;
   std::string name;
   std::string firstName;
   std::string lastName;
   std::map<std::string, int64_t> topics; // topic name -> thread ID

   void save(NCDriverStorageManager *storage) const;
   void remove(NCDriverStorageManager *storage) const;
};

// "<n>/<first name><n>/<last name><n>/<name>", n counting UTF-16 code units.
std::string FormatChatRecord(const TelegramChat &chat);
// A field with a negative or overlong count, or no '/', is empty; parsing
// goes on at the same place.
void ParseChatRecord(const char *value, TelegramChat *chat);

using TelegramChatRegistry = std::map<std::string, TelegramChat>;

// The chats and topics of the storage entries "Chat.<id>" and "Topic.<chat>.<topic>".
void RestoreChats(NCDriverStorageManager *storage, TelegramChatRegistry *chats);

// The message of an update (a message or a channel post), its chat and the
// chat's type ("unknown" when it gives none); false when it has none.
bool FindTelegramUpdateMessage(json_t *update, json_t **message, json_t **chat, std::string *type);

// What a message of a chat tells the registry: a chat not known by its key
// (title or user name), a move the chat itself announces, a forum topic;
// each change saved to the storage (may be null). A chat titled like a
// known one of another ID takes nothing over. The caller holds the
// registry's lock.
void LearnTelegramChat(TelegramChatRegistry *chats, NCDriverStorageManager *storage, json_t *message, json_t *chat, const char *type);

class TelegramDriver : public NCDriver
{
 public:
   static TelegramDriver *createInstance(Config *config, NCDriverStorageManager *storage, bool chatBot);
   ~TelegramDriver() override;

   int send(const NCMessage &message) override;
   bool checkHealth() override;

   bool sendQuestion(const char *chatId, const char *text, const StringList *choices, uint64_t questionId);
   void setMessageSink(ChatBotMessageSink *sink);
   // Ends the update thread; no sink call follows.
   void stop();

   // One getUpdates answer: offsets, chats, topics, messages and choices.
   void processUpdates(json_t *document);

 private:
   TelegramDriver() : m_wakeup(true) {}

   TelegramResult request(const char *method, json_t *body) const;
   int sendText(const NCMessage &message, json_t *chatId, int64_t topicId);
   void sendLocation(const NCMessage &message, json_t *chatId, int64_t topicId) const;
   bool resolveRecipient(const NCMessage &message, json_t **chatId, int64_t *topicId);
   void updateHandler();
   bool pollThrough(const ProxyInfo *proxy, int attempt, int attempts);
   void processUpdate(json_t *update);
   void processCallbackQuery(json_t *query);

   char m_token[64] = "";
   long m_ipResolve = CURL_IPRESOLVE_WHATEVER;
   StructArray<ProxyInfo> m_proxies;
   char m_parseMode[32] = "";
   bool m_longPolling = true;
   bool m_useLocalResolver = false;
   uint32_t m_pollingInterval = 300;
   String m_botName;

   std::recursive_mutex m_registryLock;
   TelegramChatRegistry m_chats;
   NCDriverStorageManager *m_storage = nullptr;

   std::thread m_thread;
   std::atomic<bool> m_stop{false};
   Condition m_wakeup;
   int64_t m_nextOffset = 0;
   std::atomic<ChatBotMessageSink *> m_sink{nullptr};
};
