// The Telegram driver's update thread: getUpdates polled long or short,
// directly or through each proxy in turn; chat names, migrations and forum
// topics learned for the registry; private messages and button choices
// passed to the chat bot's sink.
//
// A chat's ID changes only when its own stored chat announces the move with
// "migrate_to_chat_id": a chat titled like a known one is someone else's, so
// it is logged and takes nothing over.
#include "telegram-driver.h"

#include <ovjson.h>
#include <ovlog.h>
#include <ovshutdown.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
int ProgressCallback(void *stopFlag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
   return static_cast<std::atomic<bool> *>(stopFlag)->load() ? 1 : 0;
}

std::string ChatKey(json_t *chat, const char *type)
{
   bool titled = !strcmp(type, "group") || !strcmp(type, "channel") || !strcmp(type, "supergroup");
   json_t *key = json_object_get(chat, titled ? "title" : "username");
   return json_is_string(key) ? json_string_value(key) : std::string();
}

std::string TextOf(json_t *object, const char *member)
{
   json_t *value = json_object_get(object, member);
   return json_is_string(value) ? json_string_value(value) : std::string();
}
} // namespace

bool FindTelegramUpdateMessage(json_t *update, json_t **message, json_t **chat, std::string *type)
{
   *message = json_object_get(update, "message");
   if (!json_is_object(*message))
      *message = json_object_get(update, "channel_post");
   *chat = json_object_get(*message, "chat");
   if (!json_is_object(*message) || !json_is_object(*chat))
      return false;
   *type = TextOf(*chat, "type");
   if (type->empty())
      *type = "unknown";
   return true;
}

void TelegramDriver::setMessageSink(ChatBotMessageSink *sink)
{
   m_sink = sink;
}

void TelegramDriver::stop()
{
   m_stop = true;
   m_wakeup.set();
   if (m_thread.joinable())
   {
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"Waiting for update handler thread completion for bot %ls", m_botName.cstr());
      m_thread.join();
   }
}

void TelegramDriver::updateHandler()
{
   while (!m_stop)
   {
      int attempts = m_proxies.isEmpty() ? 1 : m_proxies.size();
      for (int attempt = 0; attempt < attempts && !m_stop; attempt++)
      {
         if (!pollThrough(m_proxies.get(attempt), attempt, attempts))
            break;
      }
      if (m_stop)
         break;
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"UpdateHandler(%ls): all proxies exhausted, waiting 30 seconds before retry", m_botName.cstr());
      if (m_wakeup.wait(30000))
         break;
   }
   ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 1, L"Update handler thread for Telegram bot %ls stopped", m_botName.cstr());
}

// Polls through one route until it fails or the thread stops; false when the
// thread is to end.
bool TelegramDriver::pollThrough(const ProxyInfo *proxy, int attempt, int attempts)
{
   ByteStream response(HTTP_RESPONSE_INITIAL_SIZE);
   CURL *handle = CreateHttpHandle("https", 300, &response);
   if (handle == nullptr)
   {
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"UpdateHandler(%ls): Call to curl_easy_init() failed", m_botName.cstr());
      return !m_wakeup.wait(60000);
   }
   curl_easy_setopt(handle, CURLOPT_USERAGENT, DriverUserAgent("Telegram").c_str());
   curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
   curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
   curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &m_stop);
   curl_easy_setopt(handle, CURLOPT_IPRESOLVE, m_ipResolve);
   curl_slist *connectTo = nullptr;
   if (proxy != nullptr)
   {
      if (m_useLocalResolver && (connectTo = CreateConnectToList(m_ipResolve)) != nullptr)
         curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo);
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 6, L"UpdateHandler(%ls): using proxy %hs (%d/%d)", m_botName.cstr(), proxy->hostname, attempt + 1,
                      attempts);
      SetProxyOptions(handle, *proxy);
   }
   char errorBuffer[CURL_ERROR_SIZE];
   while (!m_stop)
   {
      uint32_t timeout = m_pollingInterval;
      if (!m_longPolling)
      {
         // The wait ends on stop as well as on shutdown, so stopping never
         // waits out a polling interval.
         if (m_wakeup.wait(m_pollingInterval * 1000) || IsShutdownInProgress())
            break;
         timeout = 0;
      }
      char url[256];
      snprintf(url, sizeof(url), "https://%s/bot%s/getUpdates?timeout=%u&offset=%" PRId64, TELEGRAM_API_HOST, m_token, timeout, m_nextOffset);
      if (!SetRequestUrl(handle, url, errorBuffer))
      {
         ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"UpdateHandler(%ls): Call to curl_easy_setopt(CURLOPT_URL) failed", m_botName.cstr());
         break;
      }
      response.clear();
      if (curl_easy_perform(handle) != CURLE_OK)
      {
         if (!m_stop)
            ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"UpdateHandler(%ls): Call to curl_easy_perform() failed, trying next proxy", m_botName.cstr());
         break;
      }
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 6, L"UpdateHandler(%ls): got %d bytes", m_botName.cstr(), static_cast<int>(response.size()));
      if (response.size() == 0)
         continue;
      response.writeByte(0);
      json_error_t error;
      json_t *document = json_loads(reinterpret_cast<const char *>(response.buffer()), 0, &error);
      if (document == nullptr)
      {
         ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"UpdateHandler(%ls): Cannot parse API response (%hs)", m_botName.cstr(), error.text);
         continue;
      }
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 6, L"UpdateHandler(%ls): valid JSON document received", m_botName.cstr());
      processUpdates(document);
      json_decref(document);
   }
   curl_easy_cleanup(handle);
   curl_slist_free_all(connectTo);
   return !m_stop;
}

void TelegramDriver::processUpdates(json_t *document)
{
   if (ovlog_get_debug_level_tag(TELEGRAM_DEBUG_TAG) >= 8)
   {
      char *text = json_dumps(document, JSON_INDENT(3));
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 8, L"Received document: %hs", (text != nullptr) ? text : "");
      free(text);
   }
   json_t *updates = json_object_get(document, "result");
   if (!json_is_true(json_object_get(document, "ok")) || !json_is_array(updates))
      return;
   size_t index;
   json_t *update;
   json_array_foreach(updates, index, update)
   {
      if (json_is_object(update))
         processUpdate(update);
   }
}

void TelegramDriver::processUpdate(json_t *update)
{
   int64_t updateId = json_integer_or(json_object_get(update, "update_id"), -1);
   ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 7, L"Received update_id=%" PRId64, updateId);
   // The largest id leaves the offset at the top of the range: wrapped, it
   // would be negative, which asks for the newest updates again.
   if (updateId >= m_nextOffset)
      m_nextOffset = (updateId < INT64_MAX) ? updateId + 1 : INT64_MAX;
   json_t *query = json_object_get(update, "callback_query");
   if (json_is_object(query))
   {
      processCallbackQuery(query);
      return;
   }
   json_t *message, *chat;
   std::string type;
   if (!FindTelegramUpdateMessage(update, &message, &chat, &type))
      return;
   int64_t chatId = json_integer_or(json_object_get(chat, "id"), 0);
   ChatBotMessageSink *sink = m_sink;
   std::string text = TextOf(message, "text");
   if (sink != nullptr && type == "private" && !text.empty() && chatId != 0)
   {
      std::string user = TextOf(chat, "username");
      if (user.empty())
         user = TextOf(chat, "first_name");
      sink->onMessage(std::to_string(chatId).c_str(), user.c_str(), text.c_str());
   }
   std::string key = ChatKey(chat, type.c_str());
   if (key.empty())
      return;
   {
      std::lock_guard<std::recursive_mutex> guard(m_registryLock);
      LearnTelegramChat(&m_chats, m_storage, message, chat, type.c_str());
   }
   ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 5, L"Received %hs message from %hs (%" PRId64 "): %hs", type.c_str(), key.c_str(), chatId, text.c_str());
}

void LearnTelegramChat(TelegramChatRegistry *chats, NCDriverStorageManager *storage, json_t *message, json_t *chat, const char *type)
{
   std::string key = ChatKey(chat, type);
   if (key.empty())
      return;
   int64_t seenId = json_integer_or(json_object_get(chat, "id"), -1);
   int64_t migratedTo = json_integer_or(json_object_get(message, "migrate_to_chat_id"), 0);
   auto known = chats->find(key);
   if (known == chats->end())
   {
      TelegramChat entry;
      entry.id = seenId;
      entry.name = key;
      entry.firstName = TextOf(chat, "first_name");
      entry.lastName = TextOf(chat, "last_name");
      known = chats->emplace(key, entry).first;
      entry.save(storage);
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"Chat ID registered: %hs = %" PRId64, key.c_str(), seenId);
   }
   else if (seenId != known->second.id)
   {
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"Message from chat %" PRId64 " under the name %hs of chat %" PRId64 " ignored", seenId, key.c_str(),
                      known->second.id);
      return;
   }
   else if (migratedTo != 0 && migratedTo != known->second.id)
   {
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"Chat ID change for %hs: %" PRId64 " -> %" PRId64, key.c_str(), known->second.id, migratedTo);
      known->second.remove(storage);
      known->second.id = migratedTo;
      known->second.save(storage);
   }

   int64_t threadId = json_integer_or(json_object_get(message, "message_thread_id"), 0);
   json_t *topicName = json_object_get_by_path_a(message, "reply_to_message/forum_topic_created/name");
   if (threadId == 0 || !json_is_string(topicName))
      return;
   std::string name = std::string(json_string_value(topicName)).substr(0, 255);
   TelegramChat &entry = known->second;
   auto topic = entry.topics.find(name);
   if (topic == entry.topics.end())
   {
      entry.topics[name] = threadId;
      entry.save(storage);
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"Topic ID registered: %hs/%hs = %" PRId64, key.c_str(), name.c_str(), threadId);
   }
   else if (topic->second != threadId)
   {
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"Chat ID change for %hs/%hs: %" PRId64 " -> %" PRId64, key.c_str(), name.c_str(), topic->second,
                      threadId);
      entry.remove(storage);
      topic->second = threadId;
      entry.save(storage);
   }
}

void TelegramDriver::processCallbackQuery(json_t *query)
{
   json_t *data = json_object_get(query, "data");
   int64_t chatId = json_integer_or(json_object_get_by_path_a(query, "message/chat/id"), 0);
   ChatBotMessageSink *sink = m_sink;
   if (chatId != 0 && json_is_string(data) && sink != nullptr)
   {
      const char *text = json_string_value(data);
      char *end;
      uint64_t questionId = strtoull(text, &end, 10);
      if (end == text || *end != ':')
      {
         ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 5, L"Malformed callback query data \"%hs\" from chat %" PRId64, text, chatId);
      }
      else
      {
         int option = static_cast<int>(strtol(end + 1, nullptr, 10));
         ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 6, L"Callback query from chat %" PRId64 ": question %" PRIu64 ", option %d", chatId, questionId,
                         option);
         sink->onChoiceResponse(std::to_string(chatId).c_str(), questionId, option);
      }
   }
   json_t *id = json_object_get(query, "id");
   if (json_is_string(id))
   {
      json_t *body = json_pack("{s:O}", "callback_query_id", id);
      TelegramResult answer = request("answerCallbackQuery", body);
      json_decref(body);
      json_decref(answer.response);
   }
}
