// The client's encryption request: the key request goes out at once and the
// handler returns; the request is answered by the reader's completion or by
// the time-out, once; a second request while one is pending is refused.
#include "dispatch-test-fixture.h"

namespace
{
OVCPMessage *EncryptionRequest(uint32_t requestId, bool x509)
{
   auto request = new OVCPMessage(CMD_REQUEST_ENCRYPTION, requestId);
   request->setField(VID_USE_X509_KEY_FORMAT, static_cast<uint16_t>(x509 ? 1 : 0));
   return request;
}

std::vector<uint8_t> PublicKeyOf(const OVCPMessage &keyRequest)
{
   size_t size = 0;
   const uint8_t *key = keyRequest.getBinaryFieldPtr(VID_PUBLIC_KEY, &size);
   return (key != nullptr) ? std::vector<uint8_t>(key, key + size) : std::vector<uint8_t>();
}

// A time-out the steps a test takes before it cannot outrun, however long a
// loaded machine stalls the test between two of them; the tests that wait
// for it take as long.
const uint32_t OUTLASTING_TIMEOUT_MS = 3000;
} // namespace

class EncryptionRequestTest : public DispatchTest
{
};

TEST_F(EncryptionRequestTest, AnUnansweredKeyRequestTimesOutWithoutHoldingAThread)
{
   g_clientKeyExchangeTimeout = OUTLASTING_TIMEOUT_MS;
   session.dispatch(EncryptionRequest(5, false));
   std::vector<std::shared_ptr<OVCPMessage>> sent = session.sent();
   ASSERT_EQ(sent.size(), 1u) << "the handler returned before any answer";
   EXPECT_EQ(sent[0]->getCode(), CMD_REQUEST_SESSION_KEY);
   EXPECT_EQ(sent[0]->getId(), 5u);
   EXPECT_FALSE(PublicKeyOf(*sent[0]).empty());

   session.dispatch(CMD_GET_SERVER_INFO, 6);
   ASSERT_EQ(session.sent().size(), 2u) << "other requests are served meanwhile";
   EXPECT_EQ(session.sent()[1]->getId(), 6u);

   ASSERT_TRUE(session.waitForSent(3));
   ASSERT_TRUE(waitForIdle(session));
   sent = session.sent();
   ASSERT_EQ(sent.size(), 3u);
   EXPECT_EQ(sent[2]->getCode(), CMD_REQUEST_COMPLETED);
   EXPECT_EQ(sent[2]->getId(), 5u);
   EXPECT_EQ(sent[2]->getFieldAsUInt32(VID_RCC), RCC_TIMEOUT);
}

TEST_F(EncryptionRequestTest, TheExchangeIsAnsweredOnceByWhoeverEndsItFirst)
{
   g_clientKeyExchangeTimeout = OUTLASTING_TIMEOUT_MS;
   session.dispatch(EncryptionRequest(8, true));
   session.completeEncryptionRequest(8, RCC_SUCCESS);
   session.completeEncryptionRequest(8, RCC_ENCRYPTION_ERROR);
   std::vector<std::shared_ptr<OVCPMessage>> sent = session.sent();
   ASSERT_EQ(sent.size(), 2u) << "the key request and one answer";
   EXPECT_EQ(sent[1]->getId(), 8u);
   EXPECT_EQ(sent[1]->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);

   // The next exchange's time-out comes after the first's, which answers nothing.
   session.dispatch(EncryptionRequest(9, false));
   ASSERT_TRUE(session.waitForSent(4)) << "a finished exchange leaves room for the next";
   ASSERT_TRUE(waitForIdle(session));
   sent = session.sent();
   ASSERT_EQ(sent.size(), 4u);
   EXPECT_EQ(sent[3]->getId(), 9u);
   EXPECT_EQ(sent[3]->getFieldAsUInt32(VID_RCC), RCC_TIMEOUT);
}

TEST_F(EncryptionRequestTest, ASecondRequestWhileOneIsPendingIsRefused)
{
   g_clientKeyExchangeTimeout = OUTLASTING_TIMEOUT_MS;
   session.dispatch(EncryptionRequest(11, false));
   session.dispatch(EncryptionRequest(12, false));
   std::vector<std::shared_ptr<OVCPMessage>> sent = session.sent();
   ASSERT_EQ(sent.size(), 2u);
   EXPECT_EQ(sent[1]->getId(), 12u);
   EXPECT_EQ(sent[1]->getFieldAsUInt32(VID_RCC), RCC_OUT_OF_STATE_REQUEST);
   ASSERT_TRUE(session.waitForSent(3));
   sent = session.sent();
   ASSERT_EQ(sent.size(), 3u);
   EXPECT_EQ(sent[2]->getId(), 11u) << "the first exchange goes on to its own end";
   EXPECT_EQ(sent[2]->getFieldAsUInt32(VID_RCC), RCC_TIMEOUT);
}

TEST_F(EncryptionRequestTest, ATimeOutAfterTheSessionsEndFindsNoSession)
{
   g_clientKeyExchangeTimeout = 300;
   auto ending = std::make_unique<RecordingClientSession>(0);
   ending->dispatch(EncryptionRequest(31, false));
   EXPECT_EQ(ending->getPendingRequests(), 0) << "the armed time-out holds no request of the session";
   ending.reset();
   // Its time-out runs before this one's, on a session that no longer exists.
   session.dispatch(EncryptionRequest(32, false));
   ASSERT_TRUE(session.waitForSent(2));
   EXPECT_EQ(session.sent()[1]->getFieldAsUInt32(VID_RCC), RCC_TIMEOUT);
}

TEST_F(EncryptionRequestTest, TheKeyComesInTheFormTheClientAsksFor)
{
   session.dispatch(EncryptionRequest(21, false));
   session.completeEncryptionRequest(21, RCC_SUCCESS);
   session.dispatch(EncryptionRequest(22, true));
   session.completeEncryptionRequest(22, RCC_SUCCESS);
   std::vector<std::shared_ptr<OVCPMessage>> sent = session.sent();
   ASSERT_EQ(sent.size(), 4u);
   std::vector<uint8_t> plain = PublicKeyOf(*sent[0]);
   std::vector<uint8_t> x509 = PublicKeyOf(*sent[2]);
   ASSERT_FALSE(plain.empty());
   ASSERT_FALSE(x509.empty());
   EXPECT_GT(x509.size(), plain.size()) << "the X.509 form wraps the key with its algorithm";
}

TEST_F(EncryptionRequestTest, RequestIdZeroCannotNameAnExchange)
{
   session.dispatch(EncryptionRequest(0, false));
   EXPECT_EQ(session.onlyResult(), RCC_INVALID_REQUEST);
}
