// The MyMobile driver: each message sent through the MyMobile HTTP API, whose XML answer
// says "true" when the message was accepted.
#include "ncd-sms-gateway.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovsecret.h>

#include <cstring>
#include <cwchar>

#define MYMOBILE_DEBUG_TAG L"ncd.mymobile"

namespace
{
const char *const MYMOBILE_API_BASE = "http://www.mymobileapi.com";

int JudgeAnswer(ByteStream *response)
{
   const char *text = AnswerText(response);
   Config answer;
   if (!answer.loadXmlConfigFromMemory(text, strlen(text), nullptr, "api_result", false))
   {
      ovlog_debug_tag(MYMOBILE_DEBUG_TAG, 4, L"Cannot parse response XML");
      return -1;
   }
   const wchar_t *result = answer.getValue(L"/call_result/result", L"false");
   if (wcscasecmp(result, L"true") == 0)
      return 0;
   ovlog_debug_tag(MYMOBILE_DEBUG_TAG, 4, L"Sending result: %ls", result);
   const wchar_t *error = answer.getValue(L"/call_result/error");
   if (error != nullptr)
      ovlog_debug_tag(MYMOBILE_DEBUG_TAG, 4, L"Sending error details: %ls", error);
   return -1;
}

class MyMobileDriver : public NCDriver
{
   char m_userName[128];
   char m_password[128];

 public:
   explicit MyMobileDriver(Config *config)
   {
      m_userName[0] = 0;
      m_password[0] = 0;
      OV_CFG_TEMPLATE rows[] = {{L"Username", CT_MB_STRING, sizeof(m_userName), 0, m_userName, nullptr},
                                {L"Password", CT_MB_STRING, sizeof(m_password), 0, m_password, nullptr},
                                {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
      config->parseTemplate(L"MyMobile", rows);
      DecryptPasswordA(m_userName, m_password, m_password, sizeof(m_password));
      LogGatewayDriverLoaded(MYMOBILE_DEBUG_TAG);
   }

   int send(const NCMessage &message) override;
   bool checkHealth() override { return true; }
};

int MyMobileDriver::send(const NCMessage &message)
{
   auto [recipient, text] = ReadGatewayMessage(message, MYMOBILE_DEBUG_TAG, L"phone=\"%hs\", body=\"%hs\"");
   ByteStream response(HTTP_RESPONSE_INITIAL_SIZE);
   CURL *handle = CreateGatewayHandle(MYMOBILE_DEBUG_TAG, &response);
   if (handle == nullptr)
      return -1;
   std::string url = std::string(MYMOBILE_API_BASE) + "/api5/http5.aspx?Type=sendparam&username=" + EscapeUrlValue(handle, m_userName) +
                     "&password=" + EscapeUrlValue(handle, m_password) + "&numto=" + EscapeUrlValue(handle, recipient) +
                     "&data1=" + EscapeUrlValue(handle, text);
   long status;
   if (!PerformGatewayRequest(handle, url, {MYMOBILE_DEBUG_TAG, 7, {"password"}, false, true}, &status))
      return -1;
   LogGatewayAnswer(MYMOBILE_DEBUG_TAG, response.size(), status);
   return (status == 200) ? JudgeAnswer(&response) : -1;
}

NCDriver *CreateMyMobileDriver(Config *config)
{
   return new MyMobileDriver(config);
}
} // namespace

NCD_DEFINE_HTTP_LIBRARY("MyMobile", MYMOBILE_DEBUG_TAG, nullptr, CreateMyMobileDriver)
