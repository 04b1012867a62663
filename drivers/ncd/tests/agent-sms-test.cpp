// The agent SMS driver against the test agent: the arguments of "SMS.Send" in their order
// over an encrypted link with the shared secret, a server key made for the send when the
// key file is missing, and the results of an agent without the action, one that lets the
// action time out and one that is not there.
#include "ncd-peers.h"

#include "log-capture.h"
#include "test-agent-actions.h"
#include "test-agent.h"

#include <gtest/gtest.h>

namespace
{
class AgentSmsTest : public ::testing::Test
{
 protected:
   void SetUp() override
   {
      m_agent.config().secret = "sms-secret";
      m_agent.config().requireEncryption = true;
      ASSERT_TRUE(m_agent.start());
   }

   std::unique_ptr<NCDriver> driver(const std::string &extra = "")
   {
      return MakeDriver(L"OVAgent", "[OVAgent]\nHostname = 127.0.0.1\nPort = " + std::to_string(m_agent.port()) +
                                        "\nSecret = sms-secret\nKeyFile = " + TestFolder() + "/no-such-key\n" + extra);
   }

   TestAgent m_agent;
};
} // namespace

TEST_F(AgentSmsTest, TheActionTakesRecipientThenTextWithAGeneratedKey)
{
   auto sms = driver();
   ASSERT_NE(sms, nullptr);
   size_t before = TestAgentSentSms().size();
   for (const char *text : {"r1 down", "r1 up"})
   {
      TestMessage message("+4412345", nullptr, text);
      EXPECT_EQ(sms->send(message.record), 0);
   }
   auto sent = TestAgentSentSms();
   ASSERT_EQ(sent.size(), before + 2);
   EXPECT_EQ(sent[before], std::make_pair(std::wstring(L"+4412345"), std::wstring(L"r1 down")));
   EXPECT_EQ(sent[before + 1].second, L"r1 up");
}

TEST_F(AgentSmsTest, FailuresAreFinalButATimeOutIsRetried)
{
   LogCapture log(9);
   m_agent.config().options["sms"] = "absent";
   TestMessage message("+1", nullptr, "x");
   EXPECT_EQ(driver()->send(message.record), -1);
   EXPECT_TRUE(log.contains(L"Agent action execution result: 404 (Unknown metric)")) << log.dump();

   m_agent.config().options["sms"] = "hang";
   EXPECT_EQ(driver("Timeout = 0\n")->send(message.record), 30);

   EXPECT_EQ(MakeDriver(L"OVAgent", "[OVAgent]\nHostname = 127.0.0.1\nPort = " + std::to_string(m_agent.port()) +
                                        "\nSecret = wrong\nKeyFile = " + TestFolder() + "/no-such-key\n")
                 ->send(message.record),
             -1);
   uint16_t closedPort = m_agent.port();
   m_agent.stop();
   EXPECT_EQ(MakeDriver(L"OVAgent", "[OVAgent]\nHostname = 127.0.0.1\nPort = " + std::to_string(closedPort) + "\n")->send(message.record), -1);
}
