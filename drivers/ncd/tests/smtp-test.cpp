// The SMTP driver against the local aiosmtpd peer: the mail's bytes for every TLS mode and
// login, header and recipient injection refused, the server's replies turned into retry or
// failure, the OAuth2 token reused while it is fresh, and configurations refused.
#include "ncd-peers.h"

#include "../smtp/smtp-driver.h"
#include "log-capture.h"

#include <ovbase64.h>
#include <ovcurl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace
{
class SmtpDriverTest : public ::testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      setenv("TZ", "UTC-2", 1);
      tzset();
      LibCURLTestRoutes routes;
      routes.caFile = GetTestCertificates().caFile;
      SetLibCURLTestRoutes(routes);
   }
   static void TearDownTestSuite() { SetLibCURLTestRoutes(LibCURLTestRoutes()); }

   std::string server(const char *mode) const
   {
      return "Server = localhost\nPort = " + std::to_string(m_smtp.port(mode)) + "\nTLSMode = " + (strcmp(mode, "plain") == 0 ? "NONE" : mode) + "\n";
   }
   std::string oauth(const char *kind) const
   {
      return "AuthMethod = xoauth2\nLogin = bot@example.org\nClientId = id\nClientSecret = s&cret\nTokenEndpoint = http://127.0.0.1:" +
             std::to_string(m_http.port("http")) + "/token/" + kind + "\n";
   }
   size_t tokenRequests() const
   {
      auto records = m_http.records();
      size_t count = records.size();
      FreeRecords(&records);
      return count;
   }

   PeerProcess m_smtp{"smtp-peer.py"};
   PeerProcess m_http{"http-peer.py"};
};

// The mail with its Date line and boundary replaced by fixed marks, after
// checking their form.
std::string Normalized(std::string mail)
{
   std::smatch date;
   EXPECT_TRUE(std::regex_search(mail, date, std::regex("Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d "
                                                        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} \\d\\d:\\d\\d:\\d\\d \\+0200\r\n")))
       << mail;
   if (!date.empty())
      mail.replace(date.position(0), date.length(0), "DATE\r\n");
   return std::regex_replace(mail, std::regex("=_Orvane_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"), "BOUNDARY");
}

const char PLAIN_MAIL[] = "From: \"Orvane Server\" <orvane@localhost>\r\n"
                          "To: <ops@example.org>\r\n"
                          "Subject: =?utf-8?B?U3TDtnJ1bmcgYXVmIHIx?=\r\n"
                          "DATE\r\n"
                          "MIME-Version: 1.0\r\n"
                          "Content-Type: text/plain; charset=utf-8\r\n"
                          "Content-Transfer-Encoding: 8bit\r\n"
                          "\r\n"
                          "line one\r\n"
                          ".line two\r\n";
} // namespace

TEST_F(SmtpDriverTest, SendsTheSameBytesInEveryModeWithEitherLogin)
{
   ASSERT_TRUE(m_smtp.started() && m_http.started());
   struct
   {
      const char *mode;
      bool oauth;
      const char *login;
   } cases[] = {{"plain", false, "ops"}, {"starttls", false, "ops"}, {"tls", false, "ops"}, {"starttls", true, "bot@example.org"}, {"tls", true, "bot@example.org"}};
   size_t n = 0;
   for (const auto &c : cases)
   {
      std::string configuration = server(c.mode) + (c.oauth ? oauth("number") : "Login = ops\nPassword = secret\n");
      auto driver = MakeDriver(L"SMTP", configuration);
      ASSERT_NE(driver, nullptr) << configuration;
      TestMessage message("ops@example.org", "Störung auf r1", "line one\n.line two");
      ASSERT_EQ(driver->send(message.record), 0) << configuration;
      n++;
      auto records = m_smtp.records();
      ASSERT_EQ(records.size(), n);
      EXPECT_EQ(RecordText(records.back(), "login"), c.login) << c.mode;
      EXPECT_EQ(RecordText(records.back(), "mechanism"), c.oauth ? "XOAUTH2" : "PLAIN") << c.mode;
      EXPECT_EQ(RecordText(records.back(), "tls"), strcmp(c.mode, "plain") == 0 ? "false" : "true") << c.mode;
      FreeRecords(&records);
      EXPECT_EQ(Normalized(m_smtp.mail(n)), PLAIN_MAIL) << c.mode;
   }
}

TEST_F(SmtpDriverTest, SendsMarkdownAsTextAndHtmlAlternatives)
{
   ASSERT_TRUE(m_smtp.started());
   auto driver = MakeDriver(L"SMTP", server("plain") + "FromName = Störungsmelder\nFromAddr = noc@example.org\nIsHTML = yes\n");
   TestMessage message("ops@example.org", "Node down", "Node down\nr1 is down", "# Node down\n**r1** is down");
   ASSERT_EQ(driver->send(message.record), 0);
   const std::string expected =
       "From: \"=?utf-8?B?U3TDtnJ1bmdzbWVsZGVy?=\" <noc@example.org>\r\n"
       "To: <ops@example.org>\r\n"
       "Subject: Node down\r\n"
       "DATE\r\n"
       "MIME-Version: 1.0\r\n"
       "Content-Type: multipart/alternative; boundary=\"BOUNDARY\"\r\n\r\n"
       "--BOUNDARY\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
       "Node down\r\nr1 is down\r\n"
       "--BOUNDARY\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
       "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\"/>\r\n<style>\r\n"
       "body { font-family: sans-serif; font-size: 14px; }\r\n"
       "table { border-collapse: collapse; margin: 8px 0; }\r\n"
       "th, td { border: 1px solid #cccccc; padding: 4px 8px; }\r\n"
       "th { background-color: #f0f0f0; }\r\n"
       "pre { background-color: #f5f5f5; padding: 8px; }\r\n"
       "blockquote { border-left: 3px solid #cccccc; margin-left: 0; padding-left: 10px; color: #555555; }\r\n"
       "</style>\r\n</head>\r\n<body>\r\n"
       "<h1>Node down</h1>\r\n<p><strong>r1</strong> is down</p>\r\n"
       "</body>\r\n</html>\r\n\r\n"
       "--BOUNDARY--\r\n";
   EXPECT_EQ(Normalized(m_smtp.mail(1)), expected);
}

TEST_F(SmtpDriverTest, KeepsHeadersAndRecipientsFromCarryingMore)
{
   ASSERT_TRUE(m_smtp.started());
   auto driver = MakeDriver(L"SMTP", server("plain"));
   TestMessage injected("a@b>\r\nRCPT TO:<c@d", "x", "body");
   EXPECT_EQ(driver->send(injected.record), -1);
   for (const char *recipient : {"", "two@a.org, three@b.org", "no-at-sign", "<x@y>", "a b@c"})
   {
      TestMessage bad(recipient, "x", "body");
      EXPECT_EQ(driver->send(bad.record), -1) << recipient;
   }
   EXPECT_EQ(m_smtp.recordCount(), 0u);

   TestMessage subject("ops@example.org", "x\r\nBcc: y@z", "body");
   ASSERT_EQ(driver->send(subject.record), 0);
   std::string mail = m_smtp.mail(1);
   EXPECT_NE(mail.find("\r\nSubject: x  Bcc: y@z\r\n"), std::string::npos) << mail;
   EXPECT_EQ(mail.find("\r\nBcc:"), std::string::npos) << mail;
}

TEST_F(SmtpDriverTest, FoldsOnlyHeadersTooLongForOneLine)
{
   std::string longSubject;
   for (int i = 0; i < 200; i++)
      longSubject += "Störung ";
   std::string header = EncodeHeader("Subject", longSubject.c_str());
   ASSERT_EQ(header.compare(0, 9, "Subject: "), 0);
   std::string decoded;
   std::regex word("=\\?utf-8\\?B\\?([A-Za-z0-9+/=]+)\\?=");
   size_t words = 0;
   for (std::sregex_iterator it(header.begin(), header.end(), word), end; it != end; ++it, ++words)
   {
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(Base64Decode((*it)[1].str().c_str(), &bytes));
      decoded.append(bytes.begin(), bytes.end());
      EXPECT_LE(it->length(), 75);
   }
   EXPECT_GT(words, 1u);
   EXPECT_EQ(decoded, longSubject);
   EXPECT_EQ(EncodeHeader("Subject", "Störung"), "Subject: =?utf-8?B?U3TDtnJ1bmc=?=\r\n");
   EXPECT_EQ(EncodeHeader("Subject", std::string(1100, 'a').c_str()), "Subject: " + std::string(1100, 'a') + "\r\n");
}

TEST_F(SmtpDriverTest, RetriesOnlyWhatTheServerMayAcceptLater)
{
   ASSERT_TRUE(m_smtp.started());
   auto driver = MakeDriver(L"SMTP", server("plain"));
   struct
   {
      const char *recipient;
      int result;
   } cases[] = {{"reject550@example.org", -1}, {"later451@example.org", 30}, {"ops@example.org", 0}};
   for (const auto &c : cases)
   {
      TestMessage message(c.recipient, "s", "b");
      EXPECT_EQ(driver->send(message.record), c.result) << c.recipient;
   }
   TestMessage message("ops@example.org", "s", "b");
   EXPECT_EQ(MakeDriver(L"SMTP", "Server = 127.0.0.1\nPort = 1\n")->send(message.record), 30);
}

TEST_F(SmtpDriverTest, KeepsTheTokenUntilAMinuteBeforeItExpires)
{
   ASSERT_TRUE(m_smtp.started() && m_http.started());
   struct
   {
      const char *kind;
      int result;
      size_t requests; // for two sends
   } cases[] = {{"number", 0, 1}, {"string", 0, 1}, {"short", 0, 2}, {"missing", 30, 2}};
   for (const auto &c : cases)
   {
      m_http.clearRecords();
      auto driver = MakeDriver(L"SMTP", server("starttls") + oauth(c.kind));
      ASSERT_NE(driver, nullptr) << c.kind;
      for (int i = 0; i < 2; i++)
      {
         TestMessage message("ops@example.org", "s", "b");
         EXPECT_EQ(driver->send(message.record), c.result) << c.kind;
      }
      EXPECT_EQ(tokenRequests(), c.requests) << c.kind;
   }
   auto records = m_http.records();
   EXPECT_EQ(RecordText(records[0], "body"), "grant_type=client_credentials&client_id=id&client_secret=s%26cret&scope=https%3A%2F%2Foutlook.office365.com%2F.default");
   FreeRecords(&records);
}

TEST(SmtpDriverConfiguration, RefusesWhatCannotWorkAndWarnsOfWhatExposesTheLogin)
{
   struct
   {
      const char *configuration;
      const wchar_t *line;
      bool created;
   } cases[] = {
       {"TLSMode = SSL\n", L"E [ncd.smtp] Invalid TLS mode", false},
       {"AuthMethod = LOGIN\n", L"E [ncd.smtp] Invalid authentication method", false},
       {"AuthMethod = XOAUTH2\nTLSMode = TLS\nLogin = a\nClientId = b\n",
        L"E [ncd.smtp] XOAUTH2 authentication requires Login, ClientId, ClientSecret, and TokenEndpoint", false},
       {"AuthMethod = XOAUTH2\nLogin = a\nClientId = b\nClientSecret = c\nTokenEndpoint = http://127.0.0.1:1/\n",
        L"E [ncd.smtp] XOAUTH2 authentication requires an encrypted connection (set TLSMode to TLS or STARTTLS)", false},
       {"Login = a\nPassword = b\n", L"W [ncd.smtp] Password is sent without encryption (TLSMode = NONE)", true},
       {"TLSMode = starttls\nVerifyPeer = no\n", L"W [ncd.smtp] Server certificate verification is turned off (VerifyPeer = false)", true},
   };
   for (const auto &c : cases)
   {
      LogCapture log(5);
      EXPECT_EQ(MakeDriver(L"SMTP", c.configuration) != nullptr, c.created) << c.configuration;
      auto messages = log.messages();
      EXPECT_NE(std::find(messages.begin(), messages.end(), c.line), messages.end()) << c.configuration << log.dump();
   }
}
