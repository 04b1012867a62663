// The topology poll of a switch and a router on the test snmpd: VLANs and
// the forwarding database kept (and lost when the device stops answering),
// peers linked through ports that see one MAC (and forgotten on the port
// when the far end clears its peer), stale peers removed, OSPF
// lists kept sorted (disabled interfaces skipped, virtual neighbours read),
// and the console views of what was polled.
#include "fdb-snapshot.h"
#include "kernel/pooled-connection.h"
#include <ovcore-nodes-lldp.h>
#include <ovcore-nodes-ospf.h>
#include "topology-fixture.h"

#include <ovcore-events-event.h>
#include <ovcore-objects-status.h>
#include <ovcore-topology-map-objects.h>
#include <ovcore-topology-neighbors.h>
#include <ovcore-topology-ospf.h>
#include <ovcore-topology-lldp.h>
#include <ovcore-topology-paths.h>
#include <ovqueue.h>
#include <ovrcc.h>
#include <ovsrv-vlan.h>

#include <string>
#include <tuple>
#include <vector>

namespace
{
// Copies the interface's VLAN IDs into a std::vector, so that a test compares the list, its order
// included, in one expectation and gtest prints both sides when they differ.
std::vector<uint32_t> VlansOf(const Interface &iface)
{
   IntegerArray<uint32_t> vlans = iface.getVlans();
   std::vector<uint32_t> ids;
   for (int i = 0; i < vlans.size(); i++)
      ids.push_back(vlans.get(i));
   return ids;
}

// Adds to the switch fixture a way to bring port 1 to a confirmed up state, which the removal of
// stale peers depends on. Tests that don't need that state use the fixture's sw and ports as they
// come.
class TopologyPollTest : public SnmpSwitchTest
{
 protected:
   // The status poll confirms the operational state of snmpd's interface 1
   // (up) after the required number of polls.
   void confirmPortOneUp()
   {
      std::unique_ptr<SNMP_Transport> transport = sw->createSnmpTransport();
      ObjectQueue<Event> events;
      // One poll may not be enough to confirm a state, so polling repeats until it is confirmed.
      // The limit of five makes a port that doesn't come up fail the assertion below instead of
      // looping for ever.
      for (int i = 0; (i < 5) && (ports[1]->getConfirmedOperState() != IF_OPER_STATE_UP); i++)
         ports[1]->statusPoll(nullptr, 0, &events, nullptr, transport.get(), 0, false);
      // ASSERT_EQ returns from this helper alone, not from the test that called it, so a caller
      // has to wrap the call in ASSERT_NO_FATAL_FAILURE to stop there too.
      ASSERT_EQ(IF_OPER_STATE_UP, ports[1]->getConfirmedOperState());
      // The polls put heap-allocated events into the local queue and nothing else takes them out,
      // so they are drained and deleted here. A null from get() marks the empty queue.
      for (Event *event = events.get(); event != nullptr; event = events.get())
         delete event;
   }
};
} // namespace

// Polls the switch twice: first with the fixture's own driver, then with one that returns no data.
// The second half shows that a failed read drops the earlier VLANs, capability flag and forwarding
// database instead of leaving stale ones.
TEST_F(TopologyPollTest, VlansAndForwardingDatabaseAreKeptUntilTheDeviceStopsAnswering)
{
   topologyPoll(sw);
   std::shared_ptr<VlanList> vlans = sw->getVlans();
   ASSERT_NE(nullptr, vlans);
   EXPECT_EQ(3, vlans->size());
   EXPECT_TRUE(sw->getCapabilities() & NC_HAS_VLANS);
   // Ports 1, 2, 3 and 16 together name the VLANs 1, 10 and 20, which are the three counted above.
   // Ports 3 and 16 are in two VLANs each, so a port must collect IDs from more than one VLAN.
   EXPECT_EQ(std::vector<uint32_t>{1}, VlansOf(*ports[1]));
   EXPECT_EQ(std::vector<uint32_t>{10}, VlansOf(*ports[2]));
   EXPECT_EQ((std::vector<uint32_t>{10, 20}), VlansOf(*ports[3]));
   EXPECT_EQ((std::vector<uint32_t>{1, 20}), VlansOf(*ports[16]));
   // VLAN 10 holds ports 2 and 3 in that order, so index 1 is port 3. Its objectId must already be
   // the ID of the interface object, not just a port number.
   EXPECT_EQ(ports[3]->getId(), vlans->findById(10)->getPort(1)->objectId) << "bridge port 3 resolved to its interface";
   json_t *json = sw->toJson(0);
   // json_object_get returns a borrowed reference, so shown is valid only until json is released
   // below and must not be released itself.
   json_t *shown = json_object_get(json, "vlans");
   ASSERT_TRUE(json_is_array(shown));
   EXPECT_EQ(3u, json_array_size(shown));
   // Index 1 is the second VLAN of 1, 10 and 20, so this line checks the order of the array as
   // well as its content.
   EXPECT_EQ(10, json_integer_value(json_object_get(json_array_get(shown, 1), "id"))) << "the node's JSON lists its VLANs";
   json_decref(json);

   std::shared_ptr<ForwardingDatabase> fdb = sw->getSwitchForwardingDatabase();
   ASSERT_NE(nullptr, fdb);
   EXPECT_EQ(sw->getId(), fdb->getNodeId());
   EXPECT_EQ(6, fdb->entries().size());
   EXPECT_EQ(2u, fdb->findMacAddress(Mac(1, 2), nullptr));
   // The hex escape ends after 7F because the letter that follows is no hex digit. That letter is
   // part of the expected text: i in these two success messages, w in the two failure messages
   // after the second poll.
   EXPECT_EQ(1, log.count(L"\x7FiVLAN list successfully retrieved from node\r\n"));
   EXPECT_EQ(1, log.count(L"\x7FiSwitch forwarding database retrieved\r\n"));
   EXPECT_GT(sw->getPollState(4).getLastCompleted(), 0);

   std::wstring id = std::to_wstring(sw->getId());
   std::wstring shownVlans = Show(L"show vlans " + id);
   // The console output is searched for a fragment, with its column padding, so changing a column
   // width in the command breaks this line. The whole output is printed on failure.
   EXPECT_NE(std::wstring::npos, shownVlans.find(L"  10 | users            |")) << shownVlans;
   std::wstring shownFdb = Show(L"show fdb " + id);
   EXPECT_NE(std::wstring::npos, shownFdb.find(L"02:00:00:00:01:02 |       2 | switch-if2")) << shownFdb;
   EXPECT_NE(std::wstring::npos, shownFdb.find(L"\n6 entries\n\n")) << shownFdb;

   // The switch is given the address of a local object, so mute has to stay alive for the poll
   // that follows and for any other poll added to this test.
   MuteLayer2Driver mute;
   sw->setDriver(&mute);
   topologyPoll(sw);
   EXPECT_EQ(nullptr, sw->getVlans());
   // The flag has to go together with the list: a node that kept NC_HAS_VLANS while getVlans()
   // returns null would contradict itself.
   EXPECT_FALSE(sw->getCapabilities() & NC_HAS_VLANS);
   json = sw->toJson(0);
   // json_is_null is false for a key that is absent, so this expects the key "vlans" to be present
   // with a JSON null as its value.
   EXPECT_TRUE(json_is_null(json_object_get(json, "vlans")));
   json_decref(json);
   EXPECT_EQ(nullptr, sw->getSwitchForwardingDatabase());
   // The log still holds the messages of the first poll. A count of one is right because that poll
   // succeeded and wrote no failure message.
   EXPECT_EQ(1, log.count(L"\x7FwCannot get VLAN list\r\n"));
   EXPECT_EQ(1, log.count(L"\x7FwFailed to get switch forwarding database\r\n"));
   EXPECT_EQ(L"ERROR: Node does not have forwarding database information\n\n", Show(L"show fdb " + id));
}

// Contrasts with the test above: a read that failed clears the database, while a node that isn't
// asked for one keeps what it has.
TEST_F(TopologyPollTest, ANodeThatIsNoBridgeKeepsItsForwardingDatabase)
{
   sw->setCapabilities(NC_IS_SNMP);
   // An empty snapshot is enough, since the expectation below compares pointers: the same object
   // must still be there, not an equal one.
   auto kept = FdbSnapshot(sw->getId(), {});
   sw->setSwitchForwardingDatabase(kept);
   topologyPoll(sw);
   EXPECT_EQ(kept, sw->getSwitchForwardingDatabase());
   // The fragment is common to the success and the failure message of the first test, so a count
   // of zero means that neither outcome was reported.
   EXPECT_EQ(0, log.count(L"forwarding database"));
}

// Port 2 sees the single MAC 02:00:00:00:01:02, which a host's interface has.
TEST_F(TopologyPollTest, APortThatSeesOneHostIsLinkedToItOnBothEnds)
{
   auto host = Insert(std::make_shared<TopologyNode>(L"host", InetAddress::parse("192.0.2.10"), 0));
   auto hostIf = addInterface(host, 7, 0);
   // The MAC address is what ties the host to port 2, so it must be set before the poll, which
   // looks for the interface that has the address seen on the port.
   hostIf->setMacAddress(Mac(1, 2), true);

   topologyPoll(sw);
   EXPECT_EQ(hostIf->getId(), ports[2]->getPeerInterfaceId());
   EXPECT_EQ(LL_PROTO_FDB, ports[2]->getPeerDiscoveryProtocol());
   // Nothing in the test sets a peer on the host, so the poll of the switch must have written the
   // link on the far interface as well.
   EXPECT_EQ(ports[2]->getId(), hostIf->getPeerInterfaceId());
   EXPECT_EQ(sw->getId(), hostIf->getPeerNodeId());
   EXPECT_EQ(1, log.count(L"   Local interface switch-if2 linked to remote interface host:host-if7\r\n"));

   std::shared_ptr<LinkLayerNeighbors> neighbors = sw->getLinkLayerNeighbors();
   ASSERT_NE(nullptr, neighbors);
   // The six entries of the forwarding database are spread as two MACs on port 1, one on port 2,
   // one on port 3 and two on port 16. Two on a port make it multipoint, and one that belongs to
   // no interface makes neither a neighbour nor a multipoint port.
   EXPECT_TRUE(neighbors->isMultipointInterface(1)) << "two MACs";
   EXPECT_TRUE(neighbors->isMultipointInterface(16)) << "two MACs";
   EXPECT_FALSE(neighbors->isMultipointInterface(3)) << "one MAC that no interface has";
   std::wstring shown = Show(L"show topology " + std::to_wstring(sw->getId()));
   // In this row 2 is the interface index on the switch and 7 the one given to the host's
   // interface above, followed by the host's name and object ID.
   EXPECT_NE(std::wstring::npos, shown.find(L"FDB     | Y   |       2 |       7 | host [" + std::to_wstring(host->getId()) + L"]\n"))
       << shown;

   // Invalidating puts a new list in place of the old one instead of editing it. The pointer taken
   // before still sees one neighbour, while a fresh call sees none, and the multipoint marks are
   // carried over to the new list.
   sw->invalidateLinkLayerNeighbor(2);
   EXPECT_EQ(1, neighbors->size()) << "a holder keeps its copy";
   EXPECT_EQ(0, sw->getLinkLayerNeighbors()->size());
   EXPECT_TRUE(sw->getLinkLayerNeighbors()->isMultipointInterface(16));
}

// Clearing the peer on one interface must reach the node at the other end, or that switch would go
// on listing a neighbour that the host no longer confirms.
TEST_F(TopologyPollTest, APeerClearedOnTheFarEndIsAskedAnewOnThePort)
{
   auto host = Insert(std::make_shared<TopologyNode>(L"host", InetAddress::parse("192.0.2.10"), 0));
   auto hostIf = addInterface(host, 7, 0);
   hostIf->setMacAddress(Mac(1, 2), true);
   topologyPoll(sw);
   // These two assertions establish the starting state. Without a link and a stored neighbour, the
   // zeros expected below would prove nothing.
   ASSERT_EQ(ports[2]->getId(), hostIf->getPeerInterfaceId());
   ASSERT_EQ(1, sw->getLinkLayerNeighbors()->size());

   // The call is made on the host's interface and nothing is called on sw, so the switch's list
   // can shrink only through the peer link between the two.
   hostIf->clearPeer();
   EXPECT_EQ(0u, hostIf->getPeerInterfaceId());
   EXPECT_EQ(0, sw->getLinkLayerNeighbors()->size()) << "the switch forgets what it learned on port 2";
}

// Sets up three peers before one poll: one on a port confirmed up, one on a port whose state was
// not confirmed, and a port linked to itself. The first and the last must go and the second must
// stay.
TEST_F(TopologyPollTest, StalePeersAreRemoved)
{
   // The macro ends the test when the helper's assertion fails. Without a confirmed port 1, the
   // difference between ports 1 and 16 that this test relies on would not exist.
   ASSERT_NO_FATAL_FAILURE(confirmPortOneUp());
   auto peer = Insert(std::make_shared<TopologyNode>(L"peer", InetAddress::parse("192.0.2.20"), 0));
   auto peerOnUpPort = addInterface(peer, 1, 1);
   auto peerOnUnconfirmedPort = addInterface(peer, 2, 2);
   // Forwarding-database peers on the two ports that now see two MACs: only
   // the up one is dropped, on both ends.
   ports[1]->setPeer(peer.get(), peerOnUpPort.get(), LL_PROTO_FDB, false);
   // The reverse link is set as well, so that the test can see the far end being cleared. Port 16
   // needs none, because its peer is expected to stay.
   peerOnUpPort->setPeer(sw.get(), ports[1].get(), LL_PROTO_FDB, true);
   ports[16]->setPeer(peer.get(), peerOnUnconfirmedPort.get(), LL_PROTO_FDB, false);
   // Port 3 linked to itself.
   ports[3]->setPeer(sw.get(), ports[3].get(), LL_PROTO_LLDP, false);

   topologyPoll(sw);
   EXPECT_EQ(0u, ports[1]->getPeerInterfaceId());
   EXPECT_EQ(0u, peerOnUpPort->getPeerInterfaceId());
   // Port 16 sees two MACs just as port 1 does and has a peer of the same protocol. What differs
   // is that its up state was not confirmed, and that alone keeps its peer.
   EXPECT_EQ(peerOnUnconfirmedPort->getId(), ports[16]->getPeerInterfaceId());
   // The link of port 3 to itself is removed although it came from LLDP and the port sees a single
   // MAC, so this removal doesn't rest on the forwarding database rule.
   EXPECT_EQ(0u, ports[3]->getPeerNodeId());
}

// Polls a router twice on unchanged data. The first poll must store sorted lists and mark them
// changed, the second must find them equal and mark nothing.
TEST_F(TopologyTest, OspfListsAreKeptSortedAndAnUnchangedReadMarksNothing)
{
   auto router = snmpNode(L"router", NC_IS_SNMP | NC_IS_OSPF, nullptr);
   auto uplink = addInterface(router, 1, 1, L"10.0.0.1");
   // Creating the node and its interface may already have set change flags, so they are cleared to
   // make the later check speak for the poll alone.
   router->clearChangeFlags();
   topologyPoll(router);

   std::vector<OSPFArea> areas = router->getOspfAreas();
   ASSERT_EQ(2u, areas.size());
   EXPECT_EQ(1u, areas[1].areaId);
   EXPECT_EQ(4u, areas[1].lsaCount);
   std::vector<OSPFNeighbor> neighbors = router->getOspfNeighbors();
   ASSERT_EQ(3u, neighbors.size());
   EXPECT_EQ(InetAddress::parse("10.9.9.2").getAddressV4(), neighbors[0].routerId) << "the agent lists it second";
   EXPECT_EQ(L"10.0.0.3", std::wstring(neighbors[0].ipAddress.toString().cstr()));
   EXPECT_EQ(1u, neighbors[0].ifIndex) << "on the interface of its subnet";
   // The mask leaves out other change flags the poll may set. Both OSPF bits must be set, so a
   // result with just one of them fails.
   EXPECT_EQ(CHANGE_OSPF_AREAS | CHANGE_OSPF_NEIGHBORS, router->changeFlags() & (CHANGE_OSPF_AREAS | CHANGE_OSPF_NEIGHBORS));
   uint32_t area;
   int16_t type, state;
   // The poll stores OSPF data on the interface object too, not just in the node's lists. The call
   // returns false when there is none, hence the assertion before the values are read.
   ASSERT_TRUE(uplink->getOSPFInformation(&area, &type, &state));
   EXPECT_EQ(1u, area);
   EXPECT_EQ(5, state);

   // Without this second clearing, the flags of the first poll would still be set and would hide
   // whether the second one marked anything.
   router->clearChangeFlags();
   topologyPoll(router);
   EXPECT_EQ(0u, router->changeFlags() & (CHANGE_OSPF_AREAS | CHANGE_OSPF_NEIGHBORS));
   std::wstring shown = Show(L"show ospf " + std::to_wstring(router->getId()));
   size_t first = shown.find(L" 10.9.9.2        | 10.0.0.3        | FULL      |       1 | router-if1");
   EXPECT_NE(std::wstring::npos, first) << shown;
   EXPECT_LT(first, shown.find(L" 10.9.9.3 ")) << shown;
}

// Calls the collecting function directly instead of polling, so these expectations are about the
// lists as they were read, before anything is stored on the node.
TEST_F(TopologyTest, OspfCollectionSkipsDisabledInterfacesAndReadsVirtualNeighbours)
{
   auto router = snmpNode(L"router", NC_IS_SNMP | NC_IS_OSPF, nullptr);
   auto uplink = addInterface(router, 1, 1, L"10.0.0.1");
   auto across = Insert(std::make_shared<TopologyNode>(L"across", InetAddress::parse("192.0.2.44"), 0));
   addInterface(across, 1, 1, L"10.0.0.2");
   std::vector<OSPFArea> areas;
   std::vector<OSPFInterface> interfaces;
   std::vector<OSPFNeighbor> neighbors;
   ASSERT_TRUE(CollectOSPFInformation(router.get(), &areas, &interfaces, &neighbors));

   ASSERT_EQ(2u, areas.size());
   // Four fields of area 0 are compared at once: 12 LSAs, one area border router and no AS border
   // router. Listing them as one vector shows them side by side on failure.
   EXPECT_EQ((std::vector<uint32_t>{0, 12, 1, 0}),
             (std::vector<uint32_t>{areas[0].areaId, areas[0].lsaCount, areas[0].areaBorderRouterCount, areas[0].asBorderRouterCount}));
   EXPECT_EQ(2u, areas[1].asBorderRouterCount);
   ASSERT_EQ(1u, interfaces.size()) << "the row of admin status 2 is skipped";
   EXPECT_EQ(1u, interfaces[0].ifIndex);
   EXPECT_EQ(InetAddress::parse("10.0.0.1").getAddressV4(), interfaces[0].designatedRouter);
   EXPECT_EQ(InetAddress::parse("10.0.0.2").getAddressV4(), interfaces[0].backupDesignatedRouter);
   ASSERT_EQ(3u, neighbors.size());
   EXPECT_EQ(uplink->getId(), neighbors[0].ifObject);
   EXPECT_FALSE(neighbors[0].isVirtual);
   // The virtual neighbour comes last, after the two ordinary ones. The index is fixed here, so a
   // further row in the fixture's neighbour tables would shift it.
   const OSPFNeighbor &vlink = neighbors[2];
   EXPECT_TRUE(vlink.isVirtual);
   EXPECT_EQ(L"10.0.0.2", std::wstring(vlink.ipAddress.toString().cstr()));
   EXPECT_EQ(InetAddress::parse("10.9.9.3").getAddressV4(), vlink.routerId);
   EXPECT_EQ(1u, vlink.areaId);
   EXPECT_EQ(8, vlink.state);
   EXPECT_EQ(across->getId(), vlink.nodeId);
   // A virtual neighbour gets no interface index, even though a node was found for its address.
   EXPECT_EQ(0u, vlink.ifIndex);
}

// Neither neighbour's interface is known, so both rows differ only in
// being virtual.
TEST_F(TopologyTest, AnOrdinaryAndAVirtualNeighbourOfOneRouterAreBothStored)
{
   // No interface is added here, unlike in the tests above, so the neighbours' interface index
   // can't be resolved and doesn't tell the rows apart.
   auto router = snmpNode(L"router", NC_IS_SNMP | NC_IS_OSPF, nullptr);
   topologyPoll(router);
   ASSERT_EQ(3u, router->getOspfNeighbors().size());
   PooledConnection hdb;
   ASSERT_TRUE(router->saveToDatabase(hdb.get()));
   std::wstring query = L"SELECT count(*) FROM ospf_neighbors WHERE node_id=" + std::to_wstring(router->getId());
   db_result_t *rows = DBSelect(hdb.get(), query.c_str());
   ASSERT_NE(nullptr, rows);
   // A count of three shows that the table accepted both rows of the same router. If its key left
   // out the virtual flag, one of them would be refused or replaced.
   EXPECT_EQ(3, DBGetFieldInt32(rows, 0, 0));
   DBFreeResult(rows);
}

TEST_F(TopologyTest, AnUnmanagedNodeOnlyRecordsThePoll)
{
   // The node claims to be an SNMP bridge, so a poll that went on despite the unmanaged state
   // would have work to do and would leave traces.
   auto node = snmpNode(L"quiet", NC_IS_SNMP | NC_IS_BRIDGE, nullptr);
   node->setMgmtStatus(false);
   topologyPoll(node);
   // The complete list of messages is compared, not one entry, so any further step that writes to
   // the log fails this line.
   EXPECT_EQ(std::vector<std::wstring>{L"\x7FwNode quiet is unmanaged, topology poll aborted\r\n"}, log.messages);
   // An aborted poll still counts as completed. Its time is recorded although no neighbour list
   // was made.
   EXPECT_GT(node->getPollState(4).getLastCompleted(), 0);
   EXPECT_EQ(nullptr, node->getLinkLayerNeighbors());
}

// Goes through the map's three states: refused before the poll, built after it, then returned from
// the cache for the same radius and made anew for another.
TEST_F(TopologyPollTest, TheAdHocLayer2MapWaitsForThePollAndIsCachedPerRadius)
{
   uint32_t rcc = 0;
   EXPECT_EQ(nullptr, sw->getAndUpdateL2Topology(&rcc, 0, false));
   EXPECT_EQ(static_cast<uint32_t>(RCC_NO_L2_TOPOLOGY_SUPPORT), rcc) << "an SNMP bridge not polled yet";
   EXPECT_EQ(nullptr, sw->buildL2Topology(1, true, false, false, nullptr));

   auto host = Insert(std::make_shared<TopologyNode>(L"host", InetAddress::parse("192.0.2.10"), 0));
   addInterface(host, 7, 0)->setMacAddress(Mac(1, 2), true);
   // The host has no SNMP capability, so it isn't told to wait for a poll: it gets a map at once,
   // holding itself and nothing more.
   EXPECT_EQ(1, host->getAndUpdateL2Topology(&rcc, 1, false)->getObjectCount()) << "no SNMP: the node alone";
   // The poll has to come after the host's MAC address is set, because the link on which the
   // two-object map depends is found through it.
   topologyPoll(sw);

   std::shared_ptr<NetworkMapObjectList> map = sw->getAndUpdateL2Topology(&rcc, 0, false);
   ASSERT_NE(nullptr, map);
   EXPECT_EQ(2, map->getObjectCount());
   const ObjLink *link = map->getLink(sw->getId(), host->getId(), LINK_TYPE_NORMAL);
   ASSERT_NE(nullptr, link);
   EXPECT_EQ(ports[2]->getId(), link->interface1);
   // Pointers are compared, so equality means the cached map was returned. The map was first asked
   // for with radius 0 and is found again under 5, and a radius of 256 leads to the same one.
   EXPECT_EQ(map, sw->getAndUpdateL2Topology(&rcc, 5, false)) << "radius 0 is the default radius 5";
   EXPECT_EQ(map, sw->getAndUpdateL2Topology(&rcc, 256, false));
   // Since map is still held by the test, its memory can't be reused, and a different pointer
   // really means a different map.
   EXPECT_NE(map, sw->getAndUpdateL2Topology(&rcc, 2, false));

   // With Ownership::True the array deletes the links put into it, so the test needs no cleanup of
   // its own.
   ObjectArray<ObjLink> links(4, 4, Ownership::True);
   sw->getL2Connections(host->getId(), &links);
   ASSERT_EQ(1, links.size());
   EXPECT_EQ(ports[2]->getId(), links.get(0)->interface1);
}

TEST_F(TopologyTest, LldpLocalPortsAreFoundByIdentifierOrPortNumber)
{
   auto node = snmpNode(L"lldp", NC_IS_SNMP | NC_IS_LLDP, nullptr);
   node->setLLDPNodeId(L"4@02:00:00:00:00:01");
   // "Gi1" is a prefix of "Gi10", so a lookup that compared just the first three bytes would stop
   // at the first port. The lengths 3 and 4 are stored apart from the bytes.
   LLDP_LOCAL_PORT_INFO ports[2] = {{1001, 1, 7, {'G', 'i', '1'}, 3, L"uplink"}, {1002, 2, 7, {'G', 'i', '1', '0'}, 4, L"access"}};
   node->setLldpLocalPorts({ports[0], ports[1]});

   LLDP_LOCAL_PORT_INFO found;
   ASSERT_TRUE(node->getLldpLocalPortInfo(7, reinterpret_cast<const uint8_t *>("Gi10"), 4, &found));
   EXPECT_EQ(1002u, found.ifIndex) << "the whole identifier, not its first three bytes";
   EXPECT_FALSE(node->getLldpLocalPortInfo(5, reinterpret_cast<const uint8_t *>("Gi1"), 3, &found)) << "another subtype";
   // This overload searches by port number: 1 finds the entry with interface index 1001, while 3
   // matches neither entry and gives false.
   ASSERT_TRUE(node->getLldpLocalPortInfo(1, &found));
   EXPECT_EQ(1001u, found.ifIndex);
   EXPECT_FALSE(node->getLldpLocalPortInfo(3, &found));

   std::wstring shown = Show(L"show lldp " + std::to_wstring(node->getId()));
   EXPECT_EQ(0u, shown.find(L"\x1b[1m*\x1b[0m Node LLDP ID: 4@02:00:00:00:00:01\n\n\x1b[1m*\x1b[0m Local LLDP ports\n")) << shown;
   // The identifier is shown as hex: 47 69 31 30 are the bytes of "Gi10". The row then reads port
   // 2, interface index 1002, subtype 7, length 4.
   EXPECT_NE(std::wstring::npos, shown.find(L"      2 |    1002 |  7 |   4 | 47693130                 | access\n")) << shown;
}

// The fixture's local port table: port 1 by interface name (and, in
// LLDP-V2-MIB, again by alias), port 2 by MAC address, port 3 by a local
// ID no interface has, port 4 only in LLDP-V2-MIB.
TEST_F(TopologyTest, LldpLocalPortsAreReadFromBothMibsAndResolvedToInterfaces)
{
   struct Case
   {
      const char *what;
      uint64_t capabilities;
      std::vector<std::tuple<uint32_t, uint32_t, uint32_t, std::wstring>> ports; // number, ifIndex, subtype, description
   };
   // With both MIBs, port 1 moves from interface 10, found by name, to 30, found by alias, but
   // stays one row. Port 4 is added with interface 0 because nothing resolves it.
   const Case cases[] = {
       {"LLDP-MIB only", NC_IS_SNMP | NC_IS_LLDP, {{1, 10, 5, L"uplink"}, {2, 20, 3, L"access"}, {3, 0, 7, L"spare"}}},
       {"both MIBs: port 1 keeps its description and takes the alias's interface",
        NC_IS_SNMP | NC_IS_LLDP | NC_LLDP_V2_MIB,
        {{1, 30, 5, L"uplink"}, {2, 20, 3, L"access"}, {3, 0, 7, L"spare"}, {4, 0, 5, L"v2 only"}}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      auto node = snmpNode(L"lldp", c.capabilities, nullptr);
      // Each interface can be found in one way: 10 by its name, 20 by its MAC address and 30 by
      // its alias. The index in a result therefore tells which match was used.
      addInterface(node, 10, 10)->setIfName(L"Gi0/1");
      uint8_t mac[6] = {0x02, 0, 0, 0, 0, 0x2a};
      addInterface(node, 20, 20)->setMacAddress(MacAddress(mac, 6), true);
      addInterface(node, 30, 30)->setIfAlias(L"core-link");
      std::unique_ptr<SNMP_Transport> transport = node->createSnmpTransport();
      // The function returns a raw pointer to a new array that the caller must free, so it goes
      // into a unique_ptr at once.
      std::unique_ptr<ObjectArray<LLDP_LOCAL_PORT_INFO>> ports(GetLLDPLocalPortInfo(*node, transport.get()));
      ASSERT_NE(ports, nullptr);
      std::vector<std::tuple<uint32_t, uint32_t, uint32_t, std::wstring>> read;
      for (int i = 0; i < ports->size(); i++)
      {
         const LLDP_LOCAL_PORT_INFO *port = ports->get(i);
         read.emplace_back(port->portNumber, port->ifIndex, port->localIdSubtype, port->ifDescr);
      }
      EXPECT_EQ(read, c.ports);
      // The identifier is bytes with a length, so the string is built from both. In both cases
      // port 1 keeps the interface name as its ID, also when the alias decides its interface.
      EXPECT_EQ(std::string(reinterpret_cast<const char *>(ports->get(0)->localId), ports->get(0)->localIdLength), "Gi0/1");
      // The next case creates interfaces with the same name, MAC address and alias. Dropping the
      // objects of this one keeps lookups from finding two candidates, and InitObjects prepares
      // the store for the next round.
      ResetObjectStore();
      InitObjects();
   }
}

// The station whose MAC a host's interface has is bound to that host and
// takes the interface's address; the other stays unbound.
TEST_F(TopologyTest, WirelessStationsOfAnAccessPointAreBoundToTheirHosts)
{
   auto host = Insert(std::make_shared<TopologyNode>(L"laptop", InetAddress::parse("192.0.2.40"), 0));
   auto hostIf = addInterface(host, 1, 1, L"192.0.2.41");
   // The driver reports the MAC address of the host's interface as one of its stations. It is
   // declared before the access point, which is given its address and uses it during the poll.
   StationsDriver stationsDriver(hostIf->getMacAddress());
   auto ap = snmpNode(L"ap", NC_IS_SNMP | NC_IS_WIFI_AP, &stationsDriver);
   EXPECT_EQ(nullptr, ap->getWirelessStations(0)) << "before the poll";
   topologyPoll(ap);

   EXPECT_EQ(1, log.count(L"   2 wireless stations found\r\n"));
   // The array is handed over to the caller, so a unique_ptr frees it. The argument selects the
   // access point whose stations are wanted.
   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(ap->getWirelessStations(ap->getId()));
   ASSERT_NE(nullptr, stations);
   ASSERT_EQ(2, stations->size());
   EXPECT_EQ(ap->getId(), stations->get(0)->apObjectId);
   EXPECT_EQ(host->getId(), stations->get(0)->nodeId);
   EXPECT_TRUE(stations->get(0)->ipAddr.equals(InetAddress::parse("192.0.2.41")));
   EXPECT_EQ(0u, stations->get(1)->nodeId);
   // Family 0 is AF_UNSPEC, so the station without a known interface has an unset address rather
   // than a wrong one.
   EXPECT_EQ(0, stations->get(1)->ipAddr.getFamily());
   // The host's ID is no station's access point, so the filter leaves nothing. The result is an
   // empty array, unlike the null returned before the poll.
   std::unique_ptr<ObjectArray<WirelessStationInfo>> ofOtherAccessPoint(ap->getWirelessStations(host->getId()));
   EXPECT_EQ(0, ofOtherAccessPoint->size());
}
