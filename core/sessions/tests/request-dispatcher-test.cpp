// The dispatcher: its three gates by session state and code, the reporting
// server's codes, and the modules' hook for codes the table does not hold
// (declined, answered, kept, or skipped once shutdown has begun).
#include "dispatch-test-fixture.h"
#include "cluster-mode.h"

#include <ovsrvflags.h>

#include <string>

namespace
{
enum class GateOutcome
{
   Served,
   Dropped,
   OutOfState,
   Standby
};

struct GateState
{
   const char *name;
   bool authenticated;
   bool encrypted;
   bool standby;
};

const GateState FRESH = {"fresh", false, false, false};
const GateState ENCRYPTED = {"encrypted", false, true, false};
const GateState LOGGED_IN = {"logged in", true, true, false};
const GateState LOGGED_IN_UNENCRYPTED = {"logged in without encryption", true, false, false};
const GateState STANDBY_FRESH = {"standby, fresh", false, false, true};
const GateState STANDBY_LOGGED_IN = {"standby, logged in", true, true, true};

constexpr uint16_t MODULE_ANSWERED_CODE = 0x5000;
constexpr uint16_t MODULE_KEPT_CODE = 0x5001;

// What the request's own handler sends first when the gates let it pass.
void ExpectServed(const OVCPMessage &first, uint16_t code, const std::string &what)
{
   if (code == CMD_REQUEST_ENCRYPTION)
      EXPECT_EQ(first.getCode(), CMD_REQUEST_SESSION_KEY) << what;
   else if ((code == MODULE_ANSWERED_CODE) || (code == CMD_GET_SERVER_INFO) || (code == CMD_GET_OBJECTS))
      EXPECT_EQ(first.getFieldAsUInt32(VID_RCC), RCC_SUCCESS) << what;
   else if (code == CMD_LOGIN)
      EXPECT_EQ(first.getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED) << what << ": no such user";
   else if ((code == CMD_PREPARE_2FA_CHALLENGE) || (code == CMD_VALIDATE_2FA_RESPONSE))
      EXPECT_EQ(first.getFieldAsUInt32(VID_RCC), RCC_OUT_OF_STATE_REQUEST) << what << ": no login waits for its second step";
   else if (code == CMD_GET_CONFIG_FOR_AGENT)
      EXPECT_EQ(first.getFieldAsInt16(VID_RCC), 1) << what << ": no configuration for the agent";
   else if (code == CMD_REGISTER_AGENT)
      EXPECT_EQ(first.getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED) << what << ": registration is off by default";
   else
      ADD_FAILURE() << what << ": no expected answer for this code";
}
} // namespace

class RequestDispatcherTest : public DispatchTest
{
 protected:
   void TearDown() override
   {
      DispatchTest::TearDown();
      EnterClusterMode(false);
      ClearServerFlag(AF_SHUTDOWN);
      ClearServerFlag(AF_SERVER_INITIALIZED);
   }
};

TEST_F(RequestDispatcherTest, GatesByStateAndCode)
{
   struct Case
   {
      const GateState &state;
      uint16_t code;
      GateOutcome outcome;
   };
   const Case cases[] = {
       {FRESH, CMD_GET_SERVER_INFO, GateOutcome::Served},
       {FRESH, CMD_REQUEST_ENCRYPTION, GateOutcome::Served},
       {FRESH, CMD_GET_CONFIG_FOR_AGENT, GateOutcome::Served},
       {FRESH, CMD_REGISTER_AGENT, GateOutcome::Served},
       {FRESH, CMD_LOGIN, GateOutcome::OutOfState},
       {FRESH, CMD_PREPARE_2FA_CHALLENGE, GateOutcome::OutOfState},
       {FRESH, CMD_VALIDATE_2FA_RESPONSE, GateOutcome::OutOfState},
       {FRESH, CMD_GET_OBJECTS, GateOutcome::Dropped},
       {FRESH, MODULE_ANSWERED_CODE, GateOutcome::Dropped},
       {ENCRYPTED, CMD_LOGIN, GateOutcome::Served},
       {ENCRYPTED, CMD_PREPARE_2FA_CHALLENGE, GateOutcome::Served},
       {ENCRYPTED, CMD_VALIDATE_2FA_RESPONSE, GateOutcome::Served},
       {ENCRYPTED, CMD_GET_OBJECTS, GateOutcome::Dropped},
       {ENCRYPTED, CMD_READ_AGENT_CONFIG_FILE, GateOutcome::Dropped},
       {LOGGED_IN, CMD_GET_OBJECTS, GateOutcome::Served},
       {LOGGED_IN, MODULE_ANSWERED_CODE, GateOutcome::Served},
       {LOGGED_IN_UNENCRYPTED, CMD_GET_OBJECTS, GateOutcome::OutOfState},
       {LOGGED_IN_UNENCRYPTED, CMD_GET_SERVER_INFO, GateOutcome::Served},
       {STANDBY_FRESH, CMD_GET_OBJECTS, GateOutcome::Dropped},
       {STANDBY_FRESH, CMD_LOGIN, GateOutcome::OutOfState},
       {STANDBY_FRESH, CMD_GET_SERVER_INFO, GateOutcome::Served},
       {STANDBY_FRESH, CMD_GET_CONFIG_FOR_AGENT, GateOutcome::Standby},
       {STANDBY_LOGGED_IN, CMD_LOGIN, GateOutcome::Standby},
       {STANDBY_LOGGED_IN, CMD_GET_OBJECTS, GateOutcome::Standby},
       {STANDBY_LOGGED_IN, MODULE_ANSWERED_CODE, GateOutcome::Standby},
       {STANDBY_LOGGED_IN, CMD_GET_SERVER_INFO, GateOutcome::Served},
       {STANDBY_LOGGED_IN, CMD_REQUEST_ENCRYPTION, GateOutcome::Served},
   };
   for (const Case &c : cases)
   {
      std::string what = std::string(c.state.name) + ", code " + std::to_string(c.code);
      EnterClusterMode(c.state.standby);
      SetServerFlag(AF_SERVER_INITIALIZED, !c.state.standby);
      RecordingClientSession s;
      s.enterState(c.state.authenticated, c.state.encrypted);
      s.dispatch(c.code, 41);
      std::vector<std::shared_ptr<OVCPMessage>> sent = s.sent();
      if (c.code != CMD_REQUEST_ENCRYPTION)
         EXPECT_EQ(s.getPendingRequests(), 0) << what << ": the pending count falls on every path";
      if (c.outcome == GateOutcome::Dropped)
      {
         EXPECT_TRUE(sent.empty()) << what << ": dropped without a reply";
         continue;
      }
      ASSERT_FALSE(sent.empty()) << what;
      EXPECT_EQ(sent[0]->getId(), 41u) << what;
      switch (c.outcome)
      {
      case GateOutcome::OutOfState:
         EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_RCC), RCC_OUT_OF_STATE_REQUEST) << what;
         break;
      case GateOutcome::Standby:
         EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_RCC), RCC_STANDBY_NODE) << what;
         EXPECT_TRUE(sent[0]->isFieldExist(VID_ACTIVE_SERVER_ADDRESS)) << what << ": where the client may go instead";
         break;
      default:
         ExpectServed(*sent[0], c.code, what);
         break;
      }
      EXPECT_TRUE(waitForIdle(s)) << what;
   }
   EXPECT_TRUE(takeOffered() == std::vector<uint16_t>({MODULE_ANSWERED_CODE})) << "only the served module code reached the module";
}

TEST_F(RequestDispatcherTest, CodesOutsideTheTableGoToTheModulesThenAreNotImplemented)
{
   session.enterState(true, true);
   struct Case
   {
      uint16_t code;
      bool offered;
      int64_t result; // -1: no reply
   };
   const Case cases[] = {
       {570, true, RCC_NOT_IMPLEMENTED},
       {0x4FFF, true, RCC_NOT_IMPLEMENTED},
       {MODULE_ANSWERED_CODE, true, RCC_SUCCESS},
       {0x1105, false, RCC_COMM_FAILURE}, // the reporting server's range, with no link to it
       {CMD_RS_UPLOAD_REPORT_DEFINITION, false, RCC_INVALID_ARGUMENT}, // a row of the table, with no file name
   };
   for (const Case &c : cases)
   {
      session.clearSent();
      session.dispatch(c.code);
      EXPECT_EQ(session.onlyResult(), c.result) << "code " << c.code;
      std::vector<uint16_t> offered = takeOffered();
      EXPECT_EQ(offered.size(), c.offered ? 1u : 0u) << "code " << c.code;
   }
}

TEST_F(RequestDispatcherTest, AModuleThatKeepsTheRequestOwnsIt)
{
   session.enterState(true, true);
   auto request = new OVCPMessage(MODULE_KEPT_CODE, 77);
   session.dispatch(request);
   EXPECT_TRUE(session.sent().empty()) << "the module answers when it is done";
   OVCPMessage *kept = takeKept();
   ASSERT_EQ(kept, request);
   EXPECT_EQ(kept->getId(), 77u) << "the dispatcher did not delete it";
   delete kept;
}

TEST_F(RequestDispatcherTest, OnceShutdownHasBegunNoModuleIsAsked)
{
   session.enterState(true, true);
   SetServerFlag(AF_SHUTDOWN);
   session.dispatch(MODULE_ANSWERED_CODE);
   EXPECT_EQ(session.onlyResult(), RCC_NOT_IMPLEMENTED);
   EXPECT_TRUE(takeOffered().empty());
}
