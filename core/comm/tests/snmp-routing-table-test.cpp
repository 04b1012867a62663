// The SNMP routing table's tests: each source table in turn, an empty table when none has
// routes, a table over the size limit cut there and returned from every source, and null
// for a mute device.
#include "log-capture.h"
#include "python-snmp-peer.h"
#include "snmp-peer.h"

#include <gtest/gtest.h>
#include <ovcore-comm-snmp.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-node.h>

namespace
{
// The test snmpd of community "routes-<source>" serves the routing tables
// from that source on; every table holds the same routes and gives its own
// metric.
struct RouteSourceCase
{
   const char *community;
   const wchar_t *table;
   uint32_t metric;
};

class RoutingTableTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      ASSERT_TRUE(SnmpPeer::get().ready());
      ConfigWriteInt(L"Topology.RoutingTable.MaxSize", 4000, true);
   }
   void TearDown() override { SnmpSetDefaultTimeout(SNMP_DEFAULT_TIMEOUT); }

   // From the test snmpd's agent of that community, or the agent on the port.
   std::shared_ptr<RoutingTable> read(const char *community, uint16_t port = 0)
   {
      auto transport =
          SnmpPeer::get().community(SNMP_VERSION_2C, community, (port != 0) ? port : SnmpPeer::get().routeAgentPort(community));
      return SnmpGetRoutingTable(transport.get(), *m_node);
   }

   static int routeRows() { return std::stoi(SnmpPeer::get().value("ORVANE_TEST_SNMP_ROUTE_ROWS")); }

   std::shared_ptr<Node> m_node = std::make_shared<Node>(L"router", InetAddress::LOOPBACK, 0);
};

// Route 1 of the fixture: 10.0.1.0/24 via 172.16.0.2 on ifIndex 2, type 4
// (remote), protocol 2 (local); route 0 is the default route.
void ExpectFixtureRoutes(const RoutingTable &table, uint32_t metric)
{
   const ROUTE *defaultRoute = table.get(0);
   EXPECT_STREQ(L"0.0.0.0", defaultRoute->destination.toString().cstr());
   EXPECT_EQ(0, defaultRoute->destination.getMaskBits());
   const ROUTE *route = table.get(1);
   EXPECT_STREQ(L"10.0.1.0", route->destination.toString().cstr());
   EXPECT_EQ(24, route->destination.getMaskBits());
   EXPECT_STREQ(L"172.16.0.2", route->nextHop.toString().cstr());
   EXPECT_EQ(2u, route->ifIndex);
   EXPECT_EQ(4u, route->routeType);
   EXPECT_EQ(2u, route->protocol);
   EXPECT_EQ(metric, route->metric);
}
} // namespace

TEST_F(RoutingTableTest, EachSourceInTurn)
{
   const RouteSourceCase cases[] = {
       {"routes-inet", L"inetCidrRouteTable", 1},
       {"routes-cidr", L"ipCidrRouteTable", 2},
       {"routes-forward", L"ipForwardTable", 3},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.community);
      LogCapture log;
      auto table = read(c.community);
      ASSERT_NE(nullptr, table);
      ASSERT_EQ(routeRows(), table->size());
      ExpectFixtureRoutes(*table, c.metric);
      EXPECT_TRUE(log.contains(std::wstring(L"SnmpGetRoutingTable(router [0]): 4000 routes retrieved from ") + c.table));
      EXPECT_FALSE(log.contains(L"routes retrieved from ipRouteTable"));
      EXPECT_FALSE(log.contains(L" cut at ")) << "a table as long as the limit is whole";
   }
}

// No CIDR or forwarding table: the empty ipRouteTable still gives a table.
TEST_F(RoutingTableTest, EmptyTablesFallThroughToAnEmptyTable)
{
   LogCapture log;
   auto table = read("routes-none");
   ASSERT_NE(nullptr, table);
   EXPECT_EQ(0, table->size());
   EXPECT_EQ((std::vector<std::wstring>{
                 L"D [snmp.routes] SnmpGetRoutingTable(router [0]): 0 routes retrieved from inetCidrRouteTable",
                 L"D [snmp.routes] SnmpGetRoutingTable(router [0]): 0 routes retrieved from ipCidrRouteTable",
                 L"D [snmp.routes] SnmpGetRoutingTable(router [0]): 0 routes retrieved from ipForwardTable",
                 L"D [snmp.routes] SnmpGetRoutingTable(router [0]): 0 routes retrieved from ipRouteTable",
                 L"D [snmp.routes] SnmpGetRoutingTable(router [0]): 0 routes retrieved",
             }),
             log.messagesStartingWith(L"D [snmp.routes]"));
}

// A table over the node's limit is cut there and returned with a warning
// whatever its source, with the values of its rows; the search ends with
// it. The node's attribute wins over the variable, and 0 lifts the limit.
TEST_F(RoutingTableTest, ATableOverTheLimitIsCutThereAndReturned)
{
   PythonSnmpPeer ipRoutes(IP_ROUTE_AGENT, {"5"});
   ASSERT_NE(ipRoutes.port(), 0);
   const struct
   {
      const char *community;
      uint16_t port; // 0: the test snmpd's agent of the community
      const wchar_t *limit;
      int routes;
      const wchar_t *table;
      uint32_t lastMetric;
      bool cut;
   } cases[] = {
       {"routes-inet", 0, L"100", 100, L"inetCidrRouteTable", 1, true},
       {"routes-cidr", 0, L"100", 100, L"ipCidrRouteTable", 2, true},
       {"routes-forward", 0, L"100", 100, L"ipForwardTable", 3, true},
       {"public", ipRoutes.port(), L"3", 3, L"ipRouteTable", 3, true},
       {"public", ipRoutes.port(), L"5", 5, L"ipRouteTable", 5, false},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::string(c.community) + " at a limit of " + std::to_string(c.routes));
      m_node->setCustomAttribute(L"SysConfig:Topology.RoutingTable.MaxSize", SharedString(c.limit), 0, StateChange::IGNORE);
      LogCapture log;
      auto table = read(c.community, c.port);
      ASSERT_NE(nullptr, table);
      ASSERT_EQ(c.routes, table->size()) << log.dump();
      EXPECT_EQ(c.lastMetric, table->get(c.routes - 1)->metric);
      if (c.port == 0)
         ExpectFixtureRoutes(*table, c.lastMetric);
      else
      {
         EXPECT_STREQ(L"10.1.1.0", table->get(0)->destination.toString().cstr());
         EXPECT_EQ(24, table->get(0)->destination.getMaskBits());
         EXPECT_STREQ(L"172.16.0.1", table->get(0)->nextHop.toString().cstr());
         EXPECT_EQ(2u, table->get(0)->ifIndex);
         EXPECT_EQ(4u, table->get(0)->routeType);
         EXPECT_EQ(2u, table->get(0)->protocol);
      }
      std::wstring count = std::to_wstring(c.routes);
      EXPECT_TRUE(log.contains(L"SnmpGetRoutingTable(router [0]): " + count + L" routes retrieved from " + c.table)) << log.dump();
      EXPECT_EQ(log.contains(L"Routing table of node router [0] cut at " + count + L" routes: " + c.table + L" holds more"), c.cut)
          << log.dump();
   }

   m_node->deleteCustomAttribute(L"SysConfig:Topology.RoutingTable.MaxSize");
   ConfigWriteInt(L"Topology.RoutingTable.MaxSize", 0, true);
   auto table = read("routes-forward");
   ASSERT_NE(nullptr, table);
   EXPECT_EQ(routeRows(), table->size());
}

TEST_F(RoutingTableTest, UnreadableDeviceGivesNull)
{
   SnmpSetDefaultTimeout(200);
   LogCapture log;
   auto transport = SnmpPeer::get().community(SNMP_VERSION_2C, "no-such-community", SnmpPeer::get().routeAgentPort("routes-inet"));
   EXPECT_EQ(nullptr, SnmpGetRoutingTable(transport.get(), *m_node));
   EXPECT_TRUE(log.contains(L"SnmpGetRoutingTable(router [0]): failed to get routing table via SNMP"));
}
