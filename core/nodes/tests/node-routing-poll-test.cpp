// The routing table of a node whose agent is off, read over SNMP from the
// test snmpd of the route fixtures (community "routes-inet", without snmpd's own
// ipRouteTable); the node's limit of 20 routes cuts its first table,
// inetCidrRouteTable (metric 1), which is then the table. Cached for 120 s
// of a test clock, polled and shown.
#include "ovcore-nodes-clock.h"
#include "topology-fixture.h"

#include <ovsrv-routing-table.h>

#include <ctime>

namespace
{
// 0: the system clock.
time_t s_now = 0;
// Gives real time until a test sets s_now, so the first table gets a real timestamp from which the
// tests then work out the expiry.
time_t TestClock()
{
   return (s_now != 0) ? s_now : time(nullptr);
}

// A router that has both agent and SNMP capabilities but may use only SNMP, with the route limit
// set before anything is read.
class RoutingPollTest : public TopologyTest
{
 protected:
   void SetUp() override
   {
      TopologyTest::SetUp();
      // A fatal failure in the base SetUp returns only from that function, so it has to be checked
      // before the peer and the nodes are used here.
      if (HasFatalFailure())
         return;
      s_now = 0;
      SetNodesClock(TestClock);
      router = snmpNode(L"router", NC_IS_SNMP | NC_IS_NATIVE_AGENT, nullptr);
      router->setSnmpPort(SnmpPeer::get().routeAgentPort("routes-inet"));
      router->setSnmpSecurityContext(SNMP_SecurityContext("routes-inet"));
      router->setFlags(NF_DISABLE_AGENT);
      router->setCustomAttribute(L"SysConfig:Topology.RoutingTable.MaxSize", SharedString(L"20"), 0, StateChange::IGNORE);
   }
   void TearDown() override
   {
      // The clock is given back first, so that the base class cleans up on its normal time.
      SetNodesClock(nullptr);
      TopologyTest::TearDown();
   }

   std::shared_ptr<TopologyNode> router;
};
} // namespace

TEST_F(RoutingPollTest, TableIsReadOverSnmpSortedAndCachedFor120Seconds)
{
   std::shared_ptr<RoutingTable> table = router->getRoutingTable();
   ASSERT_NE(nullptr, table);
   ASSERT_EQ(20, table->size());
   // Sorting puts long prefixes first, so a search from the top meets the closest match before the
   // default route with its 0 mask bits.
   EXPECT_EQ(24, table->get(0)->destination.getMaskBits());
   EXPECT_EQ(0, table->get(19)->destination.getMaskBits()) << "the default route, first on the device, goes last";
   EXPECT_EQ(1u, table->get(0)->metric) << "from inetCidrRouteTable";

   // The limit is inclusive: at an age of 120 seconds the same object comes back, at 121 a new one
   // is read and takes its place in the cache.
   s_now = table->getTimestamp() + 120;
   EXPECT_EQ(table, router->getRoutingTable());
   s_now = table->getTimestamp() + 121;
   std::shared_ptr<RoutingTable> reread = router->getRoutingTable();
   ASSERT_NE(nullptr, reread);
   EXPECT_NE(table, reread);
   EXPECT_EQ(reread, router->getCachedRoutingTable());
}

// With no table at all the look-up fails. Once a table has been read, a failed re-read returns
// null but leaves the cached one, and the outward interface is still found from it.
TEST_F(RoutingPollTest, AFailedRereadGivesNoneAndTheOutwardInterfaceKeepsTheOldTable)
{
   InetAddress source;
   uint32_t ifIndex = 0;
   EXPECT_FALSE(router->getOutwardInterface(InetAddress::parse("10.0.5.7"), &source, &ifIndex)) << "no table yet";
   ASSERT_NE(nullptr, router->getRoutingTable());

   // With SNMP off as well, no source is left from which the expired table could be read again.
   router->setFlags(NF_DISABLE_AGENT | NF_DISABLE_SNMP);
   s_now = router->getCachedRoutingTable()->getTimestamp() + 121;
   EXPECT_EQ(nullptr, router->getRoutingTable());
   ASSERT_NE(nullptr, router->getCachedRoutingTable());

   // Route 5 is 10.0.5.0/24 on ifIndex 6, which the router lacks at first.
   ASSERT_TRUE(router->getOutwardInterface(InetAddress::parse("10.0.5.7"), &source, &ifIndex));
   EXPECT_EQ(6u, ifIndex);
   EXPECT_TRUE(source.equals(InetAddress::LOOPBACK)) << "the primary address";
   addInterface(router, 6, 6, L"10.0.5.1");
   ASSERT_TRUE(router->getOutwardInterface(InetAddress::parse("10.0.5.7"), &source, &ifIndex));
   EXPECT_TRUE(source.equals(InetAddress::parse("10.0.5.1")));
   // No listed network holds this address, so the default route on ifIndex 1 answers.
   ASSERT_TRUE(router->getOutwardInterface(InetAddress::parse("198.51.100.1"), &source, &ifIndex)) << "the default route";
   EXPECT_EQ(1u, ifIndex);
}

// The console shows only what is cached: before the poll it reports no table, and afterwards it
// prints the one the poll stored.
TEST_F(RoutingPollTest, ThePollCachesTheTableThatTheConsoleShows)
{
   std::wstring id = std::to_wstring(router->getId());
   EXPECT_EQ(L"Routing table for node router:\n\nNode doesn't have cached routing table\n\n", Show(L"show routing-table " + id));
   PollerInfo poller(PollType::ROUTING_TABLE, router);
   router->routingTablePoll(&poller, nullptr, 0);
   EXPECT_GT(router->getPollState(5).getLastCompleted(), 0);
   ASSERT_NE(nullptr, router->getCachedRoutingTable());
   std::wstring shown = Show(L"show routing-table " + id);
   EXPECT_EQ(0u, shown.find(L"Routing table for node router:\n\n10.0.1.0/24        172.16.0.2      2      4   1     2\n")) << shown;
   // The empty line after the default route shows that it is the last row.
   EXPECT_NE(std::wstring::npos, shown.find(L"\n0.0.0.0/0          172.16.0.1      1      4   1     2\n\n")) << shown;
}
