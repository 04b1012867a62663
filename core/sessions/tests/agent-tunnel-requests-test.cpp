// The tunnel bind and unbind requests of a session without a socket on a
// real agent tunnel: a test agent waiting unbound on the tunnel listener is
// bound to a node through the request, answers the certificate exchange,
// comes back attached with the issued certificate, and is cut off when the
// node's tunnel is unbound; both changes are audited.
#include "agent-tunnel-fixture.h"
#include "recording-client-session.h"

#include <ovcore-security-system-rights.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <future>

namespace
{
class AgentTunnelRequestTest : public AgentTunnelFixture
{
 protected:
   RecordingClientSession session;

   void SetUp() override
   {
      AgentTunnelFixture::SetUp();
      session.setUserForTest(0, SYSTEM_ACCESS_FULL);
      session.enterState(true, true);
   }

   // The result code of the request's only reply.
   uint32_t request(uint16_t code, const std::function<void(OVCPMessage &)> &fill)
   {
      session.clearSent();
      auto msg = new OVCPMessage(code, 9);
      fill(*msg);
      session.dispatch(msg);
      std::vector<std::shared_ptr<OVCPMessage>> sent = session.sent();
      EXPECT_EQ(sent.size(), 1u) << "code " << code;
      return sent.empty() ? 0xFFFFFFFF : sent.back()->getFieldAsUInt32(VID_RCC);
   }
};

TEST_F(AgentTunnelRequestTest, NodeIsBoundToAWaitingTunnelAndUnboundAgain)
{
   Agent *agent = connect();
   ASSERT_NE(agent, nullptr);
   uint32_t tunnelId = unboundTunnelId();
   ASSERT_NE(tunnelId, 0u);
   uint32_t nodeId = node->getId();

   auto bind = std::async(std::launch::async,
                          [&]
                          {
                             return request(CMD_BIND_AGENT_TUNNEL,
                                            [&](OVCPMessage &m)
                                            {
                                               m.setField(VID_TUNNEL_ID, tunnelId);
                                               m.setField(VID_NODE_ID, nodeId);
                                               m.setField(VID_CERT_MAPPING_METHOD, static_cast<uint16_t>(MAP_CERTIFICATE_BY_SUBJECT));
                                            });
                          });
   OVCPMessage issued;
   EXPECT_EQ(answerBind(agent, "request-bound", &issued), static_cast<uint32_t>(ERR_SUCCESS));
   ASSERT_EQ(bind.get(), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(node->getTunnelId(), issued.getFieldAsGUID(VID_TUNNEL_GUID));
   EXPECT_NE(agent->tunnel.waitForMessage(CMD_RESET_TUNNEL, 0, 5000), nullptr);
   agent->tunnel.drop();

   Agent *reconnected = connect("request-bound");
   ASSERT_NE(reconnected, nullptr);
   EXPECT_TRUE(isBound(reconnected));
   EXPECT_NE(GetTunnelForNode(nodeId), nullptr);

   EXPECT_EQ(request(CMD_UNBIND_AGENT_TUNNEL, [&](OVCPMessage &m) { m.setField(VID_NODE_ID, nodeId); }), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(node->getTunnelId().isNull());
   EXPECT_TRUE(reconnected->tunnel.waitForEnd(5000)) << "the node's tunnel is shut down";
   EXPECT_TRUE(WaitUntil([nodeId] { return GetTunnelForNode(nodeId) == nullptr; }));

   std::vector<RecordedAuditRecord> audit = session.audit();
   ASSERT_EQ(audit.size(), 2u);
   EXPECT_EQ(audit[0].text, L"Agent tunnel bound to node");
   EXPECT_EQ(audit[1].text, L"Agent tunnel unbound from node");
   EXPECT_TRUE(audit[0].success && audit[1].success);
}
} // namespace
