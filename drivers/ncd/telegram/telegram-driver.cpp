// The Telegram driver: configuration, creation (the bot checked with getMe,
// its chats restored), sending to chats, channels and forum topics in HTML
// with a plain-text fallback, locations, the health check and the library's
// entry points.
#include "telegram-driver.h"

#include <ovconfig.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovstring.h>
#include <ovmarkdown.h>

#include <cctype>
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
const NCConfigurationTemplate s_template = {true, true};

constexpr uint32_t DISABLE_IPV4 = 0x01;
constexpr uint32_t DISABLE_IPV6 = 0x02;
constexpr uint32_t LONG_POLLING = 0x04;
constexpr uint32_t USE_LOCAL_RESOLVER = 0x08;

// "@channel", or a number with an optional leading '-'.
bool IsDirectRecipient(const char *recipient)
{
   if (*recipient == '@')
      return true;
   const char *p = (*recipient == '-') ? recipient + 1 : recipient;
   if (*p == 0)
      return false;
   for (; *p != 0; p++)
      if (!isdigit(static_cast<unsigned char>(*p)))
         return false;
   return true;
}

String DescriptionOf(json_t *response)
{
   json_t *description = json_object_get(response, "description");
   return json_is_string(description) ? String(json_string_value(description)) : String(L"Unknown reason");
}

// A subject that is a non-zero decimal number.
int64_t TopicNumber(const char *subject)
{
   if (subject == nullptr || *subject == 0)
      return 0;
   char *end;
   long long value = strtoll(subject, &end, 10);
   return (*end == 0) ? value : 0;
}

NCDriver *CreateNotificationDriver(Config *config, NCDriverStorageManager *storage)
{
   return TelegramDriver::createInstance(config, storage, false);
}
} // namespace

TelegramDriver *TelegramDriver::createInstance(Config *config, NCDriverStorageManager *storage, bool chatBot)
{
   ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 5, L"Creating new driver instance");
   char token[64] = "";
   char parseMode[32] = "";
   uint32_t flags = LONG_POLLING;
   int32_t pollingInterval = 300;
   OV_CFG_TEMPLATE rows[] = {{L"AuthToken", CT_UTF8_STRING, sizeof(token), 0, token, nullptr},
                             {L"DisableIPv4", CT_BOOLEAN_FLAG_32, DISABLE_IPV4, 0, &flags, nullptr},
                             {L"DisableIPv6", CT_BOOLEAN_FLAG_32, DISABLE_IPV6, 0, &flags, nullptr},
                             {L"LongPolling", CT_BOOLEAN_FLAG_32, LONG_POLLING, 0, &flags, nullptr},
                             {L"ParseMode", CT_UTF8_STRING, sizeof(parseMode), 0, parseMode, nullptr},
                             {L"PollingInterval", CT_LONG, 0, 0, &pollingInterval, nullptr},
                             {L"UseLocalResolver", CT_BOOLEAN_FLAG_32, USE_LOCAL_RESOLVER, 0, &flags, nullptr},
                             {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
   if (!config->parseTemplate(L"Telegram", rows))
   {
      ovlog_write_tag(OVLOG_ERROR, TELEGRAM_DEBUG_TAG, L"Error parsing driver configuration");
      return nullptr;
   }
   if (token[0] == 0)
   {
      ovlog_write_tag(OVLOG_ERROR, TELEGRAM_DEBUG_TAG, L"Authentication token not provided");
      return nullptr;
   }
   if (chatBot && parseMode[0] != 0)
   {
      ovlog_write_tag(OVLOG_WARNING, TELEGRAM_DEBUG_TAG, L"ParseMode setting \"%hs\" is ignored for chat bot", parseMode);
      parseMode[0] = 0;
   }
   if ((flags & (DISABLE_IPV4 | DISABLE_IPV6)) == (DISABLE_IPV4 | DISABLE_IPV6))
   {
      ovlog_write_tag(OVLOG_ERROR, TELEGRAM_DEBUG_TAG, L"Inconsistent configuration - both IPv4 and IPv6 are disabled");
      return nullptr;
   }
   StructArray<ProxyInfo> proxies;
   if (!ReadProxyList(config, L"Telegram", TELEGRAM_DEBUG_TAG, L"Unsupported proxy type %hs for fallback proxy %hs", &proxies))
      return nullptr;
   long ipResolve = (flags & DISABLE_IPV6) ? CURL_IPRESOLVE_V4 : (flags & DISABLE_IPV4) ? CURL_IPRESOLVE_V6 : CURL_IPRESOLVE_WHATEVER;
   bool useLocalResolver = (flags & USE_LOCAL_RESOLVER) != 0;

   TelegramResult me = SendTelegramRequest(token, proxies.isEmpty() ? nullptr : &proxies, ipResolve, useLocalResolver, "getMe", nullptr);
   if (me.response == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, TELEGRAM_DEBUG_TAG, L"Telegram API call failed, driver configuration could be incorrect");
      return nullptr;
   }
   if (!json_is_true(json_object_get(me.response, "ok")))
   {
      ovlog_write_tag(OVLOG_ERROR, TELEGRAM_DEBUG_TAG, L"Telegram API call failed (%ls), driver configuration could be incorrect",
                      DescriptionOf(me.response).cstr());
      json_decref(me.response);
      return nullptr;
   }
   ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 2, L"Received valid API response");
   json_t *firstName = json_object_get(json_object_get(me.response, "result"), "first_name");
   if (!json_is_string(firstName))
   {
      ovlog_write_tag(OVLOG_ERROR, TELEGRAM_DEBUG_TAG, L"Malformed response from Telegram API");
      json_decref(me.response);
      return nullptr;
   }

   auto driver = new TelegramDriver();
   memcpy(driver->m_token, token, sizeof(token));
   driver->m_ipResolve = ipResolve;
   driver->m_useLocalResolver = useLocalResolver;
   driver->m_longPolling = (flags & LONG_POLLING) != 0;
   driver->m_pollingInterval = (pollingInterval > 0) ? static_cast<uint32_t>(pollingInterval) : 0;
   for (int i = 0; i < proxies.size(); i++)
      driver->m_proxies.add(*proxies.get(i));
   driver->m_botName = String(json_string_value(firstName));
   driver->m_storage = storage;
   json_decref(me.response);
   ovlog_write_tag(OVLOG_INFO, TELEGRAM_DEBUG_TAG, L"Telegram driver instantiated for bot %ls", driver->m_botName.cstr());

   RestoreChats(storage, &driver->m_chats);
   driver->m_thread = std::thread(&TelegramDriver::updateHandler, driver);
   memcpy(driver->m_parseMode, parseMode, sizeof(parseMode));
   return driver;
}

TelegramDriver::~TelegramDriver()
{
   stop();
}

TelegramResult TelegramDriver::request(const char *method, json_t *body) const
{
   return SendTelegramRequest(m_token, m_proxies.isEmpty() ? nullptr : &m_proxies, m_ipResolve, m_useLocalResolver, method, body);
}

bool TelegramDriver::checkHealth()
{
   TelegramResult result = request("getMe", nullptr);
   bool ok = json_is_true(json_object_get(result.response, "ok"));
   json_decref(result.response);
   return ok;
}

// The chat ID as the request takes it and the topic the subject names; false
// when a chat name is not known.
bool TelegramDriver::resolveRecipient(const NCMessage &message, json_t **chatId, int64_t *topicId)
{
   const char *recipient = (message.recipient != nullptr) ? message.recipient : "";
   *topicId = TopicNumber(message.subject);
   if (IsDirectRecipient(recipient))
   {
      *chatId = json_string(recipient);
      return true;
   }
   std::lock_guard<std::recursive_mutex> guard(m_registryLock);
   auto chat = m_chats.find(recipient);
   if (chat == m_chats.end())
   {
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"Cannot find chat ID for recipient %hs and bot %ls", recipient, m_botName.cstr());
      return false;
   }
   *chatId = json_integer(chat->second.id);
   if (*topicId == 0 && message.subject != nullptr && *message.subject != 0)
   {
      auto topic = chat->second.topics.find(message.subject);
      *topicId = (topic != chat->second.topics.end()) ? topic->second : 0;
   }
   return true;
}

int TelegramDriver::send(const NCMessage &message)
{
   const char *recipient = (message.recipient != nullptr) ? message.recipient : "";
   ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"Sending to %hs: \"%hs\"", recipient, (message.body != nullptr) ? message.body : "");
   json_t *chatId;
   int64_t topicId;
   if (!resolveRecipient(message, &chatId, &topicId))
      return -1;
   int result = sendText(message, chatId, topicId);
   json_decref(chatId);
   return result;
}

int TelegramDriver::sendText(const NCMessage &message, json_t *chatId, int64_t topicId)
{
   const char *recipient = (message.recipient != nullptr) ? message.recipient : "";
   char *html = (message.markdownBody != nullptr) ? MarkdownToHTML(message.markdownBody, MARKDOWN_HTML_MESSENGER) : nullptr;
   bool htmlMode = (html != nullptr);
   int result = -1;
   while (true)
   {
      json_t *body = json_object();
      json_object_set(body, "chat_id", chatId);
      json_object_set_new(body, "text", json_string(htmlMode ? html : (message.body != nullptr) ? message.body : ""));
      if (htmlMode)
         json_object_set_new(body, "parse_mode", json_string("HTML"));
      else if (message.markdownBody == nullptr && m_parseMode[0] != 0)
         json_object_set_new(body, "parse_mode", json_string(m_parseMode));
      if (topicId != 0)
         json_object_set_new(body, "message_thread_id", json_integer(topicId));
      TelegramResult answer = request("sendMessage", body);
      json_decref(body);
      if (!json_is_object(answer.response))
      {
         ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4,
                         L"Cannot send message from bot %ls to recipient %hs: invalid API response (HTTP response status code %03d)",
                         m_botName.cstr(), recipient, static_cast<int>(answer.status));
         json_decref(answer.response);
         result = answer.transportFailure ? 60 : -1;
         break;
      }
      if (json_is_true(json_object_get(answer.response, "ok")))
      {
         ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 6, L"Message from bot %ls to recipient %hs successfully sent", m_botName.cstr(), recipient);
         json_decref(answer.response);
         if (message.geoLocation.isValid() && message.geoLocation.getType() != 0)
            sendLocation(message, chatId, topicId);
         result = 0;
         break;
      }
      int64_t errorCode = json_object_get_integer_or(answer.response, "error_code", answer.status);
      String description = DescriptionOf(answer.response);
      if (errorCode == 400 && htmlMode)
      {
         ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"Message from bot %ls to recipient %hs rejected in HTML mode (%ls), resending as plain text",
                         m_botName.cstr(), recipient, description.cstr());
         json_decref(answer.response);
         htmlMode = false;
         continue;
      }
      if (errorCode == 420 || errorCode == 429)
      {
         // Only a positive delay asks for a retry; what the result cannot hold stays one.
         int64_t retryAfter = json_integer_or(json_object_get(json_object_get(answer.response, "parameters"), "retry_after"), 15);
         result = (retryAfter >= 1) ? static_cast<int>(std::min<int64_t>(retryAfter, INT_MAX)) : 15;
         ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"Too many requests, retry is allowed in %d seconds (message from bot %ls to recipient %hs)",
                         result, m_botName.cstr(), recipient);
      }
      else
      {
         ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"Cannot send message from bot %ls to recipient %hs: API error (%ls)", m_botName.cstr(),
                         recipient, description.cstr());
      }
      json_decref(answer.response);
      break;
   }
   MemFree(html);
   return result;
}

void TelegramDriver::sendLocation(const NCMessage &message, json_t *chatId, int64_t topicId) const
{
   const char *recipient = (message.recipient != nullptr) ? message.recipient : "";
   const GeoLocation &location = message.geoLocation;
   json_t *body = json_pack("{s:O, s:f, s:f}", "chat_id", chatId, "latitude", location.getLatitude(), "longitude", location.getLongitude());
   if (location.getAccuracy() >= 1 && location.getAccuracy() <= 1500)
      json_object_set_new(body, "horizontal_accuracy", json_integer(location.getAccuracy()));
   if (topicId != 0)
      json_object_set_new(body, "message_thread_id", json_integer(topicId));
   TelegramResult answer = request("sendLocation", body);
   json_decref(body);
   if (!json_is_object(answer.response))
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4,
                      L"Cannot send location from bot %ls to recipient %hs: invalid API response (HTTP response status code %03d)",
                      m_botName.cstr(), recipient, static_cast<int>(answer.status));
   else if (json_is_true(json_object_get(answer.response, "ok")))
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 6, L"Location %ls %ls from bot %ls to recipient %hs successfully sent",
                      location.getLatitudeAsString(), location.getLongitudeAsString(), m_botName.cstr(), recipient);
   else
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"Cannot send location from bot %ls to recipient %hs: API error (%ls)", m_botName.cstr(), recipient,
                      DescriptionOf(answer.response).cstr());
   json_decref(answer.response);
}

NCD_DEFINE_HTTP_STORAGE_LIBRARY("Telegram", TELEGRAM_DEBUG_TAG, &s_template, CreateNotificationDriver)
