// The Mattermost chat bot's REST side: creation, the bot's identity, the
// direct channel of a user (by ID or "@" user name) found once and
// remembered, answers posted to it, the health check and the entry point.
#include "mattermost-chatbot.h"

#include <ovlog.h>
#include <ovmarkdown.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// Posts the chat bot's answers to Mattermost over its REST API. The sendMessage method asks
// channelFor for a channel ID, which comes from the configured channels or from a direct channel
// between the bot and the user, and then creates a post there. The bot's own ID and the direct
// channels are remembered under m_cacheLock once found, whereas failed lookups are not, so a later
// message tries again.
MattermostChatBot *MattermostChatBot::create(Config *config)
{
   ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"Creating new Mattermost chat bot driver instance");
   std::unique_ptr<MattermostChatBot> bot(new MattermostChatBot());
   if (!ReadMattermostServer(config, &bot->m_server))
      return nullptr;
   bot->m_channels = ReadMattermostChannels(config);
   ovlog_write_tag(OVLOG_INFO, MATTERMOST_DEBUG_TAG, L"Mattermost chat bot driver instantiated");
   return bot.release();
}

// Runs stop() while the members still exist, since they are destroyed after this body.
MattermostChatBot::~MattermostChatBot()
{
   stop();
}

// An empty result means the identity could not be read.
std::string MattermostChatBot::botUserId()
{
   {
      std::lock_guard<std::mutex> guard(m_cacheLock);
      if (!m_botUserId.empty())
         return m_botUserId;
   }
   json_t *user;
   json_error_t error;
   long status = SendMattermostJsonRequest(m_server, "api/v4/users/me", nullptr, &user, &error);
   std::string id;
   // The order matters: the status is judged first, then whether the answer parsed, and the ID is
   // read only from a parsed record.
   if (status != 200)
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"Cannot get bot user identity (HTTP response code %d)", static_cast<int>(status));
   else if (user == nullptr)
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"Cannot parse bot user record (%hs)", error.text);
   else if ((id = MattermostText(user, "id")).empty())
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"Bot user record does not contain user ID");
   else
   {
      // Keeps at most 63 characters, and the shortened ID is both cached and returned.
      id = id.substr(0, 63);
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 4, L"Bot identity: user ID %hs, username %hs", id.c_str(), MattermostText(user, "username").c_str());
      std::lock_guard<std::mutex> guard(m_cacheLock);
      m_botUserId = id;
   }
   json_decref(user);
   return id;
}

// The result is not cached, so each message to an "@" name that is not a configured channel costs
// a lookup.
std::string MattermostChatBot::userIdOf(const char *userName)
{
   // This handle serves only to escape the name; the request is made separately.
   CURL *handle = curl_easy_init();
   std::string path = "api/v4/users/username/" + EscapeUrlValue(handle, userName);
   curl_easy_cleanup(handle);
   json_t *user;
   long status = SendMattermostJsonRequest(m_server, path.c_str(), nullptr, &user);
   std::string id = (status == 200) ? MattermostText(user, "id") : std::string();
   json_decref(user);
   if (status != 200)
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"Cannot resolve username \"%hs\" (HTTP response code %d)", userName, static_cast<int>(status));
   else if (id.empty())
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"Cannot parse user record for username \"%hs\"", userName);
   return id;
}

std::string MattermostChatBot::directChannelOf(const std::string &userId)
{
   {
      std::lock_guard<std::mutex> guard(m_cacheLock);
      auto cached = m_directChannels.find(userId);
      if (cached != m_directChannels.end())
         return cached->second;
   }
   // Called with the lock released, because botUserId takes m_cacheLock itself and a std::mutex
   // cannot be locked twice by one thread.
   std::string botId = botUserId();
   if (botId.empty())
      return std::string();
   // The direct channel is defined by its two members, the bot and the user.
   json_t *members = json_pack("[s, s]", botId.c_str(), userId.c_str());
   char *body = (members != nullptr) ? json_dumps(members, JSON_COMPACT) : nullptr;
   json_decref(members);
   json_t *channel = nullptr;
   // The -1 stands for a body that could not be encoded and takes the same error path as a refused
   // request.
   long status = (body != nullptr) ? SendMattermostJsonRequest(m_server, "api/v4/channels/direct", body, &channel) : -1;
   free(body);
   // Creation is answered with 201; the ID is copied out before the record is released.
   std::string id = (status == 201) ? MattermostText(channel, "id") : std::string();
   json_decref(channel);
   if (status != 201)
   {
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"Cannot create direct message channel for user %hs (HTTP response code %d)", userId.c_str(),
                      static_cast<int>(status));
      return std::string();
   }
   if (id.empty())
   {
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"Cannot parse direct message channel record for user %hs", userId.c_str());
      return std::string();
   }
   ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 6, L"Direct message channel for user %hs: %hs", userId.c_str(), id.c_str());
   std::lock_guard<std::mutex> guard(m_cacheLock);
   m_directChannels[userId] = id;
   return id;
}

// Configured channels are matched first, on the whole chat ID, so an entry named "@anna" wins over
// the user. Otherwise "@anna" is looked up as "anna", and anything else is taken as a user ID. An
// empty result means there is no channel.
std::string MattermostChatBot::channelFor(const char *chatId)
{
   auto mapped = m_channels.find(chatId);
   if (mapped != m_channels.end())
      return mapped->second;
   std::string userId = (*chatId == '@') ? userIdOf(chatId + 1) : std::string(chatId);
   return userId.empty() ? std::string() : directChannelOf(userId);
}

bool MattermostChatBot::sendMessage(const char *recipient, const char *text, bool isMarkdown, const GeoLocation &)
{
   std::string channelId = channelFor((recipient != nullptr) ? recipient : "");
   if (channelId.empty())
      return false;
   // Mattermost renders posts as Markdown, so plain text is escaped to appear literally.
   std::string message = isMarkdown ? std::string((text != nullptr) ? text : "") : EscapeStringForMarkdown((text != nullptr) ? text : "");
   json_t *post = json_pack("{s:s, s:s}", "channel_id", channelId.c_str(), "message", message.c_str());
   char *body = (post != nullptr) ? json_dumps(post, JSON_COMPACT) : nullptr;
   json_decref(post);
   // Jansson refuses strings that are not valid UTF-8, which leaves no post to send.
   if (body == nullptr)
   {
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"Cannot encode message for channel %hs (invalid UTF-8?)", channelId.c_str());
      return false;
   }
   ByteStream response(HTTP_RESPONSE_INITIAL_SIZE);
   long status = SendMattermostRequest((std::string(m_server.url) + "api/v4/posts").c_str(), m_server.token, body, &response);
   free(body);
   if (status == 201)
   {
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 6, L"Message successfully posted to channel %hs", channelId.c_str());
      return true;
   }
   // Zero or a negative status is not an HTTP answer, so no response code is logged for it.
   if (status > 0)
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"Error response from server: HTTP response code is %d", static_cast<int>(status));
   return false;
}

bool MattermostChatBot::checkHealth()
{
   // Until m_helloReceived is set, the result is false without a request to the server.
   return m_helloReceived && CheckMattermostAccount(m_server);
}

// The HTTP client has to start before the bot is created; if it does not, no bot is built and the
// result is null.
NCD_EXPORT ChatBotDriver *NcdCreateChatBotInstance(Config *config, NCDriverStorageManager *)
{
   return StartDriverHttpClient(MATTERMOST_DEBUG_TAG) ? MattermostChatBot::create(config) : nullptr;
}
