// Ad hoc web service requests sent through the test agent as a target's web
// service proxy, and the requests refused before anything reaches an agent.
#include "object-request-fixture.h"

#include <ovcore-classes-container.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects.h>
#include <wait-until.h>

namespace
{
class WebServiceQueryRequestTest : public ObjectRequestTest
{
 protected:
   // g_dwMgmtNode is global and outlives the test. It goes back to 0 because the refusal test
   // begins by expecting that there is no node to proxy through.
   void TearDown() override
   {
      g_dwMgmtNode = 0;
      ObjectRequestTest::TearDown();
   }
   // The messages of one request; the reply comes from the client pool.
   std::vector<std::shared_ptr<OVCPMessage>> query(RecordingClientSession &s, uint32_t objectId,
                                                   const std::function<void(OVCPMessage &)> &fill)
   {
      // Leaves only the messages of this request in the result, so callers can check that exactly
      // one was sent.
      s.clearSent();
      auto msg = new OVCPMessage(CMD_WEB_SERVICE_CUSTOM_REQUEST, 17);
      msg->setField(VID_OBJECT_ID, objectId);
      fill(*msg);
      s.dispatch(msg);
      EXPECT_TRUE(s.waitForSent(1));
      // The first message may arrive while the request is still being worked on. Waiting until
      // nothing is pending lets a surplus second message show up in the count.
      EXPECT_TRUE(WaitUntil([&] { return s.getPendingRequests() == 0; }));
      return s.sent();
   }
   static void Url(OVCPMessage &msg, const wchar_t *url) { msg.setField(VID_URL, url); }
};
} // namespace

TEST_F(WebServiceQueryRequestTest, TheRequestGoesThroughTheProxyWithMacrosExpandedAndCodesClamped)
{
   auto node = agentNode();
   // The target is also the management node, so the request goes out through its own agent.
   g_dwMgmtNode = node->getId();

   auto sent = query(session, node->getId(),
                     [](OVCPMessage &msg)
                     {
                        msg.setField(VID_URL, L"http://%n/status");
                        msg.setField(VID_HTTP_REQUEST_METHOD, static_cast<uint16_t>(9));
                        msg.setField(VID_AUTH_TYPE, static_cast<uint16_t>(2));
                        msg.setField(VID_LOGIN_NAME, L"%n");
                        msg.setField(VID_WEBSVC_RESPONSE, L"{\"a\":1}");
                        msg.setField(VID_NUM_HEADERS, static_cast<int32_t>(1));
                        // Header names and values alternate from this field on, so the single
                        // header has its name here and its value in the next field.
                        msg.setField(0x20000000, L"X-Node");
                        msg.setField(0x20000001, L"%n");
                        msg.setField(VID_FLAGS, static_cast<uint32_t>(0x08));
                     });
   ASSERT_EQ(sent.size(), 1u);
   EXPECT_EQ(sent[0]->getId(), 17u);
   EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_WEBSVC_RESPONSE_CODE), 200u);
   EXPECT_EQ(FieldText(*sent[0], VID_WEBSVC_DOCUMENT), L"http://agent-node/status") << "the test agent returns the URL it was sent";

   auto received = agent.lastReceived(CMD_WEB_SERVICE_CUSTOM_REQUEST);
   ASSERT_NE(received, nullptr);
   EXPECT_EQ(received->getFieldAsInt16(VID_HTTP_REQUEST_METHOD), 0) << "a method above 4 is sent as 0";
   EXPECT_EQ(received->getFieldAsInt16(VID_AUTH_TYPE), 2);
   EXPECT_EQ(received->getFieldAsInt32(VID_TIMEOUT), 0) << "no time-out given";
   EXPECT_EQ(FieldText(*received, VID_LOGIN_NAME), L"%n") << "the login is sent unexpanded";
   EXPECT_EQ(FieldText(*received, VID_WEBSVC_RESPONSE), L"{\"a\":1}");
   EXPECT_EQ(FieldText(*received, 0x20000000), L"X-Node");
   EXPECT_EQ(FieldText(*received, 0x20000001), L"agent-node") << "header values are expanded";
   // The client's one flags field, 0x08 here, reaches the agent as two separate fields, with 1 for
   // following redirects and 0 for verifying the certificate.
   EXPECT_EQ(received->getFieldAsInt16(VID_FOLLOW_LOCATION), 1);
   EXPECT_EQ(received->getFieldAsInt16(VID_VERIFY_CERT), 0);
}

TEST_F(WebServiceQueryRequestTest, RefusedRequestsReachNoAgent)
{
   auto node = agentNode();
   auto container = Insert(std::make_shared<Container>(L"box"));
   auto user = userSession();
   // With read access already granted, the refusal in the table below comes from the missing web
   // service query right alone.
   node->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);
   auto withoutProxy = query(session, node->getId(), [](OVCPMessage &msg) { Url(msg, L"http://a/"); });
   ASSERT_EQ(withoutProxy.size(), 1u);
   EXPECT_EQ(withoutProxy[0]->getFieldAsUInt32(VID_RCC), RCC_COMM_FAILURE) << "no management node to proxy through";
   // Set only after the query without a proxy. From here on a proxy exists, so each row below must
   // fail for its own reason and not with RCC_COMM_FAILURE.
   g_dwMgmtNode = node->getId();

   struct Case
   {
      const char *what;
      RecordingClientSession *s;
      uint32_t objectId;
      const wchar_t *url;
      uint32_t rcc;
   };
   // Each row breaks one condition and keeps the rest valid: the object id, the object's class,
   // the user's right or the URL. The capital FILE row shows that changing the case does not get a
   // file URL accepted.
   const Case cases[] = {
       {"unknown object", &session, 999999, L"http://a/", RCC_INVALID_OBJECT_ID},
       {"not a data collection target", &session, container->getId(), L"http://a/", RCC_INCOMPATIBLE_OPERATION},
       {"without the web service query right", user.get(), node->getId(), L"http://a/", RCC_ACCESS_DENIED},
       {"a file URL", &session, node->getId(), L"file:///etc/passwd", RCC_INVALID_ARGUMENT},
       {"a file URL in capitals", &session, node->getId(), L"FILE:///etc/passwd", RCC_INVALID_ARGUMENT},
       {"another scheme", &session, node->getId(), L"ftp://a/", RCC_INVALID_ARGUMENT},
       {"no URL", &session, node->getId(), nullptr, RCC_INVALID_ARGUMENT},
   };
   for (const Case &c : cases)
   {
      auto sent = query(*c.s, c.objectId,
                        [&](OVCPMessage &msg)
                        {
                           // A null URL leaves the field out of the message altogether, which is
                           // the case of a request without a URL.
                           if (c.url != nullptr)
                              Url(msg, c.url);
                        });
      ASSERT_EQ(sent.size(), 1u) << c.what;
      EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;
   }
   // This covers the query without a proxy and all the rows, and has to stay before the allowed
   // query below, which does reach the agent.
   EXPECT_EQ(agent.lastReceived(CMD_WEB_SERVICE_CUSTOM_REQUEST), nullptr);
   // Just one row uses this user's session, so exactly one record is expected.
   ASSERT_EQ(user->audit().size(), 1u);
   EXPECT_EQ(user->audit()[0].text, L"Access denied on web service query");
   EXPECT_FALSE(user->audit()[0].success);

   // The same user and node as in the refused row, with only the query right added, so the change
   // of result is due to that right.
   node->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ | OBJECT_ACCESS_WEB_SERVICE_QUERY);
   auto allowed = query(*user, node->getId(), [](OVCPMessage &msg) { Url(msg, L"HTTPS://a/"); });
   ASSERT_EQ(allowed.size(), 1u);
   EXPECT_EQ(allowed[0]->getFieldAsUInt32(VID_RCC), RCC_SUCCESS)
       << "the right is what the request needs; the scheme's case does not matter";
}
