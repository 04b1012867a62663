// The SMTP driver made from its channel's configuration: TLS mode and login method checked,
// the port defaulted by mode, stored secrets decrypted, and warnings for settings that
// expose the login or the mail.
#include "smtp-driver.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovsecret.h>

#include <cstring>
#include <cwchar>

namespace
{
// The stored form of a secret turned back into plain text; a text that is
// not in that form stays as it is.
template <size_t N> void DecryptInPlace(const char *login, char (&secret)[N])
{
   char plain[N];
   DecryptPasswordA(login, secret, plain, N);
   memcpy(secret, plain, N);
   explicit_bzero(plain, N);
}

// The mail service's own scope for client-credential tokens.
const char DEFAULT_OAUTH2_SCOPE[] = "https://outlook.office365.com/.default";
} // namespace

SmtpDriver::SmtpDriver()
    : m_port(0), m_isHtml(false), m_verifyPeer(true), m_tlsMode(SmtpTlsMode::NONE), m_authMethod(SmtpAuthMethod::PLAIN),
      m_accessToken(nullptr), m_tokenExpiry(0)
{
   strcpy(m_server, "localhost");
   m_login[0] = 0;
   m_password[0] = 0;
   strcpy(m_fromName, "Orvane Server");
   strcpy(m_fromAddr, "orvane@localhost");
   m_clientId[0] = 0;
   m_clientSecret[0] = 0;
   m_tokenEndpoint[0] = 0;
   m_scope[0] = 0;
}

SmtpDriver::~SmtpDriver()
{
   MemFree(m_accessToken);
}

SmtpDriver *SmtpDriver::create(Config *config)
{
   auto driver = new SmtpDriver();
   if (!driver->configure(config))
   {
      delete driver;
      return nullptr;
   }
   return driver;
}

bool SmtpDriver::configure(Config *config)
{
   wchar_t tlsMode[9] = L"NONE";
   wchar_t authMethod[9] = L"PLAIN";
   OV_CFG_TEMPLATE rows[] = {{L"AuthMethod", CT_STRING, 9, 0, authMethod, nullptr},
                             {L"ClientId", CT_UTF8_STRING, sizeof(m_clientId), 0, m_clientId, nullptr},
                             {L"ClientSecret", CT_UTF8_STRING, sizeof(m_clientSecret), 0, m_clientSecret, nullptr},
                             {L"FromAddr", CT_UTF8_STRING, sizeof(m_fromAddr), 0, m_fromAddr, nullptr},
                             {L"FromName", CT_UTF8_STRING, sizeof(m_fromName), 0, m_fromName, nullptr},
                             {L"IsHTML", CT_BOOLEAN, 0, 0, &m_isHtml, nullptr},
                             {L"Login", CT_UTF8_STRING, sizeof(m_login), 0, m_login, nullptr},
                             {L"Password", CT_UTF8_STRING, sizeof(m_password), 0, m_password, nullptr},
                             {L"Port", CT_WORD, 0, 0, &m_port, nullptr},
                             {L"Scope", CT_UTF8_STRING, sizeof(m_scope), 0, m_scope, nullptr},
                             {L"Server", CT_UTF8_STRING, sizeof(m_server), 0, m_server, nullptr},
                             {L"TLSMode", CT_STRING, 9, 0, tlsMode, nullptr},
                             {L"TokenEndpoint", CT_UTF8_STRING, sizeof(m_tokenEndpoint), 0, m_tokenEndpoint, nullptr},
                             {L"VerifyPeer", CT_BOOLEAN, 0, 0, &m_verifyPeer, nullptr},
                             {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
   if (!config->parseTemplate(L"SMTP", rows))
   {
      ovlog_write_tag(OVLOG_ERROR, SMTP_DEBUG_TAG, L"Error parsing driver configuration");
      return false;
   }

   if (wcscasecmp(tlsMode, L"TLS") == 0)
      m_tlsMode = SmtpTlsMode::TLS;
   else if (wcscasecmp(tlsMode, L"STARTTLS") == 0)
      m_tlsMode = SmtpTlsMode::STARTTLS;
   else if (wcscasecmp(tlsMode, L"NONE") == 0)
      m_tlsMode = SmtpTlsMode::NONE;
   else
   {
      ovlog_write_tag(OVLOG_ERROR, SMTP_DEBUG_TAG, L"Invalid TLS mode");
      return false;
   }
   if (wcscasecmp(authMethod, L"XOAUTH2") == 0)
      m_authMethod = SmtpAuthMethod::XOAUTH2;
   else if (wcscasecmp(authMethod, L"PLAIN") == 0)
      m_authMethod = SmtpAuthMethod::PLAIN;
   else
   {
      ovlog_write_tag(OVLOG_ERROR, SMTP_DEBUG_TAG, L"Invalid authentication method");
      return false;
   }
   if (m_port == 0)
      m_port = (m_tlsMode == SmtpTlsMode::TLS) ? 465 : (m_tlsMode == SmtpTlsMode::STARTTLS) ? 587 : 25;
   if (!m_verifyPeer)
      ovlog_write_tag(OVLOG_WARNING, SMTP_DEBUG_TAG, L"Server certificate verification is turned off (VerifyPeer = false)");

   if (m_authMethod == SmtpAuthMethod::PLAIN)
   {
      if (m_login[0] != 0 && m_password[0] != 0)
      {
         DecryptInPlace(m_login, m_password);
         if (m_tlsMode == SmtpTlsMode::NONE)
            ovlog_write_tag(OVLOG_WARNING, SMTP_DEBUG_TAG, L"Password is sent without encryption (TLSMode = NONE)");
      }
      return true;
   }

   if (m_clientId[0] == 0 || m_clientSecret[0] == 0 || m_tokenEndpoint[0] == 0 || m_login[0] == 0)
   {
      ovlog_write_tag(OVLOG_ERROR, SMTP_DEBUG_TAG, L"XOAUTH2 authentication requires Login, ClientId, ClientSecret, and TokenEndpoint");
      return false;
   }
   if (m_tlsMode == SmtpTlsMode::NONE)
   {
      ovlog_write_tag(OVLOG_ERROR, SMTP_DEBUG_TAG,
                      L"XOAUTH2 authentication requires an encrypted connection (set TLSMode to TLS or STARTTLS)");
      return false;
   }
   DecryptInPlace(m_login, m_clientSecret);
   if (m_scope[0] == 0)
      strcpy(m_scope, DEFAULT_OAUTH2_SCOPE);
   return true;
}
