// The XMPP driver and chat bot against a prosody of the test's own: delivery
// over STARTTLS and TLS from the start with the self-signed certificate
// trusted through CAFile and refused without it, no credentials in a level-9
// log, the reconnect back-off on a test clock, a send while the server is down,
// and the chat bot with a second client (slixmpp) sending every message kind
// and asking for version and ping.
#include "ncd-peers.h"
#include "prosody-server.h"
#include "xmpp-driver.h"

#include "log-capture.h"
#include "loopback-socket.h"
#include "wait-until.h"

#include <ovversion.h>
#include <ovconfig.h>
#include <ovsecret.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Base64 of "\0bot\0" and the bot's password, as PLAIN puts it in <auth>.
constexpr const char *PLAIN_CREDENTIALS = "AGGeuLCqw6QeFQF1EPesdfS=";

// The anonymous namespace keeps this class apart from the one of the same name in the Telegram
// tests.
class RecordingSink : public ChatBotMessageSink
{
 public:
   std::mutex lock;
   std::vector<std::string> messages; // "peer|name|text"

   void onMessage(const char *peerId, const char *peerName, const char *text) override
   {
      std::lock_guard<std::mutex> guard(lock);
      messages.push_back(std::string(peerId) + "|" + (peerName != nullptr ? peerName : "") + "|" + text);
   }
   void onChoiceResponse(const char *, uint64_t, int) override {}
   // Takes the lock on each call, so a test can poll it while the driver is still delivering
   // messages.
   bool has(const std::string &message)
   {
      std::lock_guard<std::mutex> guard(lock);
      for (const std::string &m : messages)
         if (m == message)
            return true;
      return false;
   }
};

// The password goes in encrypted, made with the same account name as the Login line. The extra
// text comes last, so it can add settings such as CAFile or VerifyPeer.
std::string Configuration(int port, const char *tlsMode, const std::string &extra = "")
{
   char password[256];
   EncryptPasswordA("bot@localhost", ProsodyServer::BOT_PASSWORD, password, sizeof(password));
   return std::string("[XMPP]\nLogin = bot@localhost\nPassword = ") + password + "\nServer = 127.0.0.1\nPort = " + std::to_string(port) +
          "\nTLSMode = " + tlsMode + "\n" + extra;
}

// Creates the driver directly instead of through the loaded library, which gives the tests its own
// type. The Config ends with this function, so the driver may not hold on to it. The result is
// null when the settings are refused.
std::unique_ptr<XmppDriver> Driver(const std::string &text)
{
   Config config;
   config.loadConfigFromMemory(text.c_str(), text.size(), L"XMPP");
   return std::unique_ptr<XmppDriver>(XmppDriver::createInstance(&config));
}

bool LogHas(const LogCapture &log, const wchar_t *text)
{
   return WaitUntil([&] { return log.contains(text); }, 20000);
}

// The back-off's test clock: every pause step passes at once.
std::atomic<uint64_t> s_clockMs{0};
// The longest single wait the driver asked for, which shows whether a long pause is made up of
// short steps.
std::atomic<uint32_t> s_longestStepMs{0};
// Stands in for the driver's real wait: it adds the requested time to the clock and returns almost
// at once, so a pause of 300 seconds takes a fraction of that.
void TestClockWait(Condition *wakeup, uint32_t milliseconds)
{
   s_clockMs += milliseconds;
   if (milliseconds > s_longestStepMs)
      s_longestStepMs = milliseconds;
   // The short real sleep keeps the driver's thread from spinning through its steps. It is left
   // out once the wakeup is set, so that stopping is not held up.
   if (!wakeup->isSet())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Reads the delays back from the log in the order of the attempts, which lets the back-off be
// compared as a plain list of numbers.
std::vector<unsigned> NextAttemptDelays(const LogCapture &log)
{
   std::vector<unsigned> delays;
   for (const std::wstring &line : log.messages())
   {
      // The phrase is 32 characters long including its last space, so the number starts at offset
      // 32 from the match. For "attempt in 40 seconds" the conversion reads 40 and stops at the
      // space. Changing the phrase means changing the offset with it.
      size_t at = line.find(L"Next XMPP connection attempt in ");
      if (at != std::wstring::npos)
         delays.push_back(static_cast<unsigned>(wcstoul(line.c_str() + at + 32, nullptr, 10)));
   }
   return delays;
}

// The second client's output lines, read on a thread of their own.
class ClientProcess
{
 public:
   explicit ClientProcess(int port)
   {
      // Error output goes to a file in the test folder, which keeps the pipe to the client's JSON
      // lines and leaves something to look at after a failure.
      std::string command = std::string("/usr/bin/python3 " NCD_PEER_DIR "/xmpp-client.py ") + std::to_string(port) + " peer@localhost " +
                            ProsodyServer::PEER_PASSWORD + " bot@localhost " + ProsodyServer::BOT_PASSWORD + " 2>" + TestFolder() +
                            "/xmpp-client.err";
      m_pipe = popen(command.c_str(), "r");
      // The reads block until a line comes or the client closes its output, so they run on a
      // thread and the test can wait with a limit.
      m_reader = std::thread(
          [this]
          {
             char line[4096];
             while (m_pipe != nullptr && fgets(line, sizeof(line), m_pipe) != nullptr)
             {
                std::lock_guard<std::mutex> guard(m_lock);
                // A line that is not JSON is stored as null, so the numbering of the lines after
                // it stays right.
                m_lines.push_back(json_loads(line, 0, nullptr));
             }
          });
   }
   // The order matters: the reader uses the pipe until the client's output ends, so it is joined
   // before pclose(), and the lines are released when no thread can add more. The join also means
   // that the destructor waits for the client to finish.
   ~ClientProcess()
   {
      m_reader.join();
      if (m_pipe != nullptr)
         pclose(m_pipe);
      for (json_t *line : m_lines)
         json_decref(line);
   }
   // Line n (from 0), waited for; null when the client ended without it.
   json_t *line(size_t n)
   {
      // The lock is held just during each check, so the reader can add lines in between. Null also
      // comes back when the time runs out. The object still belongs to this class, so callers do
      // not release it, and it must not be used after the client is gone.
      WaitUntil(
          [&]
          {
             std::lock_guard<std::mutex> guard(m_lock);
             return m_lines.size() > n;
          },
          60000);
      std::lock_guard<std::mutex> guard(m_lock);
      return (m_lines.size() > n) ? m_lines[n] : nullptr;
   }

 private:
   FILE *m_pipe;
   // The thread is declared before the lock and the list it uses. That works because it is started
   // in the constructor's body, when all members exist; started in an initialiser list it could
   // run before them.
   std::thread m_reader;
   std::mutex m_lock;
   std::vector<json_t *> m_lines;
};

class XmppTest : public ::testing::Test
{
 protected:
   // One server serves the whole suite, as starting it for each test would take longer. The
   // outcome is kept in a flag, and SetUp() turns it into a failure of each test that needs the
   // server.
   static void SetUpTestSuite()
   {
      s_server = new ProsodyServer();
      s_started = s_server->start();
   }
   static void TearDownTestSuite()
   {
      delete s_server;
      s_server = nullptr;
   }
   void SetUp() override { ASSERT_TRUE(s_started) << "prosody did not start, see " << s_server->folder(); }

   static ProsodyServer *s_server;
   static bool s_started;
};
ProsodyServer *XmppTest::s_server = nullptr;
bool XmppTest::s_started = false;
} // namespace

TEST(XmppConfigurationTest, RefusesIncompleteSettingsAndCompletesTheRest)
{
   // Holding a port that refuses connections lets the accepted configurations with a Port line
   // create a driver without reaching a server.
   RefusingLoopbackPort refusing;
   std::string port = std::to_string(refusing.port());
   // Widening character by character is enough here because the text consists of digits.
   std::wstring widePort(port.begin(), port.end());
   struct Case
   {
      std::string text;
      bool made;
      std::wstring logged; // the error, or a part of the initialisation line
   } cases[] = {
       {"[XMPP]\nServer = 127.0.0.1\n", false, L"Login is not configured"},
       {"[XMPP]\nLogin = bot\n", false, L"Login \"bot\" is not a full JID and Server is not configured"},
       {"[XMPP]\nLogin = bot@localhost\nTLSMode = SSL\n", false, L"Invalid TLS mode \"SSL\" (valid values are STARTTLS, TLS, NONE)"},
       {"[XMPP]\nLogin = bot\nServer = 127.0.0.1\nPort = " + port + "\n", true, L"login=bot@127.0.0.1 server=127.0.0.1 port=" + widePort},
       {"[XMPP]\nLogin = bot@localhost\nServer = 127.0.0.1\nPort = " + port + "\nTLSMode = NONE\n", true,
        L"TLS is disabled, credentials and messages will be sent in plain text"},
       {"[XMPP]\nLogin = bot@localhost\nServer = 127.0.0.1\nTLSMode = tls\n", true, L"port=5223 tlsMode=tls verifyPeer=true"},
       {"[XMPP]\nLogin = bot@localhost\nServer = 127.0.0.1\n", true, L"port=5222 tlsMode=STARTTLS"},
   };
   for (const Case &c : cases)
   {
      LogCapture log(3);
      auto driver = Driver(c.text);
      EXPECT_EQ(driver != nullptr, c.made) << c.text;
      EXPECT_TRUE(log.contains(c.logged)) << c.text << log.dump();
   }
}

TEST_F(XmppTest, DeliversOverStartTlsAndTlsWithTheCertificateTrustedAndNoCredentialsInTheLog)
{
   struct Case
   {
      int port;
      const char *mode;
      bool startTls;
   } cases[] = {{s_server->startTlsPort(), "STARTTLS", true}, {s_server->tlsPort(), "TLS", false}};
   for (const Case &c : cases)
   {
      LogCapture log(9);
      auto driver = Driver(Configuration(c.port, c.mode, "CAFile = " + s_server->certificateFile() + "\n"));
      ASSERT_NE(driver, nullptr);
      // Creating the driver does not wait for the connection, so the test waits for the session
      // before it sends.
      ASSERT_TRUE(WaitUntil([&] { return driver->checkHealth(); }, 20000)) << c.mode << log.dump();
      // The account's own bare JID reaches its connected resource.
      std::string text = std::string("disk full over ") + c.mode;
      TestMessage message("bot@localhost", nullptr, text.c_str());
      EXPECT_EQ(driver->send(message.record), 0) << c.mode;
      // The message comes back to the sending connection itself, so its arrival shows up in this
      // driver's log and no second client is needed.
      EXPECT_TRUE(WaitUntil(
          [&]
          {
             for (const std::wstring &line : log.messagesStartingWith(L"D [ncd.xmpp] Incoming message from bot@localhost/"))
                if (line.find(std::wstring(text.begin(), text.end())) != std::wstring::npos)
                   return true;
             return false;
          },
          20000))
          << c.mode;
      // The session has to be closed before the next check, and the lines of its closing then
      // belong to the dump searched below.
      driver.reset();
      EXPECT_TRUE(log.contains(L"XMPP session closed")) << c.mode;

      std::string dump = log.dump();
      // Proves that the library's trace of sent data is in the log. Without it, the checks for
      // absent credentials below would pass on a log that contains no trace at all.
      EXPECT_NE(dump.find("libstrophe [conn]: SENT: "), std::string::npos) << c.mode;
      // The request to start TLS may appear in the STARTTLS case only, since the other port is
      // encrypted from the first byte.
      EXPECT_EQ(dump.find("<starttls") != std::string::npos, c.startTls) << c.mode;
      EXPECT_EQ(dump.find("<auth"), std::string::npos) << c.mode;
      EXPECT_EQ(dump.find(PLAIN_CREDENTIALS), std::string::npos) << c.mode;
      EXPECT_EQ(dump.find(ProsodyServer::BOT_PASSWORD), std::string::npos) << c.mode;
   }
}

TEST_F(XmppTest, CharactersXmlDoesNotAllowAreLeftOutAndTheSessionStays)
{
   LogCapture log(4);
   auto sender = Driver(Configuration(s_server->startTlsPort(), "STARTTLS", "VerifyPeer = false\n"));
   // Written out by hand because Configuration() always logs in as the bot. The password stands
   // here in plain text, so this form is accepted as well.
   std::string peerText = "[XMPP]\nLogin = peer@localhost\nPassword = " + std::string(ProsodyServer::PEER_PASSWORD) +
                          "\nServer = 127.0.0.1\nPort = " + std::to_string(s_server->startTlsPort()) + "\nVerifyPeer = false\n";
   auto receiver = Driver(peerText);
   ASSERT_NE(sender, nullptr);
   ASSERT_NE(receiver, nullptr);
   RecordingSink sink;
   receiver->setMessageSink(&sink);
   ASSERT_TRUE(WaitUntil([&] { return sender->checkHealth() && receiver->checkHealth(); }, 20000));
   // Two control characters that XML 1.0 forbids, a tab that it allows, and a byte that is not
   // valid UTF-8. The spaces after the hex escapes also end them; a hex digit directly behind
   // would be read as part of the number.
   TestMessage message("peer@localhost", nullptr, "disk\x01\x1b full\tnow \xff end");
   EXPECT_EQ(sender->send(message.record), 0);
   // The control characters are gone, the tab is kept, and the invalid byte has become U+FFFD,
   // which is EF BF BD in UTF-8. The name "bot" is the part of the address before the @.
   EXPECT_TRUE(WaitUntil([&] { return sink.has("bot@localhost|bot|disk full\tnow \xEF\xBF\xBD end"); }, 20000));
   // A server ends the stream on XML that is not well formed, so an intact session shows that no
   // forbidden character was sent.
   EXPECT_TRUE(sender->checkHealth());
   EXPECT_FALSE(log.contains(L"Disconnected from XMPP server"));
   // The sink is declared after the receiver and destroyed before it, so no callback may come
   // after this point.
   receiver->stop();
}

TEST_F(XmppTest, TheSelfSignedCertificateIsRefusedWithVerifyPeerAndAcceptedWithout)
{
   for (int port : {s_server->startTlsPort(), s_server->tlsPort()})
   {
      const char *mode = (port == s_server->tlsPort()) ? "TLS" : "STARTTLS";
      LogCapture log(4);
      auto refused = Driver(Configuration(port, mode));
      ASSERT_NE(refused, nullptr);
      // The three lines are awaited in the order of the events: the certificate is refused, the
      // connection fails, and the driver goes into its normal pause. A refused certificate is thus
      // tried again and does not end the driver.
      EXPECT_TRUE(LogHas(log, L"XMPP server certificate verification failed (")) << mode << log.dump();
      EXPECT_TRUE(LogHas(log, L"Connection to XMPP server failed (TLS negotiation error)")) << mode;
      EXPECT_TRUE(LogHas(log, L"Next XMPP connection attempt in 5 seconds")) << mode;
      EXPECT_FALSE(refused->checkHealth());
      // Looked at after the pause was announced, when the first attempt is certainly over;
      // earlier, the absence of the line would prove nothing.
      EXPECT_FALSE(log.contains(L"Connected to XMPP server as")) << mode;
      refused.reset();

      auto trusting = Driver(Configuration(port, mode, "VerifyPeer = false\n"));
      EXPECT_TRUE(WaitUntil([&] { return trusting->checkHealth(); }, 20000)) << mode;
   }
}

TEST_F(XmppTest, TheChatBotPassesChatMessagesAndAnswersVersionAndPing)
{
   auto create = reinterpret_cast<ChatBotDriverFactory>(DriverLibraryEntry("xmpp", "NcdCreateChatBotInstance"));
   ASSERT_NE(create, nullptr);
   // The mode is given in lower case here to show that its spelling does not matter.
   std::string text = Configuration(s_server->startTlsPort(), "starttls", "VerifyPeer = false\n");
   Config config;
   config.loadConfigFromMemory(text.c_str(), text.size(), L"XMPP");
   // The storage is null, so the XMPP chat bot has to work without one.
   std::unique_ptr<ChatBotDriver> bot(create(&config, nullptr));
   ASSERT_NE(bot, nullptr);
   RecordingSink sink;
   ASSERT_TRUE(bot->setMessageSink(&sink));
   ASSERT_TRUE(WaitUntil([&] { return bot->checkHealth(); }, 20000));

   // Started after the bot is online, so that the client's messages and queries find a connected
   // account.
   ClientProcess client(s_server->startTlsPort());
   json_t *ready = client.line(0);
   ASSERT_NE(ready, nullptr);
   ASSERT_NE(json_object_get(ready, "ready"), nullptr) << json_dumps(ready, 0);
   // The client's message "last" marks the end of its series. Waiting for it means that the reply
   // goes out after the others have been handled.
   ASSERT_TRUE(WaitUntil([&] { return sink.has("peer@localhost|peer|last"); }, 20000));
   EXPECT_TRUE(bot->sendMessage("peer@localhost", "**done**", true, GeoLocation()));
   // The second line is the client's report on the reply and its queries. The bot must stay
   // connected until it arrives, so stop() comes after it.
   json_t *seen = client.line(1);
   ASSERT_NE(seen, nullptr);
   bot->stop();

   // The markdown was sent as "**done**" and arrives without its marks.
   EXPECT_EQ(RecordText(seen, "reply"), "done");
   EXPECT_TRUE(json_is_true(json_object_get(seen, "subscribed")));
   EXPECT_EQ(RecordText(seen, "version/name"), "Orvane Server");
   EXPECT_EQ(RecordText(seen, "version/version"), ORVANE_VERSION_STRING_A);
   EXPECT_EQ(RecordText(seen, "ping"), "result");
   // Queries the bot does not support still get an error as their answer, so the asking client is
   // not left waiting.
   EXPECT_EQ(RecordText(seen, "get"), "service-unavailable");
   EXPECT_EQ(RecordText(seen, "set"), "service-unavailable");
   std::lock_guard<std::mutex> guard(sink.lock);
   // The full list is compared in order, so a message of another kind passed on by mistake would
   // fail the test as well.
   EXPECT_EQ(sink.messages, (std::vector<std::string>{"peer@localhost|peer|hello chat", "peer@localhost|peer|hello normal",
                                                      "peer@localhost|peer|hello untyped", "peer@localhost|peer|last"}));
   EXPECT_FALSE(bot->sendMessageWithChoices("peer@localhost", "Restart?", nullptr, 1));
}

TEST(XmppServerDownTest, TheLoadedLibraryAsksForARetryWhileTheServerIsDown)
{
   RefusingLoopbackPort refusing;
   LogCapture log(5);
   const NCConfigurationTemplate *configurationTemplate = nullptr;
   // Goes through the loaded library, unlike Driver(), so its entry points and the template it
   // hands out are tested too.
   auto driver = MakeDriver(L"XMPP", Configuration(refusing.port(), "STARTTLS"), &configurationTemplate);
   ASSERT_NE(driver, nullptr);
   ASSERT_NE(configurationTemplate, nullptr);
   EXPECT_FALSE(configurationTemplate->needSubject);
   EXPECT_TRUE(configurationTemplate->needRecipient);
   // Sent while the first attempt is under way or during the pause after it.
   TestMessage early("peer@localhost", nullptr, "disk full");
   // With no session the driver returns a retry delay of 30 at once, whether the first attempt is
   // still running or has failed.
   EXPECT_EQ(driver->send(early.record), 30);
   ASSERT_TRUE(LogHas(log, L"Next XMPP connection attempt in 5 seconds"));
   TestMessage message("peer@localhost", nullptr, "disk full");
   EXPECT_EQ(driver->send(message.record), 30);
   EXPECT_FALSE(driver->checkHealth());
   EXPECT_TRUE(log.contains(L"Connection to XMPP server failed")) << log.dump();
}

TEST(XmppBackoffTest, ReconnectsWithBackoffOnATestClockAndStartsOverAfterASession)
{
   // A server of its own, as this test stops it and the other tests share theirs. Its port is
   // already known before start(), so the driver can begin by failing against it.
   ProsodyServer server;
   // Must be set before the driver is created, or its first pause would run in real time.
   SetXmppDelayWait(TestClockWait);
   LogCapture log(4);
   auto driver = Driver(Configuration(server.startTlsPort(), "STARTTLS", "VerifyPeer = false\n"));
   ASSERT_NE(driver, nullptr);
   ASSERT_TRUE(WaitUntil([&] { return NextAttemptDelays(log).size() >= 8; }, 30000));
   std::vector<unsigned> delays = NextAttemptDelays(log);
   // The test clock runs fast, so more than eight attempts may have been logged by now.
   delays.resize(8);
   // The delay doubles after each failure up to a limit of 300 seconds: 160 would give 320 and is
   // cut to 300, where it stays.
   EXPECT_EQ(delays, (std::vector<unsigned>{5, 10, 20, 40, 80, 160, 300, 300}));
   EXPECT_LE(s_longestStepMs.load(), 1000u);
   // Seven delays are added up, 615 seconds in all. The eighth was announced in the log, but its
   // pause may not have passed yet.
   EXPECT_GE(s_clockMs.load(), (5 + 10 + 20 + 40 + 80 + 160 + 300) * 1000u);

   ASSERT_TRUE(server.start());
   ASSERT_TRUE(WaitUntil([&] { return driver->checkHealth(); }, 20000)) << log.dump();
   // Clears the delays of the first part, so that the list read next starts with the loss of the
   // session.
   log.clear();
   server.stop();
   ASSERT_TRUE(WaitUntil([&] { return NextAttemptDelays(log).size() >= 2; }, 20000)) << log.dump();
   delays = NextAttemptDelays(log);
   // The session reset the back-off: the first delay is 5 again and not 300, and the 10 after it
   // shows the doubling starting over.
   EXPECT_EQ(delays[0], 5u);
   EXPECT_EQ(delays[1], 10u);
   EXPECT_TRUE(log.contains(L"Disconnected from XMPP server"));
   TestMessage message("peer@localhost", nullptr, "disk full");
   EXPECT_EQ(driver->send(message.record), 30);
   driver.reset();
   // The real wait is restored after the driver has ended, so its thread does not change from one
   // wait to the other while running.
   SetXmppDelayWait(nullptr);
}
