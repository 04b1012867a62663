// A node's VRRP virtual routers from the test snmpd's VRRP-MIB
// (scripts/snmpd-fixtures/vrrp.tbl): version, states, virtual MAC addresses
// of exactly 6 bytes and active virtual addresses; none from an agent
// without the MIB.
#include "topology-fixture.h"

#include <ovcore-nodes-vrrp.h>

#include <map>
#include <utility>

TEST_F(TopologyTest, VRRPRoutersWithAUsableMacAddressAreListedWithTheirActiveAddresses)
{
   auto router = snmpNode(L"router", NC_IS_SNMP, nullptr);

   std::shared_ptr<VrrpInfo> info = GetVRRPInfo(router.get());
   ASSERT_NE(nullptr, info);
   EXPECT_EQ(3, info->version);
   std::map<std::pair<uint32_t, uint32_t>, const VrrpRouter *> routers;
   for (const VrrpRouter &r : info->routers)
      routers[{r.ifIndex, r.id}] = &r;
   ASSERT_EQ(2u, routers.size());

   const VrrpRouter &backup = *routers.at({1, 1});
   EXPECT_EQ(2, backup.state);
   EXPECT_EQ(L"00:00:5E:00:01:01", std::wstring(backup.virtualMacAddress.toString().cstr()));
   ASSERT_EQ(20u, backup.virtualAddresses.size());
   for (uint32_t i = 0; i < 20; i++)
      EXPECT_EQ(InetAddress::parse((L"10.0.68." + std::to_wstring(i + 1)).c_str()), backup.virtualAddresses[i]);

   const VrrpRouter &initializing = *routers.at({2, 6});
   EXPECT_EQ(1, initializing.state);
   ASSERT_EQ(1u, initializing.virtualAddresses.size());
   EXPECT_EQ(InetAddress::parse(L"10.0.68.200"), initializing.virtualAddresses[0]);
}

TEST_F(TopologyTest, NodesWithoutVRRPGiveNoList)
{
   auto withoutMib = snmpNode(L"route-agent", NC_IS_SNMP, nullptr);
   withoutMib->setSnmpPort(SnmpPeer::get().routeAgentPort("routes-inet"));
   withoutMib->setSnmpSecurityContext(SNMP_SecurityContext("routes-inet"));
   EXPECT_EQ(nullptr, GetVRRPInfo(withoutMib.get()));

   auto withoutSnmp = snmpNode(L"no-snmp", 0, nullptr);
   EXPECT_EQ(nullptr, GetVRRPInfo(withoutSnmp.get()));
}
