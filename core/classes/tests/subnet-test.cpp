// The subnet's own operations on a small store, with zoning on and off: its
// address map, point-to-point test, naming, message and JSON forms, mask
// correction and the index entry that follows it, the MAC lookup through
// its nodes and the housekeeper's removal of empty subnets.
#include "log-capture.h"
#include "lookup-tree.h"
#include <ovcore-classes-housekeeping.h>

#include <ovcore-classes-cluster.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-lookup-address.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <cstdlib>
#include <map>
#include <string>

namespace
{
// "address/bits"
InetAddress Network(const wchar_t *text)
{
   std::wstring network(text);
   size_t slash = network.find(L'/');
   return Address(network.substr(0, slash).c_str(), std::stoi(network.substr(slash + 1)));
}

void ClearModified(NetObj &object)
{
   object.endSave(object.beginSave());
}

class SubnetTest : public ZonedStoreTest
{
};

// Owners named by role; the test gives each its object identifier.
enum Owner
{
   NOBODY,
   RESERVED,
   FIRST_NODE,
   SECOND_NODE,
   LINK_NODE,
   CLUSTER
};

TEST_P(SubnetTest, AddressMapNamesTheOwnerOfEveryAddress)
{
   auto first = Insert(std::make_shared<Node>(L"first", Address(L"10.20.0.1"), 0));
   auto second = Insert(std::make_shared<Node>(L"second", Address(L"10.20.0.254"), 0));
   auto link = Insert(std::make_shared<Node>(L"link", Address(L"10.21.0.0"), 0));
   auto cluster = Insert(std::make_shared<Cluster>(L"pair", 0));
   cluster->addResource({1, L"vip", Address(L"10.20.0.100"), 0});
   std::map<Owner, uint32_t> ids = {{NOBODY, 0},
                                    {RESERVED, 0xFFFFFFFF},
                                    {FIRST_NODE, first->getId()},
                                    {SECOND_NODE, second->getId()},
                                    {LINK_NODE, link->getId()},
                                    {CLUSTER, cluster->getId()}};

   struct Case
   {
      const wchar_t *network;
      int32_t length;
      bool hasMap;
      std::map<int, Owner> entries;
   } cases[] = {
       {L"10.20.0.0/24", 256, true, {{0, RESERVED}, {1, FIRST_NODE}, {2, NOBODY}, {100, CLUSTER}, {254, SECOND_NODE}, {255, RESERVED}}},
       {L"10.20.0.0/16", 65536, true, {{0, RESERVED}, {1, FIRST_NODE}, {65535, RESERVED}}},
       {L"10.21.0.0/31", 2, true, {{0, LINK_NODE}, {1, NOBODY}}},
       {L"10.20.0.1/32", 1, false, {}},
       {L"10.20.0.0/15", 131072, false, {}},
       {L"0.0.0.0/0", 1, false, {}},
       {L"2001:db8::/120", 0, false, {}},
   };
   for (const Case &c : cases)
   {
      auto subnet = std::make_shared<Subnet>(Network(c.network), 0, false);
      int32_t length = -1;
      uint32_t *map = subnet->buildAddressMap(&length);
      EXPECT_EQ(length, c.length) << c.network;
      EXPECT_EQ(map != nullptr, c.hasMap) << c.network;
      for (const auto &[index, owner] : c.entries)
         if (map != nullptr)
            EXPECT_EQ(map[index], ids[owner]) << c.network << " entry " << index;
      free(map);
   }
}

TEST_P(SubnetTest, PointToPointNetworksAreTheNarrowUnicastOnes)
{
   struct Case
   {
      const wchar_t *network;
      bool pointToPoint;
   } cases[] = {
       {L"10.1.1.0/30", true},   {L"10.1.1.0/31", true},    {L"10.1.1.1/32", true},     {L"10.1.1.0/29", false},
       {L"224.0.0.0/30", false}, {L"2001:db8::/126", true}, {L"2001:db8::/125", false}, {L"ff02::/127", false},
   };
   for (const Case &c : cases)
      EXPECT_EQ(Subnet(Network(c.network), 0, false).isPointToPoint(), c.pointToPoint) << c.network;
}

TEST_P(SubnetTest, ConstructorsNameAndFlagTheSubnet)
{
   Subnet byHand(L"", Network(L"10.40.0.7/24"), 0);
   EXPECT_STREQ(byHand.getName(), L"10.40.0.0/24");
   EXPECT_TRUE(byHand.isKeptWhenEmpty());
   EXPECT_FALSE(byHand.isSyntheticMask());
   Subnet assumed(Network(L"10.41.0.9/16"), 0, true);
   EXPECT_STREQ(assumed.getName(), L"10.41.0.0/16");
   EXPECT_FALSE(assumed.isKeptWhenEmpty());
   EXPECT_TRUE(assumed.isSyntheticMask());
}

TEST_P(SubnetTest, MessageAndJsonCarryTheNetworkAndZone)
{
   Subnet subnet(Network(L"10.42.0.0/20"), 7, false);
   OVCPMessage msg;
   subnet.fillMessage(&msg, 0, true);
   EXPECT_EQ(msg.getFieldAsInetAddress(VID_IP_ADDRESS).toString(), String(L"10.42.0.0"));
   EXPECT_EQ(msg.getFieldAsInetAddress(VID_IP_ADDRESS).getMaskBits(), 20);
   EXPECT_EQ(msg.getFieldAsInt32(VID_ZONE_UIN), 7);
   json_t *json = subnet.toJson(0);
   EXPECT_EQ(json_integer_value(json_object_get(json, "zoneUIN")), 7);
   EXPECT_EQ(json_integer_value(json_object_get(json_object_get(json, "ipAddress"), "prefixLength")), 20);
   json_decref(json);
}

TEST_P(SubnetTest, MaskCorrectionRenamesFormedNamesAndMovesTheIndexEntry)
{
   auto formed = Insert(std::make_shared<Subnet>(Network(L"10.30.0.0/24"), 0, true));
   auto typed = Insert(std::make_shared<Subnet>(L"Office LAN", Network(L"10.31.0.0/24"), 0));
   auto moved = Insert(std::make_shared<Subnet>(Network(L"10.32.1.0/24"), 0, true));
   for (NetObj *subnet : {static_cast<NetObj *>(formed.get()), static_cast<NetObj *>(typed.get()), static_cast<NetObj *>(moved.get())})
      ClearModified(*subnet);

   formed->setCorrectMask(Network(L"10.30.0.0/22"));
   typed->setCorrectMask(Network(L"10.31.0.0/25"));
   moved->setCorrectMask(Network(L"10.32.1.0/23"));

   EXPECT_STREQ(formed->getName(), L"10.30.0.0/22");
   EXPECT_EQ(formed->getIpAddress().getMaskBits(), 22);
   EXPECT_FALSE(formed->isSyntheticMask());
   EXPECT_EQ(formed->getModified() & (CHANGE_CLASS_DATA | CHANGE_PROPERTIES), CHANGE_CLASS_DATA | CHANGE_PROPERTIES);
   EXPECT_EQ(FindSubnetByIP(0, Address(L"10.30.0.0")), formed);
   EXPECT_STREQ(typed->getName(), L"Office LAN");
   EXPECT_EQ(typed->getIpAddress().getMaskBits(), 25);
   EXPECT_STREQ(moved->getName(), L"10.32.0.0/23");
   EXPECT_EQ(FindSubnetByIP(0, Address(L"10.32.0.0")), moved);
   EXPECT_EQ(FindSubnetByIP(0, Address(L"10.32.1.0")), nullptr);
}

TEST_P(SubnetTest, MacLookupAsksOnlyManagedNodesThatSpeakSnmpOrRunAnAgent)
{
   auto subnet = Insert(std::make_shared<Subnet>(Network(L"10.50.0.0/24"), 0, false));
   struct Member
   {
      const wchar_t *name;
      uint64_t capabilities;
      bool managed;
      bool asked;
   } members[] = {
       {L"snmp", NC_IS_SNMP, true, true},
       {L"agent", NC_IS_NATIVE_AGENT, true, true},
       {L"unmanaged", NC_IS_SNMP | NC_IS_NATIVE_AGENT, false, false},
       {L"silent", 0, true, false},
   };
   int octet = 1;
   for (const Member &member : members)
   {
      auto node = Insert(std::make_shared<Node>(member.name, Address((L"10.50.0." + std::to_wstring(octet++)).c_str()), 0));
      node->setCapabilities(member.capabilities);
      if (!member.managed)
         node->setMgmtStatus(false);
      ASSERT_TRUE(NetObj::linkObjects(subnet, node));
   }

   LogCapture log(6);
   MacAddress mac = subnet->findMacAddress(Address(L"10.50.0.77"));

   EXPECT_FALSE(mac.isValid());
   EXPECT_EQ(mac.length(), 6u);
   EXPECT_TRUE(log.contains(L"Subnet[10.50.0.0/24]::findMacAddress: searching for IP address 10.50.0.77"));
   for (const Member &member : members)
      EXPECT_EQ(log.contains(std::wstring(L"checking ARP cache on node ") + member.name + L" ["), member.asked) << member.name;
}

TEST_P(SubnetTest, HousekeeperDeletesEmptySubnetsUnlessKeptWhenEmpty)
{
   auto empty = Insert(std::make_shared<Subnet>(Network(L"10.60.0.0/24"), 0, false));
   auto kept = Insert(std::make_shared<Subnet>(L"reserved", Network(L"10.61.0.0/24"), 0));
   auto used = Insert(std::make_shared<Subnet>(Network(L"10.62.0.0/24"), 0, false));
   ASSERT_TRUE(NetObj::linkObjects(used, Insert(std::make_shared<Node>(L"host", Address(L"10.62.0.1"), 0))));

   DeleteEmptySubnets();

   EXPECT_TRUE(empty->isDeleted());
   EXPECT_EQ(FindSubnetByIP(0, Address(L"10.60.0.0")), nullptr);
   EXPECT_FALSE(kept->isDeleted());
   EXPECT_FALSE(used->isDeleted());
}

INSTANTIATE_TEST_SUITE_P(Zoning, SubnetTest, testing::Bool(), ZoningName);
} // namespace
