// The Matrix driver: configuration and the access token checked at creation,
// room aliases resolved and cached, messages sent with the stored transaction
// counter, HTML renderings, rate limits answered with a retry delay, and the
// library's entry points.
#include "matrix-driver.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovmarkdown.h>

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
// Delivers notifications to Matrix rooms through the client-server API. MatrixDriver::create reads
// the configuration, restores the transaction counter and proves the token with a whoami request
// before handing out a driver. Each send resolves the recipient to a room ID, takes a fresh
// transaction number and puts the message, with every call going through sendRequest. The alias
// cache and the counter are the state that sends change, each under its own lock.
const NCConfigurationTemplate s_template = {true, true};

// A null object, a missing member and a member of another type all give the fallback, so callers
// need not check the answer's shape first.
std::string TextOr(json_t *object, const char *member, const char *fallback)
{
   json_t *value = json_object_get(object, member);
   return json_is_string(value) ? json_string_value(value) : fallback;
}

// Quotes are left as they are, so the result suits text between tags, not attribute values.
std::string EscapeHtml(const char *text)
{
   std::string out;
   for (const char *p = text; *p != 0; p++)
   {
      switch (*p)
      {
      case '&':
         out += "&amp;";
         break;
      case '<':
         out += "&lt;";
         break;
      case '>':
         out += "&gt;";
         break;
      default:
         out += *p;
      }
   }
   return out;
}

// Room aliases and IDs need this inside a URL path: "#room:example.org" becomes
// "%23room%3Aexample.org", while a bare "#" would start the fragment and cut the path short.
std::string Escape(const std::string &value)
{
   char *escaped = curl_easy_escape(nullptr, value.c_str(), static_cast<int>(value.size()));
   std::string out = (escaped != nullptr) ? escaped : "";
   curl_free(escaped);
   return out;
}
} // namespace

MatrixDriver *MatrixDriver::create(Config *config, NCDriverStorageManager *storage)
{
   ovlog_debug_tag(MATRIX_DEBUG_TAG, 5, L"Creating new driver instance");
   char serverUrl[1024] = "";
   char token[256] = "";
   // Held by a unique_ptr so that each early return below frees the half-built driver.
   auto driver = std::unique_ptr<MatrixDriver>(new MatrixDriver());
   OV_CFG_TEMPLATE rows[] = {{L"ServerURL", CT_UTF8_STRING, sizeof(serverUrl), 0, serverUrl, nullptr},
                             {L"AccessToken", CT_UTF8_STRING, sizeof(token), 0, token, nullptr},
                             {L"AliasCacheTTL", CT_LONG, 0, 0, &driver->m_aliasCacheTTL, nullptr},
                             {L"HtmlFormatting", CT_BOOLEAN, 0, 0, &driver->m_htmlFormatting, nullptr},
                             {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
   if (!config->parseTemplate(L"Matrix", rows))
   {
      ovlog_write_tag(OVLOG_ERROR, MATRIX_DEBUG_TAG, L"Error parsing driver configuration");
      return nullptr;
   }
   if (serverUrl[0] == 0)
   {
      ovlog_write_tag(OVLOG_ERROR, MATRIX_DEBUG_TAG, L"Matrix server URL is not configured");
      return nullptr;
   }
   if (token[0] == 0)
   {
      ovlog_write_tag(OVLOG_ERROR, MATRIX_DEBUG_TAG, L"Matrix access token is not configured");
      return nullptr;
   }
   driver->m_serverUrl = serverUrl;
   if (driver->m_serverUrl.back() == '/')
      driver->m_serverUrl.pop_back();
   driver->m_token = token;
   if (!ReadProxyList(config, L"Matrix", MATRIX_DEBUG_TAG, L"Unsupported proxy type %hs for proxy %hs", &driver->m_proxies))
      return nullptr;
   driver->m_storage = storage;
   // Without storage, or with nothing stored, the counter stays at 0 and the first message gets 1.
   char *stored = (storage != nullptr) ? storage->get("TxnId") : nullptr;
   if (stored != nullptr)
   {
      driver->m_transactionId = strtoll(stored, nullptr, 10);
      MemFree(stored);
      ovlog_debug_tag(MATRIX_DEBUG_TAG, 5, L"Restored transaction ID: %" PRId64, driver->m_transactionId);
   }

   // Has to come after the URL, token and proxies are set, as sendRequest uses all three.
   json_t *whoami = driver->sendRequest("GET", driver->m_serverUrl + "/_matrix/client/v3/account/whoami", nullptr);
   if (whoami == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, MATRIX_DEBUG_TAG, L"Cannot connect to Matrix server %hs", driver->m_serverUrl.c_str());
      return nullptr;
   }
   json_t *user = json_object_get(whoami, "user_id");
   // An error answer is JSON as well and sendRequest returns it whatever its status, so the
   // presence of "user_id" is what tells success from a rejected token.
   if (!json_is_string(user))
   {
      ovlog_write_tag(OVLOG_ERROR, MATRIX_DEBUG_TAG, L"Matrix API authentication failed: %hs (%hs)", TextOr(whoami, "error", "unknown error").c_str(),
                      TextOr(whoami, "errcode", "?").c_str());
      json_decref(whoami);
      return nullptr;
   }
   ovlog_write_tag(OVLOG_INFO, MATRIX_DEBUG_TAG, L"Matrix driver instantiated for user %hs on %hs", json_string_value(user),
                   driver->m_serverUrl.c_str());
   // Released after the log line, because the user string belongs to this object.
   json_decref(whoami);
   return driver.release();
}

// Repeats the whoami request made at creation, so it tests both the connection and the token.
bool MatrixDriver::checkHealth()
{
   json_t *whoami = sendRequest("GET", m_serverUrl + "/_matrix/client/v3/account/whoami", nullptr);
   if (whoami == nullptr)
      return false;
   json_t *user = json_object_get(whoami, "user_id");
   bool healthy = json_is_string(user);
   if (healthy)
      ovlog_debug_tag(MATRIX_DEBUG_TAG, 7, L"Health check OK: %hs", json_string_value(user));
   else
      ovlog_debug_tag(MATRIX_DEBUG_TAG, 4, L"Health check failed");
   json_decref(whoami);
   return healthy;
}

bool MatrixDriver::resolveRoom(const char *recipient, std::string *roomId)
{
   if (*recipient != '#')
   {
      *roomId = recipient;
      return true;
   }
   {
      // This block ends before the request below, so a slow server does not hold up other threads
      // that need the cache. Two threads may then look up the same alias, and the later answer is
      // kept.
      std::lock_guard<std::mutex> guard(m_cacheLock);
      auto cached = m_aliases.find(recipient);
      if (cached != m_aliases.end())
      {
         // With the default of 3600 an entry is used up to an age of 3599 seconds and erased at
         // 3600; a lifetime of 0 makes every lookup go to the server.
         if (time(nullptr) - cached->second.cached < m_aliasCacheTTL)
         {
            *roomId = cached->second.roomId;
            ovlog_debug_tag(MATRIX_DEBUG_TAG, 7, L"Room alias cache hit for %hs -> %hs", recipient, roomId->c_str());
            return true;
         }
         m_aliases.erase(cached);
      }
   }
   json_t *answer = sendRequest("GET", m_serverUrl + "/_matrix/client/v3/directory/room/" + Escape(recipient), nullptr);
   // Jansson accepts a null object here, so no answer simply counts as unresolved.
   json_t *room = json_object_get(answer, "room_id");
   bool resolved = json_is_string(room);
   if (resolved)
   {
      *roomId = json_string_value(room);
      ovlog_debug_tag(MATRIX_DEBUG_TAG, 5, L"Resolved alias %hs to %hs", recipient, roomId->c_str());
      std::lock_guard<std::mutex> guard(m_cacheLock);
      m_aliases[recipient] = {*roomId, time(nullptr)};
   }
   else if (answer != nullptr)
   {
      ovlog_debug_tag(MATRIX_DEBUG_TAG, 4, L"Cannot resolve room alias %hs", recipient);
   }
   json_decref(answer);
   return resolved;
}

// Counting and storing happen under one lock, so a lower number cannot overwrite a higher one in
// storage. The number is stored before it is used: after a restored 41 the next message gets 42,
// and a failed send still uses up its number.
int64_t MatrixDriver::nextTransactionId()
{
   std::lock_guard<std::mutex> guard(m_counterLock);
   int64_t id = ++m_transactionId;
   if (m_storage != nullptr)
      m_storage->set("TxnId", std::to_string(id).c_str());
   return id;
}

// Returns 0 when the server gave an event ID, -1 on failure, or a positive number of seconds to
// wait when rate limited.
int MatrixDriver::send(const NCMessage &message)
{
   const char *recipient = (message.recipient != nullptr) ? message.recipient : "";
   const char *text = (message.body != nullptr) ? message.body : "";
   ovlog_debug_tag(MATRIX_DEBUG_TAG, 4, L"Sending to %hs: \"%hs\"", recipient, text);
   std::string roomId;
   if (!resolveRoom(recipient, &roomId))
      return -1;
   char transaction[32];
   // Taken once per message, so attempts through several proxies repeat the same URL. A homeserver
   // treats a repeated transaction ID as the same message and does not post it twice.
   snprintf(transaction, sizeof(transaction), "%" PRId64, nextTransactionId());
   std::string url = m_serverUrl + "/_matrix/client/v3/rooms/" + Escape(roomId) + "/send/m.room.message/ovms" + transaction;

   bool hasSubject = (message.subject != nullptr && *message.subject != 0);
   std::string plain = hasSubject ? std::string(message.subject) + "\n\n" + text : std::string(text);
   json_t *body = json_pack("{s:s, s:s}", "msgtype", "m.text", "body", plain.c_str());
   // A Markdown body takes precedence and is converted; otherwise, with HTML formatting on, the
   // body itself is used as the HTML; otherwise the message is plain text only. Both sources give
   // a string to be released with MemFree.
   char *html = (message.markdownBody != nullptr) ? MarkdownToHTML(message.markdownBody, MARKDOWN_HTML_FULL)
                : m_htmlFormatting                 ? MemCopyStringA(text)
                                                   : nullptr;
   if (html != nullptr)
   {
      // The subject is plain text and gets escaped, while the body is already HTML and is inserted
      // unchanged.
      std::string formatted = hasSubject ? "<strong>" + EscapeHtml(message.subject) + "</strong><br/><br/>" + html : std::string(html);
      json_object_set_new(body, "format", json_string("org.matrix.custom.html"));
      json_object_set_new(body, "formatted_body", json_string(formatted.c_str()));
      MemFree(html);
   }
   json_t *answer = sendRequest("PUT", url, body);
   json_decref(body);
   if (answer == nullptr)
   {
      ovlog_debug_tag(MATRIX_DEBUG_TAG, 4, L"No response from server when sending to %hs", recipient);
      return -1;
   }
   int result = -1;
   json_t *eventId = json_object_get(answer, "event_id");
   if (json_is_string(eventId))
   {
      ovlog_debug_tag(MATRIX_DEBUG_TAG, 6, L"Message sent to %hs, event ID: %hs", recipient, json_string_value(eventId));
      result = 0;
   }
   else if (TextOr(answer, "errcode", "") == "M_LIMIT_EXCEEDED")
   {
      // Whole seconds plus one, so the wait is not shorter than asked: 400 ms gives 1, 1500 gives
      // 2 and 2000 gives 3. A missing, zero or negative value gives 30.
      json_t *retry = json_object_get(answer, "retry_after_ms");
      int64_t milliseconds = json_is_integer(retry) ? json_integer_value(retry) : 0;
      // A delay beyond what the result holds is still a delay, never a failure.
      result = (milliseconds >= 1) ? static_cast<int>(std::min<int64_t>(milliseconds / 1000 + 1, INT_MAX)) : 30;
      ovlog_debug_tag(MATRIX_DEBUG_TAG, 4, L"Rate limited sending to %hs, retry in %d seconds", recipient, result);
   }
   else
   {
      ovlog_debug_tag(MATRIX_DEBUG_TAG, 4, L"Failed to send message to %hs: %hs (%hs)", recipient, TextOr(answer, "error", "unknown error").c_str(),
                      TextOr(answer, "errcode", "?").c_str());
   }
   json_decref(answer);
   return result;
}

NCD_DEFINE_HTTP_STORAGE_LIBRARY("Matrix", MATRIX_DEBUG_TAG, &s_template, MatrixDriver::create)
