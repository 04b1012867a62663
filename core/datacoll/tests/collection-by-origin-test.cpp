// One read by origin, as a collector worker asks it: which collecting
// objects serve which origins, the metric names composed for agents (seen
// as the test agent received them), SNMP reads from the test snmpd and
// Modbus reads from the pymodbus device.
#include "dc-test-fixture.h"
#include "log-capture.h"
#include "modbus-peer.h"
#include "snmp-peer.h"
#include "test-agent.h"

#include <ovcore-business-observationpoint.h>
#include <ovcore-classes-cluster.h>
#include <ovcore-classes-collector.h>
#include <ovcore-classes-zone.h>
#include <ovcore-classes-resource.h>
#include <ovcore-classes-sensor.h>
#include <ovcore-datacoll-collector.h>
#include <ovcore-datacoll-table.h>

#include <ovcp-codes.h>
#include <ovsnmp-request.h>
#include <ovtable.h>
#include <ovjson.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The result code and the text of one read, kept together so that a test can check both. The text
// is empty when the collector wrote nothing.
struct Collected
{
   DataCollectionError rc;
   std::wstring value;
};

// Reads go straight to the collector: item() makes an item that knows its owner but is not added
// to the owner's list, and collect() passes it on and returns the outcome. Tests that need extra
// settings make the item first; the others use the overload that builds it from name and origin.
class OriginTest : public DataCollectionTest
{
 protected:
   void SetUp() override
   {
      DataCollectionTest::SetUp();
      // Writing to a socket whose other end has closed raises SIGPIPE, which by default ends the
      // process. Ignored, it becomes an ordinary write error that the code under test can report.
      signal(SIGPIPE, SIG_IGN);
   }

   std::shared_ptr<DCItem> item(const std::shared_ptr<DataCollectionTarget> &owner, const wchar_t *name, int origin, uint32_t flags = 0)
   {
      auto created = std::make_shared<DCItem>(++m_lastItemId, name, origin, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_DEFAULT, nullptr,
                                              DCI_RETENTION_DEFAULT, nullptr, owner);
      created->setFlags(flags);
      return created;
   }

   static Collected collect(DataCollectionTarget &source, DCItem &item)
   {
      // Starts empty so that a failed read gives an empty text rather than whatever was on the
      // stack.
      wchar_t buffer[DCI_VALUE_BUFFER_SIZE] = L"";
      DataCollectionError rc = CollectMetricValue(&source, &item, buffer);
      return {rc, buffer};
   }

   Collected collect(const std::shared_ptr<DataCollectionTarget> &source, const wchar_t *name, int origin, uint32_t flags = 0)
   {
      // The temporary item lives until the end of the full expression, which covers the whole
      // read, and the returned text is a copy of its own.
      return collect(*source, *item(source, name, origin, flags));
   }

   // A node whose agent is the test agent.
   std::shared_ptr<Node> agentNode(const wchar_t *name, const TestAgent &agent)
   {
      // The agent has to be started before this call, because its port is read here. The node
      // needs both the capability and the port for requests to reach the test agent on the local
      // host.
      auto created = Insert(std::make_shared<Node>(name, Address(L"127.0.0.1"), 0));
      created->setCapabilities(NC_IS_NATIVE_AGENT);
      created->setAgentPort(agent.port());
      return created;
   }

   // Lets a test check the composed metric name even when the agent rejects it. If no such request
   // arrived, the result is a marker text, so the comparison fails with a readable message instead
   // of following a null pointer.
   static std::wstring lastMetricRequested(TestAgent &agent)
   {
      std::shared_ptr<OVCPMessage> request = agent.lastReceived(CMD_GET_PARAMETER);
      if (request == nullptr)
         return L"<none>";
      wchar_t name[1024];
      return request->getFieldAsString(VID_PARAMETER, name, 1024);
   }

 private:
   uint32_t m_lastItemId = 7000;
};

// Builds a sensor from the JSON form of its settings: the node it is read through and its own
// Modbus unit. The gateway is given by id and need not exist, which one of the cases below relies
// on.
std::shared_ptr<Sensor> MakeSensor(uint32_t gatewayNodeId, int unitId)
{
   // The "i" format takes an int from the variable arguments, hence the cast of the unsigned id.
   json_t *request = json_pack("{s:i, s:i}", "gatewayNode", static_cast<int>(gatewayNodeId), "modbusUnitId", unitId);
   auto sensor = Insert(std::make_shared<Sensor>(L"sensor", request));
   // json_pack returned a reference that belongs to this function, so it is released here once the
   // sensor has been built.
   json_decref(request);
   return sensor;
}
} // namespace

// What the collecting object's class or the node's missing settings answer
// before anything is asked of a device.
TEST_F(OriginTest, ObjectsThatCannotServeAnOriginAnswerWithoutAsking)
{
   auto collector = Insert(std::make_shared<Collector>(L"collector"));
   auto cluster = Insert(std::make_shared<Cluster>(L"cluster", 0));
   // No object has an id that far above the fixture node's, so the gateway lookup fails.
   auto orphanSensor = MakeSensor(node->getId() + 1000, 1);
   auto resource = Insert(std::make_shared<Resource>(L"vm"));
   auto point = Insert(std::make_shared<ObservationPoint>(L"span port"));
   struct Case
   {
      const char *what;
      std::shared_ptr<DataCollectionTarget> source;
      int origin;
      const wchar_t *name;
      DataCollectionError rc;
   };
   // Two kinds of refusal are kept apart. An origin that the object's class or capabilities do not
   // serve gives DCE_NOT_SUPPORTED, whereas a served origin whose gateway or proxy cannot be found
   // gives DCE_COMM_ERROR. A cluster item without aggregation is neither and gives DCE_IGNORE.
   const Case cases[] = {
      {"agent on a collector", collector, DCI_ORIGIN_AGENT, L"Agent.Version", DCE_NOT_SUPPORTED},
      {"SNMP on a collector", collector, DCI_ORIGIN_SNMP, L".1.3.6.1.2.1.1.5.0", DCE_NOT_SUPPORTED},
      {"SSH on a collector", collector, DCI_ORIGIN_SSH, L"uptime", DCE_NOT_SUPPORTED},
      {"Modbus on a collector", collector, DCI_ORIGIN_MODBUS, L"hold:1", DCE_NOT_SUPPORTED},
      {"cluster item without aggregation", cluster, DCI_ORIGIN_INTERNAL, L"Dummy", DCE_IGNORE},
      {"push", node, DCI_ORIGIN_PUSH, L"pushed", DCE_NOT_SUPPORTED},
      {"otlp", node, DCI_ORIGIN_OTLP, L"otlp.metric", DCE_NOT_SUPPORTED},
      {"computed", node, DCI_ORIGIN_COMPUTED, L"computed", DCE_NOT_SUPPORTED},
      {"SM-CLP", node, DCI_ORIGIN_SMCLP, L"/system1:name", DCE_NOT_SUPPORTED},
      {"device driver", node, DCI_ORIGIN_DEVICE_DRIVER, L"Driver.Metric", DCE_NOT_SUPPORTED},
      {"EtherNet/IP", node, DCI_ORIGIN_ETHERNET_IP, L"1.1.1", DCE_NOT_SUPPORTED},
      {"NETCONF", node, DCI_ORIGIN_NETCONF, L"/system/hostname", DCE_NOT_SUPPORTED},
      {"cloud on a node", node, DCI_ORIGIN_CLOUD, L"cpu", DCE_NOT_SUPPORTED},
      {"cloud on a resource", resource, DCI_ORIGIN_CLOUD, L"cpu", DCE_NOT_SUPPORTED},
      {"agent on a resource", resource, DCI_ORIGIN_AGENT, L"Agent.Version", DCE_NOT_SUPPORTED},
      {"traffic on an observation point", point, DCI_ORIGIN_TRAFFIC_OBSERVER, L"Bytes", DCE_NOT_SUPPORTED},
      {"Modbus without the capability", node, DCI_ORIGIN_MODBUS, L"hold:1", DCE_NOT_SUPPORTED},
      {"Modbus on a sensor whose gateway is gone", orphanSensor, DCI_ORIGIN_MODBUS, L"hold:1", DCE_COMM_ERROR},
      {"agent on a sensor", orphanSensor, DCI_ORIGIN_AGENT, L"Agent.Version", DCE_NOT_SUPPORTED},
      {"SSH without a proxy", node, DCI_ORIGIN_SSH, L"uptime", DCE_COMM_ERROR},
      {"MQTT without a proxy", node, DCI_ORIGIN_MQTT, L"sensors/temp", DCE_COMM_ERROR},
   };
   for (const Case &c : cases)
      EXPECT_EQ(collect(c.source, c.name, c.origin).rc, c.rc) << c.what;
}

TEST_F(OriginTest, APerformanceCounterIsAskedOfTheNodesAgentWithItsSampleCount)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto host = agentNode(L"windows", agent);
   // The counter path contains quotes on purpose: inside the quoted argument each must be doubled,
   // so "Idle" arrives as ""Idle"". The sample count follows as a second, unquoted argument.
   std::shared_ptr<DCItem> counter = item(host, L"\\Processor(_Total)\\% \"Idle\" Time", DCI_ORIGIN_WINPERF);
   counter->setSampleCount(5);
   // The test agent does not know this metric, so the read fails after the request was sent. What
   // matters is the name the agent received.
   EXPECT_EQ(collect(*host, *counter).rc, DCE_NOT_SUPPORTED);
   EXPECT_EQ(lastMetricRequested(agent), L"PDH.CounterValue(\"\\Processor(_Total)\\% \"\"Idle\"\" Time\",5)");
}

TEST_F(OriginTest, AnSshCommandGoesToTheProxyAgentWithTheNodesCredentials)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto proxy = agentNode(L"ssh-proxy", agent);
   // Nothing contacts this address from the test; it only has to appear in the request that the
   // proxy agent receives.
   auto device = Insert(std::make_shared<Node>(L"router", Address(L"10.7.0.9"), 0));
   device->setProxy(ProxyKind::SSH, proxy->getId());
   device->setSshPort(2222);
   device->setSshCredentials(L"admin", L"s3cr\"t");
   device->setSshKeyId(3);

   // The capture starts before the read so that it covers the messages written while the command
   // is composed and sent.
   LogCapture log;
   EXPECT_EQ(collect(device, L"show \"version\"", DCI_ORIGIN_SSH).rc, DCE_NOT_SUPPORTED);
   // The arguments are the device's address with its port, login, password, command, an empty one,
   // and the key id. Quotes in the password and in the command are doubled in the same way, so
   // s3cr"t becomes s3cr""t.
   EXPECT_EQ(lastMetricRequested(agent), L"SSH.Command(10.7.0.9:2222,\"admin\",\"s3cr\"\"t\",\"show \"\"version\"\"\",\"\",3)");
   // The fragment ends before the quote, so it would match the password in its plain and in its
   // doubled form.
   EXPECT_FALSE(log.contains(L"s3cr")) << log.dump();
}

TEST_F(OriginTest, AnSshPortOnTheStopListIsNotAsked)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto proxy = agentNode(L"ssh-proxy", agent);
   node->setProxy(ProxyKind::SSH, proxy->getId());
   OVCPMessage stopList;
   // One entry takes two consecutive fields: the port number at the base and a letter right after
   // it. The node's SSH port is not set here, and the log message below shows that 22 is used.
   stopList.setField(VID_PORT_STOP_COUNT, static_cast<uint32_t>(1));
   stopList.setField(VID_PORT_STOP_LIST_BASE, static_cast<uint32_t>(22));
   stopList.setField(VID_PORT_STOP_LIST_BASE + 1, static_cast<int16_t>('T'));
   ASSERT_EQ(node->modifyFromMessage(stopList, nullptr), static_cast<uint32_t>(RCC_SUCCESS));

   LogCapture log;
   EXPECT_EQ(collect(node, L"uptime", DCI_ORIGIN_SSH).rc, DCE_COMM_ERROR);
   EXPECT_TRUE(log.contains(L"DataCollector(host [" + std::to_wstring(node->getId()) + L"]): SSH port 22 blocked by port stop list"))
       << log.dump();
   // The proxy is reachable and would have been asked, so a count of zero proves that the port is
   // checked before the request is sent.
   EXPECT_EQ(agent.countReceived(CMD_GET_PARAMETER), 0u);
}

TEST_F(OriginTest, AnMqttTopicIsReadThroughTheZonesProxyWhenTheNodeHasNone)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto proxy = agentNode(L"mqtt-proxy", agent);
   // The flag is global to the server, so it is cleared again at the end. The checks in between
   // are EXPECTs, which carry on after a failure and let that line run.
   SetServerFlag(AF_ENABLE_ZONING);
   auto zone = Insert(std::make_shared<Zone>(0, L"default"));
   zone->addProxy(*proxy);

   // The node has no MQTT proxy of its own; without the zone's proxy the same read gives
   // DCE_COMM_ERROR, as in the table of cases above. DCE_NOT_SUPPORTED here is the answer of the
   // test agent, which was reached but does not know the topic.
   EXPECT_EQ(collect(node, L"plant/\"line 1\"/temp", DCI_ORIGIN_MQTT).rc, DCE_NOT_SUPPORTED);
   EXPECT_EQ(lastMetricRequested(agent), L"MQTT.TopicData(\"plant/\"\"line 1\"\"/temp\")");
   ClearServerFlag(AF_ENABLE_ZONING);
}

namespace
{
// Adds a node that stands for the test snmpd. It starts with the "public" community, and tests
// change its version, security or proxy as they need.
class SnmpOriginTest : public OriginTest
{
 protected:
   void SetUp() override
   {
      OriginTest::SetUp();
      REQUIRE_SNMP_PEER();
      device = Insert(std::make_shared<Node>(L"snmp-device", Address(L"127.0.0.1"), 0));
      device->setCapabilities(NC_IS_SNMP);
      device->setSnmpPort(SnmpPeer::get().agentPort());
      device->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   }

   std::shared_ptr<Node> device;
};
} // namespace

TEST_F(SnmpOriginTest, ObjectsAreReadInEveryVersionAsTextOrRawOctets)
{
   // The cases keep a raw pointer to this context, so the owner has to outlive the loop.
   std::unique_ptr<SNMP_SecurityContext> v3User(SnmpPeer::get().user(SNMP_AUTH_SHA256, SNMP_ENCRYPT_AES_128));
   struct Case
   {
      const char *what;
      SNMP_Version version;
      const SNMP_SecurityContext *security; // null: the community
      const wchar_t *oid;
      uint16_t rawValueType;
      uint32_t flags;
      DataCollectionError rc;
      const wchar_t *value;
   };
   // The raw case reads the first four octets of "ovtest-agent" as a big-endian number: "ovte" is
   // 6F 76 74 65, or 1870034021. Without the raw flag the raw type has no effect and the text
   // comes back whole. A missing object gives the same code in v1 and v2c, although the protocol
   // reports it differently.
   const Case cases[] = {
      {"v2c", SNMP_VERSION_2C, nullptr, L".1.3.6.1.2.1.1.5.0", 0, 0, DCE_SUCCESS, L"ovtest-agent"},
      {"v1", SNMP_VERSION_1, nullptr, L".1.3.6.1.2.1.47.1.1.1.1.2.1", 0, 0, DCE_SUCCESS, L"Fixture switch chassis"},
      {"v3", SNMP_VERSION_3, v3User.get(), L".1.3.6.1.2.1.1.5.0", 0, 0, DCE_SUCCESS, L"ovtest-agent"},
      {"an integer", SNMP_VERSION_2C, nullptr, L".1.3.6.1.2.1.47.1.1.1.1.6.1", 0, 0, DCE_SUCCESS, L"-1"},
      {"raw octets as int32", SNMP_VERSION_2C, nullptr, L".1.3.6.1.2.1.1.5.0", 1, DCObject::RAW_VALUE_OCTET_STRING, DCE_SUCCESS,
       L"1870034021"},
      {"a raw type without the raw flag", SNMP_VERSION_2C, nullptr, L".1.3.6.1.2.1.1.5.0", 1, 0, DCE_SUCCESS, L"ovtest-agent"},
      {"no such object", SNMP_VERSION_2C, nullptr, L".1.3.6.1.2.1.1.99.0", 0, 0, DCE_NOT_SUPPORTED, L""},
      {"no such object in v1", SNMP_VERSION_1, nullptr, L".1.3.6.1.2.1.1.99.0", 0, 0, DCE_NOT_SUPPORTED, L""},
      {"not an OID", SNMP_VERSION_2C, nullptr, L"sysName", 0, 0, DCE_NOT_SUPPORTED, L""},
   };
   for (const Case &c : cases)
   {
      // Both settings are made anew in each round because the rounds share one device; otherwise
      // the v3 user would carry over to the community cases after it.
      device->setSnmpVersion(c.version);
      device->setSnmpSecurityContext((c.security != nullptr) ? *c.security : SNMP_SecurityContext("public"));
      std::shared_ptr<DCItem> object = item(device, c.oid, DCI_ORIGIN_SNMP, c.flags);
      object->setSnmpRawValueType(c.rawValueType);
      Collected collected = collect(*device, *object);
      EXPECT_EQ(collected.rc, c.rc) << c.what;
      if (c.rc == DCE_SUCCESS)
         EXPECT_EQ(collected.value, c.value) << c.what;
   }
}

TEST_F(SnmpOriginTest, AnAgentThatDoesNotAnswerIsACommunicationError)
{
   // One attempt of 100 ms keeps the wait short, as the snmpd stays silent to a wrong community.
   // These are process-wide defaults, so they are put back right after the read for the tests that
   // follow.
   SnmpSetDefaultTimeout(100);
   SnmpSetDefaultRetryCount(0);
   device->setSnmpSecurityContext(SNMP_SecurityContext("not-a-community"));
   EXPECT_EQ(collect(device, L".1.3.6.1.2.1.1.5.0", DCI_ORIGIN_SNMP).rc, DCE_COMM_ERROR);
   SnmpSetDefaultTimeout(SNMP_DEFAULT_TIMEOUT);
   SnmpSetDefaultRetryCount(SNMP_DEFAULT_RETRY_COUNT);

   std::shared_ptr<DCItem> otherAgent = item(device, L".1.3.6.1.2.1.1.5.0", DCI_ORIGIN_SNMP);
   // The device still has the wrong community, which would end in a communication error if it were
   // asked. DCE_NOT_SUPPORTED shows that the agent name is decided on first.
   otherAgent->setSnmpAgentName(L"secondary");
   EXPECT_EQ(collect(*device, *otherAgent).rc, DCE_NOT_SUPPORTED);
}

TEST_F(SnmpOriginTest, AProxyAgentAsksTheDeviceForTheNode)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto proxy = agentNode(L"snmp-proxy", agent);
   device->setProxy(ProxyKind::SNMP, proxy->getId());
   Collected collected = collect(device, L".1.3.6.1.2.1.1.5.0", DCI_ORIGIN_SNMP);
   EXPECT_EQ(collected.rc, DCE_SUCCESS);
   EXPECT_EQ(collected.value, L"ovtest-agent");
   // The value alone would not show the route, since the device also answers directly. The count
   // shows that the request went through the proxy.
   EXPECT_EQ(agent.countReceived(CMD_SNMP_REQUEST), 1u);

   // A proxy that cannot be found is an error. The read does not fall back to asking the device
   // directly, though that would work here.
   device->setProxy(ProxyKind::SNMP, proxy->getId() + 1000);
   EXPECT_EQ(collect(device, L".1.3.6.1.2.1.1.5.0", DCI_ORIGIN_SNMP).rc, DCE_COMM_ERROR);
}

namespace
{
// Adds a node that stands for the Modbus test device, with the peer's port and the unit that
// answers.
class ModbusOriginTest : public OriginTest
{
 protected:
   void SetUp() override
   {
      OriginTest::SetUp();
      REQUIRE_MODBUS_PEER();
      device = Insert(std::make_shared<Node>(L"plc", Address(L"127.0.0.1"), 0));
      device->setCapabilities(NC_IS_MODBUS_TCP);
      device->setModbusTcpPort(ModbusPeer::get().port());
      device->setModbusUnitId(ModbusPeer::UNIT);
   }

   std::shared_ptr<Node> device;
};
} // namespace

TEST_F(ModbusOriginTest, RegistersAndBitsAreReadAsTheNameSays)
{
   struct Case
   {
      const wchar_t *name;
      DataCollectionError rc;
      const wchar_t *value;
   };
   // A name is an address with optional parts: a unit and a source before it, a conversion after
   // the bar. The "string4" conversion reads four 16-bit registers, two characters each, which is
   // just enough for the eight of "Sensor 7". "COIL" shows that the source's case does not matter.
   // Names that cannot be served give DCE_NOT_SUPPORTED, while unit 9 gives a communication error.
   const Case cases[] = {
      {L"0", DCE_SUCCESS, L"1234"},
      {L"hold:1|int16", DCE_SUCCESS, L"-2"},
      {L"1:input:10|string4", DCE_SUCCESS, L"Sensor 7"},
      {L"COIL:0", DCE_SUCCESS, L"1"},
      {L"discrete:1", DCE_SUCCESS, L"1"},
      {L"hold:300", DCE_NOT_SUPPORTED, nullptr},
      {L"flag:1", DCE_NOT_SUPPORTED, nullptr},
      {L"300:hold:1", DCE_NOT_SUPPORTED, nullptr},
      {L"9:hold:0", DCE_COMM_ERROR, nullptr},
   };
   LogCapture log;
   for (const Case &c : cases)
   {
      Collected collected = collect(device, c.name, DCI_ORIGIN_MODBUS);
      EXPECT_EQ(collected.rc, c.rc) << c.name;
      if (c.value != nullptr)
         EXPECT_EQ(collected.value, c.value) << c.name;
   }
   // Both names give the same result code, so the log is what tells them apart. 300 is too large
   // for a Modbus unit, which is one byte, and stops the parsing; "flag" parses but is not a known
   // source.
   EXPECT_TRUE(log.contains(L"getMetricFromModbus(300:hold:1): cannot parse metric")) << log.dump();
   EXPECT_TRUE(log.contains(L"getMetricFromModbus(flag:1): invalid source")) << log.dump();

   // Now the connection itself fails, unlike the unit 9 case, where the device was reached; both
   // give the same code.
   device->setModbusTcpPort(ModbusPeer::refusingPort());
   EXPECT_EQ(collect(device, L"hold:0", DCI_ORIGIN_MODBUS).rc, DCE_COMM_ERROR);
}

TEST_F(ModbusOriginTest, ASensorIsReadThroughItsGatewayWithItsOwnUnit)
{
   // The gateway's own unit is set to one that does not serve the read. The value can therefore
   // come only from the sensor's unit, combined with the gateway's address and port.
   device->setModbusUnitId(ModbusPeer::UNIT_SILENT);
   auto sensor = MakeSensor(device->getId(), ModbusPeer::UNIT);
   Collected collected = collect(sensor, L"input:0", DCI_ORIGIN_MODBUS);
   EXPECT_EQ(collected.rc, DCE_SUCCESS);
   EXPECT_EQ(collected.value, L"42");
}

namespace
{
// The physical entities of the snmpd's fixture switch (ENTITY-MIB).
const wchar_t *const ENTITY_TABLE = L".1.3.6.1.2.1.47.1.1.1.1";

// Makes a table item with its columns for a direct read. As with item(), it is not added to the
// owner, so the returned pointer is what keeps it alive.
std::shared_ptr<DCTable> TableItem(const std::shared_ptr<DataCollectionTarget> &owner, const wchar_t *name, int origin, uint32_t flags,
                                   const std::vector<DCTableColumn> &columns)
{
   // Static, so the ids keep rising across all tests that run in the same process.
   static uint32_t lastId = 8000;
   auto item = std::make_shared<DCTable>(++lastId, name, origin, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, owner);
   item->setFlags(flags);
   for (const DCTableColumn &column : columns)
      item->addColumn(column);
   return item;
}

// The item's name is the OID of one table column, .2, and each definition adds the OID of the
// column that fills it. Firmware is read twice from .9, once as text and once as hex digits, and
// NOTE has no OID at all.
std::shared_ptr<DCTable> EntityTableItem(const std::shared_ptr<DataCollectionTarget> &owner, uint32_t flags)
{
   std::wstring base(ENTITY_TABLE);
   return TableItem(owner, (base + L".2").c_str(), DCI_ORIGIN_SNMP, flags,
                    {DCTableColumn(L"NAME", DCI_DATA_TYPE_STRING | TCF_INSTANCE_COLUMN, (base + L".7").c_str(), L"Name"),
                     DCTableColumn(L"CLASS", DCI_DATA_TYPE_INT32, (base + L".5").c_str()),
                     DCTableColumn(L"FIRMWARE", DCI_DATA_TYPE_STRING, (base + L".9").c_str()),
                     DCTableColumn(L"FIRMWARE_HEX", DCI_DATA_TYPE_STRING | TCF_SNMP_HEX_STRING, (base + L".9").c_str()),
                     DCTableColumn(L"NOTE", DCI_DATA_TYPE_STRING)});
}

std::wstring Cell(const Table &table, int row, const wchar_t *column)
{
   // The text pointer is null for a cell without a value, and a wide string must not be built from
   // null. The marker also keeps such a cell distinct from an empty text.
   const wchar_t *text = table.getAsString(row, table.getColumnIndex(column));
   return (text != nullptr) ? text : L"<none>";
}
} // namespace

TEST_F(SnmpOriginTest, ATableHasOneColumnPerDefinitionAndOneRowPerIndex)
{
   DataCollectionError rc;
   // The item is a temporary that lives until the call has returned, so passing its raw pointer is
   // enough.
   std::shared_ptr<Table> table = CollectTableValue(device.get(), EntityTableItem(device, DCObject::SNMP_INSTANCE_COLUMN).get(), &rc);
   ASSERT_EQ(rc, DCE_SUCCESS);
   ASSERT_NE(table, nullptr);
   // The flag puts an INSTANCE column before the five defined ones, so each definition's index is
   // one higher than its place in the list: NAME is 1 and CLASS is 2.
   ASSERT_EQ(table->getNumColumns(), 6);
   const TableColumnDefinition *instance = table->getColumnDefinition(0);
   EXPECT_STREQ(instance->getName(), L"INSTANCE");
   EXPECT_STREQ(instance->getDisplayName(), L"Instance");
   EXPECT_TRUE(instance->isInstanceColumn());
   EXPECT_STREQ(table->getColumnName(1), L"NAME");
   EXPECT_STREQ(table->getColumnDefinition(1)->getDisplayName(), L"Name");
   EXPECT_TRUE(table->getColumnDefinition(1)->isInstanceColumn());
   EXPECT_EQ(table->getColumnDataType(2), DCI_DATA_TYPE_INT32);
   EXPECT_EQ(Cell(*table, 0, L"NOTE"), L"<none>");
   ASSERT_EQ(table->getNumRows(), 9);
   // The instance is the rest of the OID after the column's own, with its leading dot: .1 for the
   // first entity and .9 for the last.
   EXPECT_EQ(Cell(*table, 0, L"INSTANCE"), L".1");
   EXPECT_EQ(Cell(*table, 0, L"NAME"), L"Chassis");
   EXPECT_EQ(Cell(*table, 0, L"CLASS"), L"3");
   EXPECT_EQ(Cell(*table, 0, L"FIRMWARE"), L"2.4.1");
   // The same firmware text octet by octet: "2.4.1" is 32 2E 34 2E 31.
   EXPECT_EQ(Cell(*table, 0, L"FIRMWARE_HEX"), L"322E342E31");
   EXPECT_EQ(Cell(*table, 8, L"INSTANCE"), L".9");
   EXPECT_EQ(Cell(*table, 8, L"NAME"), L"Port 1/mgmt");
   EXPECT_EQ(Cell(*table, 3, L"NAME"), L"Fan 1");
   // The fan has no firmware object. In v2c just that cell is missing and the row stays.
   EXPECT_EQ(Cell(*table, 3, L"FIRMWARE"), L"<none>");

   // A v1 agent refuses the whole GET of a row it lacks a cell of: the row
   // is left out.
   device->setSnmpVersion(SNMP_VERSION_1);
   table = CollectTableValue(device.get(), EntityTableItem(device, DCObject::SNMP_INSTANCE_COLUMN).get(), &rc);
   ASSERT_EQ(rc, DCE_SUCCESS);
   // Of the nine entities two have all the requested cells. The rows close up, so "Slot 1" is now
   // row 1.
   ASSERT_EQ(table->getNumRows(), 2);
   EXPECT_EQ(Cell(*table, 1, L"NAME"), L"Slot 1");
}

TEST_F(SnmpOriginTest, AFailedTableReadGivesNoTable)
{
   DataCollectionError rc;
   // The name is not an OID, so the read is refused with the same code as a single metric with
   // such a name.
   std::shared_ptr<Table> table = CollectTableValue(device.get(), TableItem(device, L"entities", DCI_ORIGIN_SNMP, 0, {}).get(), &rc);
   EXPECT_EQ(rc, DCE_NOT_SUPPORTED);
   EXPECT_EQ(table, nullptr);

   SnmpSetDefaultTimeout(100);
   SnmpSetDefaultRetryCount(0);
   device->setSnmpSecurityContext(SNMP_SecurityContext("not-a-community"));
   table = CollectTableValue(device.get(), EntityTableItem(device, 0).get(), &rc);
   // The defaults are restored before the results are checked, so a failed check cannot leave the
   // short timeout behind.
   SnmpSetDefaultTimeout(SNMP_DEFAULT_TIMEOUT);
   SnmpSetDefaultRetryCount(SNMP_DEFAULT_RETRY_COUNT);
   EXPECT_EQ(rc, DCE_COMM_ERROR);
   EXPECT_EQ(table, nullptr);
}

TEST_F(OriginTest, TablesAndListsComeFromTheNodesAgent)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto host = agentNode(L"agent-host", agent);
   DataCollectionError rc;
   std::shared_ptr<Table> table = CollectTableValue(
      host.get(),
      TableItem(host, L"Net.Interfaces", DCI_ORIGIN_AGENT, 0,
                {DCTableColumn(L"NAME", DCI_DATA_TYPE_STRING), DCTableColumn(L"INDEX", DCI_DATA_TYPE_INT32 | TCF_INSTANCE_COLUMN)})
         .get(),
      &rc);
   ASSERT_EQ(rc, DCE_SUCCESS);
   ASSERT_NE(table, nullptr);
   EXPECT_STREQ(table->getColumnName(0), L"NAME");
   EXPECT_STREQ(table->getColumnName(1), L"INDEX");
   // The instance mark comes from the item's second column definition, which matches the agent's
   // INDEX column by name.
   EXPECT_TRUE(table->getColumnDefinition(1)->isInstanceColumn());
   EXPECT_GT(table->getNumRows(), 0);

   table = CollectTableValue(host.get(), TableItem(host, L"No.Such.Table", DCI_ORIGIN_AGENT, 0, {}).get(), &rc);
   EXPECT_EQ(rc, DCE_NOT_SUPPORTED);
   EXPECT_EQ(table, nullptr);

   // A successful call hands over a list that the caller must delete.
   StringList *list = nullptr;
   ASSERT_EQ(host->getListFromAgent(L"Net.ArpCache", &list), DCE_SUCCESS);
   EXPECT_EQ(list->size(), 4);
   delete list;
   // Reset so that the last check means something: a failed call leaves the pointer null and there
   // is nothing to delete.
   list = nullptr;
   EXPECT_EQ(host->getListFromAgent(L"No.Such.List", &list), DCE_NOT_SUPPORTED);
   EXPECT_EQ(list, nullptr);
}

TEST_F(OriginTest, ClustersMergeOnlyAggregatingTablesAndOtherClassesDoNotReadDeviceTables)
{
   auto cluster = Insert(std::make_shared<Cluster>(L"cluster", 0));
   auto collector = Insert(std::make_shared<Collector>(L"collector"));
   struct Case
   {
      const char *what;
      std::shared_ptr<DataCollectionTarget> source;
      int origin;
      uint32_t flags;
      DataCollectionError rc;
   };
   // Without the aggregation flag a cluster ignores the table; with it but without members there
   // is nothing to merge, which is a collection error. SSH on a node is refused as an origin for
   // tables, whereas a single SSH metric without a proxy gave a communication error.
   const Case cases[] = {
      {"cluster", cluster, DCI_ORIGIN_AGENT, 0, DCE_IGNORE},
      {"aggregating cluster without members", cluster, DCI_ORIGIN_AGENT, DCObject::AGGREGATE_ON_CLUSTER, DCE_COLLECTION_ERROR},
      {"agent on a collector", collector, DCI_ORIGIN_AGENT, 0, DCE_NOT_SUPPORTED},
      {"SNMP on a collector", collector, DCI_ORIGIN_SNMP, 0, DCE_NOT_SUPPORTED},
      {"SSH on a node", node, DCI_ORIGIN_SSH, 0, DCE_NOT_SUPPORTED},
      {"push", node, DCI_ORIGIN_PUSH, 0, DCE_NOT_SUPPORTED},
   };
   for (const Case &c : cases)
   {
      DataCollectionError rc;
      // The cases define no columns, because each is expected to end before a table is produced.
      EXPECT_EQ(CollectTableValue(c.source.get(), TableItem(c.source, L"Table", c.origin, c.flags, {}).get(), &rc), nullptr) << c.what;
      EXPECT_EQ(rc, c.rc) << c.what;
   }
}
