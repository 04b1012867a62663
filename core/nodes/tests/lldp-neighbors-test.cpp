// The switch's LLDP neighbours from the test snmpd's LLDP-MIB remote table
// (scripts/snmpd-fixtures/lldp.tbl): remote systems found by MAC chassis ID
// in byte and text form, remote ports by name and IPv4 port address, a row
// without a system name skipped, and a remote port reported twice held once.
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
