// The session slots of connections that have not logged in, over the real
// listener with connections from several loopback addresses: one address
// holds at most its cap of them, all addresses together at most their
// share of "MaxClientSessions", and a newcomer to a full share takes the
// place of the one that has waited longest, so that idle connections leave
// the others their login, also when the displacement's log line reaches a
// console writer that enumerates the sessions; and the refusals reach the
// log as a count, not a line each.
#include "client-listener.h"
#include "client-port-fixture.h"
#include "console-forwarding.h"
#include "log-capture.h"

#include <sessions/session-registry.h>

#include <ovlog.h>
#include <ovtime.h>
#include <ovwaiting-admission.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <string>
#include <thread>

namespace
{
constexpr int32_t MAX_SESSIONS = 64;
constexpr int32_t PER_ADDRESS = 2;
// Half of MAX_SESSIONS.
constexpr int32_t SHARE_PERCENT = 50;
constexpr size_t PRE_LOGIN_SLOTS = 32;
// Longer than any test, for those that fill the share and must find it full.
constexpr int64_t LASTING_GRACE_MS = 600000;

// The loopback address of a test's n-th holder.
std::string HolderAddress(int first, size_t n)
{
   return "127.0.0." + std::to_string(first + static_cast<int>(n));
}

size_t NotLoggedIn()
{
   return static_cast<size_t>(GetSessionCount(true, true, CLIENT_TYPE_ANY, nullptr) - GetSessionCount(true, false, CLIENT_TYPE_ANY, nullptr));
}

class ClientPortSlotsTest : public ClientPortTest
{
 protected:
   // The login time-out stays far beyond any test, so that only the limits
   // end connections.
   static void SetUpTestSuite()
   {
      ASSERT_TRUE(ConfigWriteInt(L"Client.MaxPreLoginSessionsPerAddress", PER_ADDRESS, true));
      ASSERT_TRUE(ConfigWriteInt(L"Client.PreLoginSessionShare", SHARE_PERCENT, true));
      StartClientPortListener(&s_listener, MAX_SESSIONS, 60, 600);
   }
   void TearDown() override
   {
      for (SOCKET s : m_idle)
         closesocket(s);
      m_idle.clear();
      SetPreLoginGraceMs(DEFAULT_WAITING_GRACE_MS);
      ClientPortTest::TearDown();
   }

   // Connections not logged in that fill the share, perAddress from each
   // loopback address from the first on, oldest first. The registry's clock
   // ticks in milliseconds: the first waits alone in its tick, so that it
   // is the oldest.
   std::vector<PortClient *> fillShare(int firstAddress, int32_t perAddress = PER_ADDRESS)
   {
      std::vector<PortClient *> holders;
      for (size_t i = 0; holders.size() < PRE_LOGIN_SLOTS; i++)
      {
         std::string source = HolderAddress(firstAddress, i);
         for (int32_t j = 0; j < perAddress; j++)
         {
            holders.push_back(&connectFrom(source.c_str()));
            int64_t registered = GetMonotonicClockTime();
            if (holders.size() == 1)
               EXPECT_TRUE(WaitUntil([registered] { return GetMonotonicClockTime() > registered; }));
         }
      }
      EXPECT_EQ(NotLoggedIn(), PRE_LOGIN_SLOTS);
      return holders;
   }

   // Connections from that address that send nothing, made one after the
   // other; the count of them the server closed at once, once the listener
   // has taken every one.
   size_t connectIdle(const char *source, size_t count)
   {
      std::vector<SOCKET> made;
      for (size_t i = 0; i < count; i++)
      {
         made.push_back(ConnectTestClientFrom(source));
         EXPECT_NE(made.back(), INVALID_SOCKET) << source;
      }
      m_idle.insert(m_idle.end(), made.begin(), made.end());
      size_t closed = 0;
      EXPECT_TRUE(WaitUntil(
          [&]
          {
             closed = static_cast<size_t>(std::count_if(made.begin(), made.end(), IsClosedByPeer));
             return SessionsFrom(source) + closed >= count;
          },
          10000))
          << "the listener did not take every connection";
      return closed;
   }
   static size_t SessionsFrom(const char *source)
   {
      InetAddress address = InetAddress::parse(source);
      size_t count = 0;
      EnumerateClientSessions(
          [&](ClientSession *session)
          {
             if (session->getClientAddress().equals(address))
                count++;
          });
      return count;
   }

   // Tries from that address until the listener serves a key exchange: the
   // share opens to a newcomer once its holders are past their grace.
   static bool connectNewcomer(const char *source, OVCPTestClient &newcomer)
   {
      return WaitUntil(
          [&]
          {
             newcomer.close();
             SOCKET s = ConnectTestClientFrom(source);
             if (s == INVALID_SOCKET)
                return false;
             newcomer.adopt(s);
             return newcomer.startEncryption() == RCC_SUCCESS;
          },
          30000);
   }

   std::vector<SOCKET> m_idle;
};

TEST_F(ClientPortSlotsTest, IdleConnectionsFromOneAddressStopAtItsCapAndAnotherAddressLogsIn)
{
   EXPECT_EQ(connectIdle("127.0.0.2", MAX_SESSIONS), static_cast<size_t>(MAX_SESSIONS - PER_ADDRESS))
       << "every connection beyond the address's cap is closed at once";
   EXPECT_EQ(SessionsFrom("127.0.0.2"), static_cast<size_t>(PER_ADDRESS));

   PortClient &other = connectFrom("127.0.0.3");
   ASSERT_EQ(other.client.startEncryption(), RCC_SUCCESS);
   EXPECT_EQ(other.client.requestRcc(CMD_LOGIN), RCC_ACCESS_DENIED) << "the login is served: no such user";

   MarkAuthenticated(other);
   EXPECT_EQ(connectIdle("127.0.0.3", PER_ADDRESS), 0u) << "a logged-in session does not count against its address's cap";
}

// One connection from each address: no address holds more places than a
// newcomer's may, so only a connection past its grace would give one up.
TEST_F(ClientPortSlotsTest, ConnectionsNotLoggedInStopAtTheirShareWithinTheirGraceAndALoginMakesRoom)
{
   SetPreLoginGraceMs(LASTING_GRACE_MS);
   MarkAuthenticated(connectFrom("127.0.0.9"));
   std::vector<PortClient *> waiting = fillShare(10, 1);

   EXPECT_EQ(connectIdle("127.0.0.4", 1), 1u) << "the share is full, though the registry is not";
   EXPECT_EQ(GetSessionCount(true, true, CLIENT_TYPE_ANY, nullptr), static_cast<int>(PRE_LOGIN_SLOTS) + 1);

   MarkAuthenticated(*waiting.front());
   EXPECT_EQ(connectIdle("127.0.0.4", 1), 0u) << "a login leaves a place in the share";
}

// Sixteen addresses hold the whole share with idle connections, as many as
// each may; a client from another address logs in at once, in the place of
// the connection that came first, and the others keep theirs.
TEST_F(ClientPortSlotsTest, ANewcomerToAFullShareTakesThePlaceOfTheConnectionWaitingLongest)
{
   std::vector<PortClient *> holders = fillShare(30);
   ASSERT_EQ(holders.size() / PER_ADDRESS, 16u);

   OVCPTestClient newcomer;
   ASSERT_TRUE(connectNewcomer("127.0.0.60", newcomer)) << "the share stayed closed to a newcomer";
   EXPECT_EQ(newcomer.requestRcc(CMD_LOGIN), RCC_ACCESS_DENIED) << "the login is served: no such user";

   EXPECT_TRUE(ServerCloses(holders.front()->client.socket())) << "the connection that came first gave up its place";
   for (size_t i = 1; i < holders.size(); i++)
      EXPECT_FALSE(IsClosedByPeer(holders[i]->client.socket())) << "holder " << i;
   EXPECT_TRUE(WaitUntil([] { return NotLoggedIn() == PRE_LOGIN_SLOTS; })) << "the newcomer waits in the place it took";
}

// Peers from sixteen addresses that open connection after connection and
// never log in, as fast as the listener takes them: each keeps what the
// server leaves open and closes what it closed.
class ChurningPeers
{
 public:
   explicit ChurningPeers(int firstAddress) : m_thread([this, firstAddress] { churn(firstAddress); }) {}
   ~ChurningPeers()
   {
      m_stop = true;
      m_thread.join();
   }
   ChurningPeers(const ChurningPeers &) = delete;
   ChurningPeers &operator=(const ChurningPeers &) = delete;

 private:
   static constexpr size_t ADDRESSES = 16;

   void churn(int firstAddress)
   {
      std::vector<SOCKET> open;
      for (size_t n = 0; !m_stop; n++)
      {
         std::string source = HolderAddress(firstAddress, n % ADDRESSES);
         SOCKET s = ConnectTestClientFrom(source.c_str());
         if (s != INVALID_SOCKET)
            open.push_back(s);
         auto closed = std::remove_if(open.begin(), open.end(),
                                      [](SOCKET o)
                                      {
                                         if (!IsClosedByPeer(o))
                                            return false;
                                         closesocket(o);
                                         return true;
                                      });
         open.erase(closed, open.end());
         std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      for (SOCKET o : open)
         closesocket(o);
   }

   std::atomic<bool> m_stop{false};
   std::thread m_thread;
};

// While sixteen addresses keep the share full and reopen their connections
// far faster than the grace time, every client from another address that
// tries once logs in: its one connection takes a place from an address
// holding two, and keeps it.
TEST_F(ClientPortSlotsTest, ALoginGetsInAtItsFirstTryWhileAddressesReopenTheirConnectionsFasterThanTheGrace)
{
   constexpr int LOGINS = 10;
   int served = 0;
   {
      ChurningPeers peers(130);
      ASSERT_TRUE(WaitUntil([] { return NotLoggedIn() == PRE_LOGIN_SLOTS; }, 30000)) << "the peers did not fill the share";
      for (int i = 0; i < LOGINS; i++)
      {
         std::string source = "127.0.0." + std::to_string(200 + i);
         OVCPTestClient client;
         SOCKET s = ConnectTestClientFrom(source.c_str());
         ASSERT_NE(s, INVALID_SOCKET) << source;
         client.adopt(s);
         if ((client.startEncryption() == RCC_SUCCESS) && (client.requestRcc(CMD_LOGIN) == RCC_ACCESS_DENIED))
            served++;
      }
   }
   EXPECT_EQ(served, LOGINS) << "logins served at their first try, of " << LOGINS;
}

// The displacement's debug line reaches a console writer that enumerates
// the sessions, on the listener's thread: the listener must not hold the
// registry's lock then. Newcomer after newcomer is served, the console
// hears of each displacement, and the holders displaced end.
TEST_F(ClientPortSlotsTest, DisplacementsLoggedToAConsoleThatEnumeratesTheSessionsLeaveThePortOpen)
{
   PortClient &console = connectFrom("127.0.0.20");
   MarkAuthenticated(console);
   ASSERT_TRUE(WithSession(console.id, [](ClientSession *session) { session->setFlag(CS_FLAG_CONSOLE_OPEN); }));
   std::vector<PortClient *> holders = fillShare(70);

   LogCapture log(0);
   ForwardedLines::clear();
   ovlog_set_debug_level_tag(CLIENT_SESSION_DEBUG_TAG, 4);
   ovlog_set_console_writer(ForwardToConsoleSessions);
   OVCPTestClient newcomers[3];
   for (size_t i = 0; i < 3; i++)
   {
      std::string source = "127.0.0." + std::to_string(110 + i);
      EXPECT_TRUE(connectNewcomer(source.c_str(), newcomers[i])) << "newcomer " << i << ": the listener stopped serving";
   }
   EXPECT_TRUE(WaitUntil([&] { return std::count_if(holders.begin(), holders.end(), [](PortClient *h) { return IsClosedByPeer(h->client.socket()); }) == 3; }))
       << "a holder gave up its place to each newcomer";
   ovlog_set_debug_level_tag(CLIENT_SESSION_DEBUG_TAG, 0);
   ovlog_set_console_writer(nullptr);

   size_t heard = 0;
   while (std::unique_ptr<OVCPMessage> line = console.client.waitForUnsolicited(CMD_ADM_MESSAGE, 5000))
   {
      wchar_t text[1024];
      if (wcsstr(line->getFieldAsString(VID_MESSAGE, text, 1024), L"its place taken by a new connection") != nullptr)
         heard++;
      if (heard == 3)
         break;
   }
   EXPECT_EQ(heard, 3u) << "the console hears of every displacement";
   EXPECT_EQ(ForwardedLines::count(L"its place taken by a new connection"), 3u);
}

// Each refusal is either the one line of its interval or part of a count.
// Other tests' refusals may have begun the interval: their count is given
// out first, on a clock ahead of the listener's.
TEST_F(ClientPortSlotsTest, RefusalsReachTheLogAsACount)
{
   ReportHeldBackClientRefusals(time(nullptr) + 3600);
   LogCapture log;
   size_t refused = connectIdle("127.0.0.5", 2 * MAX_SESSIONS);
   ASSERT_GT(refused, 1u);
   ReportHeldBackClientRefusals(time(nullptr) + 7200);

   size_t ownLines = 0, counted = 0;
   const std::wstring countText = L" more client connections refused since the last report";
   for (const std::wstring &line : log.messages())
   {
      if (line.find(L"unable to accept new client connection") != std::wstring::npos)
         ownLines++;
      size_t at = line.find(countText);
      if (at != std::wstring::npos)
         counted += std::stoul(line.substr(line.rfind(L' ', at - 1) + 1));
   }
   EXPECT_LE(ownLines, 1u) << log.dump();
   EXPECT_EQ(ownLines + counted, refused) << log.dump();
}
} // namespace
