// Lookups of nodes by the identities they report, and of mobile devices
// and interfaces by theirs, on the tree with zoning on and off.
#include "lookup-tree.h"

#include <ovcore-classes-lookups.h>
#include <ovcore-nodes-identity-lookups.h>
#include <ovcore-objects-lookup.h>

#include <gtest/gtest.h>

namespace
{
class LookupNodeTest : public testing::TestWithParam<bool>
{
 protected:
   // Gives each test its own tree, as the tests change names, identities and capabilities of its
   // nodes.
   ObjectTree tree{GetParam()};
   bool zoning() const { return GetParam(); }
};
} // namespace

TEST_P(LookupNodeTest, HostNamesMatchAsUpperCasedSubstringsWithinTheZone)
{
   // "host-12.Example.org" only; "host-120" .. "host-129" and "host-1200" do not end in "12.".
   std::unique_ptr<SharedObjectArray<Node>> one = FindNodesByHostname(0, L"HOST-12.example");
   ASSERT_EQ(one->size(), 1);
   EXPECT_EQ(one->get(0), tree.nodes[12].get());
   // host-5, host-50..59, host-500..599 in zone 0 (nodes 0..399); in every zone without zoning.
   std::unique_ptr<SharedObjectArray<Node>> many = FindNodesByHostname(0, L"host-5");
   // Zone 0 has one match for 5 and ten for 50 to 59, which makes 11. Without zoning the hundred
   // nodes 500 to 599 join them, which makes 111.
   EXPECT_EQ(many->size(), zoning() ? 11 : 111);
   EXPECT_EQ(FindNodesByHostname(0, L"no-such-host")->size(), 0);

   // Both sides are cut to 255 characters before they are compared.
   std::wstring longName(300, L'x');
   tree.nodes[1]->setPrimaryHostName(longName.c_str());
   // The stored name is 300 characters and the wanted one 258; they differ only after position
   // 255, so once both are cut they are equal.
   EXPECT_EQ(FindNodesByHostname(0, (std::wstring(255, L'X') + L"yyy").c_str())->size(), 1);
   tree.nodes[1]->deleteObject();
   EXPECT_EQ(FindNodesByHostname(0, longName.c_str())->size(), 0);
}

TEST_P(LookupNodeTest, SystemNameMustBeUnique)
{
   EXPECT_EQ(FindNodeBySysName(L"sys-77").get(), tree.nodes[77].get());
   EXPECT_EQ(FindNodeBySysName(L"SYS-77"), nullptr);
   // With two nodes of the same name the lookup returns nothing rather than picking one of them.
   tree.nodes[78]->setSysName(L"sys-77");
   EXPECT_EQ(FindNodeBySysName(L"sys-77"), nullptr);
   EXPECT_EQ(FindNodeBySysName(L""), nullptr);
   EXPECT_EQ(FindNodeBySysName(nullptr), nullptr);
}

TEST_P(LookupNodeTest, ReportedIdentitiesFindTheFirstNodeThatHasThem)
{
   EXPECT_EQ(FindNodeByLLDPId(L"lldp-300").get(), tree.nodes[300].get());
   EXPECT_EQ(FindNodeByLLDPId(L"LLDP-300"), nullptr);
   // Gives a node an empty identifier on purpose: an empty search text must find nothing even when
   // a node would equal it.
   tree.nodes[2]->setLLDPNodeId(L"");
   EXPECT_EQ(FindNodeByLLDPId(L""), nullptr);

   uint8_t bridgeId[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
   tree.nodes[40]->setBridgeId(bridgeId);
   EXPECT_EQ(FindNodeByBridgeId(bridgeId), nullptr); // not a bridge yet
   // The bridge identifier alone is not enough; the same call succeeds once the node also has the
   // bridge capability.
   tree.nodes[40]->setCapabilities(NC_IS_BRIDGE);
   EXPECT_EQ(FindNodeByBridgeId(bridgeId).get(), tree.nodes[40].get());

   uuid agentId = uuid::generate();
   tree.nodes[41]->setAgentId(agentId);
   EXPECT_EQ(FindNodeByAgentId(agentId).get(), tree.nodes[41].get());
   EXPECT_EQ(FindNodeByAgentId(uuid()), nullptr); // every other node has the null GUID

   uint8_t hardware[HARDWARE_ID_LENGTH] = {1, 2, 3};
   tree.nodes[42]->setHardwareId(NodeHardwareId(hardware, HARDWARE_ID_LENGTH));
   EXPECT_EQ(FindNodeByHardwareId(NodeHardwareId(hardware, HARDWARE_ID_LENGTH)).get(), tree.nodes[42].get());
   // The same leading bytes with a length of 3 do not match the identifier stored at full length.
   EXPECT_EQ(FindNodeByHardwareId(NodeHardwareId(hardware, 3)), nullptr);
   uint8_t zeros[HARDWARE_ID_LENGTH] = {};
   EXPECT_EQ(FindNodeByHardwareId(NodeHardwareId(zeros, HARDWARE_ID_LENGTH)), nullptr);

   // Returns an identifier instead of a pointer, with 0 when no node has the local management
   // capability.
   EXPECT_EQ(FindLocalMgmtNode(), 0u);
   tree.nodes[500]->setCapabilities(NC_IS_LOCAL_MGMT);
   EXPECT_EQ(FindLocalMgmtNode(), tree.nodes[500]->getId());
}

TEST_P(LookupNodeTest, DeviceIdentifiersAndDescriptionsMatchExactlyAndSkipDeletedObjects)
{
   EXPECT_EQ(FindMobileDeviceByDeviceID(L"IMEI7").get(), tree.mobileDevices[7].get());
   EXPECT_EQ(FindMobileDeviceByDeviceID(L"imei7"), nullptr);
   EXPECT_EQ(FindMobileDeviceByDeviceID(L""), nullptr);
   EXPECT_EQ(FindMobileDeviceByDeviceID(nullptr), nullptr);
   tree.mobileDevices[7]->deleteObject();
   EXPECT_EQ(FindMobileDeviceByDeviceID(L"IMEI7"), nullptr);

   EXPECT_EQ(FindInterfaceByDescription(L"port 99", false).get(), tree.interfaces[99].get());
   // Both values of the flag must give the same interface here, and the match is on the exact
   // text, case included.
   EXPECT_EQ(FindInterfaceByDescription(L"port 99", true).get(), tree.interfaces[99].get());
   EXPECT_EQ(FindInterfaceByDescription(L"Port 99", false), nullptr);
   // Deletion has to hide the interface from this search, as it did for the mobile device above.
   tree.interfaces[99]->deleteObject();
   EXPECT_EQ(FindInterfaceByDescription(L"port 99", false), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Zoning, LookupNodeTest, testing::Bool(), ZoningName);
