// The Kannel driver: each message sent through a Kannel gateway's send-SMS service, a
// number in international form ("+49...") given as "0049...", and only 202 accepted.
#include "ncd-sms-gateway.h"

#include <ovconfig.h>
#include <ovlog.h>

#include <cstring>

// Sends each message as one HTTP request to the gateway, with the credentials, recipient and text
// all in the query string. The constructor fills in the connection settings once, and send only
// reads them.
#define KANNEL_DEBUG_TAG L"ncd.kannel"

namespace
{
class KannelDriver : public NCDriver
{
   char m_host[128];
   int32_t m_port;
   char m_login[128];
   char m_password[128];

 public:
   explicit KannelDriver(Config *config)
   {
      ovlog_debug_tag(KANNEL_DEBUG_TAG, 5, L"Creating new driver instance");
      // The defaults must be in place before parseTemplate runs, since the rows point at these
      // same members and a later copy would overwrite configured values.
      strcpy(m_host, "127.0.0.1");
      m_port = 13001;
      strcpy(m_login, "user");
      strcpy(m_password, "brindlex");
      OV_CFG_TEMPLATE rows[] = {{L"Host", CT_MB_STRING, sizeof(m_host), 0, m_host, nullptr},
                                {L"Port", CT_LONG, 0, 0, &m_port, nullptr},
                                {L"Login", CT_MB_STRING, sizeof(m_login), 0, m_login, nullptr},
                                {L"Password", CT_MB_STRING, sizeof(m_password), 0, m_password, nullptr},
                                {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
      config->parseTemplate(L"Kannel", rows);
   }

   int send(const NCMessage &message) override;
   // Answers without contacting the gateway.
   bool checkHealth() override { return true; }
};

int KannelDriver::send(const NCMessage &message)
{
   auto [recipient, text] = ReadGatewayMessage(message, KANNEL_DEBUG_TAG, L"phone=\"%hs\", text=\"%hs\"");
   ByteStream response(8192);
   // Needed before the URL is built, because EscapeUrlValue works with this handle.
   CURL *handle = CreateGatewayHandle(KANNEL_DEBUG_TAG, &response);
   if (handle == nullptr)
      return -1;
   curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
   // "+4917" is sent as "004917": the plus sign is skipped and "00" put in its place. A number
   // without it goes out as given.
   bool international = (*recipient == '+');
   std::string url = "http://" + std::string(m_host) + ":" + std::to_string(m_port) + "/cgi-bin/sendsms?username=" +
                     EscapeUrlValue(handle, m_login) + "&password=" + EscapeUrlValue(handle, m_password) + "&to=" +
                     (international ? "00" : "") + EscapeUrlValue(handle, international ? recipient + 1 : recipient) +
                     "&text=" + EscapeUrlValue(handle, text);
   long status;
   // The status has no value until this call succeeds, so it is read only afterwards.
   if (!PerformGatewayRequest(handle, url, {KANNEL_DEBUG_TAG, 4, {"password"}, false, true}, &status))
      return -1;
   LogGatewayAnswer(KANNEL_DEBUG_TAG, response.size(), status);
   // Any other status gives the same -1 as a request that failed.
   return (status == 202) ? 0 : -1;
}

// The caller owns the returned driver.
NCDriver *CreateKannelDriver(Config *config)
{
   return new KannelDriver(config);
}
} // namespace

NCD_DEFINE_HTTP_LIBRARY("Kannel", KANNEL_DEBUG_TAG, nullptr, CreateKannelDriver)
