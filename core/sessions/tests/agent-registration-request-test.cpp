// Agents registering themselves: off unless "Agent.EnableRegistration"
// allows it; an unknown peer address is handed to discovery once, free of
// the discovery filters, a known node gets a full configuration poll soon
// instead.
#include "agent-config-fixture.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-topology-discovery-queue.h>
#include <ovcore-topology-discovery.h>
#include <ovthreadpool.h>

#include <memory>
#include <mutex>
#include <vector>

namespace
{
// Stands in for stage 1, keeping what registration hands to discovery.
std::mutex s_heldLock;
std::vector<std::unique_ptr<DiscoveredAddress>> s_held;

void HoldRecord(DiscoveredAddress *record)
{
   std::lock_guard<std::mutex> guard(s_heldLock);
   s_held.emplace_back(record);
}
} // namespace

class AgentRegistrationTest : public AgentRequestTest
{
 protected:
   void SetUp() override
   {
      AgentRequestTest::SetUp();
      m_pool = ThreadPoolCreate(L"DISCOVERY", 1, 1);
      SetDiscoveryStage1Job(HoldRecord);
   }
   void TearDown() override
   {
      SetDiscoveryStage1Job(nullptr);
      if (m_pool != nullptr)
         ThreadPoolDestroy(m_pool);
      ClearDiscoveryQueues();
      s_held.clear();
      ConfigDelete(L"Agent.EnableRegistration");
      AgentRequestTest::TearDown();
   }
   static size_t heldCount()
   {
      std::lock_guard<std::mutex> guard(s_heldLock);
      return s_held.size();
   }
   ThreadPool *m_pool = nullptr;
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
   EXPECT_EQ(registerFrom(L"10.77.0.6"), RCC_SUCCESS);
   EXPECT_EQ(registerFrom(L"10.77.0.6"), RCC_SUCCESS);
   EXPECT_TRUE(IsDiscoveredAddressQueued(0, Address(L"10.77.0.6")));
   ThreadPoolDestroy(m_pool);
   m_pool = nullptr;
   ASSERT_EQ(heldCount(), 1u) << "an address is handed to discovery once";
   EXPECT_EQ(s_held[0]->sourceType, DA_SRC_AGENT_REGISTRATION);
   EXPECT_TRUE(s_held[0]->ignoreFilter) << "the discovery filters do not apply to a registering agent";
}
