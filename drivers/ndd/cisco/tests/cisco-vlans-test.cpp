// VLANs, the per-VLAN forwarding database and bridge ports of the Cisco
// drivers on recorded switches: VTP names with trunk and membership ports,
// each VLAN's own addresses read through "<community>@<vlan>" or the
// SNMPv3 context "vlan-<vlan>", and the transport's own access put back
// also after a VLAN that does not answer.
#include "cisco.h"
#include "driver-test-context.h"

#include <ovsrv-vlan.h>
#include <test-object.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace
{
// VLAN id -> its ports as (ifIndex, flag).
std::map<int, std::set<std::pair<uint32_t, bool>>> Members(const VlanList &vlans)
{
   std::map<int, std::set<std::pair<uint32_t, bool>>> members;
   for (int i = 0; i < vlans.size(); i++)
   {
      const VlanInfo *vlan = vlans.get(i);
      auto &ports = members[vlan->getVlanId()];
      for (int j = 0; j < vlan->getNumPorts(); j++)
         ports.insert({vlan->getPort(j)->portId, vlan->getPort(j)->flag});
   }
   return members;
}

// (VLAN, MAC, bridge port, ifIndex, type) of every entry.
typedef std::tuple<int, std::wstring, uint32_t, uint32_t, int> FdbRow;

std::set<FdbRow> Rows(const StructArray<ForwardingDatabaseEntry> &fdb)
{
   std::set<FdbRow> rows;
   for (int i = 0; i < fdb.size(); i++)
   {
      const ForwardingDatabaseEntry *e = fdb.get(i);
      rows.insert({e->vlanId, e->macAddr.toString().cstr(), e->bridgePort, e->ifIndex, e->type});
   }
   return rows;
}

std::set<std::pair<uint32_t, uint32_t>> Mappings(const StructArray<BridgePort> &ports)
{
   std::set<std::pair<uint32_t, uint32_t>> mappings;
   for (int i = 0; i < ports.size(); i++)
      mappings.insert({ports.get(i)->portNumber, ports.get(i)->ifIndex});
   return mappings;
}

const std::set<FdbRow> SWITCH_FDB = {
    {1, L"02:00:01:00:00:01", 1, 10101, 3},
    {20, L"02:00:14:00:00:01", 3, 10002, 3},
    {20, L"02:00:14:00:00:02", 1, 10101, 5},
    {30, L"02:00:1E:00:00:01", 4, 10103, 6},
};

// Whether the transport reads the device's own view again: the VTP table is only there.
void ExpectOwnView(SNMP_Transport *transport, const char *what)
{
   wchar_t text[64] = L"";
   EXPECT_EQ(SNMP_ERR_SUCCESS, SnmpGetEx(transport, L".1.3.6.1.4.1.9.9.46.1.3.1.1.4.1.2", nullptr, 0, text, sizeof(text), SG_STRING_RESULT))
       << what;
   EXPECT_STREQ(L"office", text) << what;
}

class CiscoVlanTest : public testing::Test
{
 protected:
   GenericCiscoDriver driver;
   std::shared_ptr<TestObject> node = TestObject::create(21);

   void SetUp() override { REQUIRE_SNMP_PEER(); }
};

TEST_F(CiscoVlanTest, ReadsVtpVlansWithTrunkAndMembershipPorts)
{
   auto transport = RecordedDevice("cisco-vlans");
   DriverTestContext context(transport.get());
   std::unique_ptr<VlanList> vlans(driver.getVlans(&context, node.get(), nullptr));
   ASSERT_NE(nullptr, vlans);
   ASSERT_EQ(4, vlans->size());
   EXPECT_STREQ(L"users", vlans->findById(20)->getName());
   EXPECT_EQ(VLAN_PRM_IFINDEX, vlans->findById(20)->getPortReferenceMode());
   std::map<int, std::set<std::pair<uint32_t, bool>>> expected = {
       {1, {{10101, true}, {10002, false}}},   // native VLAN of a trunk; a multi-VLAN port
       {20, {{10101, false}, {10001, false}}}, // a trunk's bitmap; an access port
       {30, {{10103, false}, {10002, false}}}, // native VLAN 0 adds nothing, its bitmap does; 10102 is no trunk
       {1030, {{10101, false}}},               // the 2k bitmap
   };
   EXPECT_EQ(expected, Members(*vlans));
}

TEST_F(CiscoVlanTest, NoVlansWithoutTheVtpTables)
{
   auto transport = RecordedDevice("cisco-bare");
   DriverTestContext context(transport.get());
   std::unique_ptr<VlanList> vlans(driver.getVlans(&context, node.get(), nullptr));
   ASSERT_NE(nullptr, vlans);
   EXPECT_EQ(0, vlans->size());
   DriverTestContext noSnmp;
   EXPECT_EQ(nullptr, driver.getVlans(&noSnmp, node.get(), nullptr));
}

TEST_F(CiscoVlanTest, ReadsEachVlansForwardingDatabaseAndBridgePorts)
{
   auto v2c = RecordedDevice("cisco-vlans");
   auto v3 = RecordedDeviceV3("cisco-vlans");
   for (SNMP_UDPTransport *transport : {v2c.get(), v3.get()})
   {
      const char *what = (transport == v2c.get()) ? "v2c" : "v3";
      DriverTestContext context(transport);
      std::unique_ptr<StructArray<ForwardingDatabaseEntry>> fdb(driver.getForwardingDatabase(&context, node.get(), nullptr));
      ASSERT_NE(nullptr, fdb) << what;
      EXPECT_EQ(SWITCH_FDB, Rows(*fdb)) << what;

      std::unique_ptr<StructArray<BridgePort>> ports(driver.getBridgePorts(&context, node.get(), nullptr));
      ASSERT_NE(nullptr, ports) << what;
      EXPECT_EQ((std::set<std::pair<uint32_t, uint32_t>>{{1, 10101}, {2, 10001}, {3, 10002}, {4, 10103}}), Mappings(*ports)) << what;
      EXPECT_EQ(4, ports->size()) << what;
   }
   EXPECT_STREQ("cisco-vlans", v2c->getSecurityContext()->getCommunity());
   EXPECT_STREQ("cisco-vlans", v3->getSecurityContext()->getContextName());
}

// VLAN 99 does not answer: only that VLAN is skipped, and the transport
// reads the device's own view afterwards.
TEST_F(CiscoVlanTest, AFailingVlanIsSkippedAndAccessRestored)
{
   uint32_t timeout = SnmpGetDefaultTimeout();
   int retries = SnmpGetDefaultRetryCount();
   SnmpSetDefaultTimeout(300);
   SnmpSetDefaultRetryCount(0);
   auto v2c = RecordedDevice("cisco-vlan-gap");
   auto v3 = RecordedDeviceV3("cisco-vlan-gap");
   for (SNMP_UDPTransport *transport : {v2c.get(), v3.get()})
   {
      const char *what = (transport == v2c.get()) ? "v2c" : "v3";
      DriverTestContext context(transport);
      std::unique_ptr<StructArray<ForwardingDatabaseEntry>> fdb(driver.getForwardingDatabase(&context, node.get(), nullptr));
      ASSERT_NE(nullptr, fdb) << what;
      EXPECT_EQ((std::set<FdbRow>{{2, L"02:00:02:00:00:01", 7, 20007, 3}}), Rows(*fdb)) << what;
      ExpectOwnView(transport, what);

      std::unique_ptr<StructArray<BridgePort>> ports(driver.getBridgePorts(&context, node.get(), nullptr));
      ASSERT_NE(nullptr, ports) << what;
      EXPECT_EQ((std::set<std::pair<uint32_t, uint32_t>>{{7, 20007}}), Mappings(*ports)) << what;
      ExpectOwnView(transport, what);
   }
   SnmpSetDefaultTimeout(timeout);
   SnmpSetDefaultRetryCount(retries);
}
} // namespace
