// Route selection in a routing table, and the texts of the network path
// check's reasons on objects made here.
#include "lookup-tree.h"

#include <ovcore-nodes-path-check.h>
#include <ovcore-objects.h>
#include <ovcore-topology-routes.h>
#include <ovsrv-routing-table.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

namespace
{
ROUTE Route(const wchar_t *network, int maskBits, const wchar_t *nextHop, uint32_t ifIndex, uint32_t metric = 1)
{
   return ROUTE{Address(network, maskBits), Address(nextHop), ifIndex, 4, metric, 2};
}

class PathReasonTest : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override { ResetObjectStore(); }
};
} // namespace

TEST(SelectBestRouteTest, LongestPrefixThenLowerMetricThenEarlierEntry)
{
   struct Case
   {
      std::vector<ROUTE> routes;
      const wchar_t *destination;
      int expected; // index into routes, -1 for none
   };
   const Case cases[] = {
       {{Route(L"10.0.0.0", 8, L"1.1.1.1", 1, 5), Route(L"10.0.0.0", 8, L"1.1.1.2", 2, 3)}, L"10.1.1.1", 1},
       {{Route(L"10.0.0.0", 8, L"1.1.1.1", 1, 5), Route(L"10.0.0.0", 8, L"1.1.1.2", 2, 3), Route(L"10.1.0.0", 16, L"1.1.1.3", 3, 9)},
        L"10.1.1.1",
        2},
       {{Route(L"10.0.0.0", 8, L"1.1.1.1", 1, 3), Route(L"10.0.0.0", 8, L"1.1.1.2", 2, 3)}, L"10.1.1.1", 0},
       {{Route(L"10.1.1.1", 32, L"1.1.1.1", 1, 9), Route(L"10.1.1.1", 32, L"1.1.1.2", 2, 1)}, L"10.1.1.1", 0},
       {{Route(L"10.0.0.0", 8, L"1.1.1.1", 1)}, L"192.0.2.1", -1},
   };
   for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
   {
      RoutingTable table(4);
      for (const ROUTE &r : cases[i].routes)
         table.add(r);
      const ROUTE *best = SelectBestRoute(table, Address(cases[i].destination));
      EXPECT_EQ(best, (cases[i].expected < 0) ? nullptr : table.get(cases[i].expected)) << "case " << i;
   }
}

TEST_F(PathReasonTest, EachCheckReasonHasItsText)
{
   auto router = Insert(std::make_shared<Node>(L"core", Address(L"198.51.100.1"), 0));
   auto iface = Insert(std::make_shared<Interface>(L"ge-0/0/1", router->getId(), 0));
   struct Case
   {
      int32_t reason;
      const wchar_t *text;
   };
   const Case cases[] = {
       {PATH_FAILURE_NONE, L"Unknown reason"},
       {PATH_FAILURE_ROUTER_DOWN, L"Intermediate router core is down"},
       {PATH_FAILURE_SWITCH_DOWN, L"Intermediate switch core is down"},
       {PATH_FAILURE_WIRELESS_AP_DOWN, L"Wireless access point core is down"},
       {PATH_FAILURE_PROXY_NODE_DOWN, L"Proxy node core is down"},
       {PATH_FAILURE_PROXY_AGENT_UNREACHABLE, L"Agent on proxy node core is unreachable"},
       {PATH_FAILURE_VPN_TUNNEL_DOWN, L"VPN tunnel ge-0/0/1 on node core is down"},
       {PATH_FAILURE_ROUTING_LOOP, L"Routing loop detected on intermediate router core"},
       {PATH_FAILURE_INTERFACE_DISABLED, L"Interface ge-0/0/1 on node core is disabled"},
       {PATH_FAILURE_AGENT_TUNNEL_DISCONNECTED, L"Agent tunnel of node core is disconnected"},
       {42, L"Unknown reason"},
   };
   for (const Case &c : cases)
   {
      NetworkPathCheckResult result;
      result.reason = c.reason;
      result.rootCauseNodeId = router->getId();
      result.rootCauseInterfaceId = iface->getId();
      EXPECT_EQ(result.buildDescription(), String(c.text)) << c.reason;
   }
   NetworkPathCheckResult unknown;
   unknown.reason = PATH_FAILURE_ROUTER_DOWN;
   unknown.rootCauseNodeId = 999999;
   EXPECT_EQ(unknown.buildDescription(), String(L"Intermediate router UNKNOWN is down"));
}
