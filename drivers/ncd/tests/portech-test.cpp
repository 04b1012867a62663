// The Portech driver against a scripted gateway console on port 23 of
// loopback addresses of this process's own (port 23 needs root, as CI has;
// without it the tests say so and skip): login, module takeover, the PDU
// and text dialogues byte for byte, the release on a failed login, and the
// switch to the secondary host that later sends start with.
#include "ncd-peers.h"
#include "log-capture.h"
#include "sms-pdu.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// 127.x.y.z of this process only: the process id spread over the three octets.
std::string OwnLoopbackAddress(int k)
{
   unsigned pid = static_cast<unsigned>(getpid());
   return "127." + std::to_string((pid >> 14) & 255) + "." + std::to_string((pid >> 6) & 255) + "." + std::to_string(((pid & 63) << 2) + k);
}

// One console session after another, as the gateway gives them.
class ConsolePeer
{
 public:
   // What one connection left behind, filled in by converse() and kept even when the client went
   // away half way. The password is checked but not stored, so lines goes from the user name
   // straight to the first command.
   struct Session
   {
      std::string opening; // the bytes before the login
      std::vector<std::string> lines;
      // Text ended by 0x1A goes here and not into lines. A second 0x1A in the same session would
      // overwrite it.
      std::string payload; // the bytes before 0x1A
      bool released = false;
   };

   // Binding and listening happen before the constructor returns, so a driver may connect at once,
   // even before the thread reaches accept(). A failure shows only in listening(), which a test
   // has to check first. The code style chooses how AT commands are acknowledged: "0" or "OK".
   ConsolePeer(const std::string &address, const char *password, bool numericCodes)
       : m_password(password), m_acknowledgement(numericCodes ? "0\r\n" : "OK\r\n")
   {
      m_listener = socket(AF_INET, SOCK_STREAM, 0);
      int on = 1;
      // Several tests bind the same address one after another. Without this, a closed connection
      // of the previous test that still lingers in TIME_WAIT could make bind() fail.
      setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
      sockaddr_in addr = {};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(23);
      inet_pton(AF_INET, address.c_str(), &addr.sin_addr);
      m_listening = bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 && listen(m_listener, 4) == 0;
      if (m_listening)
         m_thread = std::thread([this] { serve(); });
   }

   ~ConsolePeer()
   {
      // The order matters: the flag is set first, then shutdown() wakes a thread blocked in
      // accept(), which close() alone does not do on Linux, and join() comes last because the
      // thread uses the members. A session still open is waited for until its client leaves or its
      // receive times out.
      m_stopping = true;
      shutdown(m_listener, SHUT_RDWR);
      close(m_listener);
      if (m_thread.joinable())
         m_thread.join();
   }

   bool listening() const { return m_listening; }
   // The sessions ended so far, once there are at least that many or 10 s have passed.
   std::vector<Session> sessions(size_t atLeast = 1)
   {
      // The wait is needed because a send can return in the test's thread before the peer's thread
      // has seen the disconnect and stored the session.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (true)
      {
         {
            std::lock_guard<std::mutex> lock(m_mutex);
            // After the deadline this returns what there is, perhaps nothing, so callers check the
            // size before they index. The copy is made under the lock and stays valid while the
            // thread goes on adding.
            if (m_sessions.size() >= atLeast || std::chrono::steady_clock::now() > deadline)
               return m_sessions;
         }
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
   }

 private:
   int m_listener = -1;
   bool m_listening = false;
   // Atomic because the destructor sets it while serve() reads it on the other thread.
   std::atomic<bool> m_stopping{false};
   std::string m_password;
   std::string m_acknowledgement;
   std::thread m_thread;
   std::mutex m_mutex;
   std::vector<Session> m_sessions;

   // MSG_NOSIGNAL keeps a client that has already hung up from ending the whole test process with
   // SIGPIPE.
   static void Send(int s, const std::string &text) { send(s, text.data(), text.size(), MSG_NOSIGNAL); }

   // The next line (CR LF or LF ended), or the bytes up to a lone 0x18 or 0x1A; false when the client is gone.
   static bool NextUnit(int s, std::string *buffer, std::string *unit, char *special)
   {
      // The buffer is searched before more is received, since one recv() may bring several units.
      // What follows the unit stays in the buffer, so the caller must pass the same one for the
      // whole connection.
      while (true)
      {
         for (size_t i = 0; i < buffer->size(); i++)
         {
            char c = (*buffer)[i];
            // The byte that ended the unit is reported through special, which lets converse() tell
            // a typed line from a release (0x18) or the end of a message (0x1A).
            if (c == '\n' || c == 0x18 || c == 0x1A)
            {
               *unit = buffer->substr(0, i);
               if (!unit->empty() && unit->back() == '\r')
                  unit->pop_back();
               *special = c;
               buffer->erase(0, i + 1);
               return true;
            }
         }
         char chunk[512];
         ssize_t n = recv(s, chunk, sizeof(chunk), 0);
         // Covers an orderly close, an error and the receive timeout alike. Bytes of an unfinished
         // unit are dropped.
         if (n <= 0)
            return false;
         buffer->append(chunk, static_cast<size_t>(n));
      }
   }

   void record(const Session &session)
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_sessions.push_back(session);
   }

   void serve()
   {
      while (!m_stopping)
      {
         // Clients are served one at a time, and a second one waits in the listen backlog. A
         // failed accept() ends the thread, which is how the destructor stops it.
         int s = accept(m_listener, nullptr, nullptr);
         if (s < 0)
            return;
         // Bounds each wait for data to 20 seconds, so that a client that hangs cannot block the
         // join in the destructor for good.
         timeval timeout = {20, 0};
         setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
         Session session;
         converse(s, &session);
         close(s);
         // Stored after the conversation is over, so sessions() hands out finished sessions and
         // not one that is still being written.
         record(session);
      }
   }

   void converse(int s, Session *session)
   {
      std::string buffer, unit;
      char special = 0;
      char opening[6];
      // MSG_WAITALL gathers the six bytes even when they arrive in pieces. The peer stays silent
      // until it has them, so a driver that sends fewer gets no login prompt.
      if (recv(s, opening, sizeof(opening), MSG_WAITALL) != 6)
         return;
      session->opening.assign(opening, 6);
      Send(s, "username: ");
      if (!NextUnit(s, &buffer, &unit, &special))
         return;
      session->lines.push_back(unit);
      Send(s, "password: ");
      if (!NextUnit(s, &buffer, &unit, &special))
         return;
      // A wrong password does not end the conversation. The loop below goes on reading, so the
      // test can see whether the driver still sends 0x18 before it leaves.
      Send(s, (unit == m_password) ? "\r\n[admin@gateway]" : "\r\nLogin incorrect\r\n");
      while (NextUnit(s, &buffer, &unit, &special))
      {
         if (special == 0x18)
         {
            session->released = true;
            Send(s, "\r\n[admin@gateway]");
            continue;
         }
         if (special == 0x1A)
         {
            // The bytes since the last line end or control byte. When a line end comes right
            // before 0x1A, the text has already gone into lines and this is empty.
            session->payload = unit;
            Send(s, "\r\n+CMGS: 17\r\n\r\n" + m_acknowledgement);
            continue;
         }
         // Blank lines are neither recorded nor answered, so extra line ends do not disturb the
         // exact comparison of lines.
         if (unit.empty())
            continue;
         session->lines.push_back(unit);
         if (unit == "logout")
            return;
         // The test for "AT+CMGS=" must come before the one for "AT", which matches it too;
         // otherwise the driver would get an acknowledgement in place of the "> " prompt. Lines
         // that fit no branch, such as message text, get no answer.
         if (unit == "module")
            Send(s, "got!! press 'ctrl-x' to release module\r\n");
         else if (unit.rfind("AT+CMGS=", 0) == 0)
            Send(s, "\r\n> ");
         else if (unit.rfind("AT", 0) == 0)
            Send(s, m_acknowledgement);
      }
   }
};

class PortechTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // Skipping in SetUp() keeps the test body from running, so no test gets as far as a bind()
      // that must fail.
      if (geteuid() != 0)
         GTEST_SKIP() << "the gateway console listens on port 23, which needs root";
   }

   static std::string Configuration(const std::string &host, const std::string &secondary, const char *mode)
   {
      // An empty secondary still writes its key, with no value, which stands for a gateway without
      // a second host.
      return "host = " + host + "\nsecondaryHost = " + secondary + "\nlogin = ops\npassword = right\nmode = " + mode + "\n";
   }
};

TEST_F(PortechTest, PduModeLogsInTakesTheModuleAndSendsThePdu)
{
   ConsolePeer gateway(OwnLoopbackAddress(1), "right", true);
   ASSERT_TRUE(gateway.listening());
   auto driver = MakeDriver(L"Portech", Configuration(OwnLoopbackAddress(1), "", "pdu"));
   ASSERT_NE(driver, nullptr);
   TestMessage message("+15551234567", nullptr, "hi");
   ASSERT_EQ(driver->send(message.record), 0);

   std::vector<ConsolePeer::Session> sessions = gateway.sessions();
   ASSERT_EQ(sessions.size(), 1u);
   const ConsolePeer::Session &session = sessions[0];
   EXPECT_EQ(session.opening, std::string("\xFF\xFE\x01\xFF\xFC\x01", 6));
   std::string pdu;
   ASSERT_TRUE(EncodeSmsPdu("+15551234567", "hi", &pdu));
   // The command counts octets, not hex digits, and leaves out the leading service centre octet. A
   // PDU of 40 hex digits has 20 octets and is announced as 19.
   std::vector<std::string> expected = {"ops", "module", "ATZ", "ATE0", "AT+CMGF=0", "AT+CMGS=" + std::to_string(pdu.size() / 2 - 1), "logout"};
   // Comparing the whole list checks the order as well, and that no other line was sent in
   // between.
   EXPECT_EQ(session.lines, expected);
   EXPECT_EQ(session.payload, pdu);
   EXPECT_TRUE(session.released);
}

TEST_F(PortechTest, TextModeSendsTheTextWithoutControlBytes)
{
   ConsolePeer gateway(OwnLoopbackAddress(1), "right", true);
   ASSERT_TRUE(gateway.listening());
   auto driver = MakeDriver(L"Portech", Configuration(OwnLoopbackAddress(1), "", "Text"));
   ASSERT_NE(driver, nullptr);
   // The literal is split after \x1A because the hex escape would otherwise take in the following
   // "A". Left in the text, 0x1A would end the message early and turn "AT+CMGD=1" into a command
   // of its own.
   TestMessage message("5550100", nullptr, "disk full\x1A""AT+CMGD=1\x1B!");
   ASSERT_EQ(driver->send(message.record), 0);
   std::vector<ConsolePeer::Session> sessions = gateway.sessions();
   ASSERT_EQ(sessions.size(), 1u);
   // Both control bytes are gone and the rest stays in one line. The text stands among the lines,
   // not in payload, so the driver has to end it with a line break.
   std::vector<std::string> expected = {"ops", "module", "ATZ", "ATE0", "AT+CMGF=1", "AT+CMGS=\"5550100\"", "disk fullAT+CMGD=1!", "logout"};
   EXPECT_EQ(sessions[0].lines, expected);
}

TEST_F(PortechTest, AFailedHostSwitchesToTheOtherWhichLaterSendsStartWith)
{
   // The first host answers but expects a different password, so this covers a refused login and
   // not a refused connection.
   ConsolePeer refusing(OwnLoopbackAddress(1), "other password", true);
   ConsolePeer secondary(OwnLoopbackAddress(2), "right", true);
   ASSERT_TRUE(refusing.listening() && secondary.listening());
   auto driver = MakeDriver(L"Portech", Configuration(OwnLoopbackAddress(1), OwnLoopbackAddress(2), "PDU"));
   ASSERT_NE(driver, nullptr);
   TestMessage message("+15551234567", nullptr, "first");
   // Success here means that the switch happens within the same send: the message is not lost with
   // the first host.
   EXPECT_EQ(driver->send(message.record), 0);
   TestMessage next("+15551234567", nullptr, "second");
   EXPECT_EQ(driver->send(next.record), 0);

   std::vector<ConsolePeer::Session> refused = refusing.sessions();
   // Two messages but one session on the first host: the second send did not try it again.
   ASSERT_EQ(refused.size(), 1u) << "the second message started on the secondary host";
   EXPECT_TRUE(refused[0].released) << "a failed login still releases the module";
   // Asks for two sessions, since the default would return as soon as the first had ended.
   EXPECT_EQ(secondary.sessions(2).size(), 2u);
}

TEST_F(PortechTest, RefusesRecipientsThatAreNotNumbersAndFailsWithoutAnotherHost)
{
   // Made before the driver, because the expected line is written while the driver is being
   // loaded.
   LogCapture log(9);
   auto driver = MakeDriver(L"Portech", Configuration(OwnLoopbackAddress(3), "", "PDU"));
   ASSERT_NE(driver, nullptr);
   EXPECT_TRUE(log.contains(L"Loading Portech MV-72x SMS Driver (configuration: ")) << log.dump();
   EXPECT_FALSE(log.contains(L"right")) << "the configuration dump shows the console password: " << log.dump();
   // A command separator, a blank, 22 digits and an empty string: each of them has to be turned
   // down as a recipient.
   for (const char *recipient : {"123;ATD555", "+1 555", "1234567890123456789012", ""})
   {
      TestMessage message(recipient, nullptr, "text");
      EXPECT_EQ(driver->send(message.record), -1) << recipient;
   }
   // The number is valid, but no gateway listens on this address and no second host is configured,
   // so the send has to fail.
   TestMessage unreachable("+15551234567", nullptr, "text");
   EXPECT_EQ(driver->send(unreachable.record), -1);
}
} // namespace
