// The traffic observation requests on sessions without a socket: connectors
// registered from module descriptors as the loader leaves them, metric
// definitions chosen by object class and observer capabilities, and the
// active hosts of an observation point.
#include "object-request-fixture.h"

#include <ovcore-business-observationpoint.h>
#include <ovcore-business-traffic-connector.h>
#include <ovcore-business-trafficobserver.h>
#include <ovcore-business.h>
#include <ovcore-classes-interface.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-nodes-node.h>

#include <ovjson.h>
#include <ovtable.h>

#include <cstring>
#include <cwchar>
#include <mutex>

namespace
{
// Field id where the definitions in a reply begin. Each takes a block of ten ids with its name
// first, so the third name is at METRIC_BASE + 20.
constexpr uint32_t METRIC_BASE = 0x66000000;

// The structure starts zeroed, and wcsncpy adds no terminator when a text fills its limit, so the
// zero after the limit ends the string. Units and type are the same for all metrics, and the tests
// read them back.
TrafficMetricDefinition Metric(const wchar_t *name, const wchar_t *displayName, uint64_t requiredCapabilities)
{
   TrafficMetricDefinition definition{};
   wcsncpy(definition.name, name, 255);
   wcsncpy(definition.displayName, displayName, 255);
   wcsncpy(definition.units, L"B", 63);
   definition.type = 5;
   definition.requiredCapabilities = requiredCapabilities;
   return definition;
}

// What connector A was last called with.
std::mutex s_callLock;
// Guarded by s_callLock, and -1 until the first call. Each call overwrites both values, so a test
// has to read them right after the request it is interested in.
int s_lastScope = -1;
std::string s_lastConfiguration;

// Records the scope and configuration, then returns a new list that owns its definitions. "Bytes"
// needs capability 0x01, the other two need none, and "Shared" is also offered by connector B
// under another display name.
ObjectArray<TrafficMetricDefinition> *ConnectorAMetrics(uint32_t scope, json_t *configuration)
{
   {
      std::lock_guard<std::mutex> lock(s_callLock);
      s_lastScope = static_cast<int>(scope);
      // A null configuration is recorded as an empty string, which sets a call without an
      // observer's configuration apart from one that carries credentials.
      s_lastConfiguration = (configuration != nullptr) ? json_document_text(configuration) : "";
   }
   auto list = new ObjectArray<TrafficMetricDefinition>(8, 8, Ownership::True);
   list->add(new TrafficMetricDefinition(Metric(L"Flows", L"Flows", 0)));
   list->add(new TrafficMetricDefinition(Metric(L"Bytes", L"Bytes", 0x01)));
   list->add(new TrafficMetricDefinition(Metric(L"Shared", L"A's", 0)));
   return list;
}

// "Shared" clashes with connector A's metric of that name, and "Packets" needs 0x02. In an
// unfiltered merge after A only "Packets" is added; for an observer with 0x01 only "Shared" is
// left.
ObjectArray<TrafficMetricDefinition> *ConnectorBMetrics(uint32_t, json_t *)
{
   auto list = new ObjectArray<TrafficMetricDefinition>(8, 8, Ownership::True);
   list->add(new TrafficMetricDefinition(Metric(L"Shared", L"B's", 0)));
   list->add(new TrafficMetricDefinition(Metric(L"Packets", L"Packets", 0x02)));
   return list;
}

// The first entry leaves its last text null and the second its description, so the listing test
// can see that each null arrives as an empty string.
const TrafficConnectorCredentialField CONNECTOR_A_FIELDS[] = {
    {"apiToken", L"API token", L"Token of the analyser's API", 3, true, nullptr},
    {"port", L"Port", nullptr, 1, false, L"8443"},
};
// Only the metric definitions and the credential fields are offered.
TrafficConnectorInterface Connector(ObjectArray<TrafficMetricDefinition> *(*metrics)(uint32_t, json_t *),
                                    const TrafficConnectorCredentialField *fields, size_t fieldCount)
{
   // Zeroing leaves the callbacks not set here null. The test of active hosts relies on that, as
   // connector A then offers no way to list hosts.
   TrafficConnectorInterface connector{};
   connector.getMetricDefinitions = metrics;
   connector.credentialFields = fields;
   connector.credentialFieldCount = fieldCount;
   return connector;
}
// The module descriptors keep pointers to these objects, so they have static storage and live as
// long as the process.
TrafficConnectorInterface s_connectorA = Connector(ConnectorAMetrics, CONNECTOR_A_FIELDS, 2);
TrafficConnectorInterface s_connectorB = Connector(ConnectorBMetrics, nullptr, 0);
TrafficConnectorInterface s_connectorC = Connector(nullptr, nullptr, 0);

// Registers the three connectors once, as the module loader leaves their modules.
void RegisterTestConnectors()
{
   // The module list is global and outlives a single test. Adding the modules again for the next
   // fixture would register the connectors twice and upset the tests that count on exactly three.
   static bool registered = false;
   if (registered)
      return;
   // The order matters: the connectors are listed in it, and the first one to offer a metric name
   // wins, so A must come before B.
   for (auto [name, connector] : {std::pair{L"TRAFFICA", &s_connectorA}, {L"TRAFFICB", &s_connectorB}, {L"TRAFFICC", &s_connectorC}})
   {
      OVMODULE module{};
      module.size = sizeof(OVMODULE);
      wcsncpy(module.name, name, MAX_MODULE_NAME - 1);
      module.trafficConnectorInterface = connector;
      g_moduleList.add(module);
   }
   // Runs after the loop, since it takes the connectors from the modules that are in the list by
   // then.
   InitTrafficConnectors();
   registered = true;
}

class TrafficRequestTest : public ObjectRequestTest
{
 protected:
   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      RegisterTestConnectors();
   }

   // Creates an observer bound to the named connector, with one credential that the connector
   // later receives as its configuration. The JSON reference from json_pack stays with this
   // method, so it is released once the observer has been built.
   std::shared_ptr<TrafficObserver> observer(const char *connector, uint64_t capabilities)
   {
      json_t *request = json_pack("{s:s, s:{s:s}}", "connectorName", connector, "credentials", "apiToken", "t0ken");
      auto created = Insert(std::make_shared<TrafficObserver>(L"observer", request));
      json_decref(request);
      created->setCapabilities(capabilities);
      return created;
   }

   // The names of the definitions in the reply, in order.
   static std::vector<std::wstring> MetricNames(const OVCPMessage &reply)
   {
      std::vector<std::wstring> names;
      for (uint32_t j = 0; j < reply.getFieldAsUInt32(VID_NUM_ELEMENTS); j++)
         names.push_back(FieldText(reply, METRIC_BASE + 10 * j));
      return names;
   }
   static std::function<void(OVCPMessage &)> QueryType(int32_t type)
   {
      return [type](OVCPMessage &msg) { msg.setField(VID_TRAFFIC_QUERY_TYPE, type); };
   }
};
} // namespace

TEST_F(TrafficRequestTest, ConnectorsAreListedWithTheirCredentialFieldsToAnyUser)
{
   auto user = userSession();
   std::shared_ptr<OVCPMessage> reply = request(*user, CMD_GET_TRAFFIC_CONNECTORS, 0, nullptr);
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   ASSERT_EQ(reply->getFieldAsUInt32(VID_NUM_ELEMENTS), 3u);
   // Each connector has a block of 4096 ids: its name, its number of credential fields at + 1, and
   // the fields from + 16 on, 16 ids apart. The second field of A thus starts at a + 32, which
   // puts its description at a + 34 and its last text at a + 37.
   const uint32_t a = VID_LIST_BASE, c = VID_LIST_BASE + 2 * 4096;
   EXPECT_EQ(FieldText(*reply, a), L"TRAFFICA");
   ASSERT_EQ(reply->getFieldAsUInt32(a + 1), 2u);
   EXPECT_EQ(FieldText(*reply, a + 16), L"apiToken");
   EXPECT_EQ(FieldText(*reply, a + 17), L"API token");
   EXPECT_EQ(FieldText(*reply, a + 18), L"Token of the analyser's API");
   EXPECT_EQ(reply->getFieldAsInt16(a + 19), 3);
   EXPECT_EQ(reply->getFieldAsInt16(a + 20), 1);
   EXPECT_EQ(FieldText(*reply, a + 21), L"");
   EXPECT_EQ(FieldText(*reply, a + 34), L"") << "a field without description";
   EXPECT_EQ(reply->getFieldAsInt16(a + 36), 0);
   EXPECT_EQ(FieldText(*reply, a + 37), L"8443");
   // Connector C has neither metrics nor credential fields and is still listed, in the third
   // block.
   EXPECT_EQ(FieldText(*reply, c), L"TRAFFICC");
   EXPECT_EQ(reply->getFieldAsUInt32(c + 1), 0u);

   // None of the test modules brings a cloud connector, and the answer to that is success with an
   // empty list, not an error.
   std::shared_ptr<OVCPMessage> cloud = request(*user, CMD_GET_CLOUD_CONNECTOR_NAMES, 0, nullptr);
   EXPECT_EQ(cloud->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(cloud->getFieldAsUInt32(VID_NUM_ELEMENTS), 0u);
}

TEST_F(TrafficRequestTest, MetricDefinitionsFollowTheObjectAndTheObserversCapabilities)
{
   auto node = Insert(std::make_shared<Node>(L"node", InetAddress::LOOPBACK, 0));
   // 0x41 contains 0x01, which "Bytes" needs, and 0x40, which the observer on B lacks; that one's
   // reply has no built-in metrics.
   auto withSync = observer("TRAFFICA", 0x41);
   auto onB = observer("TRAFFICB", 0x01);
   auto point = Insert(std::make_shared<ObservationPoint>(L"span"));
   // The link makes the observer the point's owner. The second point is left unlinked and is
   // answered like a node, from every connector.
   NetObj::linkObjects(withSync, point);
   auto orphan = Insert(std::make_shared<ObservationPoint>(L"orphan"));
   auto iface = Insert(std::make_shared<Interface>(L"eth0", L"eth0", nullptr, 2, InetAddressList(), 6, 0));

   // A's three metrics come first in their own order, then what B adds. B's "Shared" is dropped as
   // a repeated name.
   const std::vector<std::wstring> everyConnector = {L"Flows", L"Bytes", L"Shared", L"Packets"};
   struct Case
   {
      const char *what;
      uint32_t objectId;
      std::vector<std::wstring> names;
   };
   const Case cases[] = {
       {"a node: every connector, unfiltered, the first of a name wins", node->getId(), everyConnector},
       {"an observer with host alias sync: its connector, then the built-ins",
        withSync->getId(),
        {L"Flows", L"Bytes", L"Shared", L"Sync.HostAliases.LastRun", L"Sync.HostAliases.RecordsSynced", L"Sync.HostAliases.Errors"}},
       {"an observer without a capability a metric needs", onB->getId(), {L"Shared"}},
       {"an observation point: its owner's connector, no built-ins", point->getId(), {L"Flows", L"Bytes", L"Shared"}},
       {"an observation point without owner", orphan->getId(), everyConnector},
   };
   for (const Case &c : cases)
   {
      std::shared_ptr<OVCPMessage> reply = request(CMD_GET_TRAFFIC_METRIC_DEFINITIONS, c.objectId);
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS) << c.what;
      EXPECT_EQ(MetricNames(*reply), c.names) << c.what;
   }

   // Asked again although the table covers it: the last case was the orphan point, and the
   // recorded call must be the node's.
   std::shared_ptr<OVCPMessage> fromNode = request(CMD_GET_TRAFFIC_METRIC_DEFINITIONS, node->getId());
   // Within a block, + 1 is the display name, + 2 the units, + 4 the type and + 5 the required
   // capabilities. The third definition, at + 20, keeps A's display name; the second, at + 10, is
   // "Bytes" with 0x01.
   EXPECT_EQ(FieldText(*fromNode, METRIC_BASE + 20 + 1), L"A's");
   EXPECT_EQ(FieldText(*fromNode, METRIC_BASE + 20 + 2), L"B");
   EXPECT_EQ(fromNode->getFieldAsInt16(METRIC_BASE + 10 + 4), 5);
   EXPECT_EQ(fromNode->getFieldAsUInt64(METRIC_BASE + 10 + 5), 1u);
   {
      // The lock is held for this block only. ConnectorAMetrics takes the same mutex, so holding
      // it across the next request would block the connector.
      std::lock_guard<std::mutex> lock(s_callLock);
      EXPECT_EQ(s_lastScope, TRAFFIC_METRIC_SCOPE_NODE);
      EXPECT_EQ(s_lastConfiguration, "");
   }
   // The reply is not looked at; the request is made for the call it causes in connector A.
   request(CMD_GET_TRAFFIC_METRIC_DEFINITIONS, point->getId());
   {
      std::lock_guard<std::mutex> lock(s_callLock);
      EXPECT_EQ(s_lastScope, TRAFFIC_METRIC_SCOPE_OBSERVATION_POINT);
      EXPECT_EQ(s_lastConfiguration, "{\"apiToken\":\"t0ken\"}") << "the owner's configuration";
   }

   auto user = userSession();
   EXPECT_EQ(request(CMD_GET_TRAFFIC_METRIC_DEFINITIONS, iface->getId())->getFieldAsUInt32(VID_RCC), RCC_INCOMPATIBLE_OPERATION);
   EXPECT_EQ(request(CMD_GET_TRAFFIC_METRIC_DEFINITIONS, 999999)->getFieldAsUInt32(VID_RCC), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(request(*user, CMD_GET_TRAFFIC_METRIC_DEFINITIONS, withSync->getId(), nullptr)->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   EXPECT_TRUE(user->audit().empty()) << "a refused object read is not audited";
}

TEST_F(TrafficRequestTest, ActiveHostsAreReadFromObservationPointsOnly)
{
   auto owner = observer("TRAFFICA", 0);
   auto point = Insert(std::make_shared<ObservationPoint>(L"span"));
   NetObj::linkObjects(owner, point);

   // The point is linked to an owner, so the request gets as far as the connector before it is
   // turned down.
   std::shared_ptr<OVCPMessage> hosts = request(CMD_QUERY_TRAFFIC_DATA, point->getId(), QueryType(1));
   EXPECT_EQ(hosts->getFieldAsUInt32(VID_RCC), RCC_INCOMPATIBLE_OPERATION) << "its connector lists no hosts";

   auto user = userSession();
   struct Case
   {
      const char *what;
      RecordingClientSession *s;
      uint32_t objectId;
      int32_t type;
      uint32_t rcc;
   };
   // Each case departs from the request above in one respect: the object's class, the query type,
   // the object's existence or the user.
   const Case cases[] = {
       {"active hosts of an observer", &session, owner->getId(), 1, RCC_INCOMPATIBLE_OPERATION},
       {"another query type", &session, point->getId(), 2, RCC_INCOMPATIBLE_OPERATION},
       {"a missing object", &session, 999999, 1, RCC_INVALID_OBJECT_ID},
       {"a point the user may not read", user.get(), point->getId(), 1, RCC_ACCESS_DENIED},
   };
   for (const Case &c : cases)
      EXPECT_EQ(request(*c.s, CMD_QUERY_TRAFFIC_DATA, c.objectId, QueryType(c.type))->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;
}
