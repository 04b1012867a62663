// LLDP as Debian's lldpd reports it: two namespaces joined by a veth pair,
// each with lldpd serving its LLDP-MIB through snmpd over AgentX. Each
// node's topology poll names the other's port on the link, and the layer-2
// map from either node shows the link with both interfaces.
#include <ovcore-nodes-lldp.h>
#include "topology-fixture.h"

#include <network-namespace.h>

#include <ovcore-nodes-l2-topology.h>
#include <ovcore-topology-lldp.h>
#include <ovcore-topology-map-objects.h>
#include <ovcore-topology-neighbors.h>
#include <ovsnmp-transport.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

namespace
{
// What the kernel inside the namespace says of one of its interfaces.
std::string InterfaceFile(const NetworkNamespace &ns, const std::string &interfaceName, const char *file)
{
   std::string text = OutputOf("ip netns exec " + ns.name() + " cat /sys/class/net/" + interfaceName + "/" + file);
   while (!text.empty() && (text.back() == '\n'))
      text.pop_back();
   return text;
}

class LldpdNeighborsTest : public TopologyTest
{
 protected:
   void SetUp() override
   {
      TopologyTest::SetUp();
      if (HasFatalFailure())
         return;
      ASSERT_EQ(access("/usr/sbin/lldpd", X_OK), 0) << "lldpd is not installed (scripts/setup-debian.sh installs it)";
      nsA = std::make_unique<NetworkNamespace>("olA", PeerNetwork(0, 2));
      nsB = std::make_unique<NetworkNamespace>("olB", PeerNetwork(1, 2));
      ASSERT_TRUE(nsA->unavailable().empty()) << nsA->unavailable();
      ASSERT_TRUE(nsB->unavailable().empty()) << nsB->unavailable();
      link = std::make_unique<NamespaceLink>(*nsA, *nsB, "olk", 0x0A4E0000 + static_cast<uint32_t>(getpid()) % 16384 * 4);
      ASSERT_TRUE(link->unavailable().empty()) << link->unavailable();
      std::string pid = std::to_string(getpid());
      lldpdA = std::make_unique<LldpdPeer>(*nsA, link->interfaceInA(), "lldp-a-" + pid);
      lldpdB = std::make_unique<LldpdPeer>(*nsB, link->interfaceInB(), "lldp-b-" + pid);
      ASSERT_TRUE(lldpdA->unavailable().empty()) << lldpdA->unavailable();
      ASSERT_TRUE(lldpdB->unavailable().empty()) << lldpdB->unavailable();
      a = lldpNode(L"lldp-a", *nsA, link->interfaceInA(), &portA);
      b = lldpNode(L"lldp-b", *nsB, link->interfaceInB(), &portB);
      ASSERT_NE(portA, nullptr);
      ASSERT_NE(portB, nullptr);
   }

   void TearDown() override
   {
      lldpdA.reset();
      lldpdB.reset();
      link.reset();
      nsA.reset();
      nsB.reset();
      TopologyTest::TearDown();
   }

   // The node with its link port as the namespace's kernel numbers it, and
   // what its configuration poll learns of LLDP: the capability, its chassis
   // ID (lldpd takes the MAC address of the port it runs on) and its local
   // port table.
   std::shared_ptr<TopologyNode> lldpNode(const wchar_t *name, const NetworkNamespace &ns, const std::string &interfaceName,
                                          std::shared_ptr<Interface> *port)
   {
      auto node = Insert(std::make_shared<TopologyNode>(name, ns.farEnd(), 0));
      node->setSnmpPort(161);
      node->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      node->setDriver(&genericDriver);
      node->setCapabilities(NC_IS_SNMP | NC_IS_LLDP);
      uint32_t ifIndex = static_cast<uint32_t>(strtoul(InterfaceFile(ns, interfaceName, "ifindex").c_str(), nullptr, 10));
      MacAddress mac = MacAddress::parse(InterfaceFile(ns, interfaceName, "address").c_str());
      if ((ifIndex == 0) || !mac.isValid())
         return node;
      std::wstring wideName(interfaceName.begin(), interfaceName.end());
      *port = Insert(std::make_shared<Interface>(wideName.c_str(), wideName.c_str(), wideName.c_str(), ifIndex, InetAddressList(), 6, 0));
      (*port)->setMacAddress(mac, true);
      NetObj::linkObjects(node, *port);
      node->setLLDPNodeId(BuildLLDPId(4, mac.value(), mac.length()).cstr());
      return node;
   }

   // lldpd's table fills once the first frames have crossed; the local port
   // table is read as the configuration poll reads it.
   bool learned(const std::shared_ptr<TopologyNode> &node, const std::shared_ptr<Interface> &port, const std::shared_ptr<Node> &peer,
                const std::shared_ptr<Interface> &peerPort)
   {
      std::unique_ptr<SNMP_Transport> transport = node->createSnmpTransport();
      if (transport == nullptr)
         return false;
      std::unique_ptr<ObjectArray<LLDP_LOCAL_PORT_INFO>> ports(GetLLDPLocalPortInfo(*node, transport.get()));
      std::vector<LLDP_LOCAL_PORT_INFO> localPorts;
      if (ports != nullptr)
         for (int i = 0; i < ports->size(); i++)
            localPorts.push_back(*ports->get(i));
      node->setLldpLocalPorts(std::move(localPorts));
      topologyPoll(node);
      std::shared_ptr<LinkLayerNeighbors> neighbors = node->getLinkLayerNeighbors();
      if ((neighbors == nullptr) || (neighbors->size() != 1))
         return false;
      const LL_NEIGHBOR_INFO *info = neighbors->getConnection(0);
      return (info->ifLocal == port->getIfIndex()) && (info->objectId == peer->getId()) && (info->ifRemote == peerPort->getIfIndex()) &&
             (info->protocol == LL_PROTO_LLDP);
   }

   NetworkDeviceDriver genericDriver;
   std::unique_ptr<NetworkNamespace> nsA, nsB;
   std::unique_ptr<NamespaceLink> link;
   std::unique_ptr<LldpdPeer> lldpdA, lldpdB;
   std::shared_ptr<TopologyNode> a, b;
   std::shared_ptr<Interface> portA, portB;
};
} // namespace

TEST_F(LldpdNeighborsTest, EachSideNamesThePortOfTheOtherAndTheMapShowsTheLink)
{
   // Both polls see each other's port once, without fixed waits.
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
   bool seenByA = false, seenByB = false;
   while (!(seenByA && seenByB) && (std::chrono::steady_clock::now() < deadline))
   {
      seenByA = seenByA || learned(a, portA, b, portB);
      seenByB = seenByB || learned(b, portB, a, portA);
      if (!(seenByA && seenByB))
         std::this_thread::sleep_for(std::chrono::milliseconds(500));
   }
   ASSERT_TRUE(seenByA) << "lldpd in A says:\n" << lldpdA->neighbors();
   ASSERT_TRUE(seenByB) << "lldpd in B says:\n" << lldpdB->neighbors();

   for (const std::shared_ptr<TopologyNode> &seed : {a, b})
   {
      NetworkMapObjectList topology;
      // Neither peer is a bridge: both are end nodes of the map.
      BuildL2Topology(&topology, seed.get(), nullptr, 1, true, false, false);
      EXPECT_TRUE(topology.isObjectExist(a->getId()) && topology.isObjectExist(b->getId())) << seed->getName();
      const ObjLink *forward = topology.getLink(a->getId(), b->getId(), LINK_TYPE_NORMAL);
      const ObjLink *backward = topology.getLink(b->getId(), a->getId(), LINK_TYPE_NORMAL);
      ASSERT_TRUE((forward != nullptr) || (backward != nullptr)) << seed->getName();
      const ObjLink &cable = (forward != nullptr) ? *forward : *backward;
      bool aFirst = cable.object1 == a->getId();
      EXPECT_EQ(aFirst ? cable.interface1 : cable.interface2, portA->getId()) << seed->getName();
      EXPECT_EQ(aFirst ? cable.interface2 : cable.interface1, portB->getId()) << seed->getName();
   }
}
