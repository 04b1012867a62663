// The Mattermost notification driver: posts to channels, named by their
// mapping or by their ID, as plain messages or as an attachment with title,
// colour and footer; the health check; the library's entry points.
#include "mattermost.h"

#include <ovcolor.h>
#include <ovconfig.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovunicode-string.h>
#include <ovunicode.h>

#include <memory>

namespace
{
const NCConfigurationTemplate s_template = {true, true};

constexpr uint32_t USE_ATTACHMENTS = 0x01;

// The text escaped for the inside of a JSON string; every piece of the body
// goes through here, so no value can close its string and add members.
std::string JsonEscaped(const char *text)
{
   char *escaped = EscapeStringForJSONUtf8(text);
   std::string out(escaped);
   MemFree(escaped);
   return out;
}

std::string Utf8Text(const wchar_t *text, size_t limit)
{
   std::string out = WideToUTF8(text);
   return (out.size() > limit) ? out.substr(0, limit) : out;
}

bool IsEmpty(const char *text)
{
   return text == nullptr || *text == 0;
}

class MattermostDriver : public NCDriver
{
 public:
   static NCDriver *create(Config *config);

   int send(const NCMessage &message) override;
   bool checkHealth() override { return CheckMattermostAccount(m_server); }

 private:
   std::string requestBody(const char *channelId, const char *subject, const char *text) const;

   MattermostServer m_server;
   std::string m_postsUrl;
   std::string m_footer;
   std::string m_color;
   bool m_useAttachments = true;
   std::map<std::string, std::string> m_channels;
};

NCDriver *MattermostDriver::create(Config *config)
{
   ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"Creating new Mattermost driver instance");
   auto driver = std::make_unique<MattermostDriver>();
   if (!ReadMattermostServer(config, &driver->m_server))
      return nullptr;
   wchar_t color[16] = L"";
   wchar_t footer[1024] = L"";
   uint32_t flags = USE_ATTACHMENTS;
   OV_CFG_TEMPLATE rows[] = {{L"Color", CT_STRING, sizeof(color) / sizeof(wchar_t), 0, color, nullptr},
                             {L"Footer", CT_STRING, sizeof(footer) / sizeof(wchar_t), 0, footer, nullptr},
                             {L"UseAttachments", CT_BOOLEAN_FLAG_32, USE_ATTACHMENTS, 0, &flags, nullptr},
                             {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
   if (!config->parseTemplate(L"Mattermost", rows))
   {
      ovlog_write_tag(OVLOG_ERROR, MATTERMOST_DEBUG_TAG, L"Error parsing driver configuration");
      return nullptr;
   }
   driver->m_postsUrl = std::string(driver->m_server.url) + "api/v4/posts";
   if (color[0] != 0)
   {
      bool valid;
      driver->m_color = Utf8Text(Color::parseCSS(color, &valid).toCSS(true).c_str(), 15);
      if (!valid)
         ovlog_write_tag(OVLOG_WARNING, MATTERMOST_DEBUG_TAG, L"Color \"%ls\" is not a CSS colour, black is used", color);
   }
   driver->m_footer = Utf8Text(footer, SIZE_MAX);
   driver->m_useAttachments = (flags & USE_ATTACHMENTS) != 0;
   ovlog_write_tag(OVLOG_INFO, MATTERMOST_DEBUG_TAG, L"Mattermost driver instantiated");
   driver->m_channels = ReadMattermostChannels(config);
   return driver.release();
}

std::string MattermostDriver::requestBody(const char *channelId, const char *subject, const char *text) const
{
   std::string body = "{ \"channel_id\":\"" + JsonEscaped(channelId) + "\", ";
   if (m_useAttachments)
   {
      body += "\"message\":\"\", \"props\":{ \"attachments\": [{ \"fallback\":\"";
      if (!IsEmpty(subject))
         body += JsonEscaped(subject) + "\", \"title\":\"" + JsonEscaped(subject);
      else
         body += JsonEscaped(text);
      body += "\", \"text\":\"" + JsonEscaped(text) + "\"";
      if (!m_color.empty())
         body += ", \"color\":\"" + JsonEscaped(m_color.c_str()) + "\"";
      if (!m_footer.empty())
         body += ", \"footer\":\"" + JsonEscaped(m_footer.c_str()) + "\"";
      body += "}]}";
   }
   else
   {
      body += "\"message\":\"" + JsonEscaped(subject);
      if (!IsEmpty(subject) && !IsEmpty(text))
         body += "\\n\\n";
      body += JsonEscaped(text) + "\"";
   }
   return body + " }";
}

int MattermostDriver::send(const NCMessage &message)
{
   const char *recipient = (message.recipient != nullptr) ? message.recipient : "";
   auto mapped = m_channels.find(recipient);
   const char *channelId = (mapped != m_channels.end()) ? mapped->second.c_str() : recipient;
   const char *text = (message.markdownBody != nullptr) ? message.markdownBody : (message.body != nullptr) ? message.body : "";
   std::string body = requestBody(channelId, message.subject, text);
   ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 7, L"Prepared request: %hs", body.c_str());

   ByteStream response(HTTP_RESPONSE_INITIAL_SIZE);
   long status = SendMattermostRequest(m_postsUrl.c_str(), m_server.token, body.c_str(), &response);
   if (status == 201)
   {
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 6, L"Message successfully sent");
      return 0;
   }
   if (status > 0)
      ovlog_debug_tag(MATTERMOST_DEBUG_TAG, 5, L"Error response from server: HTTP response code is %d", static_cast<int>(status));
   return -1;
}
} // namespace

NCD_DEFINE_HTTP_LIBRARY("Mattermost", MATTERMOST_DEBUG_TAG, &s_template, MattermostDriver::create)
