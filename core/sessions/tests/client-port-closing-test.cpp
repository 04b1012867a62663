// How the server ends a client's connection, and what keeps it: another of
// the user's sessions closing the rest, a first message that never comes,
// bytes that are no message, clients gone before their connection is taken,
// and the server's keep-alives to logged-in sessions.
#include "client-port-fixture.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> FrameHeader(uint16_t code, uint32_t size)
{
   OVCP_MESSAGE header;
   memset(&header, 0, sizeof(header));
   header.code = htons(code);
   header.size = htonl(size);
   header.id = htonl(1);
   const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&header);
   return std::vector<uint8_t>(bytes, bytes + OVCP_HEADER_SIZE);
}

std::vector<uint8_t> Text(const char *text)
{
   return std::vector<uint8_t>(text, text + strlen(text));
}
} // namespace

// Sessions not logged in all have the same user (none), so one session
// closes all the others.
TEST_F(ClientPortTest, CloseOtherSessionsEndsEveryOtherSessionOfTheUser)
{
   PortClient &kept = connectEncrypted();
   PortClient &second = connect();
   PortClient &third = connectEncrypted();
   uint32_t userId = 0;
   ASSERT_TRUE(WithSession(kept.id, [&userId](ClientSession *session) { userId = session->getUserId(); }));

   CloseOtherSessions(userId, kept.id);
   for (PortClient *closed : {&second, &third})
   {
      std::unique_ptr<OVCPMessage> notice = closed->client.waitForUnsolicited(CMD_NOTIFY, OVCPTestClient::REPLY_WAIT_MS);
      ASSERT_NE(notice, nullptr) << "session " << closed->id;
      EXPECT_EQ(notice->getFieldAsUInt32(VID_NOTIFICATION_CODE), static_cast<uint32_t>(NOTIFY_SESSION_KILLED));
      EXPECT_TRUE(closed->client.waitForClose()) << "session " << closed->id;
   }
   EXPECT_EQ(kept.client.requestRcc(CMD_KEEPALIVE), RCC_SUCCESS) << "the session kept is still served";
   EXPECT_EQ(RegisteredSessionIds(), std::set<session_id_t>{kept.id});
}

TEST_F(ClientPortTest, AClientThatSendsNothingIsClosedAtTheFirstPacketTimeout)
{
   uint32_t previous = g_clientFirstPacketTimeout;
   g_clientFirstPacketTimeout = 300;
   PortClient &silent = connect();
   EXPECT_TRUE(silent.client.waitForClose());
   g_clientFirstPacketTimeout = previous;
}

// The first-packet limit is far away here: only the bytes end the session.
TEST_F(ClientPortTest, BytesThatAreNoMessageEndTheSession)
{
   struct Case
   {
      const char *name;
      std::vector<uint8_t> bytes;
   };
   const Case cases[] = {
       {"an HTTP request", Text("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n")},
       {"a size below the header", FrameHeader(CMD_KEEPALIVE, 8)},
       {"a size that is no multiple of 8", FrameHeader(CMD_KEEPALIVE, OVCP_HEADER_SIZE + 3)},
       {"a size over MaxClientMessageSize", FrameHeader(CMD_KEEPALIVE, static_cast<uint32_t>(g_maxClientMessageSize) + 8)},
   };
   for (const Case &c : cases)
   {
      PortClient &peer = connect();
      ASSERT_TRUE(peer.client.sendRaw(c.bytes.data(), c.bytes.size())) << c.name;
      EXPECT_TRUE(peer.client.waitForClose()) << c.name;
   }
}

// A client gone by the time the listener takes its connection ends the
// session on the poller's thread at once, while the listener may still be
// arming the session's first wait.
TEST_F(ClientPortTest, ConnectionsClosedAtOnceEndWhileTheListenerGoesOn)
{
   for (int round = 0; round < 40; round++)
   {
      std::vector<SOCKET> sockets;
      for (int i = 0; i < 8; i++)
         sockets.push_back(ConnectTestClient());
      for (SOCKET s : sockets)
         closesocket(s);
      ASSERT_TRUE(WaitUntil([] { return GetSessionCount(true, true, CLIENT_TYPE_ANY, nullptr) == 0; }, 15000)) << "round " << round;
   }
   // Connections of the last rounds the listener takes only now may still
   // hold the slots of sessions not logged in for a moment.
   EXPECT_TRUE(WaitUntil(
       []
       {
          OVCPTestClient later;
          return later.connect(InetAddress::LOOPBACK, GetClientListenerPort()) && (later.requestRcc(CMD_KEEPALIVE, 1000) == RCC_SUCCESS);
       },
       15000))
       << "the listener still serves";
}

TEST_F(ClientPortTest, KeepAlivesReachLoggedInSessionsOnly)
{
   PortClient &anonymous = connect();
   PortClient &loggedIn = connectIn(State::LoggedIn);
   for (int round = 0; round < 2; round++)
   {
      std::unique_ptr<OVCPMessage> keepAlive = loggedIn.client.waitForUnsolicited(CMD_KEEPALIVE, OVCPTestClient::REPLY_WAIT_MS);
      ASSERT_NE(keepAlive, nullptr) << "round " << round;
      EXPECT_NE(keepAlive->getFieldAsUInt64(VID_TIMESTAMP), 0u);
   }
   // Two rounds of the manager went by since the anonymous session connected.
   EXPECT_EQ(anonymous.client.waitForUnsolicited(CMD_KEEPALIVE, 1000), nullptr);
   EXPECT_TRUE(anonymous.client.isConnected());
}
