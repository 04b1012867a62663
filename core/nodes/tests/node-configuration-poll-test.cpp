// The configuration poll started directly on nodes whose agent is the test
// agent on an address of the host beside loopback, of a veth pair of the
// test's own: the agent probe's port and secret search over the zone's
// stored lists, what the agent reports, and the poll's own steps
// (capability reset, system description, names and the poller status
// meanwhile, a replaced device, module hooks); the SNMP, SSH and Modbus
// probes through the test agent on loopback as proxy (to the test snmpd,
// sshd and pymodbus device), with device drivers of the test's own; the
// EtherNet/IP probe against the responder on that address; on a database
// made by the creation script (a SQLite file, then the PostgreSQL test
// server).
#include "core-db-environment.h"
#include "eip-responder.h"
#include "lookup-tree.h"
#include "modbus-peer.h"
#include "ndd-table.h"
#include "network-namespace.h"
#include "ovcore-nodes-clock.h"
#include "snmp-peer.h"
#include "sshd-peer.h"
#include "test-agent.h"
#include "wait-for-events.h"

#include <ovcore-business-asset-schema.h>
#include <ovcore-business-asset.h>
#include <ovcore-business-assets.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-event.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-nodes.h>
#include <ovcore-objects.h>
#include <ovcore-topology-discovery-records.h>
#include <ovcore-topology-lldp.h>
#include <ovcore-server.h>
#include <ovcore-sessions.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>
#include <ovcore-kernel-module-descriptor.h>
#include <ovsnmp-request.h>
#include <ovsocket.h>
#include <ovsrv-device-view.h>
#include <ovsrvflags.h>
#include <ovsrvndd.h>

#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A node whose change flags the test reads back after the poll.
class PolledNode : public Node
{
 public:
   using Node::Node;
   void setStateBits(uint32_t state) { m_state = state; }
   uint32_t changeFlags() const { return getModified(); }
};

// A port nothing listens on: one the system gave and took back.
uint16_t ClosedPort(const InetAddress &address)
{
   TestAgent probe;
   probe.config().listenAddress = address.getAddressV4();
   probe.start();
   uint16_t port = probe.port();
   probe.stop();
   return port;
}

time_t s_testNow = 0;
time_t TestClock()
{
   return s_testNow;
}

// A driver chosen by name ("snmp.driver") that creates driver data of its
// own and, with a panel, gives a device view; it records whether
// analyzeDevice found driver data on the node.
class PanelDriver : public NetworkDeviceDriver
{
 public:
   PanelDriver(const wchar_t *name, bool hasPanel) : m_name(name), m_hasPanel(hasPanel) {}
   const wchar_t *getName() const override { return m_name; }
   int isPotentialDevice(const SNMP_ObjectId &) override { return 0; }
   void analyzeDevice(DeviceContext *, const SNMP_ObjectId &, NObject *, DriverData **driverData) override
   {
      foundDriverData = (*driverData != nullptr);
      if (*driverData == nullptr)
         *driverData = new DriverData();
   }
   std::shared_ptr<DeviceView> buildDeviceView(DeviceContext *, NObject *, DriverData *, const Component *) override
   {
      return m_hasPanel ? std::make_shared<DeviceView>() : nullptr;
   }

   bool foundDriverData = false;

 private:
   const wchar_t *m_name;
   bool m_hasPanel;
};

// Drivers in the server's driver table while the object lives; the table
// does not own them.
class LoadedDrivers
{
 public:
   LoadedDrivers(std::initializer_list<NetworkDeviceDriver *> drivers) : m_count(static_cast<int>(drivers.size()))
   {
      for (NetworkDeviceDriver *driver : drivers)
         g_deviceDrivers[g_deviceDriverCount++] = driver;
   }
   ~LoadedDrivers() { g_deviceDriverCount -= m_count; }

 private:
   int m_count;
};

// Keeps each poller line with the poller's status when the line came.
class StatusRecordingSession : public ClientSession
{
 public:
   explicit StatusRecordingSession(const PollerInfo &poller) : m_poller(poller) {}
   uint32_t getUserId() const override { return 0; }
   void sendPollerMsg(uint32_t, const wchar_t *text) override { lines.emplace_back(text, m_poller.getStatus().cstr()); }

   std::vector<std::pair<std::wstring, std::wstring>> lines;

 private:
   const PollerInfo &m_poller;
};

bool s_hookChanges = false;
bool TestConfPollHook(Node *, ClientSession *, uint32_t, PollerInfo *)
{
   return s_hookChanges;
}

class ConfigurationPollTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      own = std::make_unique<NetworkNamespace>("ovcfg", PeerNetwork());
      if (!own->unavailable().empty())
         GTEST_SKIP() << own->unavailable();
      address = own->hostEnd();
      InitObjects();
      ExecuteSQL(L"DELETE FROM well_known_ports");
      ExecuteSQL(L"DELETE FROM shared_secrets");
      ExecuteSQL(L"DELETE FROM ssh_credentials");
      ExecuteSQL(L"DELETE FROM snmp_communities");
      LoadWellKnownPorts();
      DropQueuedEvents();
      agent.config().listenAddress = address.getAddressV4();
      // The agent probe queues policy removals on it.
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 4);
      // The server's default: proxied SNMP requests wait longer than the
      // least command time-out.
      g_agentCommandTimeout = 4000;
   }
   void TearDown() override
   {
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
      ExecuteSQL(L"DELETE FROM well_known_ports");
      ExecuteSQL(L"DELETE FROM shared_secrets");
      LoadWellKnownPorts();
      g_moduleList.clear();
      s_hookChanges = false;
      SetNodesClock(nullptr);
      for (const wchar_t *name :
           {L"Objects.Nodes.SyncNamesWithDNS", L"Objects.Nodes.SyncNamesWithSNMPSysName", L"NetworkDiscovery.UseFQDNForNodeNames"})
         ConfigDelete(name);
      ResetObjectStore();
   }

   std::shared_ptr<PolledNode> agentNode(uint16_t agentPort)
   {
      auto node = Insert(std::make_shared<PolledNode>(L"host", address, 0));
      node->setAgentPort(agentPort);
      // Only the agent is probed here.
      node->updateFlags(NF_DISABLE_SNMP | NF_DISABLE_SSH | NF_DISABLE_VNC | NF_DISABLE_ETHERNET_IP | NF_DISABLE_MODBUS,
                        NF_DISABLE_SNMP | NF_DISABLE_SSH | NF_DISABLE_VNC | NF_DISABLE_ETHERNET_IP | NF_DISABLE_MODBUS);
      return node;
   }

   // The test agent, on loopback, as a proxy node.
   std::shared_ptr<Node> proxyNode(TestAgent *proxyAgent)
   {
      if (!proxyAgent->start())
         return nullptr;
      auto proxy = Insert(std::make_shared<Node>(L"proxy", InetAddress::LOOPBACK, 0));
      proxy->setCapabilities(NC_IS_NATIVE_AGENT);
      proxy->setAgentPort(proxyAgent->port());
      return proxy;
   }

   // A device whose SNMP requests go through the proxy agent, which sends
   // them on to the test snmpd; its agent is not probed.
   std::shared_ptr<PolledNode> snmpDevice(TestAgent *proxyAgent)
   {
      proxyAgent->config().options["snmp.redirect." + addressText()] = "127.0.0.1";
      std::shared_ptr<Node> proxy = proxyNode(proxyAgent);
      if (proxy == nullptr)
         return nullptr;
      auto device = agentNode(ClosedPort(address));
      device->updateFlags(NF_DISABLE_AGENT, NF_DISABLE_AGENT | NF_DISABLE_SNMP);
      device->setProxy(ProxyKind::SNMP, proxy->getId());
      device->setSnmpPort(SnmpPeer::get().agentPort());
      return device;
   }

   std::string addressText() const
   {
      char text[64];
      return address.toStringA(text);
   }

   void poll(const std::shared_ptr<PolledNode> &node)
   {
      PollerInfo poller(PollType::CONFIGURATION, node);
      node->configurationPoll(&poller, nullptr, 0);
   }

   // The codes of the node's events posted so far.
   std::vector<uint32_t> eventCodes(const Node &node)
   {
      std::vector<uint32_t> codes;
      for (Event *event = g_eventQueue.get(); event != nullptr; event = g_eventQueue.get())
      {
         if (event->getSourceId() == node.getId())
            codes.push_back(event->getCode());
         delete event;
      }
      return codes;
   }

   static bool contains(const std::vector<uint32_t> &codes, uint32_t code)
   {
      return std::find(codes.begin(), codes.end(), code) != codes.end();
   }

   // This host's end of a veth pair of the test's own is the host's address
   // beside loopback.
   std::unique_ptr<NetworkNamespace> own;
   InetAddress address;
   TestAgent agent;
};

void StorePort(const wchar_t *tag, int id, uint16_t port)
{
   ExecuteSQL((L"INSERT INTO well_known_ports (tag,zone,id,port) VALUES ('" + std::wstring(tag) + L"',0," + std::to_wstring(id) + L"," +
               std::to_wstring(port) + L")")
                  .c_str());
}

void StoreCommunity(int id, const wchar_t *community)
{
   ExecuteSQL((L"INSERT INTO snmp_communities (zone,id,community) VALUES (0," + std::to_wstring(id) + L",'" + community + L"')").c_str());
}

std::wstring Wide(const std::string &text)
{
   return std::wstring(text.begin(), text.end());
}

// The texts of the node's description for clients, by field id.
void ExpectDescribedAs(Node &node, std::initializer_list<std::pair<uint32_t, const wchar_t *>> fields)
{
   OVCPMessage description;
   node.fillMessage(&description, 0, true);
   for (const auto &[field, expected] : fields)
   {
      wchar_t text[256];
      EXPECT_STREQ(description.getFieldAsString(field, text, 256), expected) << "field " << field;
   }
}

void StoreSecret(int zone, int id, const wchar_t *secret)
{
   ExecuteSQL((L"INSERT INTO shared_secrets (zone,id,secret) VALUES (" + std::to_wstring(zone) + L"," + std::to_wstring(id) + L",'" +
               secret + L"')")
                  .c_str());
}
} // namespace

// The stored port refuses: the zone's second well-known port answers with
// an authentication failure and becomes the agent port; then only the
// zone's secret of the lowest id is tried, and not at all on a node that
// discovery made from a trap sender outside the discovery filter list.
TEST_F(ConfigurationPollTest, TheAgentProbeFindsThePortAndTriesOnlyTheZonesFirstSecret)
{
   struct Case
   {
      const char *what;
      const char *agentSecret;
      bool connects;
      std::optional<DiscoveredAddressSourceType> source = std::nullopt;
   };
   const Case cases[] = {
       {"the zone's first secret", "zone-first", true},
       {"the zone's second secret", "zone-second", false},
       {"the global secret", "global", false},
       {"the zone's first secret to a trap sender", "zone-first", false, DA_SRC_SNMP_TRAP},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      ExecuteSQL(L"DELETE FROM well_known_ports");
      ExecuteSQL(L"DELETE FROM shared_secrets");
      TestAgent secured;
      secured.config().listenAddress = address.getAddressV4();
      secured.config().secret = c.agentSecret;
      ASSERT_TRUE(secured.start());
      StorePort(L"agent", 1, ClosedPort(address));
      StorePort(L"agent", 2, secured.port());
      LoadWellKnownPorts();
      StoreSecret(0, 2, L"zone-second");
      StoreSecret(0, 1, L"zone-first");
      StoreSecret(-1, 0, L"global");

      auto node = agentNode(ClosedPort(address));
      node->setSharedSecret(L"wrong");
      if (c.source.has_value())
         node->setDiscoverySource(*c.source);
      poll(node);
      EXPECT_EQ(node->getAgentPort(), secured.port()) << "an agent that refuses the login was found";
      EXPECT_EQ((node->getCapabilities() & NC_IS_NATIVE_AGENT) != 0, c.connects);
      EXPECT_STREQ(node->getSharedSecret().cstr(), c.connects ? L"zone-first" : L"wrong");
      EXPECT_LE(secured.countReceived(CMD_AUTHENTICATE), 3u);
      ResetObjectStore();
      InitObjects();
   }
}

TEST_F(ConfigurationPollTest, TheAgentProbeStoresWhatTheAgentReports)
{
   const uuid agentId = uuid::parse(L"5b2f4c1e-8a3d-4e6f-9b1a-2c3d4e5f6a7b");
   struct Case
   {
      const char *what;
      std::map<std::string, std::string> options;
      const wchar_t *platform;
      const wchar_t *agentPlatform;
      uuid expectedId;
   };
   const Case cases[] = {
       {"both platform names",
        {{"value:System.PlatformName", "linux-x64"},
         {"value:System.OSPlatformName", "Linux"},
         {"value:Agent.ID", "5b2f4c1e-8a3d-4e6f-9b1a-2c3d4e5f6a7b"}},
        L"Linux",
        L"linux-x64",
        agentId},
       {"no OS platform name",
        {{"value:System.PlatformName", "linux-x64"}, {"value:Agent.ID", "not-a-uuid"}},
        L"linux-x64",
        L"linux-x64",
        uuid()},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      TestAgent reporting;
      reporting.config().listenAddress = address.getAddressV4();
      reporting.config().options = c.options;
      ASSERT_TRUE(reporting.start());
      auto node = agentNode(reporting.port());
      poll(node);
      EXPECT_TRUE(node->getCapabilities() & NC_IS_NATIVE_AGENT);
      EXPECT_STREQ(node->getPlatformName().cstr(), c.platform);
      // A reply that is not a UUID leaves the stored id and posts nothing.
      EXPECT_EQ(node->getAgentId(), c.expectedId);
      std::vector<uint32_t> codes = eventCodes(*node);
      EXPECT_EQ(contains(codes, SYS_AGENT_ID_CHANGED), !c.expectedId.isNull());
      EXPECT_TRUE(contains(codes, SYS_NODE_CAPABILITIES_CHANGED));
      ResetObjectStore();
      InitObjects();
   }
}

TEST_F(ConfigurationPollTest, ThePollsOwnStepsFollowTheirSettings)
{
   struct Case
   {
      const char *what;
      std::function<void(PolledNode &)> prepare;
      std::function<void(PolledNode &, const std::vector<uint32_t> &)> check;
   };
   const Case cases[] = {
       {"a capability reset keeps only the expected capabilities and posts the change",
        [](PolledNode &node)
        {
           node.setCapabilities(NC_IS_SSH | NC_IS_VNC | NC_IS_LOCAL_MGMT);
           node.setRuntimeFlags(NDF_RECHECK_CAPABILITIES);
        },
        [](PolledNode &node, const std::vector<uint32_t> &codes)
        {
           EXPECT_EQ(node.getCapabilities() & (NC_IS_SSH | NC_IS_VNC | NC_IS_LOCAL_MGMT), NC_IS_LOCAL_MGMT);
           EXPECT_FALSE(node.getRuntimeFlags() & NDF_RECHECK_CAPABILITIES);
           EXPECT_TRUE(node.getRuntimeFlags() & NDF_CONFIGURATION_POLL_PASSED);
           EXPECT_TRUE(contains(codes, SYS_NODE_CAPABILITIES_CHANGED));
        }},
       {"line breaks in the system description become spaces", [](PolledNode &) {},
        [](PolledNode &node, const std::vector<uint32_t> &) { EXPECT_EQ(node.getSysDescription(), String(L"Linux host 6.1 x86_64")); }},
       {"a sysName with dots gives its first part as name",
        [](PolledNode &node)
        {
           ConfigWriteStr(L"Objects.Nodes.SyncNamesWithSNMPSysName", L"1", true);
           ConfigWriteStr(L"NetworkDiscovery.UseFQDNForNodeNames", L"0", true);
           node.setSysName(L"router.example.com");
        },
        [](PolledNode &node, const std::vector<uint32_t> &)
        {
           EXPECT_STREQ(node.getName(), L"router");
           EXPECT_TRUE(node.changeFlags() & 0x10);
        }},
       {"a module hook that reports a change marks everything changed",
        [](PolledNode &)
        {
           OVMODULE module = {};
           wcscpy(module.name, L"TEST");
           module.pfConfPollHook = TestConfPollHook;
           g_moduleList.add(module);
           s_hookChanges = true;
        },
        [](PolledNode &node, const std::vector<uint32_t> &) { EXPECT_EQ(node.changeFlags(), 0xFFFFFFFFu); }},
   };
   agent.config().options["value:System.Uname"] = "Linux\r\nhost\n6.1\rx86_64";
   ASSERT_TRUE(agent.start());
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      auto node = agentNode(agent.port());
      c.prepare(*node);
      poll(node);
      c.check(*node, eventCodes(*node));
      ResetObjectStore();
      InitObjects();
   }
}

// The replacement asks for a poll with every capability checked again; the
// poll that found it must not take that back.
TEST_F(ConfigurationPollTest, AReplacedDeviceLeavesAFullConfigurationPollToTheNextScan)
{
   agent.config().options["value:Hardware.System.SerialNumber"] = "SN-1";
   ASSERT_TRUE(agent.start());
   auto node = agentNode(agent.port());
   poll(node);
   ExpectDescribedAs(*node, {{VID_SERIAL_NUMBER, L"SN-1"}});
   ASSERT_FALSE(contains(eventCodes(*node), SYS_DEVICE_REPLACED));

   agent.config().options["value:Hardware.System.SerialNumber"] = "SN-2";
   poll(node);
   EXPECT_TRUE(contains(eventCodes(*node), SYS_DEVICE_REPLACED));
   EXPECT_EQ(node->getRuntimeFlags() & (NDF_CONFIGURATION_POLL_FORCED | NDF_RECHECK_CAPABILITIES),
             NDF_CONFIGURATION_POLL_FORCED | NDF_RECHECK_CAPABILITIES);

   node->setCapabilities(node->getCapabilities() | NC_IS_SSH);
   poll(node);
   EXPECT_FALSE(node->getCapabilities() & NC_IS_SSH) << "the next poll reset the capabilities";
   EXPECT_FALSE(node->getRuntimeFlags() & NDF_RECHECK_CAPABILITIES);
   EXPECT_FALSE(contains(eventCodes(*node), SYS_DEVICE_REPLACED));
}

// Each way of naming the node reports its outcome, on the line after its
// announcement, while the poller shows the name step.
TEST_F(ConfigurationPollTest, ThePollerShowsTheNameResolutionWhileTheNameIsSettled)
{
   const struct
   {
      const char *what;
      std::function<void(PolledNode &)> prepare;
      const wchar_t *announcement;
   } cases[] = {
       {"synchronised with DNS", [](PolledNode &) { ConfigWriteStr(L"Objects.Nodes.SyncNamesWithDNS", L"1", true); },
        L"Synchronizing node name with DNS\r\n"},
       {"synchronised with the SNMP system name",
        [](PolledNode &node)
        {
           ConfigWriteStr(L"Objects.Nodes.SyncNamesWithSNMPSysName", L"1", true);
           node.setSysName(L"router");
        },
        L"Synchronizing node name with SNMP system name\r\n"},
       {"an address as name resolved", [this](PolledNode &node) { node.setName(address.toString()); },
        L"Node name is an IP address and need to be resolved\r\n"},
   };
   ASSERT_TRUE(agent.start());
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.what);
      auto node = agentNode(agent.port());
      c.prepare(*node);
      std::wstring started = L"Starting configuration poll of node " + std::wstring(node->getName()) + L"\r\n";
      PollerInfo poller(PollType::CONFIGURATION, node);
      StatusRecordingSession session(poller);
      node->configurationPoll(&poller, &session, 1);
      ASSERT_FALSE(session.lines.empty());
      EXPECT_EQ(session.lines.front().first, started);
      auto announced = std::find_if(session.lines.begin(), session.lines.end(),
                                    [&](const auto &line) { return line.first == c.announcement; });
      ASSERT_NE(announced, session.lines.end());
      ASSERT_NE(announced + 1, session.lines.end());
      const auto &[outcome, status] = *(announced + 1);
      EXPECT_EQ(status, L"resolving name") << std::string(outcome.begin(), outcome.end());
      ResetObjectStore();
      InitObjects();
      for (const wchar_t *name : {L"Objects.Nodes.SyncNamesWithDNS", L"Objects.Nodes.SyncNamesWithSNMPSysName"})
         ConfigDelete(name);
   }
}

// The stored community does not answer: the zone's community on the zone's
// port does, through the SNMP proxy's agent, and the capability series is
// read from the snmpd fixtures (BRIDGE-MIB with decLb100, OSPF disabled,
// both LLDP MIBs, ENTITY-MIB).
TEST_F(ConfigurationPollTest, TheSnmpProbeFindsTheZonesCommunityAndReadsTheCapabilitySeries)
{
   REQUIRE_SNMP_PEER();
   uint32_t timeout = SnmpGetDefaultTimeout();
   int retries = SnmpGetDefaultRetryCount();
   // Short enough that the stored community's failed tries stay brief,
   // with retries so that a loaded machine still reads the system group.
   SnmpSetDefaultTimeout(1500);
   SnmpSetDefaultRetryCount(2);
   uint16_t snmpPort = SnmpPeer::get().agentPort();
   StoreCommunity(1, L"public");
   StorePort(L"snmp", 1, snmpPort);
   LoadWellKnownPorts();

   TestAgent proxyAgent;
   auto device = snmpDevice(&proxyAgent);
   ASSERT_NE(device, nullptr);
   device->setSnmpSecurityContext(SNMP_SecurityContext("wrong"));
   device->setCapabilities(NC_IS_STP | NC_IS_OSPF);
   poll(device);

   SnmpSetDefaultTimeout(timeout);
   SnmpSetDefaultRetryCount(retries);
   uint64_t capabilities = device->getCapabilities();
   EXPECT_TRUE(capabilities & NC_IS_SNMP);
   std::unique_ptr<SNMP_SecurityContext> context(device->getSnmpSecurityContext());
   EXPECT_STREQ(context->getCommunity(), "public");
   EXPECT_EQ(device->getSnmpPort(), snmpPort);
   EXPECT_STREQ(device->getSysName().cstr(), L"ovtest-agent");
   EXPECT_TRUE(capabilities & NC_IS_BRIDGE);
   EXPECT_FALSE(capabilities & NC_IS_STP) << "decLb100";
   EXPECT_FALSE(capabilities & NC_IS_OSPF) << "ospfAdminStat 2";
   EXPECT_TRUE(capabilities & NC_HAS_ENTITY_MIB);
   EXPECT_TRUE(capabilities & NC_IS_LLDP);
   EXPECT_TRUE(capabilities & NC_LLDP_V2_MIB);
   EXPECT_STREQ(device->getLLDPNodeId().cstr(), L"7@73772D7632") << "read through the V2 prefix";
   LLDP_LOCAL_PORT_INFO port;
   ASSERT_TRUE(device->getLldpLocalPortInfo(4, &port)) << "a port of the LLDP-V2-MIB local port table";
   EXPECT_STREQ(port.ifDescr, L"v2 only");
   EXPECT_NE(device->getDriver(), nullptr);
}

// The zone's stored communities and USM users go to a node that discovery
// made from an address a trap, a syslog message or an agent registration
// named only when the address lies inside the discovery filter list, as in
// the discovery probe; a node whose address discovery found itself, or
// that discovery did not make, is offered them. The node's own community
// is one the snmpd drops.
TEST_F(ConfigurationPollTest, TheSnmpProbeOffersStoredCredentialsOnlyWhereDiscoveryWould)
{
   REQUIRE_SNMP_PEER();
   uint32_t timeout = SnmpGetDefaultTimeout();
   int retries = SnmpGetDefaultRetryCount();
   SnmpSetDefaultTimeout(1000);
   SnmpSetDefaultRetryCount(1);
   StorePort(L"snmp", 1, SnmpPeer::get().agentPort());
   LoadWellKnownPorts();
   const struct
   {
      const char *what;
      std::optional<DiscoveredAddressSourceType> source;
      bool inFilterList;
      bool storedUser; // else a stored community
      bool offered;
   } cases[] = {
       {"a trap sender's community", DA_SRC_SNMP_TRAP, false, false, false},
       {"a trap sender's USM user", DA_SRC_SNMP_TRAP, false, true, false},
       {"a syslog sender's community", DA_SRC_SYSLOG, false, false, false},
       {"a registering agent's USM user", DA_SRC_AGENT_REGISTRATION, false, true, false},
       {"a trap sender's community inside the filter list", DA_SRC_SNMP_TRAP, true, false, true},
       {"a syslog sender's USM user inside the filter list", DA_SRC_SYSLOG, true, true, true},
       {"an address of an ARP cache", DA_SRC_ARP_CACHE, false, false, true},
       {"a node discovery did not make", std::nullopt, false, true, true},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.what);
      for (const wchar_t *table : {L"snmp_communities", L"usm_credentials", L"address_lists"})
         ExecuteSQL((std::wstring(L"DELETE FROM ") + table).c_str());
      if (c.storedUser)
         ExecuteSQL((L"INSERT INTO usm_credentials (zone,id,user_name,auth_method,priv_method,auth_password,priv_password) VALUES (0,1,"
                     L"'u_sha256_aes128'," + std::to_wstring(SNMP_AUTH_SHA256) + L"," + std::to_wstring(SNMP_ENCRYPT_AES_128) + L",'" +
                     Wide(SnmpPeer::get().value("ORVANE_TEST_SNMP_AUTH_PASSWORD")) + L"','" +
                     Wide(SnmpPeer::get().value("ORVANE_TEST_SNMP_PRIV_PASSWORD")) + L"')")
                        .c_str());
      else
         StoreCommunity(1, L"public");
      if (c.inFilterList)
         ExecuteSQL((L"INSERT INTO address_lists (list_type,addr_type,addr1,addr2,community_id,zone_uin,proxy_id,comments) VALUES (2,0,'" +
                     std::wstring(address.toString().cstr()) + L"','32',0,0,0,'')")
                        .c_str());

      TestAgent proxyAgent;
      auto device = snmpDevice(&proxyAgent);
      ASSERT_NE(device, nullptr);
      device->setSnmpSecurityContext(SNMP_SecurityContext("dropped"));
      if (c.source.has_value())
         device->setDiscoverySource(*c.source);
      poll(device);

      EXPECT_EQ((device->getCapabilities() & NC_IS_SNMP) != 0, c.offered);
      std::unique_ptr<SNMP_SecurityContext> context(device->getSnmpSecurityContext());
      if (!c.offered)
         EXPECT_STREQ(context->getCommunity(), "dropped");
      else if (c.storedUser)
         EXPECT_STREQ(context->getUserName(), "u_sha256_aes128");
      else
         EXPECT_STREQ(context->getCommunity(), "public");
      ResetObjectStore();
      InitObjects();
   }
   ExecuteSQL(L"DELETE FROM usm_credentials");
   ExecuteSQL(L"DELETE FROM address_lists");
   SnmpSetDefaultTimeout(timeout);
   SnmpSetDefaultRetryCount(retries);
}

// The poll's end links the assets of the ENTITY-MIB components the snmpd
// fixture lists by their serial numbers, unlinks the asset of a component
// the inventory no longer lists and leaves an asset linked to a node
// without component inventory where it is; a component's asset then takes
// the component's vendor and model.
TEST_F(ConfigurationPollTest, ThePollsEndLinksTheComponentsToTheAssetsOfTheirSerialNumbers)
{
   REQUIRE_SNMP_PEER();
   StoreCommunity(1, L"public");
   StorePort(L"snmp", 1, SnmpPeer::get().agentPort());
   LoadWellKnownPorts();
   RegisterAssetAttribute({.name = L"serial", .systemType = AMSystemType::SERIAL});
   RegisterAssetAttribute({.name = L"vendor", .systemType = AMSystemType::VENDOR});
   RegisterAssetAttribute({.name = L"model", .systemType = AMSystemType::MODEL});
   auto supply = Insert(std::make_shared<Asset>(L"supply"));
   auto gone = Insert(std::make_shared<Asset>(L"gone"));
   auto elsewhere = Insert(std::make_shared<Asset>(L"elsewhere"));
   auto other = Insert(std::make_shared<Node>(L"other", Address(L"10.9.9.9"), 0));
   ASSERT_EQ(supply->setProperty(L"serial", L"PS-0003", 0).first, static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(elsewhere->setProperty(L"serial", L"CH-0001", 0).first, static_cast<uint32_t>(RCC_SUCCESS));
   LinkAsset(elsewhere.get(), other.get(), L"OLD-1", nullptr);

   TestAgent proxyAgent;
   auto device = snmpDevice(&proxyAgent);
   ASSERT_NE(device, nullptr);
   device->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   LinkAsset(gone.get(), device.get(), L"GONE-1", nullptr);
   poll(device);

   ASSERT_TRUE(device->getCapabilities() & NC_HAS_ENTITY_MIB);
   EXPECT_TRUE(supply->isLinkedToComponent(device->getId(), L"PS-0003"));
   EXPECT_EQ(gone->getLinkedObjectId(), 0u);
   EXPECT_TRUE(elsewhere->isLinkedToComponent(other->getId(), L"OLD-1")) << "its node knows no components";
   EXPECT_EQ(device->getAssetId(), 0u) << "a component link leaves the node's own asset";
   std::vector<uint32_t> codes = eventCodes(*device);
   EXPECT_TRUE(contains(codes, SYS_ASSET_LINK));
   EXPECT_TRUE(contains(codes, SYS_ASSET_UNLINK));

   supply->autoFillProperties();
   ASSERT_NE(supply->getProperty(L"vendor"), nullptr);
   EXPECT_STREQ(supply->getProperty(L"vendor")->cstr(), L"Fixture Power");
   EXPECT_STREQ(supply->getProperty(L"model")->cstr(), L"FX-PS150");
   ClearAssetAttributes();
}

// The driver gives a device view and creates data of its own, which it
// finds again in the next poll; a driver change drops that data before the
// new driver analyses the device, and the view the new driver does not
// give stays until the expiration time from its creation has passed.
TEST_F(ConfigurationPollTest, TheSnmpProbeKeepsTheDriversViewAndDropsTheOldDriversData)
{
   REQUIRE_SNMP_PEER();
   PanelDriver panel(L"TEST-PANEL", true);
   PanelDriver plain(L"TEST-PLAIN", false);
   LoadedDrivers drivers({&panel, &plain});
   s_testNow = 1800000000;
   SetNodesClock(TestClock);
   TestAgent proxyAgent;
   auto device = snmpDevice(&proxyAgent);
   ASSERT_NE(device, nullptr);
   device->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   device->setCustomAttribute(L"snmp.driver", SharedString(L"TEST-PANEL"), 0, StateChange::IGNORE);

   poll(device);
   EXPECT_EQ(device->getDriver(), &panel);
   EXPECT_FALSE(panel.foundDriverData);
   std::shared_ptr<DeviceView> firstView = device->getDeviceView();
   EXPECT_NE(firstView, nullptr);
   EXPECT_TRUE(device->getCapabilities() & NC_DEVICE_VIEW);
   poll(device);
   EXPECT_TRUE(panel.foundDriverData) << "the same driver keeps its data";
   EXPECT_NE(device->getDeviceView(), firstView) << "a new view replaces the stored one";

   device->setCustomAttribute(L"snmp.driver", SharedString(L"TEST-PLAIN"), 0, StateChange::IGNORE);
   s_testNow += 604800;
   poll(device);
   EXPECT_EQ(device->getDriver(), &plain);
   EXPECT_FALSE(plain.foundDriverData) << "the old driver's data were dropped";
   EXPECT_NE(device->getDeviceView(), nullptr) << "within the expiration time";
   EXPECT_TRUE(device->getCapabilities() & NC_DEVICE_VIEW);

   s_testNow += 1;
   poll(device);
   EXPECT_EQ(device->getDeviceView(), nullptr);
   EXPECT_FALSE(device->getCapabilities() & NC_DEVICE_VIEW);
}

// The AI tools schema stays through an answer without one and goes when
// the agent does not know the request; the notifications of the user
// support application (none yet) go only to a node that has it.
TEST_F(ConfigurationPollTest, TheAgentProbeKeepsTheAIToolsSchemaAndSendsUserAgentNotifications)
{
   const wchar_t *schema = L"{\"tools\":[{\"name\":\"echo\"}]}";
   ASSERT_TRUE(agent.start());
   auto node = agentNode(agent.port());
   node->setCapabilities(NC_HAS_USER_AGENT);
   poll(node);
   EXPECT_STREQ(node->getAIToolsSchema().cstr(), schema);
   std::shared_ptr<OVCPMessage> notifications = agent.lastReceived(CMD_UPDATE_UA_NOTIFICATIONS);
   ASSERT_NE(notifications, nullptr);
   EXPECT_TRUE(notifications->isFieldExist(VID_UA_NOTIFICATION_COUNT));
   EXPECT_EQ(notifications->getFieldAsInt32(VID_UA_NOTIFICATION_COUNT), 0);

   agent.config().options["aiSchema"] = "missing";
   poll(node);
   EXPECT_STREQ(node->getAIToolsSchema().cstr(), schema) << "an answer without a schema";

   agent.config().unknownCommands.insert(CMD_GET_AI_TOOLS);
   node->setCapabilities(0);
   agent.clearReceived();
   poll(node);
   EXPECT_TRUE(node->getAIToolsSchema().isEmpty());
   EXPECT_EQ(agent.countReceived(CMD_UPDATE_UA_NOTIFICATIONS), 0u) << "no user support application";
}

// The SSH and Modbus probes inside a full poll: the device on the host's
// address is reached through the test agent on loopback as its SSH and
// Modbus proxy, which goes on to the test sshd (with the key of key id 1)
// and to the pymodbus device.
TEST_F(ConfigurationPollTest, TheSshAndModbusProbesReachTheirDevicesThroughTheProxy)
{
   REQUIRE_SSHD_PEER();
   ASSERT_TRUE(ModbusPeer::get().ready());
   TestAgent proxyAgent;
   proxyAgent.config().options["ssh.redirect." + addressText()] = "127.0.0.1";
   proxyAgent.config().options["ssh.key.1"] = SshdPeer::get().keyFile();
   proxyAgent.config().options["modbus.redirect." + addressText()] = "127.0.0.1";
   std::shared_ptr<Node> proxy = proxyNode(&proxyAgent);
   ASSERT_NE(proxy, nullptr);
   auto device = agentNode(ClosedPort(address));
   device->updateFlags(NF_DISABLE_AGENT | NF_DISABLE_NETCONF, NF_DISABLE_AGENT | NF_DISABLE_NETCONF | NF_DISABLE_SSH | NF_DISABLE_MODBUS);
   device->setProxy(ProxyKind::SSH, proxy->getId());
   device->setSshPort(SshdPeer::get().port());
   device->setSshCredentials(SshdPeer::get().user().c_str(), L"");
   device->setSshKeyId(1);
   device->setProxy(ProxyKind::MODBUS, proxy->getId());
   device->setModbusTcpPort(ModbusPeer::get().port());
   device->setModbusUnitId(1);
   poll(device);

   uint64_t capabilities = device->getCapabilities();
   EXPECT_TRUE(capabilities & NC_IS_SSH);
   EXPECT_TRUE(capabilities & NC_SSH_COMMAND_CHANNEL);
   EXPECT_TRUE(capabilities & NC_IS_MODBUS_TCP);
   ExpectDescribedAs(*device, {{VID_VENDOR, L"Orvane Test Devices"},
                               {VID_PRODUCT_NAME, L"Test PLC"},
                               {VID_PRODUCT_CODE, L"OTD-PLC-1"},
                               {VID_PRODUCT_VERSION, L"1.4.2"}});
}

// The zone's SSH login (the test sshd's user with the key of key id 1) is
// found for a device whose own login fails, but not offered to a node that
// discovery made from a trap sender outside the discovery filter list.
TEST_F(ConfigurationPollTest, TheSshProbeOffersTheZonesLoginsOnlyWhereDiscoveryWould)
{
   REQUIRE_SSHD_PEER();
   StorePort(L"ssh", 1, SshdPeer::get().port());
   LoadWellKnownPorts();
   ExecuteSQL((L"INSERT INTO ssh_credentials (zone_uin,id,login,password,key_id) VALUES (0,1,'" + SshdPeer::get().user() + L"','',1)").c_str());
   for (bool fromTrapSender : {false, true})
   {
      SCOPED_TRACE(fromTrapSender ? "a trap sender" : "a node discovery did not make");
      TestAgent proxyAgent;
      proxyAgent.config().options["ssh.redirect." + addressText()] = "127.0.0.1";
      proxyAgent.config().options["ssh.key.1"] = SshdPeer::get().keyFile();
      std::shared_ptr<Node> proxy = proxyNode(&proxyAgent);
      ASSERT_NE(proxy, nullptr);
      auto device = agentNode(ClosedPort(address));
      device->updateFlags(NF_DISABLE_AGENT | NF_DISABLE_NETCONF, NF_DISABLE_AGENT | NF_DISABLE_NETCONF | NF_DISABLE_SSH);
      device->setProxy(ProxyKind::SSH, proxy->getId());
      device->setSshPort(SshdPeer::get().port());
      device->setSshCredentials(L"nobody", L"wrong");
      if (fromTrapSender)
         device->setDiscoverySource(DA_SRC_SNMP_TRAP);
      poll(device);
      EXPECT_EQ(std::wstring(device->getSshLogin().cstr()), fromTrapSender ? L"nobody" : SshdPeer::get().user());
      ResetObjectStore();
      InitObjects();
   }
}

// The EtherNet/IP probe inside a full poll, straight to the responder on
// the node's address.
TEST_F(ConfigurationPollTest, TheEtherNetIPProbeReadsTheIdentityOfTheDeviceOnTheNodesAddress)
{
   EipResponder responder;
   ASSERT_TRUE(responder.start(address.getAddressV4()));
   auto device = agentNode(ClosedPort(address));
   device->updateFlags(NF_DISABLE_AGENT, NF_DISABLE_AGENT | NF_DISABLE_ETHERNET_IP);
   device->setEtherNetIPPort(responder.port());
   poll(device);

   EXPECT_TRUE(device->getCapabilities() & NC_IS_ETHERNET_IP);
   ExpectDescribedAs(*device, {{VID_VENDOR, L"Rockwell Automation/Allen-Bradley"},
                               {VID_PRODUCT_NAME, L"1756-L61/B LOGIX5561"},
                               {VID_PRODUCT_CODE, L"0065"},
                               {VID_PRODUCT_VERSION, L"20.011"},
                               {VID_SERIAL_NUMBER, L"C0FFEE42"}});
}
