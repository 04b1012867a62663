// The session slots of connections that have not logged in, over the real
// listener with connections from several loopback addresses: one address
// holds at most its cap of them, all addresses together at most their
// share of "MaxClientSessions", so that idle connections leave the others
// their login; and the refusals reach the log as a count, not a line each.
#include "client-listener.h"
#include "client-port-fixture.h"
#include "log-capture.h"

#include <sys/socket.h>

#include <algorithm>
#include <string>

namespace
{
constexpr int32_t MAX_SESSIONS = 16;
constexpr int32_t PER_ADDRESS = 4;
// Half of MAX_SESSIONS.
constexpr int32_t SHARE_PERCENT = 50;
constexpr size_t PRE_LOGIN_SLOTS = 8;

// Whether the server has closed the connection, without waiting.
bool ClosedByServer(SOCKET s)
{
   char byte;
   ssize_t bytes = recv(s, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
   return (bytes == 0) || ((bytes < 0) && (errno != EAGAIN) && (errno != EWOULDBLOCK));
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
      ClientPortTest::TearDown();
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
             closed = static_cast<size_t>(std::count_if(made.begin(), made.end(), ClosedByServer));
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

TEST_F(ClientPortSlotsTest, ConnectionsNotLoggedInStopAtTheirShareAndALoginMakesRoom)
{
   MarkAuthenticated(connectFrom("127.0.0.9"));
   std::vector<PortClient *> waiting;
   for (const char *source : {"127.0.0.2", "127.0.0.3"})
   {
      for (int32_t i = 0; i < PER_ADDRESS; i++)
         waiting.push_back(&connectFrom(source));
   }
   ASSERT_EQ(NotLoggedIn(), PRE_LOGIN_SLOTS);

   EXPECT_EQ(connectIdle("127.0.0.4", 1), 1u) << "the share is full, though the registry is not";
   EXPECT_EQ(GetSessionCount(true, true, CLIENT_TYPE_ANY, nullptr), static_cast<int>(PRE_LOGIN_SLOTS) + 1);

   MarkAuthenticated(*waiting.front());
   EXPECT_EQ(connectIdle("127.0.0.4", 1), 0u) << "a login leaves a place in the share";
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
