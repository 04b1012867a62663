// Lookups by network and hardware address on the tree, with zoning on and
// off, and the rule of usable addresses as one table.
#include "lookup-tree.h"

#include <ovcore-objects-insert.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-usable-address.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

namespace
{
// The parameter says whether zoning is on. Expectations that depend on it are written as a choice
// on zoning(); the others must hold both ways.
class LookupAddressTest : public testing::TestWithParam<bool>
{
 protected:
   // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can be used
   // here. A new tree is built for each test, so objects a test deletes or moves are back in the
   // next one.
   ObjectTree tree{GetParam()};
   bool zoning() const { return GetParam(); }
};

class UsableAddressTest : public testing::TestWithParam<bool>
{
 protected:
   // This fixture has no ObjectTree; the test inserts its own zone and nodes, so the store has to
   // be emptied here.
   void TearDown() override { ResetObjectStore(); }
};
} // namespace

TEST_P(UsableAddressTest, OnlyUsableAddressesAreIndexedAndFound)
{
   SetServerFlag(AF_ENABLE_ZONING, GetParam());
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   Insert(std::make_shared<Zone>(0, L"default"));
   struct Case
   {
      const wchar_t *address;
      bool usable;
   } cases[] = {
       {L"0.0.0.0", false},         {L"127.0.0.1", false},       {L"127.255.255.254", false}, {L"169.254.1.1", false},
       {L"224.0.0.5", false},       {L"239.255.255.255", false}, {L"255.255.255.255", false}, {L"1.0.0.0", true},
       {L"126.255.255.255", true},  {L"128.0.0.1", true},        {L"169.253.255.255", true},  {L"169.255.0.1", true},
       {L"223.255.255.254", true},  {L"::", false},              {L"::1", false},             {L"fe80::1", false},
       {L"febf:ffff::1", false},    {L"ff02::1", false},         {L"fec0::1", true},          {L"2001:db8::1", true},
   };
   for (const Case &c : cases)
   {
      InetAddress address = Address(c.address);
      // Without this check a mistyped address that fails to parse would pass as an unusable one.
      ASSERT_TRUE(address.isValid()) << c.address;
      EXPECT_EQ(IsUsableUnicastAddress(address), c.usable) << c.address;
      // The node is inserted whether or not its address is usable; the lookup then shows whether
      // the address went into the index.
      auto node = Insert(std::make_shared<Node>(c.address, address, 0));
      EXPECT_EQ(FindNodeByIP(0, address).get(), c.usable ? node.get() : nullptr) << c.address;
      // Run for unusable addresses too, so removal has to cope with a node whose address was not
      // indexed.
      NetObjDeleteFromIndexes(*node);
      EXPECT_EQ(FindNodeByIP(0, address), nullptr) << c.address;
   }
   EXPECT_FALSE(IsUsableUnicastAddress(InetAddress()));
}

INSTANTIATE_TEST_SUITE_P(Zoning, UsableAddressTest, testing::Bool(), ZoningName);

TEST_P(LookupAddressTest, NodesAreFoundByTheirAddressOrThroughAnInterface)
{
   for (int z = 0; z < 3; z++)
   {
      int32_t uin = ObjectTree::ZONE_UINS[z];
      // The first and the last subnet, and below the first, one middle and the last node, catch a
      // range that is off by one.
      for (int s : {0, ObjectTree::SUBNETS_PER_ZONE - 1})
      {
         for (int n : {0, 17, ObjectTree::NODES_PER_SUBNET - 1})
         {
            const std::shared_ptr<Node> &node = tree.node(z, s, n);
            InetAddress own = Address(ObjectTree::nodeAddress(z, s, n).c_str());
            InetAddress viaInterface = Address(ObjectTree::interfaceOnlyAddress(z, s, n).c_str());
            EXPECT_EQ(FindNodeByIP(uin, own).get(), node.get());
            EXPECT_EQ(FindNodeByIP(uin, viaInterface).get(), node.get());
            // UIN -1 stands for a search through the zones, so the node is found without naming
            // its own.
            EXPECT_EQ(FindNodeByIP(-1, own).get(), node.get());
            EXPECT_EQ(FindInterfaceByIP(uin, viaInterface)->getParentNodeId(), node->getId());
         }
      }
   }
   // Zone index 1 is UIN 7; the address belongs to node 3 of its subnet 2.
   InetAddress inZone7 = Address(ObjectTree::nodeAddress(1, 2, 3).c_str());
   const std::shared_ptr<Node> &node = tree.node(1, 2, 3);
   // With zoning each zone answers for itself; without it the UIN plays no part.
   EXPECT_EQ(FindNodeByIP(0, inZone7).get(), zoning() ? nullptr : node.get());
   EXPECT_EQ(FindNodeByIP(5, inZone7).get(), zoning() ? nullptr : node.get());
   // With the flag set, this overload finds the node from UIN 0 even when zoning is on, where the
   // plain call above finds nothing.
   EXPECT_EQ(FindNodeByIP(0, true, inZone7).get(), node.get());
   EXPECT_EQ(FindInterfaceByIP(5, inZone7).get(), zoning() ? nullptr : tree.interfaces[ObjectTree::nodeIndex(1, 2, 3)].get());
   EXPECT_EQ(FindNodeByIP(7, Address(L"10.200.0.1")), nullptr);

   InetAddressList addresses;
   addresses.add(Address(L"10.200.0.1"));
   addresses.add(Address(ObjectTree::interfaceOnlyAddress(1, 2, 3).c_str()));
   addresses.add(Address(ObjectTree::nodeAddress(1, 2, 4).c_str()));
   EXPECT_EQ(FindNodeByIP(7, &addresses).get(), node.get());
}

TEST(LookupZonedAddressTest, TheSameAddressNamesOneNodePerZone)
{
   ObjectTree tree(true);
   InetAddress shared = Address(L"192.168.1.1");
   auto inZone7 = Insert(std::make_shared<Node>(L"twin-7", shared, 7));
   auto inZone9 = Insert(std::make_shared<Node>(L"twin-9", shared, 9));
   EXPECT_EQ(FindNodeByIP(7, shared).get(), inZone7.get());
   EXPECT_EQ(FindNodeByIP(9, shared).get(), inZone9.get());
   // Every zone in UIN order: 0 has none, 7 comes first.
   EXPECT_EQ(FindNodeByIP(-1, shared).get(), inZone7.get());
   // A zone named outright is searched alone: UIN 0 does not fall back to the twins in zones 7 and
   // 9.
   EXPECT_EQ(FindNodeByIP(0, shared), nullptr);
}

TEST_P(LookupAddressTest, SubnetsAreFoundByNetworkAddressAndByTheMostSpecificNetwork)
{
   int32_t uin = ObjectTree::ZONE_UINS[2];
   // Subnets are stored zone after zone, so this is subnet 3 of zone index 2, which is 10.2.3.0.
   const std::shared_ptr<Subnet> &subnet = tree.subnets[2 * ObjectTree::SUBNETS_PER_ZONE + 3];
   EXPECT_EQ(FindSubnetByIP(uin, Address(L"10.2.3.0")).get(), subnet.get());
   EXPECT_EQ(FindSubnetByIP(uin, Address(L"10.2.3.1")), nullptr);
   EXPECT_EQ(FindSubnetForNode(uin, Address(L"10.2.3.200")).get(), subnet.get());
   EXPECT_EQ(FindSubnetForNode(uin, Address(L"10.2.99.1")), nullptr);
   EXPECT_EQ(FindSubnetForNode(uin, Address(L"127.0.0.1")), nullptr);
   EXPECT_EQ(FindSubnetForNode(5, Address(L"10.2.3.200")).get(), zoning() ? nullptr : subnet.get());

   InetAddress upperQuarter = Address(L"10.2.3.192");
   upperQuarter.setMaskBits(26);
   auto nested = Insert(std::make_shared<Subnet>(L"nested", upperQuarter, uin));
   EXPECT_EQ(FindSubnetForNode(uin, Address(L"10.2.3.200")).get(), nested.get());
   EXPECT_EQ(FindSubnetForNode(uin, Address(L"10.2.3.100")).get(), subnet.get());
}

TEST_P(LookupAddressTest, SubnetMaskGrowsUntilTheNetworkIsFree)
{
   int32_t uin = ObjectTree::ZONE_UINS[0];
   struct Case
   {
      const wchar_t *address;
      int maskBits;
      bool result;
      const wchar_t *network;
      int networkMaskBits;
   } cases[] = {
       {L"10.99.0.5", 24, true, L"10.99.0.0", 24}, // free as given
       {L"10.0.1.77", 24, true, L"10.0.1.64", 26}, // /24 taken; /25 has the same network address
       {L"10.0.1.200", 24, true, L"10.0.1.128", 25},
       {L"10.0.1.1", 24, false, L"10.0.1.1", 32}, // every network holding it starts at 10.0.1.0
   };
   for (const Case &c : cases)
   {
      InetAddress address = Address(c.address);
      address.setMaskBits(c.maskBits);
      EXPECT_EQ(AdjustSubnetMask(address, uin), c.result) << c.address;
      EXPECT_EQ(address.toString(), String(c.network)) << c.address;
      EXPECT_EQ(address.getMaskBits(), c.networkMaskBits) << c.address;
   }
}

TEST_P(LookupAddressTest, ClusterAddressesAreKnownPerZone)
{
   const std::shared_ptr<Cluster> &cluster = tree.clusters[1]; // zone 7
   cluster->addResource({1, L"vip", Address(L"10.1.200.1"), 0});
   InetAddress syncNetwork = Address(L"192.168.7.0");
   syncNetwork.setMaskBits(24);
   cluster->addSyncNetwork(syncNetwork);

   uint32_t clusterId = 0;
   bool isVirtual = false;
   EXPECT_TRUE(IsClusterIP(7, Address(L"10.1.200.1"), &clusterId, &isVirtual));
   EXPECT_EQ(clusterId, cluster->getId());
   EXPECT_TRUE(isVirtual);
   // The same variable held true from the call before, so this also shows that a match through a
   // sync network writes false instead of leaving the old value.
   EXPECT_TRUE(IsClusterIP(7, Address(L"192.168.7.20"), &clusterId, &isVirtual));
   EXPECT_FALSE(isVirtual);
   EXPECT_TRUE(IsClusterIP(7, Address(L"192.168.7.20"), nullptr, nullptr));
   // Expected with zoning off as well: unlike the node lookups, this one tells the zones apart in
   // both modes.
   EXPECT_FALSE(IsClusterIP(0, Address(L"10.1.200.1"), nullptr, nullptr));
   EXPECT_FALSE(IsClusterIP(7, Address(L"192.168.8.20"), nullptr, nullptr));
}

TEST_P(LookupAddressTest, HardwareAddressesNameTheirOwners)
{
   // Interfaces and nodes share their positions in the tree: interface 321 belongs to node 321.
   const std::shared_ptr<Interface> &iface = tree.interfaces[321];
   MacAddress ifaceMac = iface->getMacAddress();
   MacAddress apMac = tree.accessPoints[4]->getMacAddress();
   EXPECT_EQ(FindInterfaceByMAC(ifaceMac).get(), iface.get());
   EXPECT_EQ(FindInterfaceByMAC(ifaceMac.value()).get(), iface.get());
   EXPECT_EQ(FindNodeByMAC(ifaceMac).get(), tree.nodes[321].get());
   EXPECT_EQ(FindNodeByMAC(ifaceMac.value()).get(), tree.nodes[321].get());
   EXPECT_EQ(FindAccessPointByMAC(apMac).get(), tree.accessPoints[4].get());
   // An address of one kind must not be found by the lookup of another, although both are hardware
   // addresses.
   EXPECT_EQ(FindAccessPointByMAC(ifaceMac), nullptr);
   EXPECT_EQ(FindInterfaceByMAC(apMac), nullptr);
   EXPECT_EQ(FindNodeByMAC(apMac), nullptr);

   NetObjDeleteFromIndexes(*iface);
   NetObjDeleteFromIndexes(*tree.accessPoints[4]);
   EXPECT_EQ(FindInterfaceByMAC(ifaceMac), nullptr);
   EXPECT_EQ(FindAccessPointByMAC(apMac), nullptr);
}

TEST_P(LookupAddressTest, DeletedObjectsLeaveTheAddressIndexesOfTheirZone)
{
   int32_t uin = ObjectTree::ZONE_UINS[2];
   size_t n = ObjectTree::nodeIndex(2, 5, 9);
   InetAddress own = Address(ObjectTree::nodeAddress(2, 5, 9).c_str());
   InetAddress viaInterface = Address(ObjectTree::interfaceOnlyAddress(2, 5, 9).c_str());
   // The interface goes first, while the node stays indexed: its own address must still find it,
   // and the address that just the interface had must not.
   NetObjDeleteFromIndexes(*tree.interfaces[n]);
   EXPECT_EQ(FindInterfaceByIP(uin, viaInterface), nullptr);
   EXPECT_EQ(FindNodeByIP(uin, viaInterface), nullptr);
   EXPECT_EQ(FindNodeByIP(uin, own).get(), tree.nodes[n].get());
   NetObjDeleteFromIndexes(*tree.nodes[n]);
   EXPECT_EQ(FindNodeByIP(uin, own), nullptr);

   const std::shared_ptr<Subnet> &subnet = tree.subnets[2 * ObjectTree::SUBNETS_PER_ZONE + 5];
   NetObjDeleteFromIndexes(*subnet);
   EXPECT_EQ(FindSubnetByIP(uin, Address(L"10.2.5.0")), nullptr);
   EXPECT_EQ(FindSubnetForNode(uin, own), nullptr);
   EXPECT_EQ(FindObjectById(subnet->getId(), OBJECT_SUBNET), nullptr);
   // Removal takes the subnet out of the index of its class but leaves it in the index of all
   // objects, which a search with class -1 uses.
   EXPECT_EQ(FindObjectById(subnet->getId(), -1).get(), subnet.get());
}

TEST_P(LookupAddressTest, ChangedAddressesMoveInTheIndex)
{
   const std::shared_ptr<Node> &node = tree.node(1, 0, 0);
   InetAddress oldAddress = node->getPrimaryIpAddress();
   node->setPrimaryIPAddress(Address(L"10.1.100.1"));
   EXPECT_EQ(FindNodeByIP(7, Address(L"10.1.100.1")).get(), node.get());
   const std::shared_ptr<Interface> &iface = tree.interfaces[ObjectTree::nodeIndex(1, 0, 0)];
   // The interface carries the node's primary address too; if it kept it, the old address would
   // still lead to the node through the interface.
   iface->deleteIpAddress(oldAddress);
   iface->addIpAddress(Address(L"10.1.100.2"));
   EXPECT_EQ(FindNodeByIP(7, oldAddress), nullptr);
   EXPECT_EQ(FindInterfaceByIP(7, Address(L"10.1.100.2")).get(), iface.get());
   EXPECT_EQ(FindNodeByIP(7, Address(L"10.1.100.2")).get(), node.get());
}

TEST_P(LookupAddressTest, ZonesAreFoundByUINAndByProxy)
{
   EXPECT_EQ(FindZoneByUIN(9).get(), tree.zones[2].get());
   EXPECT_EQ(FindZoneByUIN(5), nullptr);
   // One node is proxy for two zones, and the lookup has to settle on zones[1], which has the
   // lower UIN.
   tree.zones[1]->addProxy(*tree.nodes[10]);
   tree.zones[2]->addProxy(*tree.nodes[10]);
   EXPECT_EQ(FindZoneByProxyId(tree.nodes[10]->getId()).get(), tree.zones[1].get());
   EXPECT_EQ(FindZoneByProxyId(tree.nodes[11]->getId()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Zoning, LookupAddressTest, testing::Bool(), ZoningName);
