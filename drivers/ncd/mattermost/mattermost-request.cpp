// The Mattermost server settings, channel mappings and REST requests shared
// by the notification driver and the chat bot.
#include "mattermost.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovsecret.h>

#include <cstdio>
#include <cstring>

namespace
{
// Room for the encrypted form of a token that fits the 64 bytes kept.
constexpr size_t STORED_TOKEN_SIZE = 256;
} // namespace

bool ReadMattermostServer(Config *config, MattermostServer *server)
{
   char storedToken[STORED_TOKEN_SIZE] = "";
   OV_CFG_TEMPLATE rows[] = {{L"ServerURL", CT_UTF8_STRING, sizeof(server->url), 0, server->url, nullptr},
                             {L"AuthToken", CT_UTF8_STRING, sizeof(storedToken), 0, storedToken, nullptr},
                             {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
   if (!config->parseTemplate(L"Mattermost", rows))
   {
      ovlog_write_tag(OVLOG_ERROR, MATTERMOST_DEBUG_TAG, L"Error parsing driver configuration");
      return false;
   }
   if (server->url[0] == 0)
   {
      ovlog_write_tag(OVLOG_ERROR, MATTERMOST_DEBUG_TAG, L"Mattermost server URL is mandatory but not provided");
      return false;
   }
   if (strncmp(server->url, "http://", 7) != 0 && strncmp(server->url, "https://", 8) != 0)
   {
      ovlog_write_tag(OVLOG_ERROR, MATTERMOST_DEBUG_TAG, L"Mattermost server URL must start with http:// or https://");
      return false;
   }
   size_t length = strlen(server->url);
   if (server->url[length - 1] != '/' && length + 1 < sizeof(server->url))
   {
      server->url[length] = '/';
      server->url[length + 1] = 0;
   }
   DecryptPasswordA("", storedToken, server->token, sizeof(server->token));
   memset(storedToken, 0, sizeof(storedToken));
   if (server->token[0] == 0)
   {
      ovlog_write_tag(OVLOG_ERROR, MATTERMOST_DEBUG_TAG, L"Mattermost authentication token is mandatory but not provided");
      return false;
   }
   return true;
}

std::map<std::string, std::string> ReadMattermostChannels(Config *config)
{
   return ReadTargetMap(config, L"/Channels", MATTERMOST_DEBUG_TAG, L"Added channel mapping %ls = %ls");
}

long SendMattermostRequest(const char *url, const char *token, const char *body, ByteStream *response)
{
   CURL *handle = CreateHttpHandle("http,https", 10, response);
   if (handle == nullptr)
   {
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 4, L"Call to curl_easy_init() failed");
      return -1;
   }
   curl_easy_setopt(handle, CURLOPT_USERAGENT, DriverUserAgent("Mattermost").c_str());
   if (body != nullptr)
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body);
   char authorization[96];
   snprintf(authorization, sizeof(authorization), "Authorization: Bearer %s", token);
   curl_slist *headers = curl_slist_append(AppendJsonContentType(nullptr), authorization);
   memset(authorization, 0, sizeof(authorization));
   curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
   long status = -1;
   if (SendRequest(handle, url, MATTERMOST_DEBUG_TAG, 4, L"Call to curl_easy_perform() failed (%d: %hs)", &status))
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 7, L"Got %d bytes", static_cast<int>(response->size()));
   else
      status = -1;
   curl_slist_free_all(headers);
   return status;
}

long SendMattermostJsonRequest(const MattermostServer &server, const char *path, const char *body, json_t **answer, json_error_t *error)
{
   ByteStream response(HTTP_RESPONSE_INITIAL_SIZE);
   long status = SendMattermostRequest((std::string(server.url) + path).c_str(), server.token, body, &response);
   *answer = nullptr;
   json_error_t ignored;
   response.writeByte(0);
   if (status > 0)
      *answer = json_loads(reinterpret_cast<const char *>(response.buffer()), 0, (error != nullptr) ? error : &ignored);
   return status;
}

bool CheckMattermostAccount(const MattermostServer &server)
{
   ByteStream response(HTTP_RESPONSE_INITIAL_SIZE);
   long status = SendMattermostRequest((std::string(server.url) + "api/v4/users/me").c_str(), server.token, nullptr, &response);
   if (status == 200)
   {
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 6, L"Status check successful");
      return true;
   }
   if (status > 0)
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"Error response from server: HTTP response code is %d", static_cast<int>(status));
   return false;
}

std::string MattermostText(json_t *object, const char *member, const char *fallback)
{
   json_t *value = json_object_get(object, member);
   return json_is_string(value) ? json_string_value(value) : fallback;
}
