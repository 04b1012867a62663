// What a fresh connection to the client listener is served before
// encryption and login: the server information with a new challenge each
// time, and agent configurations, of which one address gets only a burst
// before it is held to one request a second.
#include "core-db-environment.h"
#include "ovcp-test-client.h"
#include "test-listener.h"

#include <sessions/agent-config-filters.h>
#include <sessions/agent-config-rate-limit.h>

#include <ovcore-kernel-components.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-dblock.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>
#include <ovshutdown.h>
#include <ovversion.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
class PreLoginTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      RegisterComponent(L"CORE");
      s_listener = StartTestClientListener(4);
   }
   static void TearDownTestSuite()
   {
      InitiateProcessShutdown();
      ThreadJoin(s_listener);
   }
   void SetUp() override { ASSERT_TRUE(client.connect(InetAddress::LOOPBACK, GetClientListenerPort())); }

   std::unique_ptr<OVCPMessage> request(uint16_t code, const std::function<void(OVCPMessage &)> &fill = nullptr)
   {
      OVCPMessage msg(code, 0);
      if (fill)
         fill(msg);
      return client.request(&msg);
   }

   static THREAD s_listener;
   OVCPTestClient client;
};

THREAD PreLoginTest::s_listener = INVALID_THREAD_HANDLE;

TEST_F(PreLoginTest, ServerInformationCarriesANewChallengeEachTime)
{
   ConfigDelete(L"Client.DefaultConsoleDateFormat");
   ASSERT_TRUE(ConfigWriteStr(L"Client.DefaultConsoleTimeFormat", L"hh:mm a", true));
   std::unique_ptr<OVCPMessage> first = request(CMD_GET_SERVER_INFO);
   std::unique_ptr<OVCPMessage> second = request(CMD_GET_SERVER_INFO);
   ASSERT_NE(first, nullptr);
   ASSERT_NE(second, nullptr);

   EXPECT_EQ(first->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(std::wstring(first->getFieldAsString(VID_SERVER_VERSION, nullptr, 0)), ORVANE_VERSION_STRING);
   EXPECT_EQ(first->getFieldAsUInt64(VID_SERVER_ID), g_serverId);
   EXPECT_EQ(first->getFieldAsUInt32(VID_PROTOCOL_VERSION), 62u);
   uint32_t versions[16];
   ASSERT_EQ(first->getFieldAsInt32Array(VID_PROTOCOL_COMPONENT_VERSIONS, 16, versions), 8u);
   EXPECT_EQ(std::vector<uint32_t>(versions, versions + 8), (std::vector<uint32_t>{62, 4, 1, 1, 1, 60, 2, 2}));
   EXPECT_EQ(std::wstring(first->getFieldAsString(VID_DATE_FORMAT, nullptr, 0)), L"dd.MM.yyyy");
   EXPECT_EQ(std::wstring(first->getFieldAsString(VID_TIME_FORMAT, nullptr, 0)), L"hh:mm a");
   EXPECT_EQ(std::wstring(first->getFieldAsString(VID_SHORT_TIME_FORMAT, nullptr, 0)), L"HH:mm");
   EXPECT_NE(std::wstring(first->getFieldAsString(VID_TIMEZONE, nullptr, 0)), L"");
   EXPECT_EQ(first->getFieldAsUInt32(VID_NUM_COMPONENTS), 1u);
   EXPECT_EQ(std::wstring(first->getFieldAsString(VID_LIST_BASE_2, nullptr, 0)), L"CORE");

   uint8_t challenges[2][256];
   ASSERT_EQ(first->getFieldAsBinary(VID_CHALLENGE, challenges[0], 256), 256u);
   ASSERT_EQ(second->getFieldAsBinary(VID_CHALLENGE, challenges[1], 256), 256u);
   EXPECT_NE(memcmp(challenges[0], challenges[1], 256), 0) << "a certificate login signs the challenge of the last answer";
   ConfigDelete(L"Client.DefaultConsoleTimeFormat");
}

// Every request runs the filter scripts, so a peer that has not logged in
// gets a burst, then no more than the refill.
TEST_F(PreLoginTest, AgentConfigurationRequestsFromOneAddressAreLimited)
{
   ClearTables({L"agent_configs"});
   ExecuteSQL(L"INSERT INTO agent_configs (config_id,config_name,config_file,config_filter,sequence_number) "
              L"VALUES (1,'all','Server=x','return true;',1)");
   InvalidateAgentConfigFilters();

   std::vector<int16_t> results;
   auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < 3 * AGENT_CONFIG_REQUEST_BURST; i++)
   {
      std::unique_ptr<OVCPMessage> reply = request(CMD_GET_CONFIG_FOR_AGENT, [](OVCPMessage &msg) { msg.setField(VID_PLATFORM_NAME, L"Linux-x64"); });
      ASSERT_NE(reply, nullptr);
      results.push_back(reply->getFieldAsInt16(VID_RCC));
   }
   auto elapsedSeconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
   for (int i = 0; i < AGENT_CONFIG_REQUEST_BURST; i++)
      EXPECT_EQ(results[i], 0) << "request " << i << " of the burst";
   int served = static_cast<int>(std::count(results.begin(), results.end(), 0));
   EXPECT_LE(served, AGENT_CONFIG_REQUEST_BURST + elapsedSeconds + 1) << "beyond the burst, one a second";
   EXPECT_EQ(results.back(), 1) << "the last of a quick burst is refused";
}

TEST(AgentConfigRateLimit, EachAddressHasItsOwnBucketThatRefills)
{
   InetAddress first = InetAddress::parse(L"192.0.2.10");
   InetAddress second = InetAddress::parse(L"192.0.2.11");
   int64_t now = 1000000;
   for (int i = 0; i < AGENT_CONFIG_REQUEST_BURST; i++)
      EXPECT_TRUE(AdmitAgentConfigRequest(first, now)) << i;
   EXPECT_FALSE(AdmitAgentConfigRequest(first, now));
   EXPECT_TRUE(AdmitAgentConfigRequest(second, now)) << "another address is not held back";
   EXPECT_FALSE(AdmitAgentConfigRequest(first, now + 500));
   EXPECT_TRUE(AdmitAgentConfigRequest(first, now + 1000)) << "one more a second";
   EXPECT_FALSE(AdmitAgentConfigRequest(first, now + 1000));
}
} // namespace
