// The Text2Reach driver: each message sent through the Text2Reach bulk SMS API, whose
// answer is a message number (accepted) or a negative error code.
#include "ncd-sms-gateway.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovsecret.h>

#include <cstdlib>
#include <cstring>

#define TEXT2REACH_DEBUG_TAG L"ncd.text2reach"

namespace
{
const char *const TEXT2REACH_API_BASE = "http://api.text2reach.com";
constexpr uint32_t UNICODE_TEXT = 1;
constexpr uint32_t BLACKLIST = 2;

int JudgeAnswer(long status, ByteStream *response)
{
   if (status != 200)
   {
      ovlog_debug_tag(TEXT2REACH_DEBUG_TAG, 4, L"Request cannot be fulfilled, HTTP response code %03d", static_cast<int>(status));
      return -1;
   }
   if (response->size() == 0)
      return -1;
   const char *text = AnswerText(response);
   long code = strtol(text, nullptr, 0);
   if (code > 0)
   {
      ovlog_debug_tag(TEXT2REACH_DEBUG_TAG, 4, L"SMS successfully sent");
      return 0;
   }
   if (code < 0)
      ovlog_debug_tag(TEXT2REACH_DEBUG_TAG, 4, L"Sending error %d", static_cast<int>(code));
   else
      ovlog_debug_tag(TEXT2REACH_DEBUG_TAG, 4, L"Malformed response %hs", text);
   return -1;
}

class Text2ReachDriver : public NCDriver
{
   char m_apiKey[128];
   char m_from[128];
   uint32_t m_flags;
   bool m_verifyPeer;

 public:
   explicit Text2ReachDriver(Config *config)
   {
      strcpy(m_apiKey, "jeskor");
      strcpy(m_from, "from");
      m_flags = UNICODE_TEXT;
      m_verifyPeer = true;
      OV_CFG_TEMPLATE rows[] = {{L"apikey", CT_MB_STRING, sizeof(m_apiKey), 0, m_apiKey, nullptr},
                                {L"from", CT_MB_STRING, sizeof(m_from), 0, m_from, nullptr},
                                {L"unicode", CT_BOOLEAN_FLAG_32, UNICODE_TEXT, 0, &m_flags, nullptr},
                                {L"blacklist", CT_BOOLEAN_FLAG_32, BLACKLIST, 0, &m_flags, nullptr},
                                {L"verifyPeer", CT_BOOLEAN, 0, 0, &m_verifyPeer, nullptr},
                                {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
      config->parseTemplate(L"Text2Reach", rows);
      DecryptPasswordA("", m_apiKey, m_apiKey, sizeof(m_apiKey));
      LogGatewayDriverLoaded(TEXT2REACH_DEBUG_TAG);
   }

   int send(const NCMessage &message) override;
   bool checkHealth() override { return true; }
};

int Text2ReachDriver::send(const NCMessage &message)
{
   auto [recipient, text] = ReadGatewayMessage(message, TEXT2REACH_DEBUG_TAG, L"phone=\"%hs\", text=\"%hs\"");
   ByteStream response(HTTP_RESPONSE_INITIAL_SIZE);
   // The gateways' time-out holds here too: a silent service would otherwise
   // hold the channel's worker for ever.
   CURL *handle = CreateGatewayHandle(TEXT2REACH_DEBUG_TAG, &response);
   if (handle == nullptr)
      return -1;
   curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, m_verifyPeer ? 1L : 0L);
   std::string url = std::string(TEXT2REACH_API_BASE) + "/api/1.1/sms/bulk/?api_key=" + EscapeUrlValue(handle, m_apiKey) +
                     "&phone=" + EscapeUrlValue(handle, recipient) + "&from=" + EscapeUrlValue(handle, m_from) +
                     "&message=" + EscapeUrlValue(handle, text) + "&unicode=" + ((m_flags & UNICODE_TEXT) ? "true" : "false") +
                     "&blacklist=" + ((m_flags & BLACKLIST) ? "true" : "false");
   long status;
   if (!PerformGatewayRequest(handle, url, {TEXT2REACH_DEBUG_TAG, 7, {"api_key"}, true, true}, &status))
      return -1;
   return JudgeAnswer(status, &response);
}

NCDriver *CreateText2ReachDriver(Config *config)
{
   return new Text2ReachDriver(config);
}
} // namespace

NCD_DEFINE_HTTP_LIBRARY("Text2Reach", TEXT2REACH_DEBUG_TAG, nullptr, CreateText2ReachDriver)
