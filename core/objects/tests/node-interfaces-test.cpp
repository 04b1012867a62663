// Interfaces a node creates from a driver's or a client's record: linked
// below the node, indexed by every address and by MAC address in the node's
// zone, and gone again when the node refuses the link.
#include "lookup-tree.h"

#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects.h>

#include <ovsrvndd.h>
#include <ovtext.h>

#include <gtest/gtest.h>

namespace
{
// Creates interfaces from InterfaceInfo records and checks the link to the node, the lookups by
// address and MAC address, and the refusal by a node being deleted. The node is put in zone 3, so
// the address lookups ask zone 3 with zoning on and zone 0 with it off; both settings run. SetUp
// calls InitObjects ahead of the tests because new addresses create subnets, which need a parent.
class NodeInterfacesTest : public ZonedStoreTest
{
 protected:
   void SetUp() override
   {
      ZonedStoreTest::SetUp();
      // New addresses make subnets, below the zone or the entire network.
      InitObjects();
      Insert(std::make_shared<Zone>(3, L"lab"));
      node = Insert(std::make_shared<Node>(L"router", Address(L"10.9.0.1"), 3));
   }

   std::shared_ptr<Node> node;
};

// Fills in the name, index and addresses only; a test that needs a MAC address or a port sets it
// on the returned record.
InterfaceInfo Record(const wchar_t *name, uint32_t index, std::initializer_list<InetAddress> addresses)
{
   InterfaceInfo info(index);
   wcslcpy(info.name, name, 256);
   for (const InetAddress &address : addresses)
      info.ipAddrList.add(address);
   return info;
}

const uint8_t MAC[6] = {0x02, 0x00, 0x5E, 0x10, 0x20, 0x30};
} // namespace

TEST_P(NodeInterfacesTest, ANewInterfaceIsLinkedBelowItsNodeAndFoundByItsAddressesInTheNodesZone)
{
   InterfaceInfo info = Record(L"eth0", 3, {Address(L"10.9.0.1", 24), Address(L"10.9.1.5", 24)});
   memcpy(info.macAddr, MAC, sizeof(MAC));
   info.isPhysicalPort = true;
   info.location.port = 7;
   std::shared_ptr<Interface> iface = node->createNewInterface(&info, true, false);
   ASSERT_NE(iface, nullptr);
   EXPECT_TRUE(node->isDirectChild(iface->getId()));
   EXPECT_EQ(iface->getParentNode(), node);
   EXPECT_STREQ(iface->getName(), L"eth0");
   EXPECT_EQ(iface->getIfIndex(), 3u);
   EXPECT_EQ(iface->getZoneUIN(), 3);
   EXPECT_EQ(iface->getPhysicalLocation().port, 7u);
   // With zoning off, addresses are looked up under zone 0 even though the interface itself still
   // reports zone 3.
   int32_t zone = GetParam() ? 3 : 0;
   EXPECT_EQ(FindInterfaceByIP(zone, Address(L"10.9.1.5")), iface);
   EXPECT_EQ(FindNodeByIP(zone, Address(L"10.9.1.5")), node);
   EXPECT_EQ(FindInterfaceByMAC(MacAddress(MAC, sizeof(MAC))), iface);
   if (GetParam())
   {
      EXPECT_EQ(FindInterfaceByIP(0, Address(L"10.9.1.5")), nullptr);
   }
}

TEST_P(NodeInterfacesTest, ARecordWithoutANameGivesThePlaceholder)
{
   InterfaceInfo info = Record(L"", 1, {Address(L"10.9.0.1")});
   std::shared_ptr<Interface> iface = node->createNewInterface(&info, false, true);
   ASSERT_NE(iface, nullptr);
   EXPECT_STREQ(iface->getName(), L"unknown");
   EXPECT_STREQ(iface->getDescription(), L"unknown");
}

TEST_P(NodeInterfacesTest, ANodeBeingDeletedTakesNoInterface)
{
   // Comes before the creation, so the node is already being deleted when the link is tried.
   node->deleteObject();
   InterfaceInfo info = Record(L"eth1", 4, {Address(L"10.9.2.5", 24)});
   EXPECT_EQ(node->createNewInterface(&info, true, false), nullptr);
   // A refused interface must leave nothing behind: neither an index entry for its address nor a
   // child of the node.
   EXPECT_EQ(FindInterfaceByIP(GetParam() ? 3 : 0, Address(L"10.9.2.5")), nullptr);
   EXPECT_EQ(node->getChildrenCount(-1), 0);
}

INSTANTIATE_TEST_SUITE_P(Zoning, NodeInterfacesTest, testing::Bool(), ZoningName);
