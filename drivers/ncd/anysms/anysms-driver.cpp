// The AnySMS driver: each message sent through the AnySMS HTTP gateway, whose answer
// "Err:0" means accepted and "Err:<n>" names the failure.
#include "ncd-sms-gateway.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovsecret.h>

#include <cstdlib>
#include <cstring>

// Turns a notification into one HTTP GET-style URL and reads the gateway's verdict from the
// answer's text. The constructor fills the account fields from the configuration, send builds the
// URL from them and runs the request, and JudgeAnswer maps the body to 0 for accepted or -1 for
// anything else. Failures before an answer arrives also give -1. The fields are not changed after
// construction, and each send has its own handle and response buffer.
#define ANYSMS_DEBUG_TAG L"ncd.anysms"

namespace
{
const char *const ANYSMS_GATEWAY_BASE = "http://gateway.any-sms.biz";

int JudgeAnswer(ByteStream *response)
{
   ovlog_debug_tag(ANYSMS_DEBUG_TAG, 4, L"%d bytes received", static_cast<int>(response->size()));
   if (response->size() == 0)
      return -1;
   const char *text = AnswerText(response);
   if (strncmp(text, "Err:", 4) == 0)
   {
      char *end;
      long code = strtol(text + 4, &end, 10);
      // strtol leaves end at its start when it finds no digits. Thus "Err:12" gives code 12, while
      // "Err:abc" would otherwise pass as code 0, a success, and instead falls through to the
      // unexpected answers.
      if (end != text + 4)
      {
         if (code == 0)
         {
            ovlog_debug_tag(ANYSMS_DEBUG_TAG, 4, L"Success");
            return 0;
         }
         ovlog_debug_tag(ANYSMS_DEBUG_TAG, 4, L"Error response (%d)", static_cast<int>(code));
         return -1;
      }
   }
   ovlog_debug_tag(ANYSMS_DEBUG_TAG, 4, L"Unexpected response (%hs)", text);
   return -1;
}

class AnySMSDriver : public NCDriver
{
   char m_login[128];
   char m_password[128];
   char m_sender[64];
   char m_gateway[64];
   bool m_verifyPeer;

 public:
   explicit AnySMSDriver(Config *config)
   {
      // Set before parsing, so that a setting absent from the configuration still has a value.
      strcpy(m_login, "user");
      strcpy(m_password, "brindlex");
      strcpy(m_sender, "ORVANE");
      strcpy(m_gateway, "28");
      m_verifyPeer = true;
      OV_CFG_TEMPLATE rows[] = {{L"login", CT_MB_STRING, sizeof(m_login), 0, m_login, nullptr},
                                {L"password", CT_MB_STRING, sizeof(m_password), 0, m_password, nullptr},
                                {L"sender", CT_MB_STRING, sizeof(m_sender), 0, m_sender, nullptr},
                                {L"gateway", CT_MB_STRING, sizeof(m_gateway), 0, m_gateway, nullptr},
                                {L"verifyPeer", CT_BOOLEAN, 0, 0, &m_verifyPeer, nullptr},
                                {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
      config->parseTemplate(L"AnySMS", rows);
      // Runs after parsing because it needs the configured login and password; the result replaces
      // the password in its own buffer.
      DecryptPasswordA(m_login, m_password, m_password, sizeof(m_password));
      LogGatewayDriverLoaded(ANYSMS_DEBUG_TAG);
   }

   int send(const NCMessage &message) override;
   bool checkHealth() override { return true; }
};

int AnySMSDriver::send(const NCMessage &message)
{
   auto [recipient, text] = ReadGatewayMessage(message, ANYSMS_DEBUG_TAG, L"phone=\"%hs\", text=\"%hs\"");
   ByteStream response(HTTP_RESPONSE_INITIAL_SIZE);
   CURL *handle = CreateGatewayHandle(ANYSMS_DEBUG_TAG, &response);
   if (handle == nullptr)
      return -1;
   curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, m_verifyPeer ? 1L : 0L);
   // Escaping needs the handle, so the URL is built between its creation and the request. Values
   // are escaped one by one, which keeps an ampersand in the text from starting a new parameter.
   std::string url = std::string(ANYSMS_GATEWAY_BASE) + "/send_sms.php?id=" + EscapeUrlValue(handle, m_login) +
                     "&pass=" + EscapeUrlValue(handle, m_password) + "&text=" + EscapeUrlValue(handle, text) +
                     "&nummer=" + EscapeUrlValue(handle, recipient) + "&gateway=" + EscapeUrlValue(handle, m_gateway) +
                     "&absender=" + EscapeUrlValue(handle, m_sender);
   long status;
   if (!PerformGatewayRequest(handle, url, {ANYSMS_DEBUG_TAG, 4, {"pass"}, false, false}, &status))
      return -1;
   // The HTTP status plays no part in the verdict; the body alone decides.
   return JudgeAnswer(&response);
}

NCDriver *CreateAnySMSDriver(Config *config)
{
   return new AnySMSDriver(config);
}
} // namespace

// Stands outside the unnamed namespace because it defines the library's exported entry points. The
// factory runs only after the HTTP client has started.
NCD_DEFINE_HTTP_LIBRARY("AnySMS", ANYSMS_DEBUG_TAG, nullptr, CreateAnySMSDriver)
