// Where a MAC address is connected: a recorded link-layer peer, the port
// where it is the only dynamic address, the fewest-address port behind a
// trunk, a static entry, a wireless station; and a node's own connection
// point through its interfaces.
#include "l2-world.h"

#include <ovcore-nodes-connection-point.h>

#include <gtest/gtest.h>

namespace
{
using ConnectionPoint = L2World;

TEST_F(ConnectionPoint, TheOnlyDynamicAddressOfAPortIsDirectlyThere)
{
   // Both switches learn the host, but the answer has to be b's port 4: it holds one dynamic
   // address, while a's port 1 holds two.
   auto a = node(L"a", NC_IS_BRIDGE);
   auto b = node(L"b", NC_IS_BRIDGE);
   auto aTrunk = port(a, 1, Mac(1, 0, 1));
   auto bAccess = port(b, 4, Mac(2, 0, 4));
   MacAddress host = Mac(9, 9, 9);
   // The second address is what rules this port out. With the host alone on it, both switches
   // would offer a port with a single dynamic address.
   a->setSwitchForwardingDatabase(FdbSnapshot(a->getId(), {{host, 1, FDB_DYNAMIC}, {Mac(9, 9, 1), 1, FDB_DYNAMIC}}));
   b->setSwitchForwardingDatabase(FdbSnapshot(b->getId(), {{host, 4, FDB_DYNAMIC}}));

   // Starting from -1 makes the later check depend on the call writing the type through the
   // pointer.
   int type = -1;
   EXPECT_EQ(FindInterfaceConnectionPoint(host, &type), bAccess);
   EXPECT_EQ(type, CP_TYPE_DIRECT);
}

TEST_F(ConnectionPoint, BehindTrunksThePortWithFewestAddressesIsIndirect)
{
   auto a = node(L"a", NC_IS_BRIDGE);
   auto b = node(L"b", NC_IS_BRIDGE);
   auto c = node(L"c", NC_IS_BRIDGE);
   port(a, 1, Mac(1, 0, 1));
   auto bPort = port(b, 7, Mac(2, 0, 7));
   port(c, 3, Mac(3, 0, 3));
   MacAddress host = Mac(9, 9, 9);
   // The counts are 3 on a's port 1, then 2 on b's port 7 and 2 on c's port 3. No port has the
   // host alone, so the result can only be indirect, and the tie between b and c is settled by
   // order.
   a->setSwitchForwardingDatabase(FdbSnapshot(a->getId(), {{host, 1, FDB_DYNAMIC}, {Mac(9, 9, 1), 1, FDB_DYNAMIC}, {Mac(9, 9, 2), 1, FDB_DYNAMIC}}));
   b->setSwitchForwardingDatabase(FdbSnapshot(b->getId(), {{host, 7, FDB_DYNAMIC}, {Mac(9, 9, 1), 7, FDB_DYNAMIC}}));
   c->setSwitchForwardingDatabase(FdbSnapshot(c->getId(), {{host, 3, FDB_DYNAMIC}, {Mac(9, 9, 3), 3, FDB_DYNAMIC}}));

   int type = -1;
   EXPECT_EQ(FindInterfaceConnectionPoint(host, &type), bPort) << "an equal count later keeps the earlier port";
   EXPECT_EQ(type, CP_TYPE_INDIRECT);
}

TEST_F(ConnectionPoint, AStaticSingleEntryCountsAsDirectUnlessADynamicOneIsFound)
{
   auto a = node(L"a", NC_IS_BRIDGE);
   auto b = node(L"b", NC_IS_BRIDGE);
   auto aPort = port(a, 2, Mac(1, 0, 2));
   auto bPort = port(b, 5, Mac(2, 0, 5));
   MacAddress host = Mac(9, 9, 9);
   // Only a has a table for the first lookup; b takes part without one and must not disturb the
   // result.
   a->setSwitchForwardingDatabase(FdbSnapshot(a->getId(), {{host, 2, FDB_STATIC}}));

   int type = -1;
   EXPECT_EQ(FindInterfaceConnectionPoint(host, &type), aPort);
   EXPECT_EQ(type, CP_TYPE_DIRECT);

   // The static entry on a stays in place. Each port now holds exactly one entry, so the kind of
   // entry decides here and not the count.
   b->setSwitchForwardingDatabase(FdbSnapshot(b->getId(), {{host, 5, FDB_DYNAMIC}}));
   EXPECT_EQ(FindInterfaceConnectionPoint(host, &type), bPort);
   EXPECT_EQ(type, CP_TYPE_DIRECT);
}

TEST_F(ConnectionPoint, ARecordedPeerWinsOverTheForwardingTables)
{
   auto sw = node(L"sw", NC_IS_BRIDGE);
   auto host = node(L"host", 0);
   auto swPort = port(sw, 3, Mac(1, 0, 3));
   auto otherPort = port(sw, 4, Mac(1, 0, 4));
   auto hostPort = port(host, 1, Mac(9, 9, 9));
   // The peer is set on the host's interface only, so the lookup has to go from the MAC address to
   // that interface and on to its peer.
   hostPort->setPeer(sw.get(), swPort.get(), LL_PROTO_LLDP, false);
   // On its own this table would give port 4 as a direct connection. Since the type would be the
   // same either way, the returned port is what tells the two sources apart.
   sw->setSwitchForwardingDatabase(FdbSnapshot(sw->getId(), {{Mac(9, 9, 9), 4, FDB_DYNAMIC}}));

   int type = -1;
   EXPECT_EQ(FindInterfaceConnectionPoint(Mac(9, 9, 9), &type), swPort);
   EXPECT_EQ(type, CP_TYPE_DIRECT);
}

TEST_F(ConnectionPoint, AStationOfAnAccessPointIsWireless)
{
   auto ap = node(L"ap", NC_IS_WIFI_AP | NC_IS_BRIDGE);
   port(ap, 1, Mac(1, 0, 1));
   auto radio = port(ap, 3, Mac(1, 0, 3));
   MacAddress phone = Mac(9, 9, 9);
   // The wired side learns the station too, beside other addresses.
   ap->setSwitchForwardingDatabase(FdbSnapshot(ap->getId(), {{phone, 1, FDB_DYNAMIC}, {Mac(9, 9, 1), 1, FDB_DYNAMIC}}));
   // The 3 matches the index of the radio port. Without this record only port 1 would know the
   // phone, as one of two addresses.
   station(ap, phone, 3);

   int type = -1;
   EXPECT_EQ(FindInterfaceConnectionPoint(phone, &type), radio);
   EXPECT_EQ(type, CP_TYPE_WIRELESS);
}

TEST_F(ConnectionPoint, AnAddressSeenNowhereOrMalformedIsNotFound)
{
   auto sw = node(L"sw", NC_IS_BRIDGE);
   port(sw, 1, Mac(1, 0, 1));
   // No interface is created for index 2, so its sole address has a table entry but no port object
   // to return.
   sw->setSwitchForwardingDatabase(FdbSnapshot(sw->getId(), {{Mac(9, 9, 1), 1, FDB_DYNAMIC}, {Mac(9, 9, 2), 2, FDB_DYNAMIC}}));
   // Bytes four to six repeat the 9, 9, 1 given to Mac for the learned entry, yet the 8-byte
   // address must still miss.
   uint8_t eight[8] = {0x02, 0, 0, 9, 9, 1, 0, 0};
   uint8_t zero[6] = {};
   struct Case
   {
      const char *what;
      MacAddress address;
   } cases[] = {{"unknown", Mac(7, 7, 7)},
                {"port without interface", Mac(9, 9, 2)},
                {"8 bytes", MacAddress(eight, 8)},
                {"all zero", MacAddress(zero, 6)}};
   for (const Case &c : cases)
   {
      // Reset for each case so a value left by the previous one can't satisfy the check. A miss
      // also reports CP_TYPE_INDIRECT, so callers must test the pointer before relying on the
      // type.
      int type = -1;
      EXPECT_EQ(FindInterfaceConnectionPoint(c.address, &type), nullptr) << c.what;
      EXPECT_EQ(type, CP_TYPE_INDIRECT) << c.what;
   }
}

TEST_F(ConnectionPoint, ANodeFindsTheSwitchPortOfItsInterface)
{
   auto sw = node(L"sw", NC_IS_BRIDGE);
   auto host = node(L"host", 0);
   auto swPort = port(sw, 12, Mac(1, 0, 12));
   // This first interface appears in no table, so the search has to continue to the second one.
   port(host, 1, Mac(9, 9, 8));
   auto hostPort = port(host, 2, Mac(9, 9, 9));
   sw->setSwitchForwardingDatabase(FdbSnapshot(sw->getId(), {{Mac(9, 9, 9), 12, FDB_DYNAMIC}}));

   uint32_t localIfId = 0;
   uint8_t localMac[6] = {};
   int type = -1;
   EXPECT_EQ(host->findConnectionPoint(&localIfId, localMac, &type), swPort);
   EXPECT_EQ(type, CP_TYPE_DIRECT);
   // The outputs describe the host's own side of the link, while the return value is the switch
   // side.
   EXPECT_EQ(localIfId, hostPort->getId());
   EXPECT_EQ(MacAddress(localMac, 6), Mac(9, 9, 9));
}
} // namespace
