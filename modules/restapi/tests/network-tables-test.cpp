// A node's ARP cache and routing table through the web API, read from its
// device: from the test agent (a fixed cache and routing table), a stored
// cache kept until "forceRead" asks the device again, and over SNMP from
// the test snmpd (this host's ARP table, a router's routing table). The
// neighbours the cache names are shown only to users who may read them.
#include "restapi-server-fixture.h"
#include "test-agent.h"

#include <lookup-tree.h>
#include <network-namespace.h>
#include <snmp-peer.h>
#include <wait-until.h>

#include <ovcore-classes-interface.h>
#include <ovcore-nodes-node-flags.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>

#include <ovsrvflags.h>
#include <ovsrvndd.h>

#include <map>
#include <string>

namespace
{
class NetworkTablesApiTest : public RestApiServerTest
{
 protected:
   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   }

   // A new user for each test, made before the test body runs because readableNode grants access
   // to this user's identifier. Rights from one test do not reach the reader of another.
   void SetUp() override { reader = NewUser(); }
   void TearDown() override { agent.stop(); }

   std::shared_ptr<Node> readableNode(const wchar_t *name, const InetAddress &address)
   {
      auto node = Insert(std::make_shared<Node>(name, address, 0));
      node->setUserAccess(reader.id, OBJECT_ACCESS_READ);
      return node;
   }

   // Without an address the address list stays empty, which is enough for a port that a table
   // names by its index. The neighbours pass one so that an ARP entry's address can lead to their
   // node.
   static std::shared_ptr<Interface> addInterface(const std::shared_ptr<Node> &node, const wchar_t *name, uint32_t ifIndex,
                                                  const wchar_t *address = nullptr, uint32_t ifType = 6)
   {
      InetAddressList addresses;
      if (address != nullptr)
         addresses.add(Address(address, 24));
      auto iface = std::make_shared<Interface>(name, name, name, ifIndex, addresses, ifType, 0);
      NetObj::linkObjects(node, iface);
      return Insert(iface);
   }

   // A node on 127.0.0.1 whose agent is the test agent, with the ports its
   // cache and routes name: eth0 (2) a member of bond0, eth1 (3).
   std::shared_ptr<Node> agentNode()
   {
      // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
      // function that returns a node. The agent is started before its port is read for the node.
      EXPECT_TRUE(agent.start());
      auto node = readableNode(L"edge router", InetAddress::LOOPBACK);
      node->setCapabilities(NC_IS_NATIVE_AGENT);
      node->setAgentPort(agent.port());
      auto bond = addInterface(node, L"bond0", 100, nullptr, 161);
      // Making eth0 a member of bond0 gives the ARP test something to tell apart: entries on index
      // 2 have to show eth0 and not the parent.
      addInterface(node, L"eth0", 2)->setParentInterfaceId(bond->getId());
      addInterface(node, L"eth1", 3);
      return node;
   }

   static std::string path(const std::shared_ptr<Node> &node, const char *tail)
   {
      return "/v1/objects/" + std::to_string(node->getId()) + tail;
   }

   // "<null>" covers a JSON null, a missing member and a value that is not a string. The forced
   // reads below use it as the expected timestamp of an empty answer.
   static std::string Text(json_t *object, const char *member)
   {
      const char *text = json_string_value(json_object_get(object, member));
      return (text != nullptr) ? text : "<null>";
   }
   static json_int_t Number(json_t *object, const char *member) { return json_integer_value(json_object_get(object, member)); }

   // The entries by the text of their address member.
   static std::map<std::string, json_t *> ByAddress(const ApiReply &reply, const char *member)
   {
      // The map holds borrowed pointers into the reply's document, so it may be used just as long
      // as that reply lives and is not reassigned. Two entries with the same address collapse into
      // the later one.
      std::map<std::string, json_t *> entries;
      json_t *array = json_object_get(reply.json.get(), "entries");
      for (size_t i = 0; i < json_array_size(array); i++)
         entries[Text(json_object_get(json_array_get(array, i), member), "address")] = json_array_get(array, i);
      return entries;
   }

   TestAgent agent;
   ApiUser reader;
};

TEST_F(NetworkTablesApiTest, TheAgentsArpCacheNamesItsPortsAndOnlyReadableNeighbours)
{
   auto node = agentNode();
   auto neighbour = readableNode(L"neighbour", Address(L"10.0.0.1"));
   addInterface(neighbour, L"lan", 1, L"10.0.0.1");
   // Set up like the neighbour but without read access for the reader, so the two entries differ
   // by rights alone.
   auto secret = Insert(std::make_shared<Node>(L"secret", Address(L"10.0.0.2"), 0));
   addInterface(secret, L"lan", 1, L"10.0.0.2");

   ApiReply reply = Get(reader, path(node, "/arp-cache"));
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_TRUE(json_is_string(json_object_get(reply.json.get(), "timestamp")));
   std::map<std::string, json_t *> entries = ByAddress(reply, "ipAddress");
   // The size is checked before the lookups because operator[] adds a null entry for a missing
   // address. The null checks that follow catch such an entry.
   ASSERT_EQ(entries.size(), 3u) << reply.body;
   json_t *known = entries["10.0.0.1"];
   ASSERT_NE(known, nullptr);
   EXPECT_EQ(Text(known, "macAddress"), "0A:0B:0C:0D:0E:0F");
   EXPECT_TRUE(json_is_null(json_object_get(known, "vendor")));
   EXPECT_EQ(Number(known, "interfaceIndex"), 2);
   EXPECT_EQ(Text(known, "interfaceName"), "eth0") << "the member, not its aggregate";
   EXPECT_EQ(Number(known, "nodeId"), neighbour->getId());
   EXPECT_EQ(Text(known, "nodeName"), "neighbour");
   json_t *hidden = entries["10.0.0.2"];
   ASSERT_NE(hidden, nullptr);
   // A node the reader may not see looks the same as no node at all, identifier 0 and a null name,
   // so the reply does not reveal that one exists.
   EXPECT_EQ(Number(hidden, "nodeId"), 0);
   EXPECT_TRUE(json_is_null(json_object_get(hidden, "nodeName")));
   // This entry carries no interface index, and 0 has to give a null name.
   EXPECT_EQ(Number(hidden, "interfaceIndex"), 0);
   EXPECT_TRUE(json_is_null(json_object_get(hidden, "interfaceName")));
   ASSERT_NE(entries["fe80::2"], nullptr);
   EXPECT_EQ(Text(entries["fe80::2"], "interfaceName"), "eth1");
   EXPECT_EQ(Number(entries["fe80::2"], "nodeId"), 0) << "link-local addresses name no node";
}

TEST_F(NetworkTablesApiTest, TheStoredCacheServesUntilForceReadAsksTheDeviceAgain)
{
   auto node = agentNode();
   // This first read fills the stored cache that the later unforced reads have to return, and its
   // timestamp serves to recognise it.
   ApiReply first = Get(reader, path(node, "/arp-cache"));
   ASSERT_EQ(first.status, 200);
   ASSERT_EQ(json_array_size(json_object_get(first.json.get(), "entries")), 3u);
   std::string timestamp = Text(first.json.get(), "timestamp");

   // From now on the device refuses its cache: only a read that reaches it
   // comes back empty.
   agent.config().options["list:Net.ArpCache"] = "404";
   // The unforced cases come first, while the cache of the first read is the stored one. A number
   // counts as true when it is not zero, so 0x10 forces a read, and "YES" shows that case does not
   // matter.
   struct Case
   {
      const char *query;
      size_t entries;
   } cases[] = {
       {"", 3},
       {"?forceRead=false", 3},
       {"?forceRead=0", 3},
       {"?forceRead=no", 3},
       {"?forceRead=true", 0},
       {"?forceRead=YES", 0},
       {"?forceRead=1", 0},
       {"?forceRead=0x10", 0},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Get(reader, path(node, "/arp-cache") + c.query);
      ASSERT_EQ(reply.status, 200) << c.query;
      EXPECT_EQ(json_array_size(json_object_get(reply.json.get(), "entries")), c.entries) << c.query;
      // A forced read that the device refuses does not fall back on the stored cache: the reply is
      // still 200, but with no entries and a null timestamp. An unforced read has to repeat the
      // first timestamp exactly.
      EXPECT_EQ(Text(reply.json.get(), "timestamp"), (c.entries != 0) ? timestamp : "<null>") << c.query;
   }
}

TEST_F(NetworkTablesApiTest, TheAgentsRoutesWithTheirTypeAndProtocolTexts)
{
   auto node = agentNode();
   ApiReply reply = Get(reader, path(node, "/routing-table"));
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_TRUE(json_is_string(json_object_get(reply.json.get(), "timestamp")));
   std::map<std::string, json_t *> routes = ByAddress(reply, "destination");
   json_t *defaultRoute = routes["0.0.0.0"];
   ASSERT_NE(defaultRoute, nullptr) << reply.body;
   EXPECT_EQ(Number(json_object_get(defaultRoute, "destination"), "prefixLength"), 0);
   EXPECT_EQ(Text(json_object_get(defaultRoute, "nextHop"), "address"), "10.0.0.254");
   EXPECT_EQ(Text(defaultRoute, "interfaceName"), "eth0");
   EXPECT_EQ(Number(defaultRoute, "metric"), 100);
   EXPECT_EQ(Text(defaultRoute, "typeText"), "Indirect");
   EXPECT_EQ(Number(defaultRoute, "protocol"), 3);
   EXPECT_EQ(Text(defaultRoute, "protocolText"), "Network Management");
   struct Case
   {
      const char *destination;
      const char *typeText;
      const char *protocolText;
   } cases[] = {
       {"10.1.0.0", "Indirect", "Unknown"},
       {"10.2.0.0", "Direct", "Unknown"},
       {"10.5.0.0", "Direct", "Local"},
   };
   for (const Case &c : cases)
   {
      ASSERT_NE(routes[c.destination], nullptr) << c.destination;
      EXPECT_EQ(Text(routes[c.destination], "typeText"), c.typeText) << c.destination;
      EXPECT_EQ(Text(routes[c.destination], "protocolText"), c.protocolText) << c.destination;
   }
   // The loop above has already asserted that this route exists, so a null here is the member's
   // value and not a missing entry.
   EXPECT_TRUE(json_is_null(json_object_get(routes["10.2.0.0"], "interfaceName"))) << "no interface index";

   agent.config().options["list:Net.IP.RoutingTable"] = "404";
   auto agentless = readableNode(L"agentless", Address(L"10.71.0.1"));
   // Nothing has been read from this node, and that is a successful empty answer, not an error.
   // The whole body is compared, so the order of the members and the spacing count too.
   EXPECT_EQ(Get(reader, path(agentless, "/routing-table")).body, R"({"timestamp": null, "entries": []})");
   EXPECT_EQ(Get(reader, path(agentless, "/arp-cache")).body, R"({"timestamp": null, "entries": []})");
}

// Reuses the helpers of the agent tests with nodes that are read over SNMP; the test agent is not
// started here.
class SnmpTablesApiTest : public NetworkTablesApiTest
{
 protected:
   void SetUp() override
   {
      // The requirement stands ahead of the base setup, so it is checked before a user is made for
      // the test.
      REQUIRE_SNMP_PEER();
      NetworkTablesApiTest::SetUp();
   }

   // All SNMP nodes share the loopback address, so the port and the community decide which
   // simulated device answers.
   std::shared_ptr<Node> snmpNode(const wchar_t *name, uint16_t port, const char *community)
   {
      auto node = readableNode(name, InetAddress::LOOPBACK);
      node->setCapabilities(NC_IS_SNMP);
      node->setSnmpPort(port);
      node->setSnmpSecurityContext(SNMP_SecurityContext(community));
      node->setDriver(&driver);
      return node;
   }

   NetworkDeviceDriver driver;
};

// This host's table holds the far end of a veth pair of the test's own,
// so the neighbour looked for is there on any machine.
TEST_F(SnmpTablesApiTest, ForceReadReadsThisHostsArpTableFromTheSnmpAgent)
{
   // Creating the namespace can fail for lack of support on the machine. The reason is then
   // non-empty, and the test is skipped with it instead of failing.
   NetworkNamespace own("ovrarp", PeerNetwork());
   if (!own.unavailable().empty())
      GTEST_SKIP() << own.unavailable();
   MacAddress mac = own.enterFarEndAsNeighbour();
   ASSERT_TRUE(mac.isValid()) << "the far end of " << own.hostInterface() << " cannot be entered in this host's ARP table";
   char address[64], macText[64];
   own.farEnd().toStringA(address);
   mac.toStringA(macText);

   auto node = snmpNode(L"snmp host", SnmpPeer::get().agentPort(), "public");
   ApiReply reply;
   std::map<std::string, json_t *> entries;
   // Each forced read asks snmpd again, until it has heard of the neighbour.
   WaitUntil(
       [&]
       {
          // Reply and entries are assigned together because the entries point into the reply's
          // document. Both are captured by reference, so the checks after the wait work on the
          // last pair read.
          reply = Get(reader, path(node, "/arp-cache?forceRead=true"));
          entries = ByAddress(reply, "ipAddress");
          return entries.count(address) == 1;
       },
       SNMP_PEER_SEES_HOST_CHANGE_MS);
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_TRUE(json_is_string(json_object_get(reply.json.get(), "timestamp")));
   // The outcome of the wait is not used; if the neighbour did not appear in time, this check
   // fails and prints the last reply.
   ASSERT_EQ(entries.count(address), 1u) << reply.body;
   EXPECT_EQ(Text(entries[address], "macAddress"), macText);
}

TEST_F(SnmpTablesApiTest, TheRoutersRoutingTableComesOverSnmpWithItsPortNames)
{
   auto router = snmpNode(L"snmp router", SnmpPeer::get().routeAgentPort("routes-inet"), "routes-inet");
   // With the agent ruled out, the routes have to come over SNMP.
   router->setFlags(NF_DISABLE_AGENT);
   // Sets the size limit on this node alone; the reply is then expected to hold exactly 20 routes.
   router->setCustomAttribute(L"SysConfig:Topology.RoutingTable.MaxSize", SharedString(L"20"), 0, StateChange::IGNORE);
   // The port name is built from the index so that a route can be checked against its own data:
   // index 7 has to show "port7".
   for (uint32_t ifIndex = 1; ifIndex <= 16; ifIndex++)
      addInterface(router, (L"port" + std::to_wstring(ifIndex)).c_str(), ifIndex);
   ApiReply reply = Get(reader, path(router, "/routing-table"));
   ASSERT_EQ(reply.status, 200) << reply.body;
   json_t *routes = json_object_get(reply.json.get(), "entries");
   ASSERT_EQ(json_array_size(routes), 20u);
   for (size_t i = 0; i < json_array_size(routes); i++)
   {
      json_t *route = json_array_get(routes, i);
      std::string destination = Text(json_object_get(route, "destination"), "address");
      // The default route is left out because the expectations below describe the other routes.
      if (destination == "0.0.0.0")
         continue;
      EXPECT_EQ(Text(route, "interfaceName"), "port" + std::to_string(Number(route, "interfaceIndex"))) << destination;
      EXPECT_EQ(Text(route, "typeText"), "Indirect") << destination;
      EXPECT_EQ(Text(route, "protocolText"), "Local") << destination;
      EXPECT_EQ(Number(route, "metric"), 1) << destination;
      // rfind with position 0 can match just at the start, so this tests the prefix of the next
      // hop and leaves its last number open.
      EXPECT_EQ(Text(json_object_get(route, "nextHop"), "address").rfind("172.16.0.", 0), 0u) << destination;
   }
}
} // namespace
