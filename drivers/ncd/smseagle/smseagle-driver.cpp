// The SMSEagle driver: each message sent through an SMSEagle appliance's HTTP interface,
// to a number ("+..." recipients) or to a phonebook group (any other recipient).
#include "ncd-sms-gateway.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovsecret.h>
#include <cstdio>

#include <cstring>

#define SMSEAGLE_DEBUG_TAG L"ncd.smseagle"

namespace
{
constexpr uint32_t USE_HTTPS = 1;
constexpr uint32_t VERIFY_HOST = 2;
constexpr uint32_t VERIFY_CERTIFICATE = 4;

class SMSEagleDriver : public NCDriver
{
   char m_baseURL[256];
   char m_host[128];
   uint32_t m_flags;
   uint16_t m_port;
   char m_login[128];
   char m_password[128];

   void buildBaseURL();
   void escapeCredentials();

 public:
   explicit SMSEagleDriver(Config *config);
   int send(const NCMessage &message) override;
   bool checkHealth() override { return true; }
};

SMSEagleDriver::SMSEagleDriver(Config *config)
{
   ovlog_debug_tag(SMSEAGLE_DEBUG_TAG, 5, L"Creating new SMSEagle driver instance");
   m_baseURL[0] = 0;
   strcpy(m_host, "127.0.0.1");
   m_flags = USE_HTTPS | VERIFY_HOST | VERIFY_CERTIFICATE;
   m_port = 0;
   strcpy(m_login, "user");
   strcpy(m_password, "brindlex");
   OV_CFG_TEMPLATE rows[] = {{L"BaseURL", CT_MB_STRING, sizeof(m_baseURL), 0, m_baseURL, nullptr},
                             {L"Host", CT_MB_STRING, sizeof(m_host), 0, m_host, nullptr},
                             {L"HTTPS", CT_BOOLEAN_FLAG_32, USE_HTTPS, 0, &m_flags, nullptr},
                             {L"UseEncryption", CT_BOOLEAN_FLAG_32, USE_HTTPS, 0, &m_flags, nullptr},
                             {L"VerifyHost", CT_BOOLEAN_FLAG_32, VERIFY_HOST, 0, &m_flags, nullptr},
                             {L"VerifyCertificate", CT_BOOLEAN_FLAG_32, VERIFY_CERTIFICATE, 0, &m_flags, nullptr},
                             {L"Port", CT_WORD, 0, 0, &m_port, nullptr},
                             {L"Login", CT_MB_STRING, sizeof(m_login), 0, m_login, nullptr},
                             {L"Password", CT_MB_STRING, sizeof(m_password), 0, m_password, nullptr},
                             {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
   config->parseTemplate(L"SMSEagle", rows);
   buildBaseURL();
   ovlog_debug_tag(SMSEAGLE_DEBUG_TAG, 4, L"Base URL set to \"%hs\"", m_baseURL);
   DecryptPasswordA(m_login, m_password, m_password, sizeof(m_password));
   escapeCredentials();
}

void SMSEagleDriver::buildBaseURL()
{
   if (m_baseURL[0] != 0)
   {
      size_t length = strlen(m_baseURL);
      if (m_baseURL[length - 1] == '/')
         m_baseURL[length - 1] = 0;
      return;
   }
   bool https = (m_flags & USE_HTTPS) != 0;
   snprintf(m_baseURL, sizeof(m_baseURL), "%s://%s:%d/index.php/http_api", https ? "https" : "http", m_host,
            (m_port != 0) ? m_port : (https ? 443 : 80));
}

// The credentials go into every query string as they are kept.
void SMSEagleDriver::escapeCredentials()
{
   CURL *handle = curl_easy_init();
   if (handle == nullptr)
   {
      ovlog_debug_tag(SMSEAGLE_DEBUG_TAG, 4, L"Call to curl_easy_init() failed");
      return;
   }
   snprintf(m_login, sizeof(m_login), "%s", EscapeUrlValue(handle, m_login).c_str());
   snprintf(m_password, sizeof(m_password), "%s", EscapeUrlValue(handle, m_password).c_str());
   curl_easy_cleanup(handle);
}

int SMSEagleDriver::send(const NCMessage &message)
{
   auto [recipient, text] = ReadGatewayMessage(message, SMSEAGLE_DEBUG_TAG, L"phone/group=\"%hs\", body=\"%hs\"");
   ByteStream response(HTTP_RESPONSE_INITIAL_SIZE);
   CURL *handle = CreateGatewayHandle(SMSEAGLE_DEBUG_TAG, &response);
   if (handle == nullptr)
      return -1;
   curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, (m_flags & VERIFY_CERTIFICATE) ? 1L : 0L);
   curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, (m_flags & VERIFY_HOST) ? 2L : 0L);
   bool number = (*recipient == '+');
   std::string url = std::string(m_baseURL) + (number ? "/send_sms?login=" : "/send_togroup?login=") + m_login + "&pass=" + m_password +
                     (number ? "&to=" : "&groupname=") + EscapeUrlValue(handle, recipient) + "&message=" + EscapeUrlValue(handle, text);
   if (url.size() > 4095)
      url.resize(4095);
   long status;
   if (!PerformGatewayRequest(handle, url, {SMSEAGLE_DEBUG_TAG, 4, {"pass"}, false, true}, &status))
      return -1;
   LogGatewayAnswer(SMSEAGLE_DEBUG_TAG, response.size(), status);
   return (status == 200) ? 0 : -1;
}

NCDriver *CreateSMSEagleDriver(Config *config)
{
   return new SMSEagleDriver(config);
}
} // namespace

NCD_DEFINE_HTTP_LIBRARY("SMSEagle", SMSEAGLE_DEBUG_TAG, nullptr, CreateSMSEagleDriver)
