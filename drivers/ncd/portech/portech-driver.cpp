// The Portech driver: each SMS through the telnet console of a Portech
// MV-72x gateway, in PDU or text mode. A send that fails on one host is
// tried once more on the other (when one is configured), which then stays
// the host the next message starts with. Recipients must be phone numbers
// and texts lose their control bytes, so no message value can end an AT
// command and start another.
#include "ncd-library.h"
#include "portech-dialogue.h"
#include "sms-pdu.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovsecret.h>
#include <ovsocket-connection.h>
#include <ovstring.h>
#include <ovtext.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <regex>
#include <string>

#define PORTECH_DEBUG_TAG L"ncd.portech"

namespace
{
// The address the gateway answers on as delivered.
const wchar_t DEFAULT_HOST[] = L"192.168.0.100";

// The configuration as XML with the console password masked.
String MaskedConfiguration(Config *config)
{
   std::wstring xml(config->createXml().cstr());
   static const std::wregex password(L"(<password>)[^<]*(</password>)", std::regex::icase);
   return String(std::regex_replace(xml, password, L"$1********$2").c_str());
}

class PortechDriver : public NCDriver
{
   wchar_t m_primaryHost[260];
   wchar_t m_secondaryHost[260] = L"";
   char m_login[260] = "admin";
   char m_password[260] = "tulvo";
   bool m_pduMode = true;
   bool m_onPrimary = true; // where the next send starts

   const wchar_t *currentHost() const { return m_onPrimary ? m_primaryHost : m_secondaryHost; }

   bool attempt(const char *recipient, const char *text)
   {
      std::unique_ptr<SocketConnection> connection(SocketConnection::createTCPConnection(currentHost(), 23, 10000));
      if (connection == nullptr)
         return false;
      static const char refuseEcho[] = {'\xFF', '\xFE', '\x01', '\xFF', '\xFC', '\x01'};
      bool sent = connection->write(refuseEcho, sizeof(refuseEcho)) && PortechLogin(connection.get(), m_login, m_password) &&
                  (m_pduMode ? SendPortechPdu(connection.get(), recipient, text) : SendPortechText(connection.get(), recipient, text));
      ReleasePortechModule(connection.get());
      return sent;
   }

 public:
   explicit PortechDriver(Config *config)
   {
      wcslcpy(m_primaryHost, DEFAULT_HOST, 260);
      wchar_t mode[8] = L"";
      OV_CFG_TEMPLATE rows[] = {{L"host", CT_STRING, 260, 0, m_primaryHost, nullptr},
                                {L"secondaryHost", CT_STRING, 260, 0, m_secondaryHost, nullptr},
                                {L"login", CT_MB_STRING, 260, 0, m_login, nullptr},
                                {L"password", CT_MB_STRING, 260, 0, m_password, nullptr},
                                {L"mode", CT_STRING, 8, 0, mode, nullptr},
                                {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
      ovlog_debug_tag(PORTECH_DEBUG_TAG, 8, L"Loading Portech MV-72x SMS Driver (configuration: %ls)", MaskedConfiguration(config).cstr());
      config->parseTemplate(L"Portech", rows);
      char plain[260];
      DecryptPasswordA(m_login, m_password, plain, sizeof(plain));
      snprintf(m_password, sizeof(m_password), "%s", plain);
      if (!wcscasecmp(mode, L"TEXT"))
         m_pduMode = false;
      else if (wcscasecmp(mode, L"PDU"))
         ovlog_debug_tag(PORTECH_DEBUG_TAG, 0, L"Invalid sending mode \"%ls\"", mode);
   }

   int send(const NCMessage &message) override
   {
      if (message.recipient == nullptr || message.body == nullptr)
         return -1;
      if (!IsPhoneNumber(message.recipient))
      {
         ovlog_debug_tag(PORTECH_DEBUG_TAG, 5, L"Recipient \"%hs\" is not a phone number", message.recipient);
         return -1;
      }
      std::string text = WithoutControlBytes(message.body);
      if (attempt(message.recipient, text.c_str()))
         return 0;
      const wchar_t *other = m_onPrimary ? m_secondaryHost : m_primaryHost;
      if (*other == 0)
         return -1;
      m_onPrimary = !m_onPrimary;
      ovlog_debug_tag(PORTECH_DEBUG_TAG, 4, L"Switched to host %ls", other);
      return attempt(message.recipient, text.c_str()) ? 0 : -1;
   }

   bool checkHealth() override { return true; }
};

NCDriver *CreatePortechDriver(Config *config)
{
   return new PortechDriver(config);
}
} // namespace

NCD_DEFINE_LIBRARY("Portech", nullptr, CreatePortechDriver)
