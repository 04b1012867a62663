// The object-scoped reads beside history and last values: a metric read
// now from the test agent on 127.0.0.1 with the answers its refusals map
// to, the metric catalogues and the performance view.
#include "datacoll-fixture.h"
#include "test-agent.h"

#include <ovcore-classes-container.h>

#include <ovsrv-agent-errors.h>

#include <csignal>
#include <string>

namespace
{
// Adds a test agent to the shared fixture. It runs only in tests that call startAgentNode().
class ObjectDataApiTest : public DataCollectionApiTest
{
 protected:
   void SetUp() override
   {
      // Writing to a connection the other end has closed raises SIGPIPE, which by default ends the
      // process. Ignored, it turns into an ordinary write error. The setting holds for the whole
      // process and is not put back.
      signal(SIGPIPE, SIG_IGN);
      DataCollectionApiTest::SetUp();
   }
   void TearDown() override
   {
      // Runs for tests that never started the agent as well, and comes before the object store is
      // emptied.
      agent.stop();
      DataCollectionApiTest::TearDown();
   }

   // A node on 127.0.0.1 whose agent is the test agent; the reader may read
   // through it.
   std::shared_ptr<Node> startAgentNode()
   {
      // Started first, because the node is given the port the agent reports. The capability is set
      // by hand, so no poll is needed before the node counts as having an agent.
      EXPECT_TRUE(agent.start());
      auto agentNode = Insert(std::make_shared<Node>(L"agent-node", InetAddress::LOOPBACK, 0));
      agentNode->setCapabilities(NC_IS_NATIVE_AGENT);
      agentNode->setAgentPort(agent.port());
      agentNode->setUserAccess(reader.id, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_AGENT);
      return agentNode;
   }

   TestAgent agent;
};
} // namespace

TEST_F(ObjectDataApiTest, AMetricIsReadNowFromItsSource)
{
   // Set before the agent starts. A "value:" option gives the metric's answer, a "metric:" option
   // the error code it is refused with.
   agent.config().options["value:Test.Answer"] = "42";
   agent.config().options["metric:Test.Refused"] = std::to_string(ERR_NO_SUCH_INSTANCE);
   auto agentNode = startAgentNode();
   // May read the node but lacks OBJECT_ACCESS_READ_AGENT, which alone accounts for the 403 below.
   ApiUser agentless = NewUser();
   agentNode->setUserAccess(agentless.id, OBJECT_ACCESS_READ);
   auto box = Insert(std::make_shared<Container>(L"box"));
   box->setUserAccess(reader.id, OBJECT_ACCESS_READ);
   struct Case
   {
      const char *label;
      const ApiUser &user;
      uint32_t objectId;
      std::string query;
      int status;
      const char *text; // the value, or the reason
   };
   // The cases also fix the order of the checks: an unknown origin on an object that does not
   // exist answers 400 "Invalid origin", so the origin is judged before the object is looked up.
   // An empty origin counts as a missing one.
   const Case cases[] = {
       {"agent metric", reader, agentNode->getId(), "?origin=agent&name=Test.Answer", 200, "42"},
       {"origin in capitals", reader, agentNode->getId(), "?origin=AGENT&name=System.Hostname", 200, "test-host"},
       {"unknown metric", reader, agentNode->getId(), "?origin=agent&name=No.Such.Metric", 404, "Metric is not supported"},
       {"no such instance", reader, agentNode->getId(), "?origin=agent&name=Test.Refused", 404, "No such instance"},
       {"without the agent right", agentless, agentNode->getId(), "?origin=agent&name=Test.Answer", 403, ""},
       {"no name", reader, agentNode->getId(), "?origin=agent", 400, "Both origin and name query parameters are required"},
       {"empty origin", reader, agentNode->getId(), "?origin=&name=x", 400, "Both origin and name query parameters are required"},
       {"unknown origin of no object", reader, 99999999, "?origin=carrier-pigeon&name=x", 400, "Invalid origin"},
       {"no such object", reader, 99999999, "?origin=agent&name=x", 404, ""},
       {"no data collection", reader, box->getId(), "?origin=agent&name=x", 400, "Object is not data collection target"},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Get(c.user, ObjectPath(c.objectId, "query-metric") + c.query);
      EXPECT_EQ(reply.status, c.status) << c.label;
      // A success is compared by its value and a refusal by its reason, which is empty for the
      // plain 403 and 404.
      EXPECT_EQ((c.status == 200) ? Text(reply.json.get(), "value") : Reason(reply), c.text) << c.label;
   }
}

TEST_F(ObjectDataApiTest, CataloguesComeFromNodesOnly)
{
   auto box = Insert(std::make_shared<Container>(L"box"));
   box->setUserAccess(reader.id, OBJECT_ACCESS_READ);

   // No agent was set up for this node, so the test checks that the arrays are there and not what
   // they hold.
   ApiReply agentMetrics = Get(reader, ObjectPath(node->getId(), "available-metrics/agent"));
   ASSERT_EQ(agentMetrics.status, 200) << agentMetrics.body;
   for (const char *part : {"metrics", "tables", "lists"})
      EXPECT_TRUE(json_is_array(json_object_get(agentMetrics.json.get(), part))) << part;
   ApiReply driverMetrics = Get(reader, ObjectPath(node->getId(), "available-metrics/device-driver"));
   ASSERT_EQ(driverMetrics.status, 200) << driverMetrics.body;
   EXPECT_TRUE(json_is_array(json_object_get(driverMetrics.json.get(), "metrics")));
   // A driver's catalogue has metrics only: the member must be absent, not an empty array.
   EXPECT_EQ(json_object_get(driverMetrics.json.get(), "tables"), nullptr);

   // The container is readable for this user, so the refusal comes from its type and not from
   // access rights.
   ApiReply none = Get(reader, ObjectPath(box->getId(), "available-metrics/agent"));
   EXPECT_EQ(none.status, 400);
   EXPECT_EQ(Reason(none), "Object does not provide metric lists");
}

// Two items are added but only the one whose settings enable it may be listed.
TEST_F(ObjectDataApiTest, ThePerformanceViewListsItsItems)
{
   auto charted = AddItem(node, L"Charted");
   AddItem(node, L"Plain");
   json_t *settings = json_pack("{s:s}", "perfTabSettings", "<config><enabled>true</enabled><title>Load</title></config>");
   EXPECT_EQ(charted->updateFromJSON(settings, false), static_cast<uint32_t>(RCC_SUCCESS));
   // json_pack returned a reference owned by the test, which is released once the item has read
   // the settings.
   json_decref(settings);
   Collect(node, charted, L"3", EPOCH);

   ApiReply reply = Get(reader, ObjectPath(node->getId(), "performance-view"));
   ASSERT_EQ(reply.status, 200) << reply.body;
   json_t *dcis = json_object_get(reply.json.get(), "dcis");
   ASSERT_EQ(json_array_size(dcis), 1u) << reply.body;
   EXPECT_EQ(json_integer_value(json_object_get(json_array_get(dcis, 0), "id")), charted->getId());
}
