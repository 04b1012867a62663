// A node's internal tables by name and capability, the rows of its
// interfaces, routing table, forwarding database and hardware inventory
// (read from the test agent), and its next hops with and without a cached
// routing table or a VPN connector.
#include "fdb-snapshot.h"
#include "node-read-fixture.h"
#include "route-fixture.h"
#include "test-agent.h"

#include <ovcore-classes-vpnconnector.h>
#include <ovcore-topology-paths.h>

#include <ovsrv-routing-table.h>
#include <ovjson.h>
#include <ovtable.h>

#include <string>

namespace
{
// Administrative and operational state move together, so a test sees an interface as wholly up or
// wholly down. The link to the node is what lets its tables and next hop search find the
// interface.
std::shared_ptr<Interface> AddInterface(const std::shared_ptr<Node> &node, const wchar_t *name, uint32_t ifIndex, const wchar_t *address,
                                        int maskBits, bool up)
{
   InetAddressList addresses;
   addresses.add(Address(address, maskBits));
   auto iface = Insert(std::make_shared<Interface>(name, name, name, ifIndex, addresses, 6, 0));
   iface->setStates(up ? IF_ADMIN_STATE_UP : IF_ADMIN_STATE_DOWN, up ? IF_OPER_STATE_UP : IF_OPER_STATE_DOWN);
   NetObj::linkObjects(node, iface);
   return iface;
}

// The last value is the protocol, which the routing table's PROTOCOL column shows as 2. The next
// hop is given without a mask because only the network has a prefix length.
ROUTE Route(const wchar_t *network, int maskBits, const wchar_t *nextHop, uint32_t ifIndex)
{
   return ROUTE{Address(network, maskBits), Address(nextHop), ifIndex, 3, 1, 2};
}

// The column's text in the row, "" for a missing cell.
std::wstring Cell(const Table &table, int row, const wchar_t *column)
{
   const wchar_t *text = table.getAsString(row, table.getColumnIndex(column));
   return (text != nullptr) ? text : L"";
}
} // namespace

TEST_F(NodeReadTest, InternalTablesAnswerWhereTheNodeHasTheirSource)
{
   // Each node holds at most one capability, so a table that answers for it can only depend on
   // that one or on none.
   auto plain = nodeWith(L"plain", 0);
   auto management = nodeWith(L"server", NC_IS_LOCAL_MGMT);
   auto router = nodeWith(L"router", NC_IS_ROUTER);
   auto bridge = nodeWith(L"switch", NC_IS_BRIDGE);
   auto ospf = nodeWith(L"ospf", NC_IS_OSPF);
   auto controller = nodeWith(L"controller", NC_IS_WIFI_CONTROLLER);
   struct Case
   {
      Node *node;
      const wchar_t *name;
      DataCollectionError rc;
      int columns;
   };
   // The two failures differ. DCE_NOT_SUPPORTED means that the node is not of the kind the table
   // asks for, DCE_COLLECTION_ERROR that it is but has no data yet: a plain node is refused the
   // wireless stations, a controller without a station list fails to collect them. The column
   // counts pin each table's layout, so adding a column means changing the number here.
   const Case cases[] = {
       {plain.get(), L"Server.Queues", DCE_NOT_SUPPORTED, 0},
       {management.get(), L"server.queues", DCE_SUCCESS, 5},
       {management.get(), L"Server.EventProcessors", DCE_SUCCESS, 6},
       {management.get(), L"Server.AI.Providers", DCE_SUCCESS, 7},
       {management.get(), L"Server.NotificationChannels", DCE_SUCCESS, 9},
       {router.get(), L"Topology.RoutingTable", DCE_NOT_SUPPORTED, 0},
       {bridge.get(), L"Topology.RoutingTable", DCE_COLLECTION_ERROR, 0},
       {router.get(), L"Topology.SwitchForwardingDatabase", DCE_NOT_SUPPORTED, 0},
       {bridge.get(), L"Topology.SwitchForwardingDatabase", DCE_COLLECTION_ERROR, 0},
       {plain.get(), L"Topology.OSPF.Areas", DCE_NOT_SUPPORTED, 0},
       {ospf.get(), L"Topology.OSPF.Areas", DCE_SUCCESS, 4},
       {ospf.get(), L"Topology.OSPF.Neighbors", DCE_SUCCESS, 9},
       {plain.get(), L"Topology.WirelessStations", DCE_NOT_SUPPORTED, 0},
       {controller.get(), L"Topology.WirelessStations", DCE_COLLECTION_ERROR, 0},
       {plain.get(), L"Hardware.Components", DCE_COLLECTION_ERROR, 0},
       {plain.get(), L"Traffic.ObservationPoints", DCE_SUCCESS, 8},
       {plain.get(), L"Network.Interfaces", DCE_SUCCESS, 19},
       {management.get(), L"No.Such.Table", DCE_NOT_SUPPORTED, 0},
   };
   for (const Case &c : cases)
   {
      std::shared_ptr<Table> table;
      EXPECT_EQ(c.node->getInternalTable(c.name, &table), c.rc) << c.name << " of " << c.node->getName();
      // A missing table counts as 0 columns, so the failing cases also check that no table was
      // handed out.
      EXPECT_EQ((table != nullptr) ? table->getNumColumns() : 0, c.columns) << c.name << " of " << c.node->getName();
   }
}

TEST_F(NodeReadTest, TableRowsCopyTheInterfacesRoutesAndForwardingEntries)
{
   // This capability admits both Topology tables read below.
   auto node = nodeWith(L"switch", NC_IS_BRIDGE);
   // Interface index 2 ties the data together: the default route and the forwarding entry below
   // both point at it.
   auto eth0 = AddInterface(node, L"eth0", 2, L"10.0.0.1", 24, true);
   eth0->addIpAddress(Address(L"10.1.0.1", 16));
   // Utilization is held in tenths of a percent, so 123 is shown as 12.300000. A value of -1
   // stands for unknown and leaves the cell empty.
   eth0->setInboundUtilization(123);
   eth0->setOutboundUtilization(-1);
   eth0->setMacAddress(MacAddress::parse(L"02:00:00:00:00:01"), false);

   std::shared_ptr<Table> table;
   ASSERT_EQ(node->getInternalTable(L"Network.Interfaces", &table), DCE_SUCCESS);
   // The row count is asserted, not merely expected, because the cell reads after it rely on row
   // 0.
   ASSERT_EQ(table->getNumRows(), 1);
   EXPECT_EQ(Cell(*table, 0, L"ID"), std::to_wstring(eth0->getId()));
   EXPECT_EQ(Cell(*table, 0, L"INDEX"), L"2");
   EXPECT_EQ(Cell(*table, 0, L"MAC_ADDRESS"), L"02:00:00:00:00:01");
   // Both addresses share one cell, in the order they were added and without their masks.
   EXPECT_EQ(Cell(*table, 0, L"IP_ADDRESSES"), L"10.0.0.1, 10.1.0.1");
   EXPECT_EQ(Cell(*table, 0, L"UTILIZATION_IN"), L"12.300000");
   EXPECT_EQ(Cell(*table, 0, L"UTILIZATION_OUT"), L"");
   EXPECT_EQ(Cell(*table, 0, L"LOCATION"), L"0/0/0/0");

   // The first route leaves through index 2, which is eth0, and the second through index 9, which
   // no interface has. Its IF_NAME is therefore empty while the rest of the row is still filled.
   auto routes = std::make_shared<RoutingTable>(4);
   routes->add(Route(L"0.0.0.0", 0, L"10.0.0.254", 2));
   routes->add(Route(L"198.51.100.0", 24, L"10.0.0.253", 9));
   node->setCachedRoutingTable(routes);
   ASSERT_EQ(node->getInternalTable(L"Topology.RoutingTable", &table), DCE_SUCCESS);
   ASSERT_EQ(table->getNumRows(), 2);
   // Route IDs count from 1 in table order, so row 1 has ID 2.
   EXPECT_EQ(Cell(*table, 1, L"ID"), L"2");
   EXPECT_EQ(Cell(*table, 1, L"DEST_ADDR"), L"198.51.100.0");
   EXPECT_EQ(Cell(*table, 1, L"DEST_MASK"), L"24");
   EXPECT_EQ(Cell(*table, 1, L"NEXT_HOP"), L"10.0.0.253");
   EXPECT_EQ(Cell(*table, 0, L"IF_NAME"), L"eth0");
   EXPECT_EQ(Cell(*table, 1, L"IF_NAME"), L"");
   EXPECT_EQ(Cell(*table, 1, L"PROTOCOL"), L"2");

   node->setSwitchForwardingDatabase(
       FdbSnapshot(node->getId(), {{MacAddress::parse(L"02:00:00:00:00:07"), 2, 5}}));
   ASSERT_EQ(node->getInternalTable(L"Topology.SwitchForwardingDatabase", &table), DCE_SUCCESS);
   ASSERT_EQ(table->getNumRows(), 1);
   EXPECT_EQ(Cell(*table, 0, L"MAC_ADDRESS"), L"02:00:00:00:00:07");
   EXPECT_EQ(Cell(*table, 0, L"IF_INDEX"), L"2");
   // No object in this test is known to own the MAC address, so the row is listed with an empty
   // node name and not dropped.
   EXPECT_EQ(Cell(*table, 0, L"NODE_NAME"), L"");
   EXPECT_EQ(Cell(*table, 0, L"TYPE"), L"Static");
}

TEST_F(NodeReadTest, TheHardwareTableListsTheInventoryInItsOrder)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto node = agentNode(L"server", agent.port());
   std::shared_ptr<Table> table;
   // Until a first inventory has been read the table fails to collect, which keeps "not read yet"
   // apart from "no components".
   EXPECT_EQ(node->getInternalTable(L"Hardware.Components", &table), DCE_COLLECTION_ERROR);
   ASSERT_TRUE(node->updateHardwareComponents(nullptr, 0));
   ASSERT_EQ(node->getInternalTable(L"Hardware.Components", &table), DCE_SUCCESS);

   // The caller owns this reference and drops it at the end. The elements fetched in the loop are
   // borrowed from the array and must not be released.
   json_t *inventory = node->getHardwareComponentsAsJSON();
   ASSERT_EQ(table->getNumRows(), static_cast<int>(json_array_size(inventory)));
   // Without this check an empty inventory would match an empty table and the loop would prove
   // nothing.
   ASSERT_GT(table->getNumRows(), 0);
   for (int row = 0; row < table->getNumRows(); row++)
   {
      json_t *component = json_array_get(inventory, row);
      int32_t category = static_cast<int32_t>(json_integer_value(json_object_get(component, "category")));
      // The JSON keeps the category as a number and the table shows its name, so the number is
      // translated before comparing. Reading both by the same row number is what checks the order.
      EXPECT_EQ(Cell(*table, row, L"CATEGORY"), HardwareComponent::getCategoryName(category)) << row;
      EXPECT_EQ(Cell(*table, row, L"INDEX"), std::to_wstring(json_integer_value(json_object_get(component, "index")))) << row;
      EXPECT_EQ(Cell(*table, row, L"CAPACITY"), std::to_wstring(json_integer_value(json_object_get(component, "capacity")))) << row;
   }
   json_decref(inventory);
}

TEST_F(NodeReadTest, NextHopsPreferAnInterfaceThatIsUpUnlessAHostRouteSaysOtherwise)
{
   auto node = nodeWith(L"router", NC_IS_SNMP | NC_IS_ROUTER);
   AddInterface(node, L"eth1", 1, L"10.0.0.1", 24, false);
   AddInterface(node, L"eth2", 2, L"10.0.0.2", 24, true);
   AddInterface(node, L"eth3", 3, L"192.168.1.1", 24, false);
   AddInterface(node, L"ptp", 4, L"172.16.0.1", 32, true);

   struct Case
   {
      const wchar_t *destination;
      bool found;
      const wchar_t *nextHop;
      const wchar_t *route; // "" for none
      uint32_t ifIndex;
      const wchar_t *name;
   };
   // The VPN flag starts out true, so the check below passes only if the call clears it. A failed
   // assertion leaves just this lambda, and the remaining cases still run.
   auto check = [&](const Case &c, const char *phase)
   {
      InetAddress nextHop, route;
      uint32_t ifIndex = 0;
      bool isVpn = true;
      wchar_t name[64] = L"";
      ASSERT_EQ(node->getNextHop(node->getPrimaryIpAddress(), Address(c.destination), &nextHop, &route, &ifIndex, &isVpn, name), c.found)
          << phase << " " << c.destination;
      // Cases without a path carry null texts, so they must not reach the comparisons.
      if (!c.found)
         return;
      EXPECT_EQ(nextHop.toString(), String(c.nextHop)) << phase << " " << c.destination;
      EXPECT_EQ(route.isValid() ? route.toString() + String::format(L"/%d", route.getMaskBits()) : String(L""), String(c.route))
          << phase << " " << c.destination;
      EXPECT_EQ(ifIndex, c.ifIndex) << phase << " " << c.destination;
      EXPECT_FALSE(isVpn) << phase << " " << c.destination;
      EXPECT_STREQ(name, c.name) << phase << " " << c.destination;
   };

   const Case withoutRoutes[] = {
       {L"10.0.0.9", true, L"10.0.0.9", L"", 2, L"eth2"},
       {L"192.168.1.5", true, L"192.168.1.5", L"", 3, L"eth3"},
       {L"8.8.8.8", false, nullptr, nullptr, 0, nullptr},
   };
   for (const Case &c : withoutRoutes)
      check(c, "no routing table");
   wchar_t buffer[64];
   ASSERT_EQ(node->getInternalMetric(L"Net.IP.NextHop(10.0.0.9)", buffer, 64), DCE_SUCCESS);
   EXPECT_STREQ(buffer, L"10.0.0.9");

   // A tunnel from the node's own network reaches the remote one.
   auto peer = nodeWith(L"hq-gw", 0);
   peer->setPrimaryIPAddress(Address(L"192.0.2.1"));
   // The local network has to contain the node's primary address, which is the source of the first
   // lookup below. The remote network holds the destination 10.50.0.9.
   auto connector = AddVpnConnector(node, L"to-hq", *peer, Address(L"127.0.0.0", 8), Address(L"10.50.0.0", 24));
   InetAddress nextHop, route;
   uint32_t ifIndex = 0;
   bool isVpn = false;
   wchar_t name[64] = L"";
   ASSERT_TRUE(node->getNextHop(node->getPrimaryIpAddress(), Address(L"10.50.0.9"), &nextHop, &route, &ifIndex, &isVpn, name));
   EXPECT_EQ(nextHop.toString(), String(L"192.0.2.1"));
   EXPECT_FALSE(route.isValid());
   // For a tunnel the index is the connector's object ID and not an interface index, so callers
   // must look at the VPN flag before using it. The next hop is the peer's primary address.
   EXPECT_EQ(ifIndex, connector->getId());
   EXPECT_TRUE(isVpn);
   EXPECT_STREQ(name, L"to-hq");
   EXPECT_FALSE(node->getNextHop(Address(L"10.9.0.1"), Address(L"10.50.0.9"), &nextHop, &route, &ifIndex, &isVpn, name))
       << "a source outside the local network does not take the tunnel";
   // The connector is taken away so that the cases below depend on interfaces and routes alone.
   NetObj::unlinkObjects(node, connector);

   // Longest prefix first, as the routing table poll keeps them.
   auto routes = std::make_shared<RoutingTable>(4);
   // The host route lies inside the network of eth1 and eth2, which lets it compete with the
   // directly connected path.
   routes->add(Route(L"10.0.0.7", 32, L"10.0.0.99", 1));
   routes->add(Route(L"203.0.113.0", 24, L"0.0.0.0", 4));
   routes->add(Route(L"198.51.100.0", 24, L"10.0.0.253", 9));
   routes->add(Route(L"0.0.0.0", 0, L"10.0.0.254", 2));
   node->setCachedRoutingTable(routes);
   const Case withRoutes[] = {
       {L"8.8.8.8", true, L"10.0.0.254", L"0.0.0.0/0", 2, L"eth2"},
       {L"10.0.0.9", true, L"10.0.0.9", L"", 2, L"eth2"},
       {L"10.0.0.7", true, L"10.0.0.99", L"10.0.0.7/32", 1, L"eth1"},
       {L"203.0.113.5", true, L"203.0.113.5", L"203.0.113.0/24", 4, L"ptp"},
       {L"198.51.100.1", true, L"10.0.0.253", L"198.51.100.0/24", 9, L"9"},
   };
   for (const Case &c : withRoutes)
      check(c, "cached routing table");
   ASSERT_EQ(node->getInternalMetric(L"Net.IP.NextHop(8.8.8.8)", buffer, 64), DCE_SUCCESS);
   EXPECT_STREQ(buffer, L"10.0.0.254");
}
