// The Microsoft Teams driver: each message posted as an Adaptive Card to the incoming-webhook
// URL of a channel, the recipient naming a configured channel or giving the URL itself;
// optionally the card's container styled by the severity of the event behind the message.
#include "ncd-http.h"

#include <ovconfig.h>
#include <ovcore-events-event.h>
#include <ovlog.h>
#include <ovsrv-nc.h>

#include <string>

#define MSTEAMS_DEBUG_TAG L"ncd.msteams"

namespace
{
const NCConfigurationTemplate s_template = {true, true};

const char *SeverityStyle(int severity)
{
   static const char *styles[] = {"good", "warning", "warning", "attention", "attention"};
   return (severity >= 0 && severity <= 4) ? styles[severity] : "default";
}

json_t *TextBlock(const char *text)
{
   return json_pack("{s:s, s:b, s:s}", "type", "TextBlock", "wrap", 1, "text", text);
}

json_t *CardItems(const NCMessage &message, bool severityMapping)
{
   json_t *items = json_array();
   if (message.subject != nullptr && *message.subject != 0)
      json_array_append_new(items,
                            json_pack("{s:s, s:s, s:s, s:b, s:s}", "type", "TextBlock", "size", "Large", "weight", "Bolder", "wrap", 1,
                                      "text", message.subject));
   const char *text = (message.markdownBody != nullptr) ? message.markdownBody : (message.body != nullptr) ? message.body : "";
   json_array_append_new(items, TextBlock(text));
   if (!severityMapping || message.event == nullptr)
      return items;
   return json_pack("[{s:s, s:s, s:b, s:o}]", "type", "Container", "style", SeverityStyle(message.event->getSeverity()), "bleed", 1,
                    "items", items);
}

json_t *CardMessage(json_t *items)
{
   json_t *content = json_pack("{s:s, s:s, s:s, s:{s:s}, s:o}", "$schema", "http://adaptivecards.io/schemas/adaptive-card.json", "type",
                               "AdaptiveCard", "version", "1.4", "msteams", "width", "Full", "body", items);
   return json_pack("{s:s, s:[{s:s, s:n, s:o}]}", "type", "message", "attachments", "contentType",
                    "application/vnd.microsoft.card.adaptive", "contentUrl", "content", content);
}

int JudgeAnswer(long status, ByteStream *response)
{
   if (status >= 200 && status <= 299)
   {
      ovlog_debug_tag(MSTEAMS_DEBUG_TAG, 6, L"Message successfully sent (HTTP response code %03d)", static_cast<int>(status));
      return 0;
   }
   response->writeByte(0);
   ovlog_debug_tag(MSTEAMS_DEBUG_TAG, 5, L"Error response from webhook: HTTP response code is %03d (%hs)", static_cast<int>(status),
                   reinterpret_cast<const char *>(response->buffer()));
   return (status == 429 || status == 502 || status == 503 || status == 504) ? 10 : -1;
}

class MicrosoftTeamsDriver : public NCDriver
{
   bool m_severityMapping = false;
   std::map<std::string, std::string> m_channels;

   bool configure(Config *config);

 public:
   static NCDriver *create(Config *config)
   {
      auto driver = new MicrosoftTeamsDriver();
      if (driver->configure(config))
         return driver;
      delete driver;
      return nullptr;
   }

   int send(const NCMessage &message) override;
   bool checkHealth() override { return true; }
};

bool MicrosoftTeamsDriver::configure(Config *config)
{
   ovlog_debug_tag(MSTEAMS_DEBUG_TAG, 5, L"Creating new MS Teams driver instance");
   OV_CFG_TEMPLATE rows[] = {{L"EventSeverityMapping", CT_BOOLEAN, 0, 0, &m_severityMapping, nullptr},
                             {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
   if (!config->parseTemplate(L"MicrosoftTeams", rows))
   {
      ovlog_write_tag(OVLOG_ERROR, MSTEAMS_DEBUG_TAG, L"Error parsing driver configuration");
      return false;
   }
   if (config->getEntry(L"/MicrosoftTeams/UseMessageCards") != nullptr || config->getEntry(L"/MicrosoftTeams/ThemeColor") != nullptr)
      ovlog_write_tag(OVLOG_WARNING, MSTEAMS_DEBUG_TAG,
                      L"Configuration parameters UseMessageCards and ThemeColor are ignored (legacy Office 365 connector support was removed)");
   ovlog_write_tag(OVLOG_INFO, MSTEAMS_DEBUG_TAG, L"Microsoft Teams driver instantiated");
   m_channels = ReadTargetMap(config, L"/Channels", MSTEAMS_DEBUG_TAG, L"Added channel mapping %ls = %ls");
   return true;
}

int MicrosoftTeamsDriver::send(const NCMessage &message)
{
   json_t *card = CardMessage(CardItems(message, m_severityMapping));
   char *payload = json_dumps(card, JSON_COMPACT);
   json_decref(card);
   if (payload == nullptr)
   {
      ovlog_debug_tag(MSTEAMS_DEBUG_TAG, 4, L"Cannot serialize message payload");
      return -1;
   }
   ovlog_debug_tag(MSTEAMS_DEBUG_TAG, 7, L"Prepared request: %hs", payload);
   const char *recipient = (message.recipient != nullptr) ? message.recipient : "";
   auto channel = m_channels.find(recipient);
   std::string url = (channel != m_channels.end()) ? channel->second : recipient;

   ByteStream response(HTTP_RESPONSE_INITIAL_SIZE);
   CURL *handle = CreateHttpHandle("https", 10, &response);
   if (handle == nullptr)
   {
      free(payload);
      ovlog_debug_tag(MSTEAMS_DEBUG_TAG, 4, L"Call to curl_easy_init() failed");
      return -1;
   }
   curl_easy_setopt(handle, CURLOPT_USERAGENT, DriverUserAgent("Microsoft Teams").c_str());
   curl_easy_setopt(handle, CURLOPT_POSTFIELDS, payload);
   curl_slist *headers = AppendJsonContentType(nullptr);
   curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
   long status;
   int result = SendRequest(handle, url.c_str(), MSTEAMS_DEBUG_TAG, 4, L"Call to curl_easy_perform() failed (%d: %hs)", &status)
                    ? JudgeAnswer(status, &response)
                    : -1;
   curl_slist_free_all(headers);
   free(payload);
   return result;
}
} // namespace

NCD_DEFINE_HTTP_LIBRARY("MicrosoftTeams", MSTEAMS_DEBUG_TAG, &s_template, MicrosoftTeamsDriver::create)
