// The dispatcher's gates and the key exchange as a client on the client port
// meets them: each state is reached over the wire (a real key exchange; a
// login stand-in through the registry), and a key request the client never
// answers times out while both its own and another session's requests are
// served.
#include "client-port-fixture.h"
#include "cluster-mode.h"

#include <ovsrvflags.h>

#include <string>

namespace
{
enum class Outcome
{
   NotImplemented, // passed every gate to a code no row and no module serves
   Refused,        // a login that passed every gate, for a user that does not exist
   Served,         // passed every gate and was answered by its handler
   Dropped,
   OutOfState,
   Standby
};

const char *StateName(State state)
{
   static const char *const names[] = {"fresh", "encrypted", "logged in", "logged in without encryption"};
   return names[static_cast<int>(state)];
}

// A node in cluster mode that has not been activated is a standby node.
class StandbyNode
{
 public:
   StandbyNode()
   {
      EnterClusterMode(true);
      ClearServerFlag(AF_SERVER_INITIALIZED);
   }
   ~StandbyNode()
   {
      SetServerFlag(AF_SERVER_INITIALIZED);
      EnterClusterMode(false);
   }
};

// A dropped request gets no answer at all: once the session has nothing
// pending, any answer would already be on the wire ahead of the keep-alive's
// reply.
void ExpectOutcome(PortClient &peer, uint16_t code, Outcome outcome, const std::string &what)
{
   OVCPMessage msg(code, 0);
   if (outcome == Outcome::Dropped)
   {
      msg.setId(peer.client.newRequestId());
      ASSERT_TRUE(peer.client.send(msg)) << what;
      ASSERT_TRUE(WaitForIdle(peer)) << what;
      EXPECT_EQ(peer.client.requestRcc(CMD_KEEPALIVE), RCC_SUCCESS) << what;
      EXPECT_EQ(peer.client.takeReply(msg.getId()), nullptr) << what << ": a dropped request is not answered";
      return;
   }
   std::unique_ptr<OVCPMessage> reply = peer.client.request(&msg);
   ASSERT_NE(reply, nullptr) << what;
   EXPECT_EQ(reply->getCode(), CMD_REQUEST_COMPLETED) << what;
   uint32_t rcc = reply->getFieldAsUInt32(VID_RCC);
   switch (outcome)
   {
   case Outcome::NotImplemented:
      EXPECT_EQ(rcc, RCC_NOT_IMPLEMENTED) << what << ": no row and no module serves the code";
      break;
   case Outcome::Served:
      EXPECT_EQ(rcc, RCC_SUCCESS) << what;
      break;
   case Outcome::Refused:
      EXPECT_EQ(rcc, RCC_ACCESS_DENIED) << what;
      break;
   case Outcome::OutOfState:
      EXPECT_EQ(rcc, RCC_OUT_OF_STATE_REQUEST) << what;
      break;
   case Outcome::Standby:
      EXPECT_EQ(rcc, RCC_STANDBY_NODE) << what;
      EXPECT_TRUE(reply->isFieldExist(VID_ACTIVE_SERVER_ADDRESS)) << what << ": the client is told where the active node is";
      break;
   case Outcome::Dropped:
      break;
   }
}
} // namespace

TEST_F(ClientPortTest, GatesOverTheWire)
{
   struct Case
   {
      State state;
      uint16_t code;
      Outcome outcome;
   };
   const Case cases[] = {
       {State::Fresh, CMD_GET_SERVER_INFO, Outcome::Served},
       {State::Fresh, CMD_LOGIN, Outcome::OutOfState},
       {State::Fresh, CMD_GET_OBJECTS, Outcome::Dropped},
       {State::Encrypted, CMD_LOGIN, Outcome::Refused},
       {State::Encrypted, CMD_GET_OBJECTS, Outcome::Dropped},
       {State::LoggedIn, CMD_GET_OBJECTS, Outcome::Served},
       {State::LoggedIn, 0x5000, Outcome::NotImplemented},
       {State::LoggedInUnencrypted, CMD_GET_OBJECTS, Outcome::OutOfState},
   };
   for (const Case &c : cases)
   {
      PortClient &peer = connectIn(c.state);
      ExpectOutcome(peer, c.code, c.outcome, std::string(StateName(c.state)) + ", code " + std::to_string(c.code));
   }
}

TEST_F(ClientPortTest, AStandbyNodeServesOnlyWhatLeadsToTheActiveNode)
{
   PortClient &peer = connectIn(State::Encrypted);
   StandbyNode standby;
   ExpectOutcome(peer, CMD_GET_SERVER_INFO, Outcome::Served, "server info on a standby node");
   ExpectOutcome(peer, CMD_LOGIN, Outcome::Standby, "login on a standby node");
   PortClient &fresh = connectIn(State::Fresh);
   EXPECT_EQ(fresh.client.startEncryption(), RCC_SUCCESS) << "a standby node still exchanges keys";
}

TEST_F(ClientPortTest, KeyExchangeInBothKeyForms)
{
   for (bool x509 : {false, true})
   {
      PortClient &peer = connect();
      ASSERT_EQ(peer.client.startEncryption(x509), RCC_SUCCESS) << "X.509 form " << x509;
      EXPECT_TRUE(peer.client.isEncrypted());
      EXPECT_EQ(peer.client.requestRcc(CMD_LOGIN), RCC_ACCESS_DENIED) << "an encrypted request passes the encryption gate";
      EXPECT_EQ(peer.client.requestRcc(CMD_KEEPALIVE), RCC_SUCCESS) << "the reader's own answers are encrypted too";
      bool encrypted = false;
      EXPECT_TRUE(WithSession(peer.id, [&encrypted](ClientSession *session) { encrypted = session->isEncrypted(); }));
      EXPECT_TRUE(encrypted);
   }
}

// The client reads the key request and never sends CMD_SESSION_KEY.
TEST_F(ClientPortTest, AnUnansweredKeyRequestTimesOutWhileOtherRequestsAreServed)
{
   PortClient &silent = connect();
   PortClient &other = connect();
   OVCPMessage encryption(CMD_REQUEST_ENCRYPTION, silent.client.newRequestId());
   ASSERT_TRUE(silent.client.send(encryption));
   std::unique_ptr<OVCPMessage> keyRequest = silent.client.waitForReply(encryption.getId());
   ASSERT_NE(keyRequest, nullptr);
   ASSERT_EQ(keyRequest->getCode(), CMD_REQUEST_SESSION_KEY);

   EXPECT_EQ(silent.client.requestRcc(CMD_GET_SERVER_INFO), RCC_SUCCESS) << "the same session is served meanwhile";
   EXPECT_EQ(other.client.requestRcc(CMD_GET_SERVER_INFO), RCC_SUCCESS) << "another session is served meanwhile";
   EXPECT_EQ(other.client.startEncryption(), RCC_SUCCESS) << "another session's exchange goes on meanwhile";

   std::unique_ptr<OVCPMessage> reply = silent.client.waitForReply(encryption.getId());
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_TIMEOUT);
   EXPECT_EQ(silent.client.startEncryption(), RCC_SUCCESS) << "the timed-out exchange leaves room for a new one";
}
