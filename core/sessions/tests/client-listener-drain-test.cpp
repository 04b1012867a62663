// The client listener's end at shutdown: the sessions still open are ended
// and the thread returns only after all are unregistered, a session in the
// middle of its key exchange once the exchange's pending work is done.
#include "ovcp-test-client.h"
#include "test-listener.h"

#include <ovcore-kernel-server-key.h>

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovshutdown.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
constexpr uint32_t KEY_EXCHANGE_TIMEOUT_MS = 2000;

TEST(ClientListenerDrainTest, ShutdownEndsEverySessionBeforeTheListenerReturns)
{
   g_serverKey = RSAGenerateKey(2048);
   g_clientKeyExchangeTimeout = KEY_EXCHANGE_TIMEOUT_MS;
   THREAD listener = StartTestClientListener(4);
   SOCKET first = ConnectTestClient(), second = ConnectTestClient();
   ASSERT_TRUE(WaitUntil([] { return RegisteredSessions() == 2; }));
   // Asks for encryption and never sends its session key: the exchange's
   // time-out still holds the session when the shutdown begins.
   OVCPTestClient exchanging;
   ASSERT_TRUE(exchanging.connect(InetAddress::LOOPBACK, GetClientListenerPort()));
   OVCPMessage encryption(CMD_REQUEST_ENCRYPTION, exchanging.newRequestId());
   ASSERT_TRUE(exchanging.send(encryption));
   std::unique_ptr<OVCPMessage> keyRequest = exchanging.waitForReply(encryption.getId());
   ASSERT_NE(keyRequest, nullptr);
   ASSERT_EQ(keyRequest->getCode(), CMD_REQUEST_SESSION_KEY);

   InitiateProcessShutdown();
   std::atomic<bool> returned{false};
   std::thread joiner(
       [listener, &returned]
       {
          ThreadJoin(listener);
          returned = true;
       });
   EXPECT_TRUE(ServerCloses(first));
   EXPECT_TRUE(ServerCloses(second));
   std::unique_ptr<OVCPMessage> notice = exchanging.waitForUnsolicited(CMD_NOTIFY, OVCPTestClient::REPLY_WAIT_MS);
   ASSERT_NE(notice, nullptr) << "the client in its key exchange is told too";
   EXPECT_EQ(notice->getFieldAsUInt32(VID_NOTIFICATION_CODE), static_cast<uint32_t>(NOTIFY_SESSION_KILLED));
   EXPECT_TRUE(exchanging.waitForClose());
   EXPECT_TRUE(WaitUntil([&returned] { return returned.load(); }, 10000 + KEY_EXCHANGE_TIMEOUT_MS)) << "the listener thread did not return";
   EXPECT_EQ(GetSessionCount(true, true, CLIENT_TYPE_ANY, nullptr), 0);
   if (returned)
      joiner.join();
   else
      joiner.detach();
   closesocket(first);
   closesocket(second);
}
} // namespace
