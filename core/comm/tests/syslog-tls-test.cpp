// Syslog over TLS on 127.0.0.1 with the throw-away server certificate of the
// tunnel tests: a client of ours that writes each piece as its own TLS
// record (framings, splits, oversized and broken frames), `openssl s_client`
// sending CR LF lines, `rsyslogd` forwarding with octet counting when its
// TLS driver is installed, a client that never starts its handshake, and the
// refusals the settings ask for.
#include "../syslog-service.h"
#include "../syslog-tls.h"
#include "core-db-environment.h"
#include "free-port.h"
#include "network-namespace.h"
#include "syslog-recording-session.h"

#include <ovcore-comm.h>
#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-security.h>
#include <ovcore-server.h>

#include <ovthread.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>

namespace
{
const char *MARKER = "end of case";

std::string CertificateFolder()
{
   const char *folder = getenv("ORVANE_TEST_TUNNEL_CERTS");
   return (folder != nullptr) ? folder : "";
}

SOCKET ConnectTcp(uint16_t port)
{
   SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
   SockAddrBuffer sa;
   InetAddress::LOOPBACK.fillSockAddr(&sa, port);
   if (connect(s, &sa.sa, sizeof(sa.sa4)) != 0)
   {
      closesocket(s);
      return INVALID_SOCKET;
   }
   // A server that never answers fails the case instead of holding the test.
   timeval timeout = {10, 0};
   setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
   return s;
}

// A TLS client that trusts anything; each send is one TLS record.
class TlsClient
{
 public:
   explicit TlsClient(uint16_t port, int maxVersion = 0) : m_context(SSL_CTX_new(TLS_client_method()))
   {
      if (maxVersion != 0)
         SSL_CTX_set_max_proto_version(m_context, maxVersion);
      m_socket = ConnectTcp(port);
      if (m_socket == INVALID_SOCKET)
         return;
      m_ssl = SSL_new(m_context);
      SSL_set_fd(m_ssl, m_socket);
      m_connected = SSL_connect(m_ssl) == 1;
   }
   ~TlsClient()
   {
      SSL_free(m_ssl);
      SSL_CTX_free(m_context);
      if (m_socket != INVALID_SOCKET)
         closesocket(m_socket);
   }
   bool connected() const { return m_connected; }
   // A client that never connected has no TLS session: it sends nothing and
   // counts as closed.
   bool send(const std::string &bytes)
   {
      return (m_ssl != nullptr) && SSL_write(m_ssl, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
   }
   void closeNotify()
   {
      if (m_ssl != nullptr)
         SSL_shutdown(m_ssl);
   }
   // True when the server ends the connection within the time; what it
   // sends before (its close notification, session tickets) is read and dropped.
   bool closedByServer(uint32_t timeoutMs = 10000)
   {
      if (m_ssl == nullptr)
         return true;
      char buffer[256];
      while (SocketCanRead(m_socket, timeoutMs))
      {
         if (SSL_read(m_ssl, buffer, sizeof(buffer)) <= 0)
            return true;
      }
      return false;
   }

 private:
   SSL_CTX *m_context;
   SSL *m_ssl = nullptr;
   SOCKET m_socket = INVALID_SOCKET;
   bool m_connected = false;
};

struct Setting
{
   const wchar_t *name;
   std::wstring value;
};

class SyslogTlsTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      // As the server does at start: a write to a closed connection is an error, not a signal.
      signal(SIGPIPE, SIG_IGN);
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      std::string folder = CertificateFolder();
      utf8_to_wchar((folder + "/server.crt").c_str(), -1, g_tunnelCertificate.certificate, MAX_PATH);
      utf8_to_wchar((folder + "/server.key").c_str(), -1, g_tunnelCertificate.key, MAX_PATH);
      EVP_PKEY *key = nullptr;
      s_certificateLoaded = LoadServerCertificate(&key);
      // On 127.0.0.1 alone the listener holds the port wholly or not at
      // all, never on IPv6 alone while a foreign IPv4 listener answers.
      wcscpy(g_szListenAddress, L"127.0.0.1");
   }
   static void TearDownTestSuite() { CleanupServerCertificates(); }

   void SetUp() override { ASSERT_TRUE(s_certificateLoaded) << "the tunnel-certs fixture sets ORVANE_TEST_TUNNEL_CERTS"; }
   void TearDown() override { StopSyslogServer(); }

   void start(std::initializer_list<Setting> extra = {})
   {
      port = StartListenerOnFreePort(
          SOCK_STREAM, [&](uint16_t picked) { startOn(picked, extra); }, SyslogTlsListeningPort, StopSyslogServer);
      ASSERT_NE(port, 0);
   }

   static void startOn(uint16_t listenPort, std::initializer_list<Setting> extra = {})
   {
      std::vector<Setting> settings = {{L"Syslog.EnableListener", L"0"},
                                       {L"Syslog.TLS.EnableListener", L"1"},
                                       {L"Syslog.TLS.ListenPort", std::to_wstring(listenPort)},
                                       {L"Syslog.AllowUnknownSources", L"1"},
                                       {L"Syslog.EnableStorage", L"0"},
                                       {L"Syslog.TLS.MinVersion", L"2"},
                                       {L"Syslog.TLS.RequireClientCertificate", L"0"},
                                       {L"Syslog.TLS.MaxSessions", L"256"}};
      settings.insert(settings.end(), extra);
      for (const Setting &setting : settings)
         ASSERT_TRUE(ConfigWriteStr(setting.name, setting.value.c_str(), true));
      StartSyslogServer();
   }

   // Sends the marker on a connection of its own and returns the raw
   // messages seen up to it; everything queued before it is then in.
   std::vector<std::string> messagesUpToMarker()
   {
      TlsClient marker(port);
      EXPECT_TRUE(marker.connected());
      marker.send(std::string(MARKER) + "\n");
      std::vector<std::string> raw;
      for (int round = 0; (round < 20) && (raw.empty() || (raw.back() != MARKER)); round++)
         for (const SeenSyslogRecord &record : recorder.waitFor(1, 500))
            raw.push_back(record.raw);
      EXPECT_FALSE(raw.empty() || (raw.back() != MARKER)) << "the marker did not arrive";
      if (!raw.empty() && (raw.back() == MARKER))
         raw.pop_back();
      return raw;
   }

   static bool s_certificateLoaded;
   uint16_t port = 0;
   SyslogRecordingSession recorder;
};
bool SyslogTlsTest::s_certificateLoaded = false;

struct FramingCase
{
   const char *name;
   std::vector<std::string> records;
   std::vector<std::string> expected;
   bool closedByServer;
};

// rsyslogd sending what reaches its UDP input to our TLS port, octet-counted.
std::unique_ptr<RsyslogPeer> RsyslogOverTls(uint16_t inputPort, uint16_t tlsPort)
{
   return std::make_unique<RsyslogPeer>(
       "ovsyslog-tls-rsyslog", "defaultNetstreamDriver=\"ossl\"",
       "module(load=\"imudp\")\ninput(type=\"imudp\" address=\"127.0.0.1\" port=\"" + std::to_string(inputPort) +
           "\")\n*.* action(type=\"omfwd\" target=\"127.0.0.1\" port=\"" + std::to_string(tlsPort) +
           "\" protocol=\"tcp\" streamDriver=\"ossl\" streamDriverMode=\"1\" streamDriverAuthMode=\"anon\" "
           "tcp_framing=\"octet-counted\" template=\"RSYSLOG_SyslogProtocol23Format\")\n");
}

bool RsyslogTlsDriverInstalled()
{
   return (system("command -v rsyslogd >/dev/null") == 0) &&
          (system("for f in /usr/lib/*/rsyslog/lmnsd_ossl.so /usr/lib/rsyslog/lmnsd_ossl.so; do [ -e \"$f\" ] && exit 0; done; exit 1") ==
           0);
}
} // namespace

TEST_F(SyslogTlsTest, FramingsSplitsOversizedAndBrokenFrames)
{
   const std::string longFrame(10000, 'x');
   const std::string longLine(9000, 'y');
   const FramingCase cases[] = {
       {"octet-counted frames in one record", {"5 hello6 world!"}, {"hello", "world!"}, false},
       {"octet-counted frame split across records", {"1", "1 hel", "lo wor", "ld"}, {"hello world"}, false},
       {"octet-counted frame of 10000 bytes is cut", {"10000 " + longFrame + "3 end"}, {std::string(8192, 'x'), "end"}, false},
       {"octet-counted RFC 5424 frame", {"32 <34>1 - host app - - - body text"}, {"<34>1 - host app - - - body text"}, false},
       {"LF with CR LF, empty lines, unfinished tail", {"one\r\ntwo\n\r\n\nthr", "ee"}, {"one", "two"}, false},
       {"LF line split across records", {"spl", "it\n"}, {"split"}, false},
       {"a stream starting with 0 is LF-delimited", {"0 zero\n"}, {"0 zero"}, false},
       {"LF line of 9000 bytes is cut", {longLine + "\nnext\n"}, {std::string(8192, 'y'), "next"}, false},
       {"eight-digit length prefix", {"12345678 x"}, {}, true},
       {"length prefix 0 after a good frame", {"5 hello0 x"}, {"hello"}, true},
       {"length prefix above 1048576", {"1048577 x"}, {}, true},
       {"no digits before the space", {"3 abc x"}, {"abc"}, true},
   };
   start();
   for (const FramingCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      {
         TlsClient client(port);
         ASSERT_TRUE(client.connected());
         for (const std::string &record : c.records)
            ASSERT_TRUE(client.send(record));
         if (!c.closedByServer)
            client.closeNotify();
         EXPECT_TRUE(client.closedByServer());
      }
      EXPECT_EQ(messagesUpToMarker(), c.expected);
   }
}

// Before a client that never connected stopped touching its absent TLS
// session, a listener that lost its port to another process made the test
// crash where it sent its marker.
TEST_F(SyslogTlsTest, ListenerOnAPortHeldElsewhereHoldsNoneAndStops)
{
   uint16_t held = 0;
   int holder = ListenOnLoopback(&held);
   ASSERT_GE(holder, 0);
   startOn(held);
   StopSyslogServer();
   EXPECT_EQ(SyslogTlsListeningPort(), 0);
   {
      RefusingLoopbackPort refusing;
      TlsClient client(refusing.port());
      EXPECT_FALSE(client.connected());
      EXPECT_FALSE(client.send("nowhere\n"));
      client.closeNotify();
      EXPECT_TRUE(client.closedByServer());
   }
   close(holder);
   start();
   TlsClient client(port);
   EXPECT_TRUE(client.connected());
}

TEST_F(SyslogTlsTest, RecordsCarryThePeerAddressAndAreParsed)
{
   start();
   TlsClient client(port);
   ASSERT_TRUE(client.connected());
   ASSERT_TRUE(client.send("<13>Dec 20 05:00:00 host7 sshd[12]: Accepted password for root\n"));
   std::vector<SeenSyslogRecord> seen = recorder.waitFor(1);
   ASSERT_EQ(seen.size(), 1u);
   EXPECT_EQ(seen[0].sourceAddress.toString(), String(L"127.0.0.1"));
   EXPECT_EQ(seen[0].hostName, "host7");
   EXPECT_EQ(seen[0].tag, "sshd");
}

TEST_F(SyslogTlsTest, OpensslClientLinesWithCrLf)
{
   start();
   std::string command =
       "printf 'alpha\\nbeta\\n' | openssl s_client -brief -crlf -connect 127.0.0.1:" + std::to_string(port) + " >/dev/null 2>&1";
   ASSERT_EQ(system(command.c_str()), 0);
   EXPECT_EQ(messagesUpToMarker(), (std::vector<std::string>{"alpha", "beta"}));
}

TEST_F(SyslogTlsTest, RsyslogForwardsOctetCountedOverTls)
{
   if (!RsyslogTlsDriverInstalled())
      GTEST_SKIP() << "rsyslogd or its OpenSSL driver (rsyslog-openssl) is not installed";
   start();
   uint16_t inputPort = 0;
   std::unique_ptr<RsyslogPeer> rsyslog =
       RsyslogOnFreeUdpPort([this](uint16_t input) { return RsyslogOverTls(input, port); }, &inputPort);
   ASSERT_NE(rsyslog, nullptr) << "rsyslogd did not get its input port";
   // What rsyslogd reads before its forwarding action is up may be lost: send until one arrives.
   std::string send = "logger -n 127.0.0.1 -P " + std::to_string(inputPort) + " -d --rfc3164 -t sshd 'login failed for erin'";
   std::vector<SeenSyslogRecord> seen;
   for (int attempt = 0; (attempt < 50) && seen.empty(); attempt++)
   {
      ASSERT_EQ(system(send.c_str()), 0);
      seen = recorder.waitFor(1, 200);
   }
   ASSERT_FALSE(seen.empty());
   EXPECT_EQ(seen[0].tag, "sshd");
   // The frame is the whole RFC 5424 message of rsyslog's template, its line feed included.
   EXPECT_EQ(seen[0].raw.substr(0, 6), "<13>1 ");
   EXPECT_EQ(seen[0].text, L" login failed for erin\n");
}

// Before the handshake moved to the session thread, a silent client held the
// accept loop until its handshake timed out and closed it.
TEST_F(SyslogTlsTest, ClientThatNeverStartsItsHandshakeDoesNotHoldOthers)
{
   start();
   SOCKET silent = ConnectTcp(port);
   ASSERT_NE(silent, INVALID_SOCKET);
   TlsClient client(port);
   ASSERT_TRUE(client.connected());
   ASSERT_TRUE(client.send("while the other is silent\n"));
   std::vector<SeenSyslogRecord> seen = recorder.waitFor(1);
   ASSERT_EQ(seen.size(), 1u);
   EXPECT_EQ(seen[0].raw, "while the other is silent");
   char byte;
   EXPECT_EQ(recv(silent, &byte, 1, MSG_DONTWAIT), -1) << "the silent connection was already closed";
   closesocket(silent);
}

TEST_F(SyslogTlsTest, SessionsAboveTheCapAreRefusedUntilOneEnds)
{
   start({{L"Syslog.TLS.MaxSessions", L"2"}});
   auto first = std::make_unique<TlsClient>(port);
   TlsClient second(port);
   ASSERT_TRUE(first->connected());
   ASSERT_TRUE(second.connected());
   {
      TlsClient third(port);
      EXPECT_FALSE(third.connected() && !third.closedByServer(2000));
   }
   first->closeNotify();
   ASSERT_TRUE(first->closedByServer());
   first.reset();
   {
      TlsClient fourth(port);
      ASSERT_TRUE(fourth.connected());
      ASSERT_TRUE(fourth.send("after a slot was freed\n"));
      fourth.closeNotify();
      ASSERT_TRUE(fourth.closedByServer());
   }
   EXPECT_EQ(messagesUpToMarker(), (std::vector<std::string>{"after a slot was freed"}));
}

// A stack no system can give makes the session's thread fail to start; the
// session must then leave the list, or it would hold its slot for ever.
TEST_F(SyslogTlsTest, SessionWhoseThreadCannotStartGivesItsSlotBack)
{
   start({{L"Syslog.TLS.MaxSessions", L"1"}});
   size_t defaultStackSize = ThreadGetDefaultStackSize();
   ThreadSetDefaultStackSize(static_cast<size_t>(1) << 44);
   {
      TlsClient refused(port);
      EXPECT_FALSE(refused.connected());
   }
   ThreadSetDefaultStackSize(defaultStackSize);
   {
      TlsClient client(port);
      ASSERT_TRUE(client.connected());
      ASSERT_TRUE(client.send("in the freed slot\n"));
      client.closeNotify();
      ASSERT_TRUE(client.closedByServer());
   }
   EXPECT_EQ(messagesUpToMarker(), (std::vector<std::string>{"in the freed slot"}));
}

TEST_F(SyslogTlsTest, VersionAndClientCertificateSettingsRefuseClients)
{
   struct Case
   {
      const char *name;
      Setting setting;
      int clientMaxVersion;
      bool accepted;
   } cases[] = {
       {"lowest version 1.3 refuses a TLS 1.2 client", {L"Syslog.TLS.MinVersion", L"3"}, TLS1_2_VERSION, false},
       {"lowest version 7 sets no bound", {L"Syslog.TLS.MinVersion", L"7"}, TLS1_2_VERSION, true},
       {"a client without certificate when one is required", {L"Syslog.TLS.RequireClientCertificate", L"1"}, 0, false},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      start({c.setting});
      {
         TlsClient client(port, c.clientMaxVersion);
         if (client.connected())
            client.send("probe\n");
         bool accepted = client.connected() && !client.closedByServer(2000);
         EXPECT_EQ(accepted, c.accepted);
      }
      if (c.accepted)
         EXPECT_EQ(messagesUpToMarker(), (std::vector<std::string>{"probe"}));
      StopSyslogServer();
   }
}
