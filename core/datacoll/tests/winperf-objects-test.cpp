// The Windows performance objects of a node read from the test agent's PDH
// lists and written one after another into a client message, as the node
// writes its catalogue: objects whose counters cannot be read are left out,
// and an agent without the lists gives no catalogue.
#include "dc-test-fixture.h"
#include "log-capture.h"
#include "test-agent.h"

#include <ovcore-dc-services-winperf.h>

#include <ovcp.h>
#include <ovsrv-agent-connection.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace
{
class WinPerfObjectsTest : public DataCollectionTest
{
 protected:
   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      DataCollectionTest::SetUp();
   }
   void TearDown() override
   {
      agentNode.reset();
      DataCollectionTest::TearDown();
      agent.stop();
   }

   std::shared_ptr<Node> startAgentNode()
   {
      EXPECT_TRUE(agent.start());
      agentNode = Insert(std::make_shared<Node>(L"win-node", Address(L"127.0.0.1"), 0));
      agentNode->setCapabilities(NC_IS_NATIVE_AGENT);
      agentNode->setAgentPort(agent.port());
      return agentNode;
   }

   TestAgent agent;
   std::shared_ptr<Node> agentNode;
};

std::wstring Text(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t text[256] = L"";
   return msg.getFieldAsString(fieldId, text, 256);
}
} // namespace

TEST_F(WinPerfObjectsTest, TheCatalogueReachesTheClientWithoutObjectsTheAgentCannotDescribe)
{
   LogCapture log;
   auto node = startAgentNode();
   std::shared_ptr<AgentConnectionEx> connection = node->getAgentConnection();
   ASSERT_NE(connection, nullptr);
   std::unique_ptr<ObjectArray<WinPerfObject>> objects(WinPerfObject::getWinPerfObjectsFromNode(node.get(), connection.get()));
   ASSERT_NE(objects, nullptr);
   EXPECT_TRUE(log.contains(L"WinPerfObject::getWinPerfObjectsFromNode(win-node [" + std::to_wstring(node->getId()) +
                            L"]): cannot read data for object \"Broken\""));
   ASSERT_EQ(objects->size(), 2);
   OVCPMessage msg;
   uint32_t fieldId = 0x10000000;
   for (int i = 0; i < objects->size(); i++)
      fieldId = objects->get(i)->fillMessage(&msg, fieldId);
   EXPECT_EQ(fieldId, 0x1000000Fu);

   const uint32_t base = 0x10000000;
   EXPECT_EQ(Text(msg, base), L"Processor");
   EXPECT_EQ(msg.getFieldAsInt32(base + 1), 5);
   EXPECT_EQ(msg.getFieldAsInt32(base + 2), 2);
   EXPECT_EQ(Text(msg, base + 3), L"% Processor Time");
   EXPECT_EQ(Text(msg, base + 7), L"DPC Rate");
   EXPECT_EQ(Text(msg, base + 8), L"0");
   EXPECT_EQ(Text(msg, base + 9), L"_Total");

   const uint32_t memory = 0x1000000A;
   EXPECT_EQ(Text(msg, memory), L"Memory");
   EXPECT_EQ(msg.getFieldAsInt32(memory + 1), 2);
   EXPECT_EQ(msg.getFieldAsInt32(memory + 2), 0);
   EXPECT_EQ(Text(msg, memory + 4), L"Pages/sec");
   EXPECT_FALSE(msg.isFieldExist(memory + 5)) << "the last object takes 5 ids";
}

TEST_F(WinPerfObjectsTest, AnAgentWithoutTheListsGivesNoCatalogueAndSaysWhichNode)
{
   agent.config().options["list:PDH.Objects"] = "404";
   LogCapture log;
   auto node = startAgentNode();
   std::shared_ptr<AgentConnectionEx> connection = node->getAgentConnection();
   ASSERT_NE(connection, nullptr);
   EXPECT_EQ(WinPerfObject::getWinPerfObjectsFromNode(node.get(), connection.get()), nullptr);
   EXPECT_TRUE(log.contains(L"WinPerfObject::getWinPerfObjectsFromNode(win-node [" + std::to_wstring(node->getId()) +
                            L"]): cannot read PDH.Objects list"));
}
