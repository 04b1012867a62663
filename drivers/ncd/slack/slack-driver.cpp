// The Slack driver: each message posted to the channel's incoming-webhook URL as a form
// field "payload" holding the JSON message, the recipient naming the Slack channel.
#include "ncd-http.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovmarkdown.h>
#include <ovsrv-nc.h>

#include <cstring>
#include <string>

#define SLACK_DEBUG_TAG L"ncd.slack"

namespace
{
std::string MessageText(const NCMessage &message)
{
   if (message.markdownBody == nullptr)
      return (message.body != nullptr) ? message.body : "";
   char *text = MarkdownToSlackText(message.markdownBody);
   std::string out(text);
   MemFree(text);
   return out;
}

// The form field: the JSON escaped for a form, so that "&", "+" and "%" in
// the text reach Slack as written, and never cut.
std::string FormBody(CURL *handle, json_t *payload)
{
   char *json = json_dumps(payload, JSON_COMPACT);
   char *escaped = (json != nullptr) ? curl_easy_escape(handle, json, 0) : nullptr;
   std::string body = std::string("payload=") + ((escaped != nullptr) ? escaped : "");
   curl_free(escaped);
   free(json);
   return body;
}

int JudgeAnswer(long status, ByteStream *response)
{
   ovlog_debug_tag(SLACK_DEBUG_TAG, 7, L"Got %d bytes", static_cast<int>(response->size()));
   if (status != 200)
   {
      ovlog_debug_tag(SLACK_DEBUG_TAG, 5, L"Error response from webhook: HTTP response code is %d", static_cast<int>(status));
      return (status == 429 || status == 502 || status == 504) ? 10 : -1;
   }
   if (response->size() == 0)
   {
      ovlog_debug_tag(SLACK_DEBUG_TAG, 5, L"Empty response from webhook");
      return -1;
   }
   response->writeByte(0);
   const char *answer = reinterpret_cast<const char *>(response->buffer());
   if (strcmp(answer, "ok") != 0)
   {
      ovlog_debug_tag(SLACK_DEBUG_TAG, 5, L"Error response from webhook: %hs", answer);
      return -1;
   }
   ovlog_debug_tag(SLACK_DEBUG_TAG, 6, L"Message successfully sent");
   return 0;
}

class SlackDriver : public NCDriver
{
   char m_url[1024];
   char m_userName[64];

 public:
   explicit SlackDriver(Config *config)
   {
      m_url[0] = 0;
      m_userName[0] = 0;
      OV_CFG_TEMPLATE rows[] = {{L"url", CT_UTF8_STRING, sizeof(m_url), 0, m_url, nullptr},
                                {L"username", CT_UTF8_STRING, sizeof(m_userName), 0, m_userName, nullptr},
                                {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
      config->parseTemplate(L"Slack", rows);
      ovlog_debug_tag(SLACK_DEBUG_TAG, 1, L"Slack driver instantiated");
   }

   int send(const NCMessage &message) override;
   bool checkHealth() override { return true; }
};

int SlackDriver::send(const NCMessage &message)
{
   std::string text = MessageText(message);
   const char *channel = (message.recipient != nullptr) ? message.recipient : "";
   ovlog_debug_tag(SLACK_DEBUG_TAG, 4, L"channel=\"%hs\", text=\"%hs\"", channel, text.c_str());
   ByteStream response(HTTP_RESPONSE_INITIAL_SIZE);
   CURL *handle = CreateHttpHandle("http,https", 10, &response);
   if (handle == nullptr)
   {
      ovlog_debug_tag(SLACK_DEBUG_TAG, 4, L"Call to curl_easy_init() failed");
      return -1;
   }
   json_t *payload = json_object();
   if (*channel != 0)
      json_object_set_new(payload, "channel", json_string(channel));
   if (m_userName[0] != 0)
      json_object_set_new(payload, "username", json_string(m_userName));
   json_object_set_new(payload, "text", json_string(text.c_str()));
   std::string body = FormBody(handle, payload);
   json_decref(payload);
   curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
   long status;
   if (!SendRequest(handle, m_url, SLACK_DEBUG_TAG, 4, L"Call to curl_easy_perform() failed: %d: %hs", &status))
      return -1;
   return JudgeAnswer(status, &response);
}
NCDriver *CreateSlackDriver(Config *config)
{
   return new SlackDriver(config);
}
} // namespace

NCD_DEFINE_HTTP_LIBRARY("Slack", SLACK_DEBUG_TAG, nullptr, CreateSlackDriver)
