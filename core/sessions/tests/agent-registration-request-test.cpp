// Agents registering themselves: off unless "Agent.EnableRegistration"
// allows it; an unknown peer address is queued for new-node processing
// once, a known node gets a full configuration poll soon instead.
#include "agent-config-fixture.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-topology-discovery-queue.h>
#include <ovcore-topology-discovery.h>

class AgentRegistrationTest : public AgentRequestTest
{
 protected:
   void TearDown() override
   {
      ConfigDelete(L"Agent.EnableRegistration");
      AgentRequestTest::TearDown();
   }
   // The peer address is only the session's label: nothing is sent to it.
   uint32_t registerFrom(const wchar_t *peer)
   {
      RecordingClientSession agentSession(0, Address(peer));
      return request(agentSession, CMD_REGISTER_AGENT, 0, [](OVCPMessage &m) { m.setField(VID_ZONE_UIN, static_cast<int32_t>(0)); })
          ->getFieldAsUInt32(VID_RCC);
   }
};

TEST_F(AgentRegistrationTest, AKnownNodeIsPolledInFullSoonAndNothingIsQueued)
{
   auto node = Insert(std::make_shared<Node>(L"registered", Address(L"10.77.0.5"), 0));
   node->clearRuntimeFlags(NDF_RECHECK_CAPABILITIES | NDF_CONFIGURATION_POLL_FORCED);

   EXPECT_EQ(registerFrom(L"10.77.0.5"), RCC_ACCESS_DENIED) << "registration is off by default";
   EXPECT_EQ(node->getRuntimeFlags() & (NDF_RECHECK_CAPABILITIES | NDF_CONFIGURATION_POLL_FORCED), 0u);

   ASSERT_TRUE(ConfigWriteStr(L"Agent.EnableRegistration", L"1", true));
   EXPECT_EQ(registerFrom(L"10.77.0.5"), RCC_SUCCESS);
   EXPECT_NE(node->getRuntimeFlags() & NDF_RECHECK_CAPABILITIES, 0u) << "the next configuration poll is a full one";
   EXPECT_NE(node->getRuntimeFlags() & NDF_CONFIGURATION_POLL_FORCED, 0u) << "and it comes soon";
   EXPECT_FALSE(IsDiscoveredAddressQueued(0, Address(L"10.77.0.5")));
}

TEST_F(AgentRegistrationTest, AnUnknownAddressIsQueuedOnceAndOnlyWhenAllowed)
{
   EXPECT_EQ(registerFrom(L"10.77.0.6"), RCC_ACCESS_DENIED);
   EXPECT_FALSE(IsDiscoveredAddressQueued(0, Address(L"10.77.0.6"))) << "nothing queued while registration is off";

   ASSERT_TRUE(ConfigWriteStr(L"Agent.EnableRegistration", L"1", true));
   uint32_t before = GetDiscoveryPollerQueueSize();
   EXPECT_EQ(registerFrom(L"10.77.0.6"), RCC_SUCCESS);
   EXPECT_EQ(registerFrom(L"10.77.0.6"), RCC_SUCCESS);
   EXPECT_TRUE(IsDiscoveredAddressQueued(0, Address(L"10.77.0.6")));
   EXPECT_EQ(GetDiscoveryPollerQueueSize(), before + 1) << "an address is queued once";
}
