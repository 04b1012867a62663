// CAS ticket validation against Debian's CAS server behind stunnel (real
// tickets, replayed, for another service, proxied), against socat serving replies no
// real server sends, and against a server whose certificate no trusted CA
// signed; and the settings as they shape the request. The peers are
// started by the CTest fixture "caspeers" (scripts/cas-test-server.sh).
#include "cas-settings.h"

#include "core-db-environment.h"
#include "env-file.h"
#include "log-capture.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-security-cas.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
// Widens the value character by character, so it suits ASCII only. A failed ASSERT leaves just
// this helper: the test is marked as failed but goes on.
void Set(const wchar_t *name, const std::string &value)
{
   ASSERT_TRUE(ConfigWriteStr(name, std::wstring(value.begin(), value.end()).c_str(), true));
}

const char SERVICE[] = "https://orvane.test/ovmc";

// Fixture for tests against running servers. SetUp points the settings at the real CAS server;
// tests then redirect them with useServer, fetch tickets through the login script or choose what
// the canned server replies.
class CASPeers : public ::testing::Test
{
 protected:
   void SetUp() override
   {
      m_peers = ReadPeerEnvironment("ORVANE_TEST_CAS_ENV");
      // Looking up a missing key in the map gives an empty string, so this catches both an absent
      // environment and one without the port. The test fails rather than being skipped.
      ASSERT_FALSE(m_peers["CAS_TLS_PORT"].empty()) << "no CAS test peers (ORVANE_TEST_CAS_ENV)";
      useServer(m_peers["CAS_TLS_PORT"]);
   }

   void useServer(const std::string &port, const std::string &caFile = "")
   {
      Set(L"CAS.Host", "127.0.0.1");
      Set(L"CAS.Port", port);
      Set(L"CAS.Service", SERVICE);
      Set(L"CAS.ValidateURL", "/cas/serviceValidate");
      // An empty caFile stands for the CA of the test peers; the certificate test passes another
      // one.
      Set(L"CAS.TrustedCACert", caFile.empty() ? m_peers["CAS_CA_FILE"] : caFile);
      // The blanks around the entries and the comma at the end are deliberate: the list must be
      // split and trimmed for the proxies to match.
      Set(L"CAS.AllowedProxies", " https://proxy.orvane.test/a , https://proxy.orvane.test/b,");
   }

   // A service ticket of the CAS server, got by logging in as a browser does.
   std::string ticketFor(const char *service)
   {
      // The single quotes keep a service with a blank together as one shell argument, so the
      // service itself must not contain a single quote.
      std::string command = std::string("/usr/bin/python3 " CMAKE_CURRENT_SOURCE_DIR "/cas-login.py ") + m_peers["CAS_HTTP_PORT"] + " '" +
                            service + "'";
      FILE *output = popen(command.c_str(), "r");
      char ticket[256] = {};
      // The width of 255 leaves room for the terminator. If the script cannot be run or prints
      // nothing, the ticket becomes empty, which callers check before using it.
      if ((output == nullptr) || (fscanf(output, "%255s", ticket) != 1))
         ticket[0] = 0;
      if (output != nullptr)
         pclose(output);
      return ticket;
   }

   // A proxy ticket for the service, got through a portal, and the proxy
   // the reply will name.
   std::pair<std::string, std::string> proxyTicketFor(const char *service)
   {
      std::string command = std::string("/usr/bin/python3 " CMAKE_CURRENT_SOURCE_DIR "/cas-login.py --proxied ") + m_peers["CAS_HTTP_PORT"] +
                            " '" + service + "'";
      FILE *output = popen(command.c_str(), "r");
      char ticket[256] = {};
      char proxy[256] = {};
      // Both words are needed: with the ticket alone, the ticket is emptied too, so callers have
      // one value to check.
      if ((output == nullptr) || (fscanf(output, "%255s %255s", ticket, proxy) != 2))
         ticket[0] = 0;
      if (output != nullptr)
         pclose(output);
      return {ticket, proxy};
   }

   // The canned server's next reply, sent to every connection from now on.
   void cannedReply(const std::string &reply)
   {
      // Truncating drops a longer previous reply. The stream is closed on return, so the whole
      // reply is in the file before a test connects.
      std::ofstream out(m_peers["CAS_DIR"] + "/canned-reply", std::ios::binary | std::ios::trunc);
      out << reply;
   }

   std::map<std::string, std::string> m_peers;
};

std::string HttpReply(const std::string &body)
{
   // The blank line ends the headers. No length is stated, so the tests can vary the body freely.
   return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n" + body;
}

// The user is inserted as it is, without XML escaping, which lets tests embed NUL bytes. The extra
// text goes inside the success element, after the user, where the list of proxies belongs.
std::string Success(const std::string &user, const std::string &extra = "")
{
   return "<cas:serviceResponse xmlns:cas=\"http://www.yale.edu/tp/cas\"><cas:authenticationSuccess><cas:user>" + user + "</cas:user>" +
          extra + "</cas:authenticationSuccess></cas:serviceResponse>";
}

// A valid reply padded with blanks after the body to exactly size bytes.
std::string ReplyOfSize(size_t size)
{
   std::string reply = HttpReply(Success("padded"));
   // The size must be at least that of the unpadded reply, otherwise the unsigned subtraction
   // wraps around and append throws.
   reply.append(size - reply.size(), ' ');
   return reply;
}

// Keeps the order given, which matters: validation judges the first proxy in the list.
std::string Proxies(const std::vector<std::string> &proxies)
{
   std::string text = "<cas:proxies>";
   for (const std::string &p : proxies)
      text += "<cas:proxy>" + p + "</cas:proxy>";
   return text + "</cas:proxies>";
}
} // namespace

TEST_F(CASPeers, ARealTicketIsValidOnceAndOnlyForItsService)
{
   CASReadSettings();
   std::string ticket = ticketFor(SERVICE);
   ASSERT_FALSE(ticket.empty());
   wchar_t login[64] = L"";
   ASSERT_TRUE(CASValidateTicket(ticket.c_str(), login));
   EXPECT_STREQ(login, L"test");

   LogCapture log;
   // The server accepts a ticket once, so the same one now fails. Error -1 is also what an
   // explicit failure reply gives.
   EXPECT_FALSE(CASValidateTicket(ticket.c_str(), login));
   EXPECT_TRUE(log.contains(L"CAS: ticket validation failed, error -1")) << log.dump();

   // This ticket is fresh, but CAS.Service still names the first service, so the mismatch is the
   // reason for the refusal.
   std::string other = ticketFor("https://orvane.test/elsewhere");
   ASSERT_FALSE(other.empty());
   EXPECT_FALSE(CASValidateTicket(other.c_str(), login));
}

TEST_F(CASPeers, ARealProxyTicketPassesOnlyThroughAnAllowedProxy)
{
   // By the CAS protocol serviceValidate does not accept proxy tickets; proxyValidate does, and it
   // names the proxies in its reply.
   Set(L"CAS.ValidateURL", "/cas/proxyValidate");
   CASReadSettings();
   auto [refused, proxy] = proxyTicketFor(SERVICE);
   ASSERT_FALSE(refused.empty());
   LogCapture log;
   wchar_t login[64] = L"";
   EXPECT_FALSE(CASValidateTicket(refused.c_str(), login));
   EXPECT_TRUE(log.contains(L"CAS: proxy " + std::wstring(proxy.begin(), proxy.end()) + L" is not in allowed proxies list")) << log.dump();

   // The first ticket was spent on the server even though its proxy was refused here, so a new one
   // is needed.
   auto [allowed, sameProxy] = proxyTicketFor(SERVICE);
   ASSERT_FALSE(allowed.empty());
   // The proxy is added as the second entry, after a blank, and takes effect without another call
   // of CASReadSettings.
   Set(L"CAS.AllowedProxies", "https://proxy.orvane.test/a, " + sameProxy);
   EXPECT_TRUE(CASValidateTicket(allowed.c_str(), login)) << log.dump();
   EXPECT_STREQ(login, L"test");
}

// The service is sent percent-encoded, so a service with a blank and
// slashes still matches the one the ticket was issued for.
TEST_F(CASPeers, AServiceWithReservedCharactersIsSentEncoded)
{
   const char service[] = "https://orvane.test/ovmc/single sign-on";
   Set(L"CAS.Service", service);
   CASReadSettings();
   std::string ticket = ticketFor(service);
   ASSERT_FALSE(ticket.empty());
   wchar_t login[64] = L"";
   EXPECT_TRUE(CASValidateTicket(ticket.c_str(), login));
}

TEST_F(CASPeers, AServerWhoseCertificateDoesNotVerifyIsRefused)
{
   // In the first case the server's certificate is the problem, in the second the server is the
   // usual one but the CA file given does not vouch for it.
   struct
   {
      const char *name;
      std::string port;
      std::string caFile;
   } cases[] = {
       {"self-signed", m_peers["CAS_UNTRUSTED_PORT"], ""},
       {"CA not trusted", m_peers["CAS_TLS_PORT"], m_peers["CAS_DIR"] + "/untrusted.pem"},
   };
   cannedReply(HttpReply(Success("impostor")));
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      useServer(c.port, c.caFile);
      CASReadSettings();
      LogCapture log;
      wchar_t login[64] = L"";
      EXPECT_FALSE(CASValidateTicket("ST-1-abc", login));
      // Error -11 sets a failed connection apart from a ticket that the server turned down, which
      // gives -1.
      EXPECT_TRUE(log.contains(L"CAS: ticket validation failed, error -11")) << log.dump();
   }
}

TEST_F(CASPeers, RepliesAreCheckedAsTheProtocolNestsThem)
{
   // Some cases sit on a limit. 62 letters and a two-byte é are 63 characters in 64 bytes and fit
   // the login buffer with its terminator; 64 letters do not. A reply of 4094 bytes passes, one of
   // 4095 gives -13. "cut short" ends after 80 characters, inside the opening tag of the success
   // element. For proxies the first one decides: an allowed proxy followed by a rogue one passes,
   // the reverse order gives -22.
   struct
   {
      const char *name;
      std::string reply;
      int error; // 0: valid
      // Null for failures and for the 63-character case, where the login is not compared.
      const wchar_t *login;
   } cases[] = {
       {"plain", HttpReply(Success("alice")), 0, L"alice"},
       {"4094 bytes", ReplyOfSize(4094), 0, L"padded"},
       {"4095 bytes", ReplyOfSize(4095), -13, nullptr},
       {"no end of headers", "HTTP/1.1 200 OK\r\n" + Success("alice"), -13, nullptr},
       {"cut short", HttpReply(Success("alice").substr(0, 80)), -21, nullptr},
       {"failure", HttpReply("<cas:serviceResponse><cas:authenticationFailure code=\"INVALID_TICKET\">no</cas:authenticationFailure>"
                             "</cas:serviceResponse>"),
        -1, nullptr},
       {"success element with attributes", HttpReply("<cas:serviceResponse><cas:authenticationSuccess id=\"1\"><cas:user>a</cas:user>"
                                                     "</cas:authenticationSuccess></cas:serviceResponse>"),
        -1, nullptr},
       {"no user", HttpReply("<cas:serviceResponse><cas:authenticationSuccess></cas:authenticationSuccess></cas:serviceResponse>"), -21,
        nullptr},
       {"empty user", HttpReply(Success("")), -21, nullptr},
       {"user cut by a NUL", HttpReply(Success(std::string("alice\0evil", 10))), -21, nullptr},
       {"user of NULs alone", HttpReply(Success(std::string(3, '\0'))), -21, nullptr},
       {"63 characters", HttpReply(Success(std::string(62, 'u') + "\xC3\xA9")), 0, nullptr},
       {"64 characters", HttpReply(Success(std::string(64, 'u'))), -21, nullptr},
       {"allowed proxy", HttpReply(Success("bob", Proxies({"https://proxy.orvane.test/a"}))), 0, L"bob"},
       {"first proxy allowed", HttpReply(Success("bob", Proxies({"https://proxy.orvane.test/b", "https://rogue.test/"}))), 0, L"bob"},
       {"proxy not allowed", HttpReply(Success("bob", Proxies({"https://rogue.test/", "https://proxy.orvane.test/a"}))), -22, nullptr},
       {"proxy name too long", HttpReply(Success("bob", Proxies({std::string(256, 'p')}))), -22, nullptr},
   };
   useServer(m_peers["CAS_CANNED_PORT"]);
   CASReadSettings();
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      // Has to be in place before the validation connects; the ticket itself is the same in every
      // case, as the canned server does not judge it.
      cannedReply(c.reply);
      LogCapture log;
      wchar_t login[64] = L"";
      bool valid = CASValidateTicket("ST-42-canned", login);
      EXPECT_EQ(valid, c.error == 0) << log.dump();
      if (c.error != 0)
         EXPECT_TRUE(log.contains(L"CAS: ticket validation failed, error " + std::to_wstring(c.error))) << log.dump();
      else if (c.login != nullptr)
         EXPECT_STREQ(login, c.login);
   }
}

TEST_F(CASPeers, ATicketOutsideTheUnreservedCharactersIsRefusedBeforeAnyConnection)
{
   CASReadSettings();
   // Apart from the empty one, these hold characters with a meaning in a URL or request line:
   // percent, plus, ampersand and blank. Unchecked, "ST-1&service=x" would add a second service
   // parameter to the query.
   for (const char *ticket : {"", "ST-1%0D%0A", "ST-1+2", "ST-1&service=x", "ST 1"})
   {
      SCOPED_TRACE(ticket);
      LogCapture log;
      wchar_t login[64] = L"";
      EXPECT_FALSE(CASValidateTicket(ticket, login));
      // This message, rather than a numbered validation error, shows that the ticket itself was
      // the reason.
      EXPECT_TRUE(log.contains(L"CAS: ticket is empty or contains invalid characters")) << log.dump();
   }
}

TEST(CASSettings, TheSettingsShapeTheRequestOrDisableIt)
{
   // A bad port falls back to 8443 with a warning and the request is still built, whereas
   // whitespace or a line break in the host or URL disables validation. An encoded service is not
   // encoded twice: %3A stays %3A and does not become %253A. An IPv6 host is put in brackets, to
   // keep its colons apart from the one before the port.
   struct
   {
      const char *name;
      std::vector<std::pair<const wchar_t *, std::string>> settings;
      const char *request; // null: validation disabled
      const wchar_t *warning;
   } cases[] = {
       {"defaults", {}, "GET /cas/serviceValidate?ticket=T&service=http%3A%2F%2F127.0.0.1%3A10080%2Fovmc HTTP/1.0\r\nHost: localhost:8443\r\n\r\n",
        nullptr},
       {"already encoded",
        {{L"CAS.Host", "cas.orvane.test"}, {L"CAS.Port", "443"}, {L"CAS.Service", "https%3A%2F%2Fweb.orvane.test"}},
        "GET /cas/serviceValidate?ticket=T&service=https%3A%2F%2Fweb.orvane.test HTTP/1.0\r\nHost: cas.orvane.test:443\r\n\r\n", nullptr},
       {"IPv6 host", {{L"CAS.Host", "fd00::5"}, {L"CAS.Service", "svc"}},
        "GET /cas/serviceValidate?ticket=T&service=svc HTTP/1.0\r\nHost: [fd00::5]:8443\r\n\r\n", nullptr},
       {"port 0", {{L"CAS.Port", "0"}, {L"CAS.Service", "svc"}},
        "GET /cas/serviceValidate?ticket=T&service=svc HTTP/1.0\r\nHost: localhost:8443\r\n\r\n",
        L"Invalid value 0 of configuration parameter CAS.Port, using default port 8443"},
       {"port 70000", {{L"CAS.Port", "70000"}, {L"CAS.Service", "svc"}},
        "GET /cas/serviceValidate?ticket=T&service=svc HTTP/1.0\r\nHost: localhost:8443\r\n\r\n",
        L"Invalid value 70000 of configuration parameter CAS.Port, using default port 8443"},
       {"host with a blank", {{L"CAS.Host", "cas host"}}, nullptr,
        L"Value of configuration parameter CAS.Host contains whitespace or control characters, CAS authentication disabled"},
       {"validation URL with a line break", {{L"CAS.ValidateURL", "/cas/v\r\nX-Injected: 1"}}, nullptr,
        L"Value of configuration parameter CAS.ValidateURL contains whitespace or control characters, CAS authentication disabled"},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      // Returns the four variables to their defaults, so a case starts without the values of the
      // one before it.
      for (const wchar_t *name : {L"CAS.Host", L"CAS.Port", L"CAS.Service", L"CAS.ValidateURL"})
         ConfigDelete(name);
      for (const auto &[name, value] : c.settings)
         Set(name, value);
      LogCapture log;
      // Setting a variable already rereads the settings, but that happened before the capture
      // began. This explicit read repeats the warnings where the log can see them.
      CASReadSettings();
      CASRequest request;
      // A null request in the table means that building must fail; the text is compared only when
      // one is expected.
      EXPECT_EQ(CASBuildRequest("T", &request), c.request != nullptr);
      if (c.request != nullptr)
         EXPECT_EQ(request.text, c.request);
      if (c.warning != nullptr)
         EXPECT_TRUE(log.contains(c.warning)) << log.dump();
   }
   // The last case leaves an unusable URL behind, which would keep CAS disabled for the tests that
   // follow.
   for (const wchar_t *name : {L"CAS.Host", L"CAS.Port", L"CAS.Service", L"CAS.ValidateURL"})
      ConfigDelete(name);
}

// A change of any "CAS." variable rereads them all.
TEST(CASSettings, AChangedVariableIsReadAtOnce)
{
   // Reads the settings before the change, so the new host can reach the request only through the
   // reread that the change itself triggers.
   CASReadSettings();
   Set(L"CAS.Host", "changed.orvane.test");
   CASRequest request;
   ASSERT_TRUE(CASBuildRequest("T", &request));
   // The colon at the end makes sure that the host name is complete, while leaving the port open.
   EXPECT_NE(request.text.find("Host: changed.orvane.test:"), std::string::npos) << request.text;
   ConfigDelete(L"CAS.Host");
}
