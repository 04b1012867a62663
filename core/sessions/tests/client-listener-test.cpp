// The client listener over real loopback connections with "MaxClientSessions"
// 2: admission, refusal of the third client with its warning, and reuse of
// the freed identifier.
#include "log-capture.h"
#include "test-listener.h"

#include <ovshutdown.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// One listener with two slots serves the whole suite. Sockets opened through connect() are
// collected in clients, and TearDown closes them and waits for the session count to reach zero, so
// that the next test finds both slots free.
class ClientListenerTest : public testing::Test
{
 protected:
   static void SetUpTestSuite() { s_listener = StartTestClientListener(2); }
   static void TearDownTestSuite()
   {
      InitiateProcessShutdown();
      ThreadJoin(s_listener);
   }
   void TearDown() override
   {
      for (SOCKET s : clients)
      {
         // A test that closes a socket itself leaves INVALID_SOCKET in its place; closing the old
         // descriptor again could hit a connection that has since been given the same number.
         if (s != INVALID_SOCKET)
            closesocket(s);
      }
      EXPECT_TRUE(WaitUntil([] { return GetSessionCount(true, true, CLIENT_TYPE_ANY, nullptr) == 0; }))
          << "every session ends with its connection";
   }
   SOCKET connect()
   {
      clients.push_back(ConnectTestClient());
      EXPECT_NE(clients.back(), INVALID_SOCKET);
      return clients.back();
   }
   // The identifier of a registered session that is not among those known.
   static session_id_t newestSession(const std::vector<session_id_t> &known)
   {
      // Stays -1 when every session is known. With several unknown ones the last enumerated wins,
      // so callers list all the others.
      session_id_t found = -1;
      EnumerateClientSessions(
          [&](ClientSession *session)
          {
             if (std::find(known.begin(), known.end(), session->getId()) == known.end())
                found = session->getId();
          });
      return found;
   }

   static THREAD s_listener;
   std::vector<SOCKET> clients;
};

THREAD ClientListenerTest::s_listener = INVALID_THREAD_HANDLE;

TEST_F(ClientListenerTest, ThirdClientIsRefusedAndTheFreedIdentifierServesTheNext)
{
   LogCapture log;
   SOCKET first = connect();
   ASSERT_TRUE(WaitUntil([] { return RegisteredSessions() == 1; }));
   session_id_t firstId = newestSession({});
   connect();
   ASSERT_TRUE(WaitUntil([] { return RegisteredSessions() == 2; }));
   session_id_t secondId = newestSession({firstId});
   EXPECT_NE(firstId, secondId);

   SOCKET third = connect();
   EXPECT_TRUE(ServerCloses(third)) << "the third client is disconnected at once";
   EXPECT_TRUE(log.contains(L"Too many client sessions open - unable to accept new client connection"));
   EXPECT_EQ(RegisteredSessions(), 2) << "the sessions already open stay";
   EXPECT_FALSE(ServerCloses(first, 100));

   closesocket(first);
   clients.front() = INVALID_SOCKET;
   // Connecting before the count drops could get the new client refused like the third one.
   ASSERT_TRUE(WaitUntil([] { return GetSessionCount(true, true, CLIENT_TYPE_ANY, nullptr) == 1; }));
   connect();
   ASSERT_TRUE(WaitUntil([] { return RegisteredSessions() == 2; }));
   // If the first two sessions had identifiers 0 and 1, closing the first frees 0, and the new
   // session must get 0.
   EXPECT_EQ(newestSession({secondId}), firstId);
}
} // namespace
