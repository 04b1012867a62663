// The metric catalogue clients are offered: a node's catalogue read from
// the test agent, the union over all nodes for templates and clusters in
// client messages and JSON, and which objects have which catalogue.
#include "dc-test-fixture.h"
#include "json-text.h"
#include "netobj-test-messages.h"
#include "test-agent.h"

#include <ovcore-classes-chassis.h>
#include <ovcore-classes-container.h>
#include <ovcore-classes-sensor.h>
#include <ovcore-classes-template.h>
#include <ovcore-datacoll-catalogue.h>
#include <ovcore-nodes-metric-catalogue.h>
#include <ovcore-datacoll-table.h>

#include <ovcp.h>
#include <ovcp-fields.h>
#include <ovjson.h>
#include <ovsrv-agent-errors.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Names of the metric definitions from the list base, three ids each.
std::vector<std::wstring> MetricNames(const OVCPMessage &msg)
{
   std::vector<std::wstring> names;
   // Definition i takes the three fields from VID_LIST_BASE + 3 * i: name, description at +1, data
   // type at +2. For the second metric the name is at +3 and the description at +4, which is how
   // the tests below address single fields.
   for (int i = 0; i < msg.getFieldAsInt32(VID_NUM_PARAMETERS); i++)
      names.push_back(StringField(msg, VID_LIST_BASE + 3 * i));
   return names;
}

// Each test starts with agentNode holding what the test agent reported: two metrics, two tables
// and two lists. The expected counts in the tests rest on that.
class CatalogueTest : public DataCollectionTest
{
 protected:
   void SetUp() override
   {
      // Writing to a socket whose peer has gone raises SIGPIPE, which by default ends the process.
      // Tests here stop the agent while its node still exists, so the signal is ignored and such a
      // write fails with an ordinary error.
      signal(SIGPIPE, SIG_IGN);
      DataCollectionTest::SetUp();
      // The agent must run before the node is given its port and asked to read the catalogue. A
      // failed ASSERT in SetUp makes gtest skip the test body, so no test runs on a node without a
      // catalogue.
      ASSERT_TRUE(agent.start());
      agentNode = Insert(std::make_shared<Node>(L"agent-node", Address(L"127.0.0.1"), 0));
      agentNode->setAgentPort(agent.port());
      ASSERT_EQ(agentNode->readAgentCatalogue(), static_cast<uint32_t>(ERR_SUCCESS));
   }

   void TearDown() override
   {
      // The fixture lets go of its node before the base class tears down, so this reference does
      // not keep the node alive past that; the agent stops last.
      agentNode.reset();
      DataCollectionTest::TearDown();
      agent.stop();
   }

   // A node after agentNode in the index, whose agent reports the metrics
   // given; its list and table catalogues are empty.
   std::shared_ptr<Node> laterNode(std::vector<std::pair<const wchar_t *, const wchar_t *>> metrics)
   {
      auto later = Insert(std::make_shared<Node>(L"later", Address(L"10.7.0.9"), 0));
      // The array owns the definitions added to it. They are all of string type, so callers give
      // just names and descriptions.
      auto parameters = new ObjectArray<AgentParameterDefinition>(8, 8, Ownership::True);
      for (const auto &m : metrics)
         parameters->add(new AgentParameterDefinition(m.first, m.second, DCI_DATA_TYPE_STRING));
      later->setAgentCatalogue(parameters, new ObjectArray<AgentListDefinition>(0, 8, Ownership::True),
                               new ObjectArray<AgentTableDefinition>(0, 8, Ownership::True));
      return later;
   }

   TestAgent agent;
   std::shared_ptr<Node> agentNode;
};

TEST_F(CatalogueTest, ANodeWritesTheCatalogueItsAgentReported)
{
   OVCPMessage msg;
   agentNode->writeParamListToMessage(&msg, DCI_ORIGIN_AGENT, CATALOGUE_METRICS | CATALOGUE_TABLES);
   EXPECT_EQ(MetricNames(msg), (std::vector<std::wstring>{L"Agent.Version", L"System.Uptime"}));
   EXPECT_EQ(StringField(msg, VID_LIST_BASE + 1), L"Agent's version");
   EXPECT_EQ(msg.getFieldAsInt16(VID_LIST_BASE + 2), DCI_DATA_TYPE_STRING);
   EXPECT_EQ(StringField(msg, VID_LIST_BASE + 4), L"System.Uptime") << "a metric without a description is described by its name";
   ASSERT_EQ(msg.getFieldAsInt32(VID_NUM_TABLES), 2);
   // Table records differ in length, so there is no fixed stride: the first field of a record
   // holds the distance to the next one. Within a record the name is at +1 and the instance
   // columns, joined by a bar, at +3.
   uint32_t secondTable = VID_LIST_BASE_4 + msg.getFieldAsUInt32(VID_LIST_BASE_4);
   EXPECT_EQ(StringField(msg, VID_LIST_BASE_4 + 1), L"Net.Interfaces");
   EXPECT_EQ(StringField(msg, secondTable + 1), L"System.ActiveUserSessions");
   EXPECT_EQ(StringField(msg, secondTable + 3), L"ID|USER_NAME");

   OVCPMessage lists;
   agentNode->writeListListToMessage(&lists);
   ASSERT_EQ(lists.getFieldAsInt32(VID_NUM_LISTS), 2);
   EXPECT_EQ(StringField(lists, VID_LIST_BASE_2), L"Net.ArpCache");
   EXPECT_EQ(StringField(lists, VID_LIST_BASE_2 + 1), L"ARP cache");
   // List records are ten fields apart, with the name first and the description at +1, so the
   // second list starts at +10.
   EXPECT_EQ(StringField(lists, VID_LIST_BASE_2 + 10), L"Net.InterfaceList");

   OVCPMessage tablesOnly;
   // The flags choose the sections: without CATALOGUE_METRICS the metric count reads 0, while both
   // tables are still written.
   agentNode->writeParamListToMessage(&tablesOnly, DCI_ORIGIN_AGENT, CATALOGUE_TABLES);
   EXPECT_EQ(tablesOnly.getFieldAsInt32(VID_NUM_PARAMETERS), 0);
   EXPECT_EQ(tablesOnly.getFieldAsInt32(VID_NUM_TABLES), 2);

   OVCPMessage driver;
   agentNode->writeParamListToMessage(&driver, DCI_ORIGIN_DEVICE_DRIVER, CATALOGUE_METRICS | CATALOGUE_TABLES);
   // The presence check tells a count written as zero from a count left out, which the value read
   // on the next line would not show.
   EXPECT_TRUE(driver.isFieldExist(VID_NUM_PARAMETERS));
   EXPECT_EQ(driver.getFieldAsInt32(VID_NUM_PARAMETERS), 0);
   EXPECT_EQ(driver.getFieldAsInt32(VID_NUM_TABLES), 0) << "device drivers have no tables";
}

TEST_F(CatalogueTest, AFailedReadKeepsTheCatalogue)
{
   // With the agent gone the second read must fail, and the two metrics read in SetUp must survive
   // it: a failed read may not replace the catalogue with an empty one.
   agent.stop();
   EXPECT_NE(agentNode->readAgentCatalogue(), static_cast<uint32_t>(ERR_SUCCESS));
   OVCPMessage msg;
   agentNode->writeParamListToMessage(&msg, DCI_ORIGIN_AGENT, CATALOGUE_METRICS);
   EXPECT_EQ(msg.getFieldAsInt32(VID_NUM_PARAMETERS), 2);
}

TEST_F(CatalogueTest, TheUnionKeepsTheFirstNodesDefinitionOfEachName)
{
   // AGENT.VERSION differs from the first node's Agent.Version in case alone, so it must be taken
   // as the same metric and its description dropped. Later.Metric is new and is added at the end.
   laterNode({{L"AGENT.VERSION", L"Later description"}, {L"Later.Metric", L"Only later"}});
   OVCPMessage msg;
   FillAgentParameterAndTableList(&msg, DCI_ORIGIN_AGENT, CATALOGUE_METRICS | CATALOGUE_TABLES);
   EXPECT_EQ(MetricNames(msg), (std::vector<std::wstring>{L"Agent.Version", L"System.Uptime", L"Later.Metric"}));
   EXPECT_EQ(StringField(msg, VID_LIST_BASE + 1), L"Agent's version");
   // The third metric's description: 3 * 2 + 1 = 7.
   EXPECT_EQ(StringField(msg, VID_LIST_BASE + 7), L"Only later");
   EXPECT_EQ(msg.getFieldAsInt32(VID_NUM_TABLES), 2);

   OVCPMessage metricsOnly;
   FillAgentParameterAndTableList(&metricsOnly, DCI_ORIGIN_AGENT, CATALOGUE_METRICS);
   // Unlike a count of zero, the field is absent altogether when tables are not asked for.
   EXPECT_FALSE(metricsOnly.isFieldExist(VID_NUM_TABLES));

   OVCPMessage lists;
   FillAgentListList(&lists);
   EXPECT_EQ(lists.getFieldAsInt32(VID_NUM_LISTS), 2);
   EXPECT_EQ(StringField(lists, VID_LIST_BASE_2 + 10), L"Net.InterfaceList");
}

TEST_F(CatalogueTest, EachObjectClassHasItsCatalogueInJson)
{
   laterNode({{L"Later.Metric", L"Only later"}});
   auto tmpl = Insert(std::make_shared<Template>(L"template"));
   // The chassis is given agentNode as its controller, so it is expected to show that node's two
   // metrics and not the three of the union.
   auto chassis = Insert(std::make_shared<Chassis>(L"chassis", agentNode->getId()));
   // No object in this test has the id 999999, so the sensor's gateway cannot be found.
   json_t *request = json_pack("{s:i}", "gatewayNode", 999999);
   auto orphanSensor = Insert(std::make_shared<Sensor>(L"sensor", request));
   json_decref(request);
   auto container = Insert(std::make_shared<Container>(L"container"));

   // The keys are compared as an ordered vector, so the order of the sections counts too. The
   // union's 3 metrics are the agent's two and Later.Metric.
   struct Case
   {
      const char *name;
      NetObj *object;
      int origin;
      std::vector<std::string> keys;
      size_t metrics;
   } cases[] = {
      {"template, agent: the union", tmpl.get(), DCI_ORIGIN_AGENT, {"metrics", "tables", "lists"}, 3},
      {"template, device driver: metrics only", tmpl.get(), DCI_ORIGIN_DEVICE_DRIVER, {"metrics"}, 0},
      {"chassis: its controller's", chassis.get(), DCI_ORIGIN_AGENT, {"metrics", "tables", "lists"}, 2},
      {"sensor without its gateway: empty", orphanSensor.get(), DCI_ORIGIN_AGENT, {"metrics", "tables", "lists"}, 0},
      {"node: its own", agentNode.get(), DCI_ORIGIN_AGENT, {"metrics", "tables", "lists"}, 2},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      json_t *json = GetAvailableMetricsAsJson(*c.object, c.origin);
      ASSERT_NE(json, nullptr);
      EXPECT_EQ(JsonKeys(json), c.keys);
      EXPECT_EQ(json_array_size(json_object_get(json, "metrics")), c.metrics);
      json_decref(json);
   }
   // A container has no catalogue, which is told by null; the sensor without its gateway gets an
   // object with empty sections instead.
   EXPECT_EQ(GetAvailableMetricsAsJson(*container, DCI_ORIGIN_AGENT), nullptr);

   json_t *json = GetAvailableMetricsAsJson(*agentNode, DCI_ORIGIN_AGENT);
   json_t *metric = json_array_get(json_object_get(json, "metrics"), 0);
   EXPECT_STREQ(json_string_value(json_object_get(metric, "name")), "Agent.Version");
   EXPECT_STREQ(json_string_value(json_object_get(metric, "dataType")), "string");
   // Index 1 is System.ActiveUserSessions. Its columns, sent in the message as ID|USER_NAME, are
   // an array of two in JSON. The values fetched here are borrowed from json, so the one
   // json_decref at the end releases them.
   json_t *table = json_array_get(json_object_get(json, "tables"), 1);
   EXPECT_EQ(json_array_size(json_object_get(table, "instanceColumns")), 2u);
   json_t *list = json_array_get(json_object_get(json, "lists"), 0);
   EXPECT_STREQ(json_string_value(json_object_get(list, "description")), "ARP cache");
   json_decref(json);
}

// An unknown item and an unknown node both give DCO_TYPE_ITEM, so that answer does not prove that
// the item exists.
TEST_F(CatalogueTest, AnItemsTypeIsFoundByNodeAndItem)
{
   auto table = new DCTable(7001, L"Net.Interfaces", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node);
   ASSERT_TRUE(node->addDCObject(table, false, false));
   EXPECT_EQ(GetDCObjectType(node->getId(), 7001), DCO_TYPE_TABLE);
   EXPECT_EQ(GetDCObjectType(node->getId(), 7002), DCO_TYPE_ITEM);
   EXPECT_EQ(GetDCObjectType(999999, 7001), DCO_TYPE_ITEM);
}
} // namespace
