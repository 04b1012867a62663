// The user sessions of a node's host, asked from the test agent: every
// field of a session block at its place, the agent's refusal mapped to a
// result code, a node without an agent, and the audited refusal of a user
// who may not read the node.
#include "agent-config-fixture.h"

#include <ovsrv-agent-errors.h>

namespace
{
// The returned string copies the characters out of the local buffer before that buffer goes away.
// The buffer holds 255 characters and a terminator, which limits the texts these tests can
// compare.
std::wstring Text(const OVCPMessage &msg, uint32_t field)
{
   wchar_t text[256];
   return msg.getFieldAsString(field, text, 256);
}
} // namespace

using UserSessionsRequestTest = AgentRequestTest;

TEST_F(UserSessionsRequestTest, EachSessionFillsItsBlockOfSixtyFourFields)
{
   auto node = agentNode();
   std::shared_ptr<OVCPMessage> reply = request(CMD_GET_USER_SESSIONS, node->getId());
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   ASSERT_EQ(reply->getFieldAsUInt32(VID_NUM_SESSIONS), 3u);

   // Blocks start at VID_LIST_BASE and lie 64 fields apart, so the session at index 1 starts at
   // +64 and the one at index 2 at +128. Every offset below counts from the start of its own
   // block, and offsets 0 to 14 are checked.
   const uint32_t second = VID_LIST_BASE + 64;
   EXPECT_EQ(reply->getFieldAsUInt32(second), 2u);
   EXPECT_EQ(Text(*reply, second + 1), L"bob");
   EXPECT_EQ(Text(*reply, second + 2), L"rdp-tcp#1");
   EXPECT_EQ(reply->getFieldAsInt16(second + 3), 0) << "inactive";
   EXPECT_EQ(Text(*reply, second + 4), L"bobpc");
   EXPECT_EQ(reply->getFieldAsInetAddress(second + 5), InetAddress::parse(L"10.0.0.7"));
   EXPECT_EQ(reply->getFieldAsInt32(second + 6), 1600);
   EXPECT_EQ(reply->getFieldAsInt32(second + 7), 900);
   EXPECT_EQ(reply->getFieldAsInt32(second + 8), 32);
   EXPECT_EQ(reply->getFieldAsInt64(second + 9), 1700000200);
   EXPECT_EQ(reply->getFieldAsInt64(second + 10), 1700000300);
   EXPECT_EQ(reply->getFieldAsInt64(second + 11), 60);
   EXPECT_EQ(reply->getFieldAsInt64(second + 12), 777);
   EXPECT_EQ(reply->getFieldAsInt32(second + 13), 1);
   EXPECT_EQ(Text(*reply, second + 14), L"RDP-Tcp#1");
   EXPECT_EQ(reply->getFieldAsInt32(VID_LIST_BASE + 128 + 13), -1) << "no session agent on the third";
}

TEST_F(UserSessionsRequestTest, AnAgentsRefusalOrNoAgentAnswersWithItsCode)
{
   // The option holds the agent error as decimal text and is set before the node is asked. The
   // expected result goes through AgentErrorToRCC as well, so this test checks that the mapping is
   // applied, not which code it yields.
   agent.config().options["table:System.ActiveUserSessions"] = std::to_string(ERR_ACCESS_DENIED);
   auto node = agentNode();
   EXPECT_EQ(request(CMD_GET_USER_SESSIONS, node->getId())->getFieldAsUInt32(VID_RCC), AgentErrorToRCC(ERR_ACCESS_DENIED));

   auto silent = Insert(std::make_shared<Node>(L"no-agent", InetAddress::parse(L"10.90.0.1"), 0));
   EXPECT_EQ(request(CMD_GET_USER_SESSIONS, silent->getId())->getFieldAsUInt32(VID_RCC), RCC_NO_CONNECTION_TO_AGENT);
}

TEST_F(UserSessionsRequestTest, AUserWhoMayNotReadTheNodeIsRefusedAndAudited)
{
   auto node = agentNode();
   // The session is put in the authenticated and encrypted state, so what is left to refuse it is
   // the access check on the node.
   RecordingClientSession stranger(4711);
   stranger.enterState(true, true);
   EXPECT_EQ(request(stranger, CMD_GET_USER_SESSIONS, node->getId())->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   std::vector<RecordedAuditRecord> audit = stranger.audit();
   // The size is asserted, not just expected, because the lines below index the first record.
   ASSERT_EQ(audit.size(), 1u);
   EXPECT_FALSE(audit[0].success);
   EXPECT_EQ(audit[0].text, L"Access denied on reading user session list");
}
