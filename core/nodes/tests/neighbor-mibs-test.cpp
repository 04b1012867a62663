// The switch's CDP, NDP and spanning-tree neighbours from the test snmpd
// (scripts/snmpd-fixtures/cdp.tbl, ndp.tbl and the dot1dStpPortTable rows of
// bridge.tbl), the length checks of their values, and the place of each
// source in the neighbour list a topology poll builds.
#include <ovcore-nodes-link-layer-neighbors.h>
#include "topology-fixture.h"

#include <ovcore-nodes-neighbor-mibs.h>
#include <ovcore-nodes-neighbor-values.h>
#include <ovcore-topology-neighbors.h>

#include <set>
#include <tuple>
#include <vector>

using Relation = std::tuple<uint32_t, uint32_t, uint32_t, LinkLayerProtocol>; // local, peer, remote, protocol

// Turns a neighbour list into a set of plain tuples, so that a test compares the whole list with
// one expected value and an extra relation fails it as much as a missing one. The set ignores
// order and merges equal records. The cached flag is not in the tuple; tests that care about it
// read it from the list.
static std::set<Relation> Relations(const LinkLayerNeighbors &neighbors)
{
   std::set<Relation> relations;
   for (int i = 0; i < neighbors.size(); i++)
   {
      const LL_NEIGHBOR_INFO *info = neighbors.getConnection(i);
      relations.emplace(info->ifLocal, info->objectId, info->ifRemote, info->protocol);
   }
   return relations;
}

TEST(NeighborValuesTest, ShortValuesAreRefusedWithoutBeingRead)
{
   // The buffer is full in every call, so only the length argument can cause a refusal. Bytes 0 to
   // 3 are the IPv4 address 1.2.3.4. Bytes 7 and 8 are the slot and port, 0x0203 together, so
   // length 8 still cuts the port off and gives 0 while it is enough for the address.
   const std::vector<uint8_t> nine = {1, 2, 3, 4, 5, 6, 7, 0x02, 0x03};
   InetAddress address;
   for (size_t length : {0, 3})
   {
      EXPECT_FALSE(NeighborIPv4FromValue(nine.data(), length, &address)) << length;
      EXPECT_EQ(0, NDPRemoteSlotPortFromValue(nine.data(), length)) << length;
   }
   EXPECT_EQ(0, NDPRemoteSlotPortFromValue(nine.data(), 8));
   EXPECT_EQ(0x0203, NDPRemoteSlotPortFromValue(nine.data(), 9));
   ASSERT_TRUE(NeighborIPv4FromValue(nine.data(), 8, &address));
   EXPECT_EQ(InetAddress::parse(L"1.2.3.4"), address);
}

TEST(NeighborValuesTest, DesignatedBridgeAndPort)
{
   // The bridge value is two priority bytes followed by the six MAC address bytes. The port number
   // is the low 12 bits of the two port bytes: 0x8003 gives 3 and 0x0fff gives 0xfff. A port
   // number of 0 is refused, as is a value of the wrong length.
   struct Case
   {
      std::vector<uint8_t> bridge, port;
      bool valid;
      uint32_t portNumber;
   } cases[] = {
      {{0x80, 0, 2, 0, 0, 0, 0xbb, 1}, {0x80, 0x03}, true, 3},   // priority 8 in the high nibble
      {{0x80, 0, 2, 0, 0, 0, 0xbb, 1}, {0x0f, 0xff}, true, 0xfff},
      {{0, 0, 0, 0, 0, 0, 0, 0}, {0x80, 0x03}, false, 0},        // all-zero bridge
      {{0x80, 0, 2, 0, 0, 0, 0xbb}, {0x80, 0x03}, false, 0},     // 7 bytes
      {{0x80, 0, 2, 0, 0, 0, 0xbb, 1}, {0, 0}, false, 0},
      {{0x80, 0, 2, 0, 0, 0, 0xbb, 1}, {0x80}, false, 0},
   };
   for (const Case &c : cases)
   {
      MacAddress mac;
      uint32_t port = 0;
      ASSERT_EQ(c.valid, STPDesignatedFromValues(c.bridge.data(), c.bridge.size(), c.port.data(), c.port.size(), &mac, &port));
      // A refused row promises nothing about the two outputs, so they are compared only for
      // accepted values.
      if (!c.valid)
         continue;
      EXPECT_EQ(c.portNumber, port);
      EXPECT_EQ(L"02:00:00:00:BB:01", std::wstring(mac.toString().cstr()));
   }
}

// Ports 1, 2, 3 and 16 sit at slot 1, ports 1 to 4, for NDP.
class NeighborMibsTest : public SnmpSwitchTest
{
 protected:
   void SetUp() override
   {
      SnmpSwitchTest::SetUp();
      // A failed ASSERT in the base SetUp only returns from that function, so without this check
      // the loop below would go on with ports that may not have been created.
      if (HasFatalFailure())
         return;
      uint32_t slotPort = 1;
      for (uint32_t port : {1u, 2u, 3u, 16u})
         ports[port]->setPhysicalPort(Location(1, slotPort++));
   }

   static InterfacePhysicalLocation Location(uint32_t slot, uint32_t port)
   {
      InterfacePhysicalLocation location;
      location.module = slot;
      location.port = port;
      return location;
   }

   // Every peer has the same loopback address as its primary one, so that address cannot tell them
   // apart. What identifies a peer is what the callers add: an interface address, a MAC address or
   // a system name.
   std::shared_ptr<TopologyNode> peer(const wchar_t *name)
   {
      return Insert(std::make_shared<TopologyNode>(name, InetAddress::LOOPBACK, 0));
   }

   // cdp.tbl's peer: 10.0.9.1 on its interface 5.
   std::shared_ptr<TopologyNode> cdpPeer()
   {
      auto node = peer(L"cdp-peer");
      addInterface(node, 5, 5, L"10.0.9.1");
      return node;
   }

   // ndp.tbl's peer: 10.0.9.2, with ports at slot 2, ports 3, 4 and 5 as
   // interfaces 23, 24 and 25.
   std::shared_ptr<TopologyNode> ndpPeer()
   {
      auto node = peer(L"ndp-peer");
      addInterface(node, 9, 9, L"10.0.9.2");
      // The interface index is the port number plus 20, so a result of 23 shows that slot 2, port
      // 3 was looked up by physical location and that the port number was not taken for an index.
      for (uint32_t port : {3u, 4u, 5u})
         addInterface(node, 20 + port, static_cast<uint8_t>(20 + port))->setPhysicalPort(Location(2, port));
      return node;
   }

   // The designated bridge of bridge.tbl: 02:00:00:00:bb:01, bridge ports 3,
   // 4 and 5 as interfaces 33, 34 and 35.
   std::shared_ptr<TopologyNode> stpPeer()
   {
      auto node = peer(L"stp-peer");
      // The bridge's MAC address sits on interface 1, which gets no bridge port number. The remote
      // end must therefore be found in two steps: the node by this address, then the interface by
      // its bridge port number, as 3 leads to 33.
      auto chassis = addInterface(node, 1, 1);
      uint8_t mac[6] = {0x02, 0, 0, 0, 0xbb, 0x01};
      chassis->setMacAddress(MacAddress(mac, 6), true);
      for (uint32_t port : {3u, 4u, 5u})
         addInterface(node, 30 + port, static_cast<uint8_t>(30 + port))->setBridgePortNumber(port);
      return node;
   }
};

TEST_F(NeighborMibsTest, CDPCacheEntriesWithAKnownAddressAndPortGiveRelations)
{
   auto remote = cdpPeer();
   // The capability is added to those the node already has. Without it the collector adds nothing,
   // whatever the tables hold.
   sw->setCapabilities(sw->getCapabilities() | NC_IS_CDP);

   LinkLayerNeighbors neighbors;
   AddCDPNeighbors(sw.get(), &neighbors);
   EXPECT_EQ((std::set<Relation>{{1, remote->getId(), 5, LL_PROTO_CDP}}), Relations(neighbors));
}

TEST_F(NeighborMibsTest, NDPEntriesNeedANineByteOctetStringForTheRemotePort)
{
   auto remote = ndpPeer();
   sw->setCapabilities(sw->getCapabilities() | NC_IS_NDP);

   LinkLayerNeighbors neighbors;
   AddNDPNeighbors(sw.get(), &neighbors);
   // Ports 4 and 5 of the peer are equally resolvable, so the exact set also shows that no
   // relation to interface 24 or 25 was made.
   EXPECT_EQ((std::set<Relation>{{1, remote->getId(), 23, LL_PROTO_NDP}}), Relations(neighbors));
}

TEST_F(NeighborMibsTest, STPForwardingPortsUnderAnotherBridgeGiveRelations)
{
   auto remote = stpPeer();
   // Differs from the address of stpPeer in the fifth byte, 0x00 against 0xbb, so the designated
   // bridge is not the switch itself.
   uint8_t base[6] = {0x02, 0, 0, 0, 0, 0x01};
   sw->setBridgeId(base);
   sw->setCapabilities(sw->getCapabilities() | NC_IS_STP);

   LinkLayerNeighbors neighbors;
   AddSTPNeighbors(sw.get(), &neighbors);
   EXPECT_EQ((std::set<Relation>{{1, remote->getId(), 33, LL_PROTO_STP}}), Relations(neighbors));
}

TEST_F(NeighborMibsTest, CollectorsLeaveNodesWithoutTheirCapabilityAlone)
{
   // All three peers exist, so the empty list comes from the missing capability bits and not from
   // neighbours that cannot be found.
   cdpPeer();
   ndpPeer();
   stpPeer();

   LinkLayerNeighbors neighbors;
   AddCDPNeighbors(sw.get(), &neighbors);
   AddNDPNeighbors(sw.get(), &neighbors);
   AddSTPNeighbors(sw.get(), &neighbors);
   EXPECT_EQ(0, neighbors.size());
}

TEST_F(NeighborMibsTest, TheFirstSourceHoldsAPortThatLaterSourcesAlsoReport)
{
   auto cdp = cdpPeer();
   auto ndp = ndpPeer();
   auto stp = stpPeer();
   // As the tests above show, each of the three sources alone reports local interface 1, each with
   // a different peer. Only the CDP relation may remain in the combined list.
   sw->setCapabilities(sw->getCapabilities() | NC_IS_CDP | NC_IS_NDP | NC_IS_STP);

   std::shared_ptr<LinkLayerNeighbors> neighbors = BuildLinkLayerNeighborList(sw.get());
   EXPECT_EQ((std::set<Relation>{{1, cdp->getId(), 5, LL_PROTO_CDP}}), Relations(*neighbors));
}

TEST_F(NeighborMibsTest, SpanningTreeDiscoveryIsSwitchedOffPerNode)
{
   stpPeer();
   // With the capability set, the custom attribute is the only thing left that can keep the
   // spanning-tree relation out.
   sw->setCapabilities(sw->getCapabilities() | NC_IS_STP);
   sw->setCustomAttribute(L"SysConfig:Topology.EnableSTPDiscovery", SharedString(L"false"), 0, StateChange::IGNORE);

   EXPECT_EQ(0, BuildLinkLayerNeighborList(sw.get())->size());
}

// Reports the records it is given, and whether the standard MIBs are to be
// left alone.
class ReportingNeighborDriver : public IfIndexFdbDriver
{
 public:
   std::vector<LinkLayerNeighborReport> reports;
   bool ignoreStandard = false;
   ObjectArray<LinkLayerNeighborReport> *getLinkLayerNeighbors(DeviceContext *, DriverData *, bool *ignoreStandardMibs) override
   {
      // The list owns its records, so each one is a separate heap copy and the reports member can
      // be handed out again on a later poll.
      auto list = new ObjectArray<LinkLayerNeighborReport>(0, 16, Ownership::True);
      for (const LinkLayerNeighborReport &report : reports)
         list->add(new LinkLayerNeighborReport(report));
      // Written only when true; otherwise the caller's own value stays.
      if (ignoreStandard)
         *ignoreStandardMibs = true;
      return list;
   }
};

static LinkLayerNeighborReport Report(uint32_t ifLocal, const InterfaceId &remote, const wchar_t *ip, const MacAddress &mac,
                                      const wchar_t *systemName = L"")
{
   LinkLayerNeighborReport report;
   report.ifLocal = ifLocal;
   report.remoteInterface = remote;
   // A null address leaves the field at its default, which is how a record without an address is
   // made.
   if (ip != nullptr)
      report.remoteIpAddress = InetAddress::parse(ip);
   report.remoteMacAddress = mac;
   wcsncpy(report.remoteSystemName, systemName, LL_REMOTE_SYSTEM_NAME_LENGTH);
   report.protocol = LL_PROTO_OTHER;
   return report;
}

TEST_F(NeighborMibsTest, DriverRecordsAreResolvedByTheFirstIdentificationTheyCarry)
{
   auto byAddress = cdpPeer();  // 10.0.9.1 on interface 5
   auto byMac = ndpPeer();      // interface 9
   auto byName = peer(L"named-peer");
   addInterface(byName, 7, 7);
   byName->setSysName(L"named-peer.example");
   const MacAddress macOfByMac = byMac->findInterfaceByIndex(9)->getMacAddress();
   ReportingNeighborDriver reporting;
   reporting.reports = {
      Report(1, InterfaceId::byIndex(5), L"10.0.9.1", MacAddress()),
      // A usable address that names no node is not retried by the MAC address.
      Report(2, InterfaceId::byIndex(9), L"10.0.9.99", macOfByMac),
      // A link-local address does not count: the MAC address decides.
      Report(3, InterfaceId::byName(L"ndp-peer-if9"), L"169.254.7.7", macOfByMac),
      Report(16, InterfaceId::byIndex(7), nullptr, MacAddress(), L"named-peer.example"),
      // A port named neither way is skipped.
      Report(4, InterfaceId(), L"10.0.9.1", MacAddress()),
   };
   sw->setDriver(&reporting);

   std::shared_ptr<LinkLayerNeighbors> neighbors = BuildLinkLayerNeighborList(sw.get());
   // The switch holds a plain pointer to a local object, so the fixture's driver goes back before
   // that object is destroyed.
   sw->setDriver(&driver);
   EXPECT_EQ((std::set<Relation>{{1, byAddress->getId(), 5, LL_PROTO_OTHER},
                                 {3, byMac->getId(), 9, LL_PROTO_OTHER},
                                 {16, byName->getId(), 7, LL_PROTO_OTHER}}),
             Relations(*neighbors));
   for (int i = 0; i < neighbors->size(); i++)
      EXPECT_FALSE(neighbors->getConnection(i)->cached);
}

TEST_F(NeighborMibsTest, ADriverThatIgnoresStandardMibsIsTheOnlySourceAsked)
{
   auto cdp = cdpPeer();
   auto ndp = ndpPeer();
   stpPeer();
   ReportingNeighborDriver standalone;
   // The driver names local interface 16 only. Interface 1 stays free, so a CDP, NDP or
   // spanning-tree relation would appear there if the standard sources were asked as well.
   standalone.reports = {Report(16, InterfaceId::byIndex(9), L"10.0.9.2", MacAddress())};
   standalone.ignoreStandard = true;
   sw->setDriver(&standalone);
   sw->setCapabilities(sw->getCapabilities() | NC_IS_CDP | NC_IS_NDP | NC_IS_STP);

   std::shared_ptr<LinkLayerNeighbors> neighbors = BuildLinkLayerNeighborList(sw.get());
   ASSERT_EQ((std::set<Relation>{{16, ndp->getId(), 9, LL_PROTO_OTHER}}), Relations(*neighbors));
   EXPECT_FALSE(neighbors->getConnection(0)->cached);
   sw->setDriver(&driver);
}
