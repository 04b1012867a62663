// The switch's LLDP neighbours from the test snmpd's LLDP-MIB remote table
// (scripts/snmpd-fixtures/lldp.tbl): remote systems found by MAC chassis ID
// in byte and text form, remote ports by name and IPv4 port address, a row
// without a system name skipped, and a remote port reported twice held once;
// and from the LLDP-V2-MIB remote table of a switch recorded for snmpsim.
#include <ovcore-nodes-link-layer-neighbors.h>
#include "topology-fixture.h"

#include <ovcore-nodes-lldp.h>
#include <ovcore-topology-neighbors.h>

#include <set>
#include <tuple>

class LLDPNeighborsTest : public SnmpSwitchTest
{
 protected:
   std::shared_ptr<TopologyNode> peer(const wchar_t *name, uint8_t chassisByte)
   {
      auto node = Insert(std::make_shared<TopologyNode>(name, InetAddress::LOOPBACK, 0));
      auto chassisPort = addInterface(node, 1, 1);
      uint8_t mac[6] = {0x02, 0, 0, 0, 0xaa, chassisByte};
      chassisPort->setMacAddress(MacAddress(mac, 6), true);
      return node;
   }

   static std::set<std::tuple<uint32_t, uint32_t, uint32_t>> Relations(const LinkLayerNeighbors &neighbors)
   {
      std::set<std::tuple<uint32_t, uint32_t, uint32_t>> relations;
      for (int i = 0; i < neighbors.size(); i++)
      {
         const LL_NEIGHBOR_INFO *info = neighbors.getConnection(i);
         EXPECT_EQ(LL_PROTO_LLDP, info->protocol);
         EXPECT_FALSE(info->cached);
         relations.emplace(info->ifLocal, info->objectId, info->ifRemote);
      }
      return relations;
   }
};

TEST_F(LLDPNeighborsTest, RemoteTableRowsResolveToNodesAndPortsOncePerPort)
{
   auto peerA = peer(L"peer-a", 1);
   addInterface(peerA, 7, 7);
   addInterface(peerA, 8, 8);
   auto peerB = peer(L"peer-b", 2);
   addInterface(peerB, 4, 4, L"10.0.0.5");
   sw->setCapabilities(sw->getCapabilities() | NC_IS_LLDP);

   LinkLayerNeighbors neighbors;
   AddLLDPNeighbors(sw.get(), &neighbors);

   std::set<std::tuple<uint32_t, uint32_t, uint32_t>> expected = {{1, peerA->getId(), 7}, {2, peerB->getId(), 4}};
   EXPECT_EQ(expected, Relations(neighbors));
}

TEST_F(LLDPNeighborsTest, ANodeWithoutLLDPIsNotAsked)
{
   auto peerA = peer(L"peer-a", 1);
   addInterface(peerA, 7, 7);

   LinkLayerNeighbors neighbors;
   AddLLDPNeighbors(sw.get(), &neighbors);
   EXPECT_EQ(0, neighbors.size());
}

TEST_F(LLDPNeighborsTest, TheNeighbourListOfAPollHoldsTheLLDPRelations)
{
   auto peerA = peer(L"peer-a", 1);
   addInterface(peerA, 7, 7);
   sw->setCapabilities(sw->getCapabilities() | NC_IS_LLDP);

   std::shared_ptr<LinkLayerNeighbors> neighbors = BuildLinkLayerNeighborList(sw.get());
   std::set<std::tuple<uint32_t, uint32_t, uint32_t>> expected = {{1, peerA->getId(), 7}};
   EXPECT_EQ(expected, Relations(*neighbors));
}

TEST_F(LLDPNeighborsTest, LLDPV2RowsGiveTheirLocalIfIndexAndRemoteSystems)
{
   auto v2 = snmpNode(L"switch-v2", NC_IS_SNMP | NC_IS_LLDP | NC_LLDP_V2_MIB, nullptr);
   v2->setSnmpPort(SnmpPeer::get().recordingsPort());
   v2->setSnmpSecurityContext(SNMP_SecurityContext("lldp-v2-switch"));
   addInterface(v2, 1, 1);
   addInterface(v2, 2, 2);
   // By MAC chassis ID and port name.
   auto peerA = Insert(std::make_shared<TopologyNode>(L"peer-a", InetAddress::LOOPBACK, 0));
   uint8_t chassis[6] = {0x02, 0, 0, 0, 0x0a, 0x01};
   addInterface(peerA, 1, 1)->setMacAddress(MacAddress(chassis, 6), true);
   auto port9 = Insert(std::make_shared<Interface>(L"peer-a-port9", L"peer-a-port9", L"peer-a-port9", 9, InetAddressList(), 6, 0));
   NetObj::linkObjects(peerA, port9);
   // By system name and, its port ID naming nothing, by port description.
   auto peerB = Insert(std::make_shared<TopologyNode>(L"peer-b", InetAddress::LOOPBACK, 0));
   peerB->setSysName(L"peer-b");
   auto port4 = Insert(std::make_shared<Interface>(L"Port 4", L"Port 4", L"Port 4", 4, InetAddressList(), 6, 0));
   NetObj::linkObjects(peerB, port4);

   LinkLayerNeighbors neighbors;
   AddLLDPNeighbors(v2.get(), &neighbors);
   std::set<std::tuple<uint32_t, uint32_t, uint32_t>> expected = {{1, peerA->getId(), 9}, {2, peerB->getId(), 4}};
   EXPECT_EQ(expected, Relations(neighbors));
}
