// Layer-3 traces along routing tables set on test nodes (a chain of three
// routers, a routing loop, a VPN tunnel, a zone proxy), layer-2 traces along forwarding
// tables set on test switches, and TRACE on the console.
#include "capturing-console.h"
#include "fdb-snapshot.h"
#include "node-read-fixture.h"
#include "route-fixture.h"

#include <ovcore-classes-interface.h>
#include <ovcore-server-console.h>
#include <ovcore-topology-paths.h>

#include <ovsrvconsole.h>

#include <jansson.h>

#include <string>

namespace
{
// Only the last byte varies: Mac(0xA2) is 02:00:00:00:07:a2. Two calls with the same value give
// equal addresses, so every port that must be told apart needs its own value.
MacAddress Mac(uint8_t last)
{
   uint8_t bytes[6] = {0x02, 0, 0, 0, 0x7, last};
   return MacAddress(bytes, 6);
}

// The helpers build small networks from nodes, interfaces and links. Each test then sets routes or
// forwarding tables on them and compares the traced path hop by hop.
class PathTraceTest : public NodeReadTest
{
 protected:
   // A node whose primary address is its interface's (ifIndex 1) in a /24.
   std::shared_ptr<ReadNode> node(const wchar_t *name, const wchar_t *address, uint64_t capabilities = 0, int32_t zoneUIN = 0)
   {
      auto n = Insert(std::make_shared<ReadNode>(name, Address(address), zoneUIN));
      n->setCapabilities(capabilities);
      // The cast keeps the low byte of the object id, so an id of 258 gives a last byte of 2.
      // Ports added by hand use fixed values such as 0xA2 and must not meet an id's low byte
      // within one test.
      addInterface(n, 1, address, Mac(static_cast<uint8_t>(n->getId())));
      return n;
   }

   // address null: a switch port without an address.
   std::shared_ptr<Interface> addInterface(const std::shared_ptr<Node> &owner, uint32_t ifIndex, const wchar_t *address,
                                           const MacAddress &mac)
   {
      InetAddressList addresses;
      if (address != nullptr)
         addresses.add(Address(address, 24));
      // The name is built from the owner and the index, as in r1-if2. The hop lists and the
      // console output spell these names out, so a change of the pattern breaks both.
      std::wstring name = std::wstring(owner->getName()) + L"-if" + std::to_wstring(ifIndex);
      auto iface =
          Insert(std::make_shared<Interface>(name.c_str(), name.c_str(), name.c_str(), ifIndex, addresses, 6, owner->getZoneUIN()));
      iface->setStates(IF_ADMIN_STATE_UP, IF_OPER_STATE_UP);
      iface->setMacAddress(mac, false);
      // The link is what ties the interface to its node; tests later ask the node for it by index.
      NetObj::linkObjects(owner, iface);
      return iface;
   }

   // source -> r1 -> r2 -> r3 -> destination, each router's second
   // interface (ifIndex 2) toward the next.
   void buildChain()
   {
      source = node(L"source", L"10.1.0.2");
      r1 = node(L"r1", L"10.1.0.1");
      r2 = node(L"r2", L"10.2.0.2");
      r3 = node(L"r3", L"10.3.0.2");
      destination = node(L"destination", L"10.4.0.9");
      addInterface(r1, 2, L"10.2.0.1", Mac(0xA2));
      addInterface(r2, 2, L"10.3.0.1", Mac(0xB2));
      addInterface(r3, 2, L"10.4.0.1", Mac(0xC2));
      // The source knows nothing but a default route, so its hop shows that a /0 entry is followed
      // when no closer one exists.
      SetRoutes(source, {TestRoute(L"0.0.0.0", 0, L"10.1.0.1", 1)});
      SetRoutes(r1, {TestRoute(L"10.4.0.0", 24, L"10.2.0.2", 2), TestRoute(L"0.0.0.0", 0, L"10.1.0.254", 1)});
      SetRoutes(r2, {TestRoute(L"10.4.0.0", 24, L"10.3.0.2", 2)});
   }

   // Null until buildChain() runs. The layer-2 tests declare a local source of their own, which
   // hides this one.
   std::shared_ptr<ReadNode> source, r1, r2, r3, destination;
};

// One expected hop, in the order of the trace. The destination hop has no next hop, index 0 and an
// empty name.
struct HopCase
{
   NetworkPathElementType type;
   uint32_t objectId;
   const wchar_t *nextHop; // null: none
   // Not always an interface index: for a VPN hop it is the connector's object id, and for a proxy
   // hop the proxy node's.
   uint32_t ifIndex;
   const wchar_t *name;
};

// Compares the whole path, so an extra hop fails just as a missing one does. The hop number in
// each message tells which row of the list differs.
void ExpectHops(const NetworkPath &path, const std::vector<HopCase> &hops)
{
   // An assertion here leaves only this helper, not the calling test. It keeps the loop below from
   // asking for hops the path does not have.
   ASSERT_EQ(path.getHopCount(), static_cast<int>(hops.size()));
   for (size_t i = 0; i < hops.size(); i++)
   {
      const NetworkPathElement &hop = path.getHopInfo(static_cast<int>(i));
      EXPECT_EQ(hop.type, hops[i].type) << "hop " << i;
      EXPECT_EQ(hop.object->getId(), hops[i].objectId) << "hop " << i;
      // A null in the table stands for a default-constructed address, so a hop that wrongly
      // carries a next hop fails too.
      EXPECT_EQ(hop.nextHop, (hops[i].nextHop != nullptr) ? Address(hops[i].nextHop) : InetAddress()) << "hop " << i;
      EXPECT_EQ(hop.ifIndex, hops[i].ifIndex) << "hop " << i;
      EXPECT_STREQ(hop.name, hops[i].name) << "hop " << i;
   }
}
} // namespace

TEST_F(PathTraceTest, ARouteThroughThreeRoutersReachesTheDestination)
{
   buildChain();
   std::shared_ptr<NetworkPath> path = TraceRoute(source, destination);
   EXPECT_TRUE(path->isComplete());
   EXPECT_EQ(path->getSourceAddress(), Address(L"10.1.0.2"));
   // On r3 the next hop is the destination's own address, since the two are directly connected.
   // The destination then closes the path with a hop of its own, which makes five hops for four
   // links.
   ExpectHops(*path, {{NETWORK_PATH_HOP_ROUTE, source->getId(), L"10.1.0.1", 1, L"source-if1"},
                      {NETWORK_PATH_HOP_ROUTE, r1->getId(), L"10.2.0.2", 2, L"r1-if2"},
                      {NETWORK_PATH_HOP_ROUTE, r2->getId(), L"10.3.0.2", 2, L"r2-if2"},
                      {NETWORK_PATH_HOP_ROUTE, r3->getId(), L"10.4.0.9", 2, L"r3-if2"},
                      {NETWORK_PATH_HOP_DESTINATION, destination->getId(), nullptr, 0, L""}});
   // The hop also keeps the route that was matched: r1's /24, not its default route.
   EXPECT_EQ(path->getHopInfo(1).route, Address(L"10.4.0.0", 24));

   // The caller owns the tree and releases it below. The values read out of it are borrowed and
   // must not be used after that.
   json_t *json = path->toJson();
   json_t *first = json_array_get(json_object_get(json, "hops"), 0);
   EXPECT_STREQ(json_string_value(json_object_get(first, "type")), "ROUTE");
   EXPECT_EQ(json_integer_value(json_object_get(first, "ifIndex")), 1);
   EXPECT_STREQ(json_string_value(json_object_get(first, "objectName")), "source");
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(json_object_get(json, "hops"), 4), "type")), "DESTINATION");
   // A null pointer means that the key is absent; a key holding a JSON null would give a non-null
   // value and fail. The destination has no outgoing interface to report.
   EXPECT_EQ(json_object_get(json_array_get(json_object_get(json, "hops"), 4), "ifIndex"), nullptr);
   EXPECT_TRUE(json_is_true(json_object_get(json, "isComplete")));
   json_decref(json);

   // Stopping short: a next hop no node owns ends the trace after its hop,
   // and a node traced to itself is its own destination.
   SetRoutes(r2, {TestRoute(L"10.4.0.0", 24, L"10.3.0.77", 2)});
   std::shared_ptr<NetworkPath> cut = TraceRoute(source, destination);
   EXPECT_FALSE(cut->isComplete());
   EXPECT_EQ(cut->getHopCount(), 3);
   std::shared_ptr<NetworkPath> self = TraceRoute(r1, r1);
   EXPECT_TRUE(self->isComplete());
   ExpectHops(*self, {{NETWORK_PATH_HOP_DESTINATION, r1->getId(), nullptr, 0, L""}});
}

TEST_F(PathTraceTest, ARoutingLoopStopsAfterThirtyHops)
{
   auto a = node(L"loop-a", L"10.7.0.1");
   auto b = node(L"loop-b", L"10.7.0.2");
   auto far = node(L"far", L"10.9.0.9");
   SetRoutes(a, {TestRoute(L"10.9.0.0", 24, L"10.7.0.2", 1)});
   SetRoutes(b, {TestRoute(L"10.9.0.0", 24, L"10.7.0.1", 1)});
   std::shared_ptr<NetworkPath> path = TraceRoute(a, far);
   EXPECT_FALSE(path->isComplete());
   // The hop limit is what ends this trace. The count is asserted because the loop below reads
   // hops 0 to 29.
   ASSERT_EQ(path->getHopCount(), 30);
   for (int i = 0; i < 30; i++)
   {
      EXPECT_EQ(path->getHopInfo(i).type, NETWORK_PATH_HOP_ROUTE);
      // Even hops are loop-a and odd ones loop-b, so the path really goes back and forth instead
      // of repeating one node.
      EXPECT_EQ(path->getHopInfo(i).object, (i % 2 == 0) ? std::static_pointer_cast<NetObj>(a) : std::static_pointer_cast<NetObj>(b));
   }
}

TEST_F(PathTraceTest, ATunnelIsAVpnHopToItsPeerGateway)
{
   auto branch = node(L"branch", L"10.30.0.2");
   auto hq = node(L"hq", L"10.40.0.1");
   auto host = node(L"hq-host", L"10.50.0.9");
   addInterface(hq, 2, L"10.50.0.1", Mac(0xD2));
   auto connector = AddVpnConnector(branch, L"to-hq", *hq, Address(L"10.30.0.0", 24), Address(L"10.50.0.0", 24));

   std::shared_ptr<NetworkPath> path = TraceRoute(branch, host);
   EXPECT_TRUE(path->isComplete());
   // The trace goes on from the peer gateway as from any router: hq's second interface shares a
   // /24 with the host, so its next hop is the host itself.
   ExpectHops(*path, {{NETWORK_PATH_HOP_VPN, branch->getId(), nullptr, connector->getId(), L"to-hq"},
                      {NETWORK_PATH_HOP_ROUTE, hq->getId(), L"10.50.0.9", 2, L"hq-if2"},
                      {NETWORK_PATH_HOP_DESTINATION, host->getId(), nullptr, 0, L""}});
}

TEST_F(PathTraceTest, TheServerReachesAZoneThroughItsProxy)
{
   SetServerFlag(AF_ENABLE_ZONING);
   auto zone = Insert(std::make_shared<AvailableProxiesZone>(7, L"branch"));
   auto server = node(L"server", L"192.0.2.1", NC_IS_LOCAL_MGMT);
   // Proxy and host carry the UIN of the zone, 7, while the server stays in zone 0. This
   // difference is what calls for a proxy hop.
   auto proxy = node(L"zone-proxy", L"10.20.0.1", 0, 7);
   auto host = node(L"branch-host", L"10.20.0.5", 0, 7);
   zone->addProxy(*proxy);
   // The proxy is added first, so that it is among those marked available when the trace looks for
   // one.
   zone->markAllAvailable();

   std::shared_ptr<NetworkPath> path = TraceRoute(server, host);
   EXPECT_TRUE(path->isComplete());
   ExpectHops(*path, {{NETWORK_PATH_HOP_PROXY, server->getId(), nullptr, proxy->getId(), L"zone-proxy"},
                      {NETWORK_PATH_HOP_ROUTE, proxy->getId(), L"10.20.0.5", 1, L"zone-proxy-if1"},
                      {NETWORK_PATH_HOP_DESTINATION, host->getId(), nullptr, 0, L""}});
   // The proxy itself is traced to as any node: the server has no route to it.
   EXPECT_EQ(TraceRoute(server, proxy)->getHopCount(), 0);
}

// The host's port on the last switch learned only the host's address: no
// link to the host is known, but it sits behind that port.
TEST_F(PathTraceTest, ALayer2PathEndsOnAPortThatLearnedOnlyTheDestination)
{
   auto source = node(L"source", L"10.5.0.2");
   auto host = node(L"host", L"10.5.0.9");
   auto sw1 = node(L"sw1", L"10.5.0.250", NC_IS_BRIDGE);
   auto sw2 = node(L"sw2", L"10.5.0.251", NC_IS_BRIDGE);
   // The switch ports have no addresses, so they can be followed only by peer links and learned
   // MAC addresses. Each switch also has interface 1 with its own address, which takes no part in
   // the path.
   auto sw1Down = addInterface(sw1, 3, nullptr, Mac(0x13));
   auto sw1Up = addInterface(sw1, 4, nullptr, Mac(0x14));
   auto sw2Up = addInterface(sw2, 5, nullptr, Mac(0x25));
   addInterface(sw2, 7, nullptr, Mac(0x27));
   // The known links are source to sw1 port 3, and sw1 port 4 to sw2 port 5. Port 7 of sw2 gets no
   // peer, which leaves the forwarding table as the only hint of the host.
   ConnectPeers(source, source->findInterfaceByIndex(1), sw1, sw1Down);
   ConnectPeers(sw1, sw1Up, sw2, sw2Up);
   MacAddress hostMac = host->getPrimaryMacAddress();
   // On sw1 the host's address shares port 4 with a second one, so the trace needs that port's
   // peer to go on to sw2. On sw2 the second address is on port 5, and the host is alone on port
   // 7.
   sw1->setSwitchForwardingDatabase(FdbSnapshot(sw1->getId(), {{hostMac, 4, 3}, {Mac(0x99), 4, 3}}));
   sw2->setSwitchForwardingDatabase(FdbSnapshot(sw2->getId(), {{hostMac, 7, 3}, {Mac(0x99), 5, 3}}));

   std::shared_ptr<NetworkPath> path = TraceL2Path(source, host);
   EXPECT_TRUE(path->isComplete());
   EXPECT_EQ(path->getSourceAddress(), Address(L"10.5.0.2"));
   // Layer-2 hops carry no next-hop address. A switch hop gives the index of the port it leaves
   // by, while the source's hop has index 0 and only the name of its interface.
   ExpectHops(*path, {{NETWORK_PATH_HOP_L2_LINK, source->getId(), nullptr, 0, L"source-if1"},
                      {NETWORK_PATH_HOP_L2_LINK, sw1->getId(), nullptr, 4, L"sw1-if4"},
                      {NETWORK_PATH_HOP_L2_LINK, sw2->getId(), nullptr, 7, L"sw2-if7"},
                      {NETWORK_PATH_HOP_DESTINATION, host->getId(), nullptr, 0, L""}});

   // A second address on the port leaves the host's place unknown.
   sw2->setSwitchForwardingDatabase(FdbSnapshot(sw2->getId(), {{hostMac, 7, 3}, {Mac(0x98), 7, 3}}));
   std::shared_ptr<NetworkPath> unsure = TraceL2Path(source, host);
   EXPECT_FALSE(unsure->isComplete());
   // The hop on sw2 port 7 is still reported; only the destination is left out.
   EXPECT_EQ(unsure->getHopCount(), 3);

   // Switches that send the address to each other stop at the first repeat.
   sw2->setSwitchForwardingDatabase(FdbSnapshot(sw2->getId(), {{hostMac, 5, 3}}));
   std::shared_ptr<NetworkPath> loop = TraceL2Path(source, host);
   EXPECT_FALSE(loop->isComplete());
   // Source, sw1 and sw2 are each listed once. Port 5 leads back to sw1, which is already on the
   // path, so the trace ends there and not at a hop limit.
   EXPECT_EQ(loop->getHopCount(), 3);
}

TEST_F(PathTraceTest, ALayer2PathToADirectNeighbourIsOneLink)
{
   auto source = node(L"source", L"10.6.0.2");
   auto neighbour = node(L"neighbour", L"10.6.0.3");
   // Both ends are plain nodes without forwarding tables, so the peer link alone must lead to the
   // neighbour.
   ConnectPeers(source, source->findInterfaceByIndex(1), neighbour, neighbour->findInterfaceByIndex(1));
   std::shared_ptr<NetworkPath> path = TraceL2Path(source, neighbour);
   EXPECT_TRUE(path->isComplete());
   ExpectHops(*path, {{NETWORK_PATH_HOP_L2_LINK, source->getId(), nullptr, 0, L"source-if1"},
                      {NETWORK_PATH_HOP_DESTINATION, neighbour->getId(), nullptr, 0, L""}});

   // Without a MAC address there is nothing to follow.
   auto bare = Insert(std::make_shared<ReadNode>(L"bare", Address(L"10.6.0.4"), 0));
   // This node is inserted without addInterface(), so it has no interface to take a MAC address
   // from. Not even the source's own hop is recorded.
   std::shared_ptr<NetworkPath> none = TraceL2Path(source, bare);
   EXPECT_FALSE(none->isComplete());
   EXPECT_EQ(none->getHopCount(), 0);
}

TEST_F(PathTraceTest, TraceOnTheConsolePrintsEachHop)
{
   buildChain();
   auto iface = r1->findInterfaceByIndex(2);
   struct Case
   {
      std::wstring line;
      std::wstring output;
   };
   const std::wstring ids = std::to_wstring(source->getId()) + L" " + std::to_wstring(destination->getId());
   auto id = [](const std::shared_ptr<ReadNode> &n) { return std::to_wstring(n->getId()); };
   // The outputs are compared whole, down to spaces and the closing empty line. The number in
   // brackets after an interface name is its index, and the destination's line has no next hop.
   // The last row passes an existing id of the wrong class, which must be told apart from an
   // unknown id.
   const Case cases[] = {
       {L"TRACE " + ids, L"Trace from source to destination (5 hops, complete, source IP 10.1.0.2):\n"
                         L"   [" + id(source) + L"] source ==> 10.1.0.1 via source-if1 [1]\n"
                         L"   [" + id(r1) + L"] r1 ==> 10.2.0.2 via r1-if2 [2]\n"
                         L"   [" + id(r2) + L"] r2 ==> 10.3.0.2 via r2-if2 [2]\n"
                         L"   [" + id(r3) + L"] r3 ==> 10.4.0.9 via r3-if2 [2]\n"
                         L"   [" + id(destination) + L"] destination\n\n"},
       {L"TRACE " + id(source), L"ERROR: Invalid or missing node id(s)\n\n"},
       {L"TRACE " + id(source) + L" 999999", L"ERROR: Object with ID 999999 does not exist\n\n"},
       {L"TRACE " + id(source) + L" " + std::to_wstring(iface->getId()), L"ERROR: Object is not a node\n\n"},
   };
   for (const Case &c : cases)
   {
      // A fresh console for each row, so that its output holds the text of one command. Errors too
      // must return CONSOLE_CONTINUE, leaving the session open.
      CapturingConsole console;
      EXPECT_EQ(ProcessConsoleCommand(c.line.c_str(), &console), CONSOLE_CONTINUE);
      EXPECT_EQ(console.output, c.output) << std::string(c.line.begin(), c.line.end());
   }
}
