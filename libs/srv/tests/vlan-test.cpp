// VLANs: a port added again kept once with its last flag, lookups by id and name, ports resolved
// in range only, JSON, and message fields that keep their place when a name is missing.
#include <ovsrv-vlan.h>

#include <ovcp-fields.h>
#include <ovcp.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <cstdlib>
#include <string>

static std::string ToText(json_t *json)
{
   char *text = json_dumps(json, JSON_COMPACT | JSON_SORT_KEYS);
   std::string result(text);
   free(text);
   json_decref(json);
   return result;
}

TEST(VlanList, AddingAPortAgainKeepsOnePortWithTheLastFlag)
{
   const InterfacePhysicalLocation slot1 = {1, 0, 0, 1};
   const InterfacePhysicalLocation slot2 = {1, 0, 0, 2};
   VlanList list;
   list.add(new VlanInfo(10, VLAN_PRM_IFINDEX, L"users"));
   list.add(new VlanInfo(20, VLAN_PRM_PHYLOC, L"voice"));

   list.addMemberPort(10, 5, true);
   list.addMemberPort(10, 7, false);
   list.addMemberPort(10, 5, false);
   list.addMemberPort(20, slot1, false);
   list.addMemberPort(20, slot2, false);
   list.addMemberPort(20, slot1, true);

   struct PortCase
   {
      int vlanId;
      int index;
      uint32_t portId;
      uint32_t port;
      bool flag;
   };
   const PortCase cases[] = {{10, 0, 5, 0, false}, {10, 1, 7, 0, false}, {20, 0, 0, 1, true}, {20, 1, 0, 2, false}};
   for (const PortCase &c : cases)
   {
      const VlanInfo *vlan = list.findById(c.vlanId);
      ASSERT_EQ(2, vlan->getNumPorts());
      const VlanPortInfo *port = vlan->getPort(c.index);
      EXPECT_EQ(c.portId, port->portId) << c.vlanId << "/" << c.index;
      EXPECT_EQ(c.port, port->location.port) << c.vlanId << "/" << c.index;
      EXPECT_EQ(c.flag, port->flag) << c.vlanId << "/" << c.index;
   }
}

TEST(VlanList, MemberPortOfAnUnknownVlanChangesNothing)
{
   VlanList list;
   list.add(new VlanInfo(10, VLAN_PRM_BPORT));
   list.addMemberPort(11, 3, true);
   list.addMemberPort(11, InterfacePhysicalLocation{1, 2, 3, 4}, true);
   EXPECT_EQ(1, list.size());
   EXPECT_EQ(0, list.get(0)->getNumPorts());
}

TEST(VlanList, FindsTheFirstMatchByIdOrNameWithoutCase)
{
   VlanList list;
   VlanInfo *unnamed = new VlanInfo(1, VLAN_PRM_IFINDEX);
   VlanInfo *first = new VlanInfo(2, VLAN_PRM_IFINDEX, L"Servers");
   VlanInfo *second = new VlanInfo(2, VLAN_PRM_IFINDEX, L"SERVERS");
   list.add(unnamed);
   list.add(first);
   list.add(second);

   EXPECT_EQ(first, list.findById(2));
   EXPECT_EQ(first, list.findByName(L"servers"));
   EXPECT_EQ(nullptr, list.findById(3));
   EXPECT_EQ(nullptr, list.findByName(L"guests"));
}

TEST(VlanList, GrowsPastItsInitialCapacityKeepingEveryVlan)
{
   VlanList list(32);
   for (int i = 1; i <= 33; i++)
      EXPECT_EQ(i - 1, list.add(new VlanInfo(i, VLAN_PRM_IFINDEX)));
   ASSERT_EQ(33, list.size());
   for (int i = 1; i <= 33; i++)
      EXPECT_EQ(i, list.get(i - 1)->getVlanId());
}

TEST(VlanInfo, ResolvesPortsInRangeOnly)
{
   VlanInfo vlan(5, VLAN_PRM_BPORT, L"lab");
   vlan.add(12, false);
   vlan.resolvePort(0, InterfacePhysicalLocation{1, 2, 3, 4}, 1012, 300);
   vlan.resolvePort(1, InterfacePhysicalLocation{9, 9, 9, 9}, 99, 99);
   vlan.resolvePort(-1, InterfacePhysicalLocation{9, 9, 9, 9}, 99, 99);

   ASSERT_EQ(1, vlan.getNumPorts());
   EXPECT_EQ(R"({"id":5,"name":"lab","ports":[{"ifIndex":1012,"objectId":300,"physicalLocation":{"chassis":1,"module":2,"pic":3,"port":4}}]})",
             ToText(vlan.toJson()));

   VlanInfo copy(vlan, 77);
   EXPECT_EQ(77u, copy.getNodeId());
   EXPECT_EQ(0u, vlan.getNodeId());
   EXPECT_EQ(ToText(vlan.toJson()), ToText(copy.toJson()));
}

TEST(VlanInfo, UnnamedVlanGivesJsonNull)
{
   VlanInfo vlan(7, VLAN_PRM_IFINDEX);
   EXPECT_EQ(R"({"id":7,"name":null,"ports":[]})", ToText(vlan.toJson()));
}

// An unnamed VLAN leaves its name field out but keeps its identifier, so
// the VLAN after it starts where it would with a name.
TEST(VlanList, MessageKeepsFieldIdentifiersWhenANameIsMissing)
{
   VlanList list;
   list.add(new VlanInfo(3, VLAN_PRM_IFINDEX));
   list.add(new VlanInfo(4, VLAN_PRM_IFINDEX, L"mgmt"));
   list.addMemberPort(3, 8, true);
   list.get(0)->resolvePort(0, InterfacePhysicalLocation{1, 0, 2, 8}, 8, 500);
   list.addMemberPort(4, 9, true);

   OVCPMessage msg;
   list.fillMessage(&msg);

   EXPECT_EQ(2, msg.getFieldAsInt32(VID_NUM_VLANS));
   const uint32_t base = VID_LIST_BASE;
   EXPECT_EQ(3, msg.getFieldAsInt16(base));
   EXPECT_FALSE(msg.isFieldExist(base + 1));
   EXPECT_EQ(1, msg.getFieldAsInt32(base + 2));
   const uint32_t portFields[] = {8, 500, 1, 0, 2, 8};
   for (int i = 0; i < 6; i++)
      EXPECT_EQ(portFields[i], msg.getFieldAsUInt32(base + 3 + i)) << i;

   const uint32_t next = base + 9;
   EXPECT_EQ(4, msg.getFieldAsInt16(next));
   wchar_t name[16];
   EXPECT_STREQ(L"mgmt", msg.getFieldAsString(next + 1, name, 16));
   EXPECT_EQ(1, msg.getFieldAsInt32(next + 2));
   for (int i = 0; i < 6; i++)
      EXPECT_EQ(0u, msg.getFieldAsUInt32(next + 3 + i)) << i;
   EXPECT_FALSE(msg.isFieldExist(next + 9));
}
