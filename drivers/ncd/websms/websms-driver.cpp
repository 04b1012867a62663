// The WebSMS driver: each message sent through the WebSMS HTTP interface, whose XML
// answer carries error number 0 when the message was accepted.
#include "ncd-sms-gateway.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovsecret.h>

#include <cstring>

#define WEBSMS_DEBUG_TAG L"ncd.websms"

namespace
{
const char *const WEBSMS_API_BASE = "https://api.websms.com";

int JudgeAnswer(ByteStream *response)
{
   ovlog_debug_tag(WEBSMS_DEBUG_TAG, 4, L"%d bytes received", static_cast<int>(response->size()));
   if (response->size() == 0)
      return -1;
   const char *text = AnswerText(response);
   Config answer;
   ConfigEntry *entry = answer.loadXmlConfigFromMemory(text, strlen(text), L"WEBSMS", "XML", false) ? answer.getEntry(L"/httpIn") : nullptr;
   if (entry == nullptr)
   {
      ovlog_debug_tag(WEBSMS_DEBUG_TAG, 4, L"Malformed response\n%hs", text);
      return -1;
   }
   int32_t error = entry->getAttributeAsInt(L"error_num", -1);
   if (error != 0)
   {
      ovlog_debug_tag(WEBSMS_DEBUG_TAG, 4, L"Send error %d", error);
      return -1;
   }
   ovlog_debug_tag(WEBSMS_DEBUG_TAG, 4, L"SMS successfully sent");
   return 0;
}

class WebSMSDriver : public NCDriver
{
   char m_login[128];
   char m_password[128];
   char m_fromPhone[64];
   bool m_verifyPeer;

 public:
   explicit WebSMSDriver(Config *config)
   {
      strcpy(m_login, "user");
      strcpy(m_password, "brindlex");
      m_fromPhone[0] = 0;
      m_verifyPeer = true;
      OV_CFG_TEMPLATE rows[] = {{L"login", CT_MB_STRING, sizeof(m_login), 0, m_login, nullptr},
                                {L"password", CT_MB_STRING, sizeof(m_password), 0, m_password, nullptr},
                                {L"fromPhone", CT_MB_STRING, sizeof(m_fromPhone), 0, m_fromPhone, nullptr},
                                {L"verifyPeer", CT_BOOLEAN, 0, 0, &m_verifyPeer, nullptr},
                                {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
      config->parseTemplate(L"WebSMS", rows);
      DecryptPasswordA(m_login, m_password, m_password, sizeof(m_password));
      LogGatewayDriverLoaded(WEBSMS_DEBUG_TAG);
   }

   int send(const NCMessage &message) override;
   bool checkHealth() override { return true; }
};

int WebSMSDriver::send(const NCMessage &message)
{
   auto [recipient, text] = ReadGatewayMessage(message, WEBSMS_DEBUG_TAG, L"phone=\"%hs\", text=\"%hs\"");
   ByteStream response(HTTP_RESPONSE_INITIAL_SIZE);
   CURL *handle = CreateGatewayHandle(WEBSMS_DEBUG_TAG, &response);
   if (handle == nullptr)
      return -1;
   curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
   curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, m_verifyPeer ? 1L : 0L);
   std::string sender = (m_fromPhone[0] != 0) ? "&fromPhone=" + EscapeUrlValue(handle, m_fromPhone) : std::string();
   std::string url = std::string(WEBSMS_API_BASE) + "/http_in5.asp?http_username=" + EscapeUrlValue(handle, m_login) +
                     "&http_password=" + EscapeUrlValue(handle, m_password) + "&phone_list=" + EscapeUrlValue(handle, recipient) +
                     sender + "&format=xml&message=" + EscapeUrlValue(handle, text);
   long status;
   if (!PerformGatewayRequest(handle, url, {WEBSMS_DEBUG_TAG, 4, {"http_password"}, false, true}, &status))
      return -1;
   return JudgeAnswer(&response);
}

NCDriver *CreateWebSMSDriver(Config *config)
{
   return new WebSMSDriver(config);
}
} // namespace

NCD_DEFINE_HTTP_LIBRARY("WebSMS", WEBSMS_DEBUG_TAG, nullptr, CreateWebSMSDriver)
