// The login deadline of a connection over the real listener: a connection
// that has not logged in is closed within about a second of it, whether it
// sends nothing or keeps talking, while a session that logged in before it
// stays. The client manager's pass runs only once a minute here, far from
// the deadline. In a program of its own, since the login time-out is read
// at start-up.
#include "client-port-fixture.h"
#include "log-capture.h"

#include <ovtime.h>

namespace
{
constexpr uint32_t LOGIN_TIMEOUT_SECONDS = 2;
constexpr int64_t LOGIN_TIMEOUT_MS = LOGIN_TIMEOUT_SECONDS * 1000;
// How late the close may come after the deadline.
constexpr int64_t LATENESS_MS = 1500;
// How long a test waits at most for a close that does not come.
constexpr int64_t GIVE_UP_MS = LOGIN_TIMEOUT_MS + 10000;
constexpr uint32_t KEEPALIVE_EVERY_MS = 250;

class ClientPortLoginDeadlineTest : public ClientPortTest
{
 protected:
   static void SetUpTestSuite() { StartClientPortListener(&s_listener, 4, 60, LOGIN_TIMEOUT_SECONDS); }
};

TEST_F(ClientPortLoginDeadlineTest, AConnectionThatDoesNotLogInIsClosedAtItsDeadline)
{
   struct Case
   {
      const char *name;
      State state;
      bool keepsTalking;
   } cases[] = {{"silent", State::Fresh, false}, {"encrypted, sending keep-alives", State::Encrypted, true}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      LogCapture log(4);
      int64_t connected = GetMonotonicClockTime();
      PortClient &peer = connectIn(c.state);
      bool closed = false;
      while (!closed && (GetMonotonicClockTime() - connected < GIVE_UP_MS))
      {
         if (c.keepsTalking)
            peer.client.send(OVCPMessage(CMD_KEEPALIVE, peer.client.newRequestId()));
         closed = peer.client.waitForClose(KEEPALIVE_EVERY_MS);
      }
      int64_t after = GetMonotonicClockTime() - connected;
      ASSERT_TRUE(closed) << "still open " << after << " ms after connecting";
      EXPECT_GE(after, LOGIN_TIMEOUT_MS) << "closed before its deadline";
      EXPECT_LE(after, LOGIN_TIMEOUT_MS + LATENESS_MS) << "closed long after its deadline";
      EXPECT_TRUE(log.contains(L"not logged in within the time limit"));
      m_clients.clear();
   }
}

TEST_F(ClientPortLoginDeadlineTest, ASessionThatLoggedInBeforeItsDeadlineStays)
{
   PortClient &peer = connectIn(State::LoggedIn);
   EXPECT_FALSE(peer.client.waitForClose(static_cast<uint32_t>(LOGIN_TIMEOUT_MS + LATENESS_MS)));
   EXPECT_EQ(peer.client.requestRcc(CMD_KEEPALIVE), RCC_SUCCESS) << "the session is still served past the deadline";
}
} // namespace
