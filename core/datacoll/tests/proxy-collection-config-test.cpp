// The data collection configuration a node sends its agent, as the test
// agent receives it: the node's own cached items, the items it collects as
// proxy for other nodes and chassis with their SNMP targets, Modbus items
// as agent metrics, the agent's answer, and the load SNMP items put on a
// proxy.
#include "dc-test-fixture.h"
#include "netobj-test-messages.h"
#include "test-agent.h"

#include <ovcore-classes-chassis.h>
#include <ovcore-classes-sensor.h>
#include <ovcore-classes-zone.h>
#include <ovcore-datacoll-proxy.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-kernel-settings.h>

#include <ovcp.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovjson.h>
#include <ovsrv-agent-connection.h>
#include <ovsrvflags.h>

#include <csignal>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t CACHE_ON_FLAG = AGENT_CACHE_ON << 12;

// A node whose reachability the test sets.
class TestNode : public Node
{
 public:
   using Node::Node;
   void markUnreachable() { m_state |= DCSF_UNREACHABLE; }
   bool isCacheModeNotSupported() const { return (getState() & NodeState::CacheModeNotSupported) != 0; }
};

std::string Utf8(const OVCPMessage &msg, uint32_t fieldId)
{
   char *text = msg.getFieldAsUtf8String(fieldId);
   std::string result = (text != nullptr) ? text : "<none>";
   MemFree(text);
   return result;
}

// The item ids of the element list, in message order.
std::vector<uint32_t> ElementIds(const OVCPMessage &msg)
{
   std::vector<uint32_t> ids;
   for (int i = 0; i < msg.getFieldAsInt32(VID_NUM_ELEMENTS); i++)
      ids.push_back(msg.getFieldAsUInt32(PROXY_ELEMENT_BASE + PROXY_ELEMENT_STRIDE * i));
   return ids;
}

class ProxyConfigTest : public DataCollectionTest
{
 protected:
   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      DataCollectionTest::SetUp();
      ASSERT_TRUE(agent.start());
      proxy = Insert(std::make_shared<TestNode>(L"proxy", Address(L"127.0.0.1"), 0));
      proxy->setAgentPort(agent.port());
      connection = std::make_shared<AgentConnection>(Address(L"127.0.0.1"), agent.port(), nullptr, false);
      ASSERT_TRUE(connection->connect());
   }

   void TearDown() override
   {
      connection->disconnect();
      connection.reset();
      proxy.reset();
      DataCollectionTest::TearDown();
      agent.stop();
   }

   std::shared_ptr<TestNode> target(const wchar_t *name, const wchar_t *address)
   {
      return Insert(std::make_shared<TestNode>(name, Address(address), 0));
   }

   // A single-value item with the agent cache mode on, added to the owner.
   DCItem *addItem(const std::shared_ptr<DataCollectionTarget> &owner, const wchar_t *name, int origin, uint32_t sourceNode = 0,
                   uint32_t flags = CACHE_ON_FLAG)
   {
      auto item = new DCItem(++m_lastItemId, name, origin, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_CUSTOM, L"30", DCI_RETENTION_DEFAULT, nullptr,
                             owner);
      item->setSourceNode(sourceNode);
      item->setFlags(flags);
      EXPECT_TRUE(owner->addDCObject(item, false, false));
      return item;
   }

   // What the agent received from one synchronisation.
   std::shared_ptr<OVCPMessage> sync()
   {
      agent.clearReceived();
      proxy->syncDataCollectionWithAgent(connection.get());
      return agent.lastReceived(CMD_DATA_COLLECTION_CONFIG);
   }

   TestAgent agent;
   std::shared_ptr<TestNode> proxy;
   std::shared_ptr<AgentConnection> connection;
   uint32_t m_lastItemId = 5000;
};

TEST_F(ProxyConfigTest, TheAgentGetsItsOwnCachedItemsAndThoseItCollectsAsProxy)
{
   DCItem *own = addItem(proxy, L"Agent.Version", DCI_ORIGIN_AGENT);
   own->setLastPollTime(1700000000123);
   addItem(proxy, L"System.Uptime", DCI_ORIGIN_AGENT, 0, 0);
   addItem(proxy, L"Disabled", DCI_ORIGIN_AGENT)->setStatus(ITEM_STATUS_DISABLED, false, true);
   addItem(proxy, L"Internal", DCI_ORIGIN_INTERNAL);
   auto other = target(L"other", L"10.0.0.5");
   DCItem *proxied = addItem(other, L"Proxied.Metric", DCI_ORIGIN_AGENT, proxy->getId());
   addItem(other, L"Through.Another", DCI_ORIGIN_AGENT, node->getId());
   addItem(other, L"Not.Cached", DCI_ORIGIN_AGENT, proxy->getId(), 0);
   auto unmanaged = target(L"unmanaged", L"10.0.0.6");
   addItem(unmanaged, L"Proxied.Metric", DCI_ORIGIN_AGENT, proxy->getId());
   unmanaged->setMgmtStatus(false);
   auto unreachable = target(L"unreachable", L"10.0.0.7");
   addItem(unreachable, L"Proxied.Metric", DCI_ORIGIN_AGENT, proxy->getId());
   unreachable->markUnreachable();

   std::shared_ptr<OVCPMessage> msg = sync();
   ASSERT_NE(msg, nullptr);
   EXPECT_EQ(msg->getFieldAsInt16(VID_EXTENDED_DCI_DATA), 1);
   EXPECT_EQ(ElementIds(*msg), (std::vector<uint32_t>{own->getId(), proxied->getId()}));
   EXPECT_EQ(msg->getFieldAsInt32(VID_NUM_NODES), 0);

   uint32_t first = PROXY_ELEMENT_BASE;
   EXPECT_EQ(msg->getFieldAsInt16(first + 1), DCO_TYPE_ITEM);
   EXPECT_EQ(msg->getFieldAsInt16(first + 2), DCI_ORIGIN_AGENT);
   EXPECT_EQ(StringField(*msg, first + 3), L"Agent.Version");
   EXPECT_EQ(msg->getFieldAsInt32(first + 4), 30);
   EXPECT_EQ(msg->getFieldAsInt64(first + 5), 1700000000);
   EXPECT_EQ(msg->getFieldAsInt64(PROXY_EXTRA_BASE + 1), 1700000000123);
   uint32_t second = PROXY_ELEMENT_BASE + PROXY_ELEMENT_STRIDE;
   EXPECT_EQ(StringField(*msg, second + 3), L"Proxied.Metric");
   EXPECT_TRUE(msg->getFieldAsGUID(second + 6).equals(other->getGuid())) << "the owner's GUID";
}

// The link to the test agent is not encrypted, so the zone key stays out.
TEST_F(ProxyConfigTest, AZoneProxyGetsItsZonesPartWithoutTheKeyOverAPlainLink)
{
   SetServerFlag(AF_ENABLE_ZONING);
   auto zone = Insert(std::make_shared<Zone>(0, L"default"));
   zone->addProxy(*proxy);
   std::shared_ptr<OVCPMessage> msg = sync();
   ASSERT_NE(msg, nullptr);
   EXPECT_TRUE(msg->isFieldExist(VID_ZONE_UIN));
   EXPECT_FALSE(msg->isFieldExist(VID_SHARED_SECRET));
   EXPECT_EQ(msg->getFieldAsInt32(VID_ZONE_PROXY_COUNT), 1);
   EXPECT_EQ(msg->getFieldAsUInt32(VID_LIST_BASE_7), proxy->getId());
   EXPECT_STREQ(msg->getFieldAsInetAddress(VID_LIST_BASE_7 + 1).toString().cstr(), L"127.0.0.1");
}

TEST_F(ProxyConfigTest, AnUnmanagedNodeSendsNoItems)
{
   addItem(proxy, L"Agent.Version", DCI_ORIGIN_AGENT);
   proxy->setMgmtStatus(false);
   std::shared_ptr<OVCPMessage> msg = sync();
   ASSERT_NE(msg, nullptr);
   EXPECT_EQ(msg->getFieldAsInt32(VID_NUM_ELEMENTS), 0);
   EXPECT_TRUE(msg->isFieldExist(VID_NUM_NODES));
}

TEST_F(ProxyConfigTest, AnAgentThatDoesNotKnowTheRequestMarksTheNode)
{
   agent.config().unknownCommands.insert(CMD_DATA_COLLECTION_CONFIG);
   sync();
   EXPECT_TRUE(proxy->isCacheModeNotSupported());
   agent.config().unknownCommands.clear();
   sync();
   EXPECT_FALSE(proxy->isCacheModeNotSupported());
}

TEST_F(ProxyConfigTest, SnmpItemsGoToTheirNodesProxyWithTheNodesCredentials)
{
   auto device = target(L"device", L"10.0.0.5");
   device->setProxy(ProxyKind::SNMP, proxy->getId());
   device->setSnmpVersion(SNMP_VERSION_3);
   device->setSnmpPort(1161);
   device->setSnmpSecurityContext(SNMP_SecurityContext("monitor", "auth-secret", "priv-secret", SNMP_AUTH_SHA256, SNMP_ENCRYPT_AES_128));
   DCItem *snmp = addItem(device, L".1.3.6.1.2.1.1.3.0", DCI_ORIGIN_SNMP);
   addItem(device, L".1.3.6.1.2.1.1.5.0", DCI_ORIGIN_SNMP, node->getId());
   auto table = new DCTable(++m_lastItemId, L".1.3.6.1.2.1.2.2", DCI_ORIGIN_SNMP, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                            nullptr, device);
   table->setFlags(CACHE_ON_FLAG | DCObject::SNMP_INSTANCE_COLUMN);
   for (int k = 0; k < 120; k++)
      table->addColumn(DCTableColumn((L"C" + std::to_wstring(k)).c_str(), DCI_DATA_TYPE_STRING, L".1.3.6.1.2.1.2.2.1.2"));
   ASSERT_TRUE(device->addDCObject(table, false, false));
   DCItem *after = addItem(device, L".1.3.6.1.2.1.1.1.0", DCI_ORIGIN_SNMP);
   after->setLastPollTime(1700000000456);
   auto unproxied = target(L"unproxied", L"10.0.0.8");
   addItem(unproxied, L".1.3.6.1.2.1.1.3.0", DCI_ORIGIN_SNMP);

   std::shared_ptr<OVCPMessage> msg = sync();
   ASSERT_NE(msg, nullptr);
   EXPECT_EQ(ElementIds(*msg), (std::vector<uint32_t>{snmp->getId(), table->getId(), after->getId()}));
   EXPECT_EQ(msg->getFieldAsInt16(PROXY_EXTRA_BASE), snmp->getSnmpVersion());
   uint32_t tableExtra = PROXY_EXTRA_BASE + PROXY_EXTRA_STRIDE;
   EXPECT_EQ(msg->getFieldAsInt16(PROXY_ELEMENT_BASE + PROXY_ELEMENT_STRIDE + 1), DCO_TYPE_TABLE);
   EXPECT_EQ(msg->getFieldAsInt16(tableExtra + 2), 1) << "instance column flag";
   EXPECT_EQ(msg->getFieldAsInt32(tableExtra + 9), 99);
   EXPECT_EQ(StringField(*msg, tableExtra + 10 + 10 * 98), L"C98");
   EXPECT_FALSE(msg->isFieldExist(tableExtra + 10 + 10 * 99));
   EXPECT_EQ(msg->getFieldAsInt64(tableExtra + PROXY_EXTRA_STRIDE + 1), after->getLastPollTime()) << "the next item's extra data";

   ASSERT_EQ(msg->getFieldAsInt32(VID_NUM_NODES), 1);
   EXPECT_TRUE(msg->getFieldAsGUID(PROXY_NODE_BASE).equals(device->getGuid()));
   EXPECT_EQ(msg->getFieldAsInetAddress(PROXY_NODE_BASE + 1).toString(), String(L"10.0.0.5"));
   EXPECT_EQ(msg->getFieldAsInt32(PROXY_NODE_BASE + 2), SNMP_VERSION_3);
   EXPECT_EQ(msg->getFieldAsInt16(PROXY_NODE_BASE + 3), 1161);
   EXPECT_EQ(msg->getFieldAsInt16(PROXY_NODE_BASE + 4), SNMP_AUTH_SHA256);
   EXPECT_EQ(msg->getFieldAsInt16(PROXY_NODE_BASE + 5), SNMP_ENCRYPT_AES_128);
   EXPECT_EQ(Utf8(*msg, PROXY_NODE_BASE + 6), "monitor");
   EXPECT_EQ(Utf8(*msg, PROXY_NODE_BASE + 7), "auth-secret");
   EXPECT_EQ(Utf8(*msg, PROXY_NODE_BASE + 8), "priv-secret");
}

TEST_F(ProxyConfigTest, ModbusItemsBecomeTheAgentsModbusMetrics)
{
   auto device = target(L"device", L"10.0.0.5");
   device->setProxy(ProxyKind::MODBUS, proxy->getId());
   device->setModbusUnitId(7);
   struct Case
   {
      const wchar_t *name;
      const wchar_t *metric;
   } cases[] = {
      {L"2:input:30|float", L"Modbus.InputRegister(10.0.0.5,502,2,30,float)"},
      {L"input:30|float", L"Modbus.InputRegister(10.0.0.5,502,7,30,float)"},
      {L"hold:0x10", L"Modbus.HoldingRegister(10.0.0.5,502,7,16)"},
      {L"100", L"Modbus.HoldingRegister(10.0.0.5,502,7,100)"},
      {L"coil:3", L"Modbus.Coil(10.0.0.5,502,7,3)"},
      {L"DISCRETE:4", L"Modbus.DiscreteInput(10.0.0.5,502,7,4)"},
      {L"hold:65536", L"invalid_metric"},
      {L"3:100", L"invalid_metric"},
   };
   for (const Case &c : cases)
      addItem(device, c.name, DCI_ORIGIN_MODBUS);

   std::shared_ptr<OVCPMessage> msg = sync();
   ASSERT_NE(msg, nullptr);
   ASSERT_EQ(msg->getFieldAsInt32(VID_NUM_ELEMENTS), static_cast<int32_t>(std::size(cases)));
   for (size_t i = 0; i < std::size(cases); i++)
      EXPECT_EQ(StringField(*msg, PROXY_ELEMENT_BASE + PROXY_ELEMENT_STRIDE * i + 3), cases[i].metric) << cases[i].name;
   EXPECT_EQ(msg->getFieldAsInt32(VID_NUM_NODES), 0) << "Modbus devices are no SNMP targets";
}

TEST_F(ProxyConfigTest, AChassisIsCollectedThroughItsController)
{
   auto controller = target(L"controller", L"10.0.0.9");
   controller->setProxy(ProxyKind::SNMP, proxy->getId());
   auto chassis = Insert(std::make_shared<Chassis>(L"chassis", controller->getId()));
   DCItem *snmp = addItem(chassis, L".1.3.6.1.2.1.1.3.0", DCI_ORIGIN_SNMP);
   DCItem *agentItem = addItem(chassis, L"Agent.Version", DCI_ORIGIN_AGENT, proxy->getId());

   std::shared_ptr<OVCPMessage> msg = sync();
   ASSERT_NE(msg, nullptr);
   EXPECT_EQ(ElementIds(*msg), (std::vector<uint32_t>{snmp->getId(), agentItem->getId()}));
   ASSERT_EQ(msg->getFieldAsInt32(VID_NUM_NODES), 1);
   EXPECT_TRUE(msg->getFieldAsGUID(PROXY_NODE_BASE).equals(controller->getGuid()));
}

TEST_F(ProxyConfigTest, ChassisAndSensorsCollectThroughTheirNodeUnlessTheOriginNeedsNoDevice)
{
   auto chassis = Insert(std::make_shared<Chassis>(L"chassis", 41));
   json_t *request = json_pack("{s:i}", "gatewayNode", 42);
   auto sensor = Insert(std::make_shared<Sensor>(L"sensor", request));
   json_decref(request);
   struct Case
   {
      int origin;
      uint32_t sourceNode;
      uint32_t chassisSource;
      uint32_t sensorSource;
   } cases[] = {
      {DCI_ORIGIN_AGENT, 0, 41, 42},       {DCI_ORIGIN_SNMP, 0, 41, 42},     {DCI_ORIGIN_MODBUS, 0, 41, 0},
      {DCI_ORIGIN_INTERNAL, 0, 0, 0},      {DCI_ORIGIN_PUSH, 0, 0, 0},       {DCI_ORIGIN_SCRIPT, 0, 0, 0},
      {DCI_ORIGIN_OTLP, 0, 0, 0},          {DCI_ORIGIN_COMPUTED, 0, 0, 0},   {DCI_ORIGIN_INTERNAL, 77, 77, 77},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.origin);
      DCItem item(1, L"m", c.origin, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, chassis);
      item.setSourceNode(c.sourceNode);
      EXPECT_EQ(chassis->getEffectiveSourceNode(&item), c.chassisSource);
      EXPECT_EQ(sensor->getEffectiveSourceNode(&item), c.sensorSource);
   }
}

TEST_F(ProxyConfigTest, SnmpItemsPutTheirRequestsPerHourOnTheProxy)
{
   auto device = target(L"device", L"10.0.0.5");
   for (int i = 0; i < 10; i++)
   {
      auto item = new DCItem(++m_lastItemId, L".1.3.6.1.2.1.1.3.0", DCI_ORIGIN_SNMP, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_CUSTOM, L"60",
                             DCI_RETENTION_DEFAULT, nullptr, device);
      ASSERT_TRUE(device->addDCObject(item, false, false));
   }
   DCItem *scheduled = addItem(device, L".1.3.6.1.2.1.1.5.0", DCI_ORIGIN_SNMP);
   scheduled->setPollingIntervalType(DCI_SCHEDULE_ADVANCED);
   addItem(device, L".1.3.6.1.2.1.1.6.0", DCI_ORIGIN_SNMP)->setStatus(ITEM_STATUS_DISABLED, false, true);
   addItem(device, L"Agent.Version", DCI_ORIGIN_AGENT);
   device->applyDCIChanges(true);
   EXPECT_DOUBLE_EQ(device->getProxyLoadFactor(), 612.0);
}
} // namespace
