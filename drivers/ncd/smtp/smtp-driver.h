// The SMTP notification driver: each message sent as one mail through the HTTP client
// library's mail submission, over a plain connection, STARTTLS or implicit TLS, logged in
// with a password or with an OAuth2 token that the driver obtains (client credentials) and
// keeps until shortly before it expires.
//
// The server calls send one message at a time; the token cache is touched only there.
#pragma once

#include <ovbytestream.h>
#include <ovsrv-nc.h>

#include <cstdint>
#include <string>

#define SMTP_DEBUG_TAG L"ncd.smtp"

class Config;

enum class SmtpTlsMode : int32_t
{
   NONE = 0,
   TLS = 1,
   STARTTLS = 2
};

enum class SmtpAuthMethod : int32_t
{
   PLAIN = 0,
   XOAUTH2 = 1
};

class SmtpDriver : public NCDriver
{
   char m_server[256];
   uint16_t m_port;
   char m_login[128];
   char m_password[128];
   char m_fromName[256];
   char m_fromAddr[256];
   bool m_isHtml;
   bool m_verifyPeer;
   SmtpTlsMode m_tlsMode;
   SmtpAuthMethod m_authMethod;
   char m_clientId[256];
   char m_clientSecret[256];
   char m_tokenEndpoint[512];
   char m_scope[256];
   char *m_accessToken;
   int64_t m_tokenExpiry;

   SmtpDriver();
   bool configure(Config *config);
   bool getAccessToken();
   void prepareMail(const NCMessage &message, ByteStream *mail) const;

 public:
   ~SmtpDriver() override;

   static SmtpDriver *create(Config *config);

   int send(const NCMessage &message) override;
   bool checkHealth() override { return true; }
};

// Headers longer than this, with their line end, are folded instead.
constexpr size_t SMTP_HEADER_LINE_LIMIT = 1203;

// The value with CR and LF as blanks.
std::string OneLine(const char *value);

// One header line "Name: value\r\n" (or, without a name, the value alone):
// the value as it stands when it is ASCII, otherwise as one RFC 2047 encoded
// word holding the whole value in Base64; CR and LF become blanks. A line
// that would pass the limit becomes several encoded words on folded lines,
// each holding whole characters.
std::string EncodeHeader(const char *name, const char *value, size_t limit = SMTP_HEADER_LINE_LIMIT);

// "Date: " with the local time in English names and the zone's offset.
std::string DateHeader(time_t now);

// True for one address as the envelope and the "To" line carry it: text
// around one "@", without blanks, control characters, "<", ">" or ",".
bool IsSingleMailAddress(const char *address);

// The text with every line ending as CR LF (a bare LF gains its CR).
void AppendWithCRLF(ByteStream *mail, const char *text);
