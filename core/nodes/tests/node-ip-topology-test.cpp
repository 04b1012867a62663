// The IP topology graph from a seed router over a small routed network: a
// LAN subnet with routers and a workstation, a /30 subnet between two
// routers, a /31 pair without a subnet object, a subnet of one node and VPN
// connectors to a known and an unknown gateway; at the default and at a
// short radius, with and without end nodes, and through a map's filter.
#include "kernel/config-internal.h"
#include "lookup-tree.h"

#include <ovcore-classes-vpnconnector.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects.h>
#include <ovcore-classes-networkmap.h>
#include <ovcore-topology-ip.h>
#include <ovcore-topology-map-objects.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrvflags.h>

#include <set>
#include <string>

namespace
{
// An id without an object gives "0". Describe relies on this for link ends that have no interface,
// such as the subnet's end in "lan(0)-r1(r1-lan) /0".
std::wstring NameOf(uint32_t id)
{
   std::shared_ptr<NetObj> object = FindObjectById(id);
   return (object != nullptr) ? object->getName() : L"0";
}

// Builds the same small network in the global object store for each test. r1 is the hub: it meets
// r3 and ws on lan, r2 over the /31 pair and hq through a VPN connector, while r4 can be reached
// only through r3.
class IPTopologyTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      // Without a database only the cache answers.
      ConfigCache().store(L"Topology.DefaultDiscoveryRadius", L"5");
      r1 = router(L"r1");
      r2 = router(L"r2");
      r3 = router(L"r3");
      r4 = router(L"r4");
      hq = router(L"hq");
      // Inserted without the router capability, which makes it the one end node of the network.
      auto ws = Insert(std::make_shared<Node>(L"ws", Address(L"192.0.2.9"), 0));

      auto lan = subnet(L"lan", L"192.0.2.0", 24);
      attach(r1, lan, L"r1-lan", 1, L"192.0.2.1", 24);
      attach(r3, lan, L"r3-lan", 1, L"192.0.2.3", 24);
      attach(ws, lan, L"ws-lan", 1, L"192.0.2.9", 24);
      // A /30 has two usable addresses, here .1 and .2. The expected graph shows such a subnet not
      // as an object but as a direct link between its two routers, named after it.
      auto p2p = subnet(L"p2p", L"10.1.0.0", 30);
      attach(r3, p2p, L"r3-p2p", 2, L"10.1.0.1", 30);
      attach(r4, p2p, L"r4-p2p", 1, L"10.1.0.2", 30);
      // r1 is the only member, and the expected graphs leave this subnet out altogether.
      attach(r1, subnet(L"alone", L"198.51.100.0", 24), L"r1-alone", 3, L"198.51.100.1", 24);
      // The /31 pair has no subnet object between its ends.
      attach(r1, nullptr, L"r1-pair", 2, L"10.0.0.0", 31);
      attach(r2, nullptr, L"r2-pair", 1, L"10.0.0.1", 31);
      connector(L"to-hq", hq->getId());
      // No object has this id, so the connector must add neither an object nor a link.
      connector(L"to-nowhere", 999999);
   }

   // The objects live in a global store, so they have to be cleared or the next test would find
   // them.
   void TearDown() override { ResetObjectStore(); }

   static std::shared_ptr<Node> router(const wchar_t *name)
   {
      auto node = Insert(std::make_shared<Node>(name, InetAddress::LOOPBACK, 0));
      node->setCapabilities(NC_IS_ROUTER);
      return node;
   }

   static std::shared_ptr<Subnet> subnet(const wchar_t *name, const wchar_t *network, int maskBits)
   {
      return Insert(std::make_shared<Subnet>(name, Address(network, maskBits), 0));
   }

   // Gives the node an interface with one address. The subnet is linked to the node itself, not to
   // the interface; a null subnet leaves that link out, as the /31 pair needs.
   static void attach(const std::shared_ptr<Node> &node, const std::shared_ptr<Subnet> &subnet, const wchar_t *name, uint32_t ifIndex,
                      const wchar_t *address, int maskBits)
   {
      InetAddressList addresses;
      addresses.add(Address(address, maskBits));
      auto iface = std::make_shared<Interface>(name, name, name, ifIndex, addresses, 6, 0);
      NetObj::linkObjects(node, iface);
      Insert(iface);
      if (subnet != nullptr)
         NetObj::linkObjects(subnet, node);
   }

   // Hangs a connector on r1, so r1 must exist before this is called. The gateway is set through a
   // modification message, with both network lists empty.
   void connector(const wchar_t *name, uint32_t gateway)
   {
      auto connector = Insert(std::make_shared<VPNConnector>(false));
      connector->setName(name);
      NetObj::linkObjects(r1, connector);
      OVCPMessage settings;
      settings.setField(VID_PEER_GATEWAY, gateway);
      settings.setField(VID_NUM_LOCAL_NETS, static_cast<int32_t>(0));
      settings.setField(VID_NUM_REMOTE_NETS, static_cast<int32_t>(0));
      // A failed assertion returns from this helper only; SetUp would carry on.
      ASSERT_EQ(connector->modifyFromMessage(settings, nullptr), 0u);
   }

   // Objects by name; links as "end(interface)-end(interface) name/type",
   // their ends in alphabetical order.
   static std::set<std::wstring> Describe(const NetworkMapObjectList &topology)
   {
      // A set makes the comparison independent of the order in which the walk found objects and
      // links.
      std::set<std::wstring> lines;
      const IntegerArray<uint32_t> &objects = topology.getObjects();
      for (int i = 0; i < objects.size(); i++)
         lines.insert(NameOf(objects.get(i)));
      for (const ObjLink &link : topology.getLinks())
      {
         std::wstring a = NameOf(link.object1) + L"(" + NameOf(link.interface1) + L")";
         std::wstring b = NameOf(link.object2) + L"(" + NameOf(link.interface2) + L")";
         // The walk may store a link in either direction. Sorting the ends gives one text for
         // both, so hq comes before r1 although the connector belongs to r1.
         if (b < a)
            std::swap(a, b);
         // A link named p2p of type 0 ends in " p2p/0"; one without a name keeps the space and
         // ends in " /0".
         lines.insert(a + L"-" + b + L" " + (link.name.isEmpty() ? L"" : link.name.cstr()) + L"/" + std::to_wstring(link.type));
      }
      return lines;
   }

   std::shared_ptr<Node> r1, r2, r3, r4, hq;
};
} // namespace

TEST_F(IPTopologyTest, GraphFollowsSubnetsPairsAndTunnels)
{
   struct Case
   {
      int radius;
      bool includeEndNodes;
      std::set<std::wstring> expected;
   };
   // Radius 0 falls back to the configured 5, enough to reach r4 two steps away; end nodes then
   // add just ws and its link. At radius 1 r3 is still reached through lan, so crossing a subnet
   // costs no step of its own, but r4 behind r3 is left out.
   const Case cases[] = {
       {0,
        false,
        {L"r1", L"r2", L"r3", L"r4", L"hq", L"lan", L"lan(0)-r1(r1-lan) /0", L"lan(0)-r3(r3-lan) /0", L"r3(r3-p2p)-r4(r4-p2p) p2p/0",
         L"r1(r1-pair)-r2(r2-pair) /0", L"hq(0)-r1(0) to-hq/1"}},
       {0,
        true,
        {L"r1", L"r2", L"r3", L"r4", L"hq", L"ws", L"lan", L"lan(0)-r1(r1-lan) /0", L"lan(0)-r3(r3-lan) /0", L"lan(0)-ws(ws-lan) /0",
         L"r3(r3-p2p)-r4(r4-p2p) p2p/0", L"r1(r1-pair)-r2(r2-pair) /0", L"hq(0)-r1(0) to-hq/1"}},
       // The routers one step away and their links to the LAN, nothing beyond.
       {1,
        false,
        {L"r1", L"r2", L"r3", L"hq", L"lan", L"lan(0)-r1(r1-lan) /0", L"lan(0)-r3(r3-lan) /0", L"r1(r1-pair)-r2(r2-pair) /0",
         L"hq(0)-r1(0) to-hq/1"}},
   };
   for (const Case &c : cases)
   {
      std::shared_ptr<NetworkMapObjectList> topology = BuildIPTopology(r1, nullptr, c.radius, c.includeEndNodes);
      ASSERT_NE(topology, nullptr);
      EXPECT_EQ(Describe(*topology), c.expected) << "radius " << c.radius << (c.includeEndNodes ? " with end nodes" : "");
   }
}

// Starting at r2 with radius 1 the walk takes in r1 but not r1's own surroundings, so lan and hq
// stay out. The link reads the same as when found from r1.
TEST_F(IPTopologyTest, PairWalkedFromEitherEndIsOneLink)
{
   std::shared_ptr<NetworkMapObjectList> topology = BuildIPTopology(r2, nullptr, 1, false);
   EXPECT_EQ(Describe(*topology), (std::set<std::wstring>{L"r1", L"r2", L"r1(r1-pair)-r2(r2-pair) /0"}));
}

TEST_F(IPTopologyTest, MapFilterKeepsRoutersOutButNotSubnets)
{
   auto map = Insert(std::make_shared<NetworkMap>(MAP_TYPE_CUSTOM, IntegerArray<uint32_t>()));
   map->setFilter(L"return $object->name != \"r3\";");
   // The radius is the default one, as in the first case above, so r4 is missing because the walk
   // does not pass the rejected r3, not because it is too far away.
   std::shared_ptr<NetworkMapObjectList> topology = BuildIPTopology(r1, map.get(), 0, false);
   EXPECT_EQ(Describe(*topology), (std::set<std::wstring>{L"r1", L"r2", L"hq", L"lan", L"lan(0)-r1(r1-lan) /0",
                                                          L"r1(r1-pair)-r2(r2-pair) /0", L"hq(0)-r1(0) to-hq/1"}))
       << "r4 lies behind r3";
}
