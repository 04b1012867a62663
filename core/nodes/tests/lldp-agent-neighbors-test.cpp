// A node's LLDP neighbours from the test agent's "LLDP.Neighbors" table: the
// local port by index or by name, the remote switch by a chassis ID sent as
// MAC address text and by system name, its port by name and by description,
// an access point, a row whose local port is unknown, a table without its
// required columns, and the place of the agent's table in the neighbour
// list of a node with agent LLDP.
#include "node-read-fixture.h"
#include <ovcore-nodes-link-layer-neighbors.h>
#include "test-agent.h"

#include <ovcore-classes-accesspoint.h>
#include <ovcore-classes-interface.h>
#include <ovcore-nodes-lldp.h>
#include <ovcore-topology-lldp.h>
#include <ovcore-topology-neighbors.h>
#include <ovcp-codes.h>

#include <set>
#include <tuple>

using Relation = std::tuple<uint32_t, uint32_t, uint32_t>; // local, peer, remote

class LLDPAgentNeighborsTest : public NodeReadTest
{
 protected:
   void SetUp() override
   {
      NodeReadTest::SetUp();
      ASSERT_TRUE(agent.start());
      host = agentNode(L"host", agent.port());
      host->setCapabilities(host->getCapabilities() | NC_HAS_AGENT_LLDP);
      addInterface(host, 3, L"eth0");
      addInterface(host, 4, L"eth1");
      addInterface(host, 5, L"wlan0");

      // Known by the identifier its 6-byte chassis ID gives.
      switchA = nodeWith(L"switch-a", 0);
      const uint8_t chassis[6] = {0x02, 0, 0, 0, 0xaa, 0x01};
      switchA->setLLDPNodeId(BuildLLDPId(4, chassis, 6).cstr());
      addInterface(switchA, 7, L"port7");
      switchB = nodeWith(L"switch-b", 0);
      switchB->setSysName(L"switch-b");
      addInterface(switchB, 4, L"Port 4");
      accessPoint = Insert(std::make_shared<AccessPoint>(L"ap-1", 0, MacAddress::parse(L"02:00:00:00:ab:01")));
   }

   static std::shared_ptr<Interface> addInterface(const std::shared_ptr<Node> &node, uint32_t ifIndex, const wchar_t *name)
   {
      auto iface = Insert(std::make_shared<Interface>(name, name, name, ifIndex, InetAddressList(), 6, 0));
      NetObj::linkObjects(node, iface);
      return iface;
   }

   static std::set<Relation> Relations(const LinkLayerNeighbors &neighbors)
   {
      std::set<Relation> relations;
      for (int i = 0; i < neighbors.size(); i++)
      {
         const LL_NEIGHBOR_INFO *info = neighbors.getConnection(i);
         EXPECT_EQ(LL_PROTO_LLDP, info->protocol);
         EXPECT_TRUE(info->pointToPoint);
         EXPECT_FALSE(info->cached);
         relations.emplace(info->ifLocal, info->objectId, info->ifRemote);
      }
      return relations;
   }

   TestAgent agent;
   std::shared_ptr<ReadNode> host, switchA, switchB;
   std::shared_ptr<AccessPoint> accessPoint;
};

TEST_F(LLDPAgentNeighborsTest, RowsResolveToNodesAccessPointsAndPorts)
{
   LinkLayerNeighbors neighbors;
   AddLLDPNeighborsFromAgent(host.get(), &neighbors);
   // The row of the interface the host lacks ("ghost", ifIndex 9) is skipped.
   EXPECT_EQ((std::set<Relation>{{3, switchA->getId(), 7}, {4, switchB->getId(), 4}, {5, accessPoint->getId(), 1}}), Relations(neighbors));
}

TEST_F(LLDPAgentNeighborsTest, NothingIsAddedWithoutTheCapabilityTheTableOrItsColumns)
{
   LinkLayerNeighbors neighbors;
   host->setCapabilities(host->getCapabilities() & ~NC_HAS_AGENT_LLDP);
   AddLLDPNeighborsFromAgent(host.get(), &neighbors);
   EXPECT_EQ(0, neighbors.size());
   EXPECT_EQ(0u, agent.countReceived(CMD_GET_TABLE));

   host->setCapabilities(host->getCapabilities() | NC_HAS_AGENT_LLDP);
   for (const char *option : {"table:LLDP.Neighbors", "lldp"})
   {
      TestAgent other;
      other.config().options[option] = (option[0] == 't') ? "404" : "partial";
      ASSERT_TRUE(other.start());
      auto node = agentNode(L"other-host", other.port());
      node->setCapabilities(node->getCapabilities() | NC_HAS_AGENT_LLDP);
      addInterface(node, 3, L"eth0");
      AddLLDPNeighborsFromAgent(node.get(), &neighbors);
      EXPECT_EQ(0, neighbors.size()) << option;
      EXPECT_EQ(1u, other.countReceived(CMD_GET_TABLE)) << option;
   }
}

TEST_F(LLDPAgentNeighborsTest, ANodeWithAgentLLDPTakesItsNeighboursFromTheAgent)
{
   std::shared_ptr<LinkLayerNeighbors> neighbors = BuildLinkLayerNeighborList(host.get());
   EXPECT_EQ((std::set<Relation>{{3, switchA->getId(), 7}, {4, switchB->getId(), 4}, {5, accessPoint->getId(), 1}}), Relations(*neighbors));
}
