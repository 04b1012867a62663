// The session tests' client against the minimal server of the same base
// library: plain and encrypted requests over both address families,
// unsolicited messages kept apart from replies, bounded waits that run out,
// a frame written in two raw parts, the server closing the connection, and
// a canned reply sent under each request's own id.
#include "ovcp-echo-server.h"
#include "ovcp-test-client.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr uint32_t SHORT_WAIT_MS = 200;

class OVCPTestClientTest : public ::testing::Test
{
 protected:
   void SetUp() override { ASSERT_TRUE(server.start()); }

   void connect(OVCPTestClient *client, const char *address = "127.0.0.1")
   {
      ASSERT_TRUE(client->connect(InetAddress::parse(address), server.port()));
   }

   static OVCPMessage Notification(uint32_t code)
   {
      OVCPMessage msg(CMD_NOTIFY, 0);
      msg.setField(VID_NOTIFICATION_CODE, code);
      return msg;
   }

   OVCPEchoServer server;
};

TEST_F(OVCPTestClientTest, RequestsAreAnsweredPlainAndEncryptedOverBothFamilies)
{
   struct Case
   {
      const char *address;
      bool encrypted;
      bool x509KeyFormat;
   };
   for (const Case &c : std::vector<Case>{
            {"127.0.0.1", false, false}, {"::1", false, false}, {"127.0.0.1", true, false}, {"::1", true, true}, {"127.0.0.1", true, true}})
   {
      SCOPED_TRACE(std::string(c.address) + (c.encrypted ? " encrypted" : " plain") + (c.x509KeyFormat ? " X.509" : ""));
      OVCPTestClient client;
      connect(&client, c.address);
      if (c.encrypted)
      {
         ASSERT_EQ(RCC_SUCCESS, client.startEncryption(c.x509KeyFormat));
      }
      EXPECT_EQ(c.encrypted, client.isEncrypted());
      OVCPMessage keepalive(CMD_KEEPALIVE, 0);
      std::unique_ptr<OVCPMessage> reply = client.request(&keepalive);
      ASSERT_NE(nullptr, reply);
      EXPECT_EQ(CMD_REQUEST_COMPLETED, reply->getCode());
      EXPECT_EQ(keepalive.getId(), reply->getId());
      EXPECT_EQ(RCC_SUCCESS, reply->getFieldAsUInt32(VID_RCC));
      EXPECT_EQ(RCC_SUCCESS, client.requestRcc(CMD_GET_SERVER_INFO));
   }
}

TEST_F(OVCPTestClientTest, ACannedReplyGoesOutUnderEachRequestsIdEncrypted)
{
   OVCPEchoServer canned;
   OVCPMessage reply(CMD_REQUEST_COMPLETED, 0);
   reply.setField(VID_RCC, static_cast<uint32_t>(RCC_ACCESS_DENIED));
   reply.setField(VID_VALUE, L"canned");
   canned.setCannedReply(CMD_GET_LAST_VALUES_BY_DCI_ID, reply);
   ASSERT_TRUE(canned.start());
   OVCPTestClient client;
   ASSERT_TRUE(client.connect(InetAddress::LOOPBACK, canned.port()));
   ASSERT_EQ(RCC_SUCCESS, client.startEncryption());
   for (int i = 0; i < 2; i++)
   {
      OVCPMessage request(CMD_GET_LAST_VALUES_BY_DCI_ID, 0);
      std::unique_ptr<OVCPMessage> answer = client.request(&request);
      ASSERT_NE(nullptr, answer);
      EXPECT_EQ(request.getId(), answer->getId());
      EXPECT_EQ(RCC_ACCESS_DENIED, answer->getFieldAsUInt32(VID_RCC));
      wchar_t text[16];
      EXPECT_STREQ(L"canned", answer->getFieldAsString(VID_VALUE, text, 16));
   }
   EXPECT_EQ(RCC_SUCCESS, client.requestRcc(CMD_KEEPALIVE)) << "other codes are answered as before";
}

TEST_F(OVCPTestClientTest, UnsolicitedMessagesWaitBesideReplies)
{
   OVCPTestClient client;
   connect(&client);
   // Answered, so the server holds the connection and pushes reach it.
   ASSERT_EQ(RCC_SUCCESS, client.startEncryption());

   // The reply and the pushes arrive in any order; each wait finds its own.
   uint32_t requestId = client.newRequestId();
   OVCPMessage request(CMD_KEEPALIVE, requestId);
   ASSERT_TRUE(client.send(request));
   server.pushToAll(Notification(41));
   OVCPMessage keepalive(CMD_KEEPALIVE, 0);
   server.pushToAll(keepalive);
   server.pushToAll(Notification(42));

   std::unique_ptr<OVCPMessage> first = client.waitForUnsolicited(CMD_NOTIFY, OVCPTestClient::REPLY_WAIT_MS);
   ASSERT_NE(nullptr, first);
   EXPECT_EQ(41u, first->getFieldAsUInt32(VID_NOTIFICATION_CODE));
   std::unique_ptr<OVCPMessage> reply = client.waitForReply(requestId);
   ASSERT_NE(nullptr, reply);
   EXPECT_EQ(CMD_REQUEST_COMPLETED, reply->getCode());
   std::unique_ptr<OVCPMessage> next = client.waitForUnsolicited(OVCPTestClient::REPLY_WAIT_MS);
   ASSERT_NE(nullptr, next);
   EXPECT_EQ(CMD_KEEPALIVE, next->getCode());
   next = client.waitForUnsolicited(OVCPTestClient::REPLY_WAIT_MS);
   ASSERT_NE(nullptr, next);
   EXPECT_EQ(42u, next->getFieldAsUInt32(VID_NOTIFICATION_CODE));
}

TEST_F(OVCPTestClientTest, WaitsRunOutWithoutEndingTheConnection)
{
   OVCPTestClient client;
   connect(&client);
   EXPECT_EQ(nullptr, client.waitForUnsolicited(SHORT_WAIT_MS));
   EXPECT_EQ(nullptr, client.waitForUnsolicited(CMD_NOTIFY, SHORT_WAIT_MS));
   EXPECT_EQ(nullptr, client.waitForReply(client.newRequestId(), SHORT_WAIT_MS));
   EXPECT_EQ(MSGRECV_TIMEOUT, client.lastResult());
   EXPECT_TRUE(client.isConnected());
   EXPECT_EQ(RCC_SUCCESS, client.requestRcc(CMD_KEEPALIVE));
}

TEST_F(OVCPTestClientTest, AFrameSentInRawPartsIsAnsweredWhenWhole)
{
   OVCPTestClient client;
   connect(&client);
   OVCPMessage keepalive(CMD_KEEPALIVE, client.newRequestId());
   OVCP_MESSAGE *raw = keepalive.serialize(false);
   size_t size = ntohl(raw->size);
   ASSERT_TRUE(client.sendRaw(raw, size / 2));
   EXPECT_EQ(nullptr, client.waitForReply(keepalive.getId(), SHORT_WAIT_MS));
   ASSERT_TRUE(client.sendRaw(reinterpret_cast<uint8_t *>(raw) + size / 2, size - size / 2));
   MemFree(raw);
   EXPECT_NE(nullptr, client.waitForReply(keepalive.getId()));
}

TEST_F(OVCPTestClientTest, TheServerClosingIsSeen)
{
   OVCPTestClient client;
   connect(&client);
   server.stop();
   EXPECT_TRUE(client.waitForClose());
   EXPECT_FALSE(client.isConnected());
   EXPECT_EQ(OVCPTestClient::NO_REPLY, client.requestRcc(CMD_KEEPALIVE, SHORT_WAIT_MS));
}
} // namespace
