// The graphs around a node and the tables of a small lab, read through the
// web API by a user who may read only part of it: two switches and a host
// joined by neighbour lists, a hidden host behind the second switch, two
// routers on a subnet, a proxied branch node, and a wireless domain with a
// controller and two access points, one hidden. What the user may not read
// is left out (or named 0 and null), never a reason to refuse.
#include "l2-world.h"
#include "restapi-server-fixture.h"

#include <lookup-tree.h>

#include <ovcore-classes-accesspoint.h>
#include <ovcore-classes-container.h>
#include <ovcore-classes-interface.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-classes-wirelessdomain.h>
#include <ovcore-nodes-node-flags.h>
#include <ovcore-nodes-node.h>
#include <ovcore-nodes-proxies.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-topology-map-objects.h>
#include <ovcore-topology-neighbors.h>
#include <ovcore-topology-paths.h>

#include <ovsrv-wireless.h>
#include <ovsrvflags.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
// Built once and shared by the tests of the suite, so rights, ports and tables that one test adds
// are still there for the next. A test that needs a user with other rights makes a new one instead
// of changing the reader's view of the hidden objects.
struct Lab
{
   ApiUser reader;
   std::shared_ptr<Container> site;
   std::shared_ptr<Node> sw1, sw2, host, hidden, r1, r2, branch, proxy, ospf, unpolled;
   std::shared_ptr<Subnet> lan;
   std::shared_ptr<WirelessDomain> campus;
   std::shared_ptr<Node> controller, laptop;
   std::shared_ptr<AccessPoint> ap1, ap2;
};

class TopologyApiTest : public RestApiServerTest, protected L2Builders
{
 protected:
   // Static because SetUpTestSuite is, and because GoogleTest makes a new fixture object for each
   // test, which would lose the lab.
   static inline Lab s_lab;

   static void SetUpTestSuite()
   {
      // This function hides the base's, which GoogleTest would then not call by itself; users and
      // objects are made after it has run.
      RestApiServerTest::SetUpTestSuite();
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      Lab &l = s_lab;
      l.reader = NewUser();
      l.site = Insert(std::make_shared<Container>(L"lab"));

      // Layer 2: sw1 - sw2, host behind sw1, hidden behind sw2; ports 1-3.
      l.sw1 = node(L"sw1", NC_IS_BRIDGE);
      l.sw2 = node(L"sw2", NC_IS_BRIDGE);
      l.host = node(L"host", 0);
      l.hidden = node(L"hidden", 0);
      // The low byte of the switch's id goes into the address, so ports with the same index on the
      // two switches get different addresses as long as those bytes differ.
      for (const auto &sw : {l.sw1, l.sw2})
         for (uint32_t ifIndex = 1; ifIndex <= 3; ifIndex++)
            port(sw, ifIndex, Mac(static_cast<uint8_t>(sw->getId()), 0, static_cast<uint8_t>(ifIndex)));
      // These two addresses are used again in the forwarding database test, where they lead back
      // to host and hidden as the owners of the entries.
      port(l.host, 1, Mac(9, 9, 1));
      port(l.hidden, 1, Mac(9, 9, 2));
      // A relation names the local port, the peer and the peer's port, and each link is entered
      // from both ends: port 2 of sw1 leads to port 1 of host, so host's own list says port 1
      // leads to port 2 of sw1.
      neighbors(l.sw1, {relation(1, l.sw2, 1), relation(2, l.host, 1)});
      neighbors(l.sw2, {relation(1, l.sw1, 1), relation(2, l.hidden, 1)});
      neighbors(l.host, {relation(1, l.sw1, 2)});
      neighbors(l.hidden, {relation(1, l.sw2, 2)});
      // A bridge by its flags but given no neighbour list, which makes its layer 2 graph fail with
      // 500.
      l.unpolled = node(L"unpolled switch", NC_IS_SNMP | NC_IS_BRIDGE);

      // Layer 3: r1 and r2 on the lan.
      l.r1 = node(L"r1", NC_IS_ROUTER);
      l.r2 = node(L"r2", NC_IS_ROUTER);
      l.lan = Insert(std::make_shared<Subnet>(L"lan", Address(L"192.0.2.0", 24), 0));
      attach(l.r1, l.lan, 5, L"192.0.2.1");
      attach(l.r2, l.lan, 5, L"192.0.2.2");
      l.ospf = node(L"ospf router", NC_IS_OSPF);

      // The branch reaches its agent through proxy, its ICMP through the
      // hidden host.
      l.branch = node(L"branch", 0);
      l.proxy = node(L"proxy", 0);
      l.branch->setProxy(ProxyKind::AGENT, l.proxy->getId());
      // The reader may read branch but not this proxy, so the internal graph has one proxy to show
      // and one to leave out.
      l.branch->setProxy(ProxyKind::ICMP, l.hidden->getId());

      // Wireless: ap1 and the hidden ap2 under the controller of campus.
      l.campus = Insert(std::make_shared<WirelessDomain>(L"campus"));
      l.controller = node(L"controller", NC_IS_WIFI_CONTROLLER);
      EXPECT_TRUE(NetObj::linkObjects(l.campus, l.controller));
      l.laptop = node(L"laptop", 0);
      // accessPoint reads campus and controller from s_lab, so both must be set by now.
      l.ap1 = accessPoint(L"ap1", 1);
      l.ap2 = accessPoint(L"ap2", 2);
      // The right on campus passes down to what is linked under it: ap1 gets none of its own and
      // is still readable. The explicit 0 on ap2 takes it away again for that one.
      l.campus->setUserAccess(l.reader.id, OBJECT_ACCESS_READ);
      l.ap2->setUserAccess(l.reader.id, 0);
      // The array is created as owner of its elements, so the stations made with new are its to
      // delete. They cover three cases: a readable access point with a known node, a hidden access
      // point, and neither access point nor node.
      auto stations = new ObjectArray<WirelessStationInfo>(3, 1, Ownership::True);
      stations->add(station(Mac(7, 0, 1), l.ap1->getId(), l.laptop->getId(), L"radio0"));
      stations->add(station(Mac(7, 0, 2), l.ap2->getId(), 0, L"radio0"));
      stations->add(station(Mac(7, 0, 3), 0, 0, L""));
      l.controller->setWirelessStations(stations);

      // hidden and r2 are missing from this list, and the tests count on that: with a right for
      // the reader on either, the checks that it is left out would fail.
      for (const auto &readable :
           std::vector<std::shared_ptr<NetObj>>{l.sw1, l.sw2, l.host, l.r1, l.branch, l.proxy, l.ospf, l.unpolled, l.laptop})
         readable->setUserAccess(l.reader.id, OBJECT_ACCESS_READ);
   }

   static void attach(const std::shared_ptr<Node> &router, const std::shared_ptr<Subnet> &subnet, uint32_t ifIndex, const wchar_t *address)
   {
      InetAddressList addresses;
      addresses.add(Address(address, 24));
      auto iface = std::make_shared<Interface>(L"lan", L"lan", L"lan", ifIndex, addresses, 6, 0);
      NetObj::linkObjects(router, iface);
      Insert(iface);
      // Makes the subnet a parent of the router. A right on the subnet then reaches the router
      // too, which the IP graph test uses to make r2 readable.
      NetObj::linkObjects(subnet, router);
   }

   // The number tells the access points apart in every address: for ap1 the object gets Mac(8, 0,
   // 1) and its radio Mac(8, 1, 1), which the API shows as 02:00:00:08:01:01.
   static std::shared_ptr<AccessPoint> accessPoint(const wchar_t *name, uint8_t number)
   {
      Lab &l = s_lab;
      auto ap = Insert(std::make_shared<AccessPoint>(name, number, Mac(8, 0, number)));
      EXPECT_TRUE(NetObj::linkObjects(l.campus, ap));
      ap->attachToDomain(l.campus->getId(), l.controller->getId());
      StructArray<RadioInterfaceInfo> radios;
      RadioInterfaceInfo *radio = radios.addPlaceholder();
      // Clears the new element first, so that the fields not set below are zero instead of
      // whatever the memory held.
      memset(radio, 0, sizeof(*radio));
      radio->index = 1;
      // The limit 64 counts wide characters, not bytes. For ap1 the name becomes "ap1-radio".
      swprintf(radio->name, 64, L"%ls-radio", name);
      memcpy(radio->bssid, Mac(8, 1, number).value(), 6);
      wcscpy(radio->ssid, L"lab");
      radio->band = RADIO_BAND_5_GHZ;
      radio->channel = 36;
      radio->frequency = 5180;
      ap->updateRadioInterfaces(radios);
      return ap;
   }

   static WirelessStationInfo *station(const MacAddress &mac, uint32_t apId, uint32_t nodeId, const wchar_t *radioName)
   {
      auto info = new WirelessStationInfo();
      memset(info, 0, sizeof(*info));
      memcpy(info->macAddr, mac.value(), 6);
      // Has to follow the memset, which would wipe it. A station without a node gets an unset
      // address, and the API shows that as null.
      info->ipAddr = (nodeId != 0) ? Address(L"10.66.0.9") : InetAddress();
      info->rfIndex = 1;
      info->apObjectId = apId;
      info->nodeId = nodeId;
      info->vlan = 12;
      info->rssi = -60;
      wcscpy(info->ssid, L"lab");
      wcscpy(info->rfName, radioName);
      return info;
   }

   // The tail begins with its own slash and may carry a query, as in "/topology/l2?radius=3".
   static std::string path(const std::shared_ptr<NetObj> &object, const char *tail)
   {
      return "/v1/objects/" + std::to_string(object->getId()) + tail;
   }

   static std::set<uint32_t> ObjectIds(const ApiReply &reply)
   {
      // A set, so the order of the objects in the answer does not matter and a repeated one would
      // not show. Without an "objects" array the size is 0 and the set stays empty.
      std::set<uint32_t> ids;
      json_t *objects = json_object_get(reply.json.get(), "objects");
      for (size_t i = 0; i < json_array_size(objects); i++)
         ids.insert(static_cast<uint32_t>(json_integer_value(json_object_get(json_array_get(objects, i), "id"))));
      return ids;
   }

   // Each link as its two ends, the smaller first.
   static std::set<std::pair<uint32_t, uint32_t>> Links(const ApiReply &reply)
   {
      std::set<std::pair<uint32_t, uint32_t>> links;
      json_t *array = json_object_get(reply.json.get(), "links");
      for (size_t i = 0; i < json_array_size(array); i++)
      {
         auto a = static_cast<uint32_t>(json_integer_value(json_object_get(json_array_get(array, i), "object1")));
         auto b = static_cast<uint32_t>(json_integer_value(json_object_get(json_array_get(array, i), "object2")));
         // Which end comes first in the answer is not fixed. With ends 7 and 4 the pair is (4, 7),
         // the same that Link builds for the expected side.
         links.insert({std::min(a, b), std::max(a, b)});
      }
      return links;
   }

   static std::pair<uint32_t, uint32_t> Link(const std::shared_ptr<NetObj> &a, const std::shared_ptr<NetObj> &b)
   {
      return {std::min(a->getId(), b->getId()), std::max(a->getId(), b->getId())};
   }

   static std::set<uint32_t> Ids(std::initializer_list<std::shared_ptr<NetObj>> objects)
   {
      std::set<uint32_t> ids;
      for (const auto &object : objects)
         ids.insert(object->getId());
      return ids;
   }

   static std::string Text(json_t *object, const char *member)
   {
      const char *text = json_string_value(json_object_get(object, member));
      // A member that is missing, null or not a string gives this marker, since a std::string must
      // not be built from a null pointer.
      return (text != nullptr) ? text : "<null>";
   }
   // Jansson gives 0 for a member that is missing, null or not an integer, so a comparison with 0
   // does not tell these apart from a real 0.
   static json_int_t Number(json_t *object, const char *member) { return json_integer_value(json_object_get(object, member)); }
};

TEST_F(TopologyApiTest, GraphsShowOnlyReadableObjectsAndTheLinksBetweenThem)
{
   Lab &l = s_lab;
   // hidden is two links from sw1, by way of sw2, and so well within radius 3. That it is missing
   // comes from the reader's rights, not from the distance.
   ApiReply l2 = Get(l.reader, path(l.sw1, "/topology/l2?radius=3"));
   ASSERT_EQ(l2.status, 200) << l2.body;
   EXPECT_EQ(ObjectIds(l2), Ids({l.sw1, l.sw2, l.host}));
   EXPECT_EQ(Links(l2), (std::set<std::pair<uint32_t, uint32_t>>{Link(l.sw1, l.sw2), Link(l.sw1, l.host)}));
   // Members are checked for presence alone: a JSON null is still an object to Jansson and passes,
   // while an absent member gives a null pointer.
   json_t *link = json_array_get(json_object_get(l2.json.get(), "links"), 0);
   for (const char *member : {"interface1", "interface2", "type", "name", "port1", "port2", "flags"})
      EXPECT_NE(json_object_get(link, member), nullptr) << member;

   // The counter-check: the same request by a user who may read all four objects shows hidden and
   // its link, so the graph does contain them.
   ApiUser owner = NewUser();
   for (const auto &object : std::vector<std::shared_ptr<NetObj>>{l.sw1, l.sw2, l.host, l.hidden})
      object->setUserAccess(owner.id, OBJECT_ACCESS_READ);
   ApiReply whole = Get(owner, path(l.sw1, "/topology/l2?radius=3"));
   EXPECT_EQ(ObjectIds(whole), Ids({l.sw1, l.sw2, l.host, l.hidden}));
   EXPECT_EQ(Links(whole).count(Link(l.sw2, l.hidden)), 1u);

   ApiReply ip = Get(l.reader, path(l.r1, "/topology/ip"));
   ASSERT_EQ(ip.status, 200) << ip.body;
   EXPECT_EQ(ObjectIds(ip).count(l.r1->getId()), 1u);
   EXPECT_EQ(ObjectIds(ip).count(l.r2->getId()), 0u) << "r2 is not readable";
   // A link that still named r2 would give away its id although the object itself was left out.
   for (const auto &ends : Links(ip))
      EXPECT_TRUE((ends.first != l.r2->getId()) && (ends.second != l.r2->getId()));
   // Read on the subnet reaches both routers.
   l.lan->setUserAccess(owner.id, OBJECT_ACCESS_READ);
   // The owner was given no right on r1 itself; the request is admitted by the right on lan alone.
   ApiReply both = Get(owner, path(l.r1, "/topology/ip"));
   EXPECT_EQ(ObjectIds(both).count(l.r2->getId()), 1u) << "the same graph, r2 readable";
   EXPECT_GT(Links(both).size(), Links(ip).size());

   ApiReply internal = Get(l.reader, path(l.branch, "/topology/internal"));
   ASSERT_EQ(internal.status, 200) << internal.body;
   EXPECT_EQ(ObjectIds(internal).count(l.proxy->getId()), 1u);
   EXPECT_EQ(ObjectIds(internal).count(l.hidden->getId()), 0u) << "the ICMP proxy is hidden";
   EXPECT_EQ(Links(internal).count(Link(l.branch, l.proxy)), 1u);

   ApiReply ospf = Get(l.reader, path(l.ospf, "/topology/ospf"));
   ASSERT_EQ(ospf.status, 200) << ospf.body;
   // A router without OSPF neighbours is still a graph, of one object, and not the 500 that a node
   // without the OSPF flag gets in the next test.
   EXPECT_EQ(ObjectIds(ospf), Ids({l.ospf}));
}

TEST_F(TopologyApiTest, RequestsOnTheWrongObjectOrWithoutDataAreRefused)
{
   Lab &l = s_lab;
   ApiUser stranger = NewUser();
   // The rows go from the id to the data: id 0 is malformed (400), an unknown id is 404, an object
   // the user may not read 403, a readable object of the wrong class 400 with a reason, and a
   // graph that cannot be built 500. A row with a blank reason also requires an empty body.
   struct Case
   {
      const ApiUser *user;
      std::string path;
      int status;
      const char *reason;
   } cases[] = {
       {&l.reader, "/v1/objects/0/topology/l2", 400, ""},
       {&l.reader, "/v1/objects/99999999/arp-cache", 404, ""},
       {&stranger, path(l.sw1, "/topology/l2"), 403, ""},
       {&stranger, path(l.sw1, "/switch-forwarding-database"), 403, ""},
       {&stranger, path(l.campus, "/wireless/stations"), 403, ""},
       {&l.reader, path(l.site, "/topology/l2"), 400, "Object is not a node"},
       {&l.reader, path(l.site, "/routing-table"), 400, "Object is not a node"},
       {&l.reader, path(l.campus, "/topology/ip"), 400, "Object is not a node"},
       {&l.reader, path(l.site, "/topology/internal"), 400, "Object is not a data collection target"},
       {&l.reader, path(l.site, "/wireless/radios"), 400, "Object is not a node, access point, or wireless domain"},
       {&l.reader, path(l.site, "/wireless/stations"), 400, "Object is not a node, access point, or wireless domain"},
       {&l.reader, path(l.unpolled, "/topology/l2"), 500, "Unable to build L2 topology"},
       {&l.reader, path(l.sw1, "/topology/ospf"), 500, "Unable to build OSPF topology"},
   };
   // Must come before the loop sends the requests. Without this right the rows on site would be
   // refused for access, as the stranger's are, and not reach the check of the class.
   l.site->setUserAccess(l.reader.id, OBJECT_ACCESS_READ);
   for (const Case &c : cases)
   {
      ApiReply reply = Get(*c.user, c.path);
      EXPECT_EQ(reply.status, c.status) << c.path;
      EXPECT_EQ(Reason(reply), c.reason) << c.path;
      if (*c.reason == 0)
         EXPECT_TRUE(reply.body.empty()) << c.path;
   }
}

TEST_F(TopologyApiTest, ForwardingDatabaseNamesAggregatedPortsAfterTheAggregateAndHidesUnreadableOwners)
{
   Lab &l = s_lab;
   // Port 10 of sw2 becomes a member of ae0, which has index 100. Both stay on the shared switch
   // after this test.
   auto aggregate = std::make_shared<Interface>(L"ae0", L"ae0", L"ae0", 100, InetAddressList(), 161, 0);
   NetObj::linkObjects(l.sw2, aggregate);
   Insert(aggregate);
   port(l.sw2, 10, Mac(6, 0, 10))->setParentInterfaceId(aggregate->getId());
   StructArray<ForwardingDatabaseEntry> rows;
   struct Row
   {
      MacAddress mac;
      uint32_t ifIndex;
      // One row for each outcome: host's address on the aggregated port, hidden's on the plain
      // port 2, and an address nobody has on a port that does not exist. Types 3, 5 and 4 must
      // read Dynamic, Static and Unknown.
      uint16_t type;
   } given[] = {{Mac(9, 9, 1), 10, 3}, {Mac(9, 9, 2), 2, 5}, {Mac(9, 9, 3), 77, 4}};
   for (const Row &row : given)
   {
      ForwardingDatabaseEntry *entry = rows.addPlaceholder();
      memset(entry, 0, sizeof(*entry));
      entry->macAddr = row.mac;
      entry->ifIndex = row.ifIndex;
      // Kept apart from the interface index, so that an answer mixing up the two would show: index
      // 10 goes with bridge port 1010.
      entry->bridgePort = row.ifIndex + 1000;
      entry->vlanId = 42;
      entry->type = row.type;
   }
   // Asked before the table is set in the next step: a switch without one answers with an empty
   // list, not with an error.
   EXPECT_EQ(Get(l.reader, path(l.sw2, "/switch-forwarding-database")).body, R"({"timestamp": null, "entries": []})");
   l.sw2->setSwitchForwardingDatabase(std::make_shared<ForwardingDatabase>(l.sw2->getId(), rows, nullptr));

   ApiReply reply = Get(l.reader, path(l.sw2, "/switch-forwarding-database"));
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_TRUE(json_is_string(json_object_get(reply.json.get(), "timestamp")));
   json_t *entries = json_object_get(reply.json.get(), "entries");
   ASSERT_EQ(json_array_size(entries), 3u);
   json_t *onMember = json_array_get(entries, 0); // sorted by address
   EXPECT_EQ(Text(onMember, "macAddress"), "02:00:00:09:09:01");
   EXPECT_EQ(Text(onMember, "interfaceName"), "ae0");
   // Just the name is taken from the aggregate; the index remains that of the member port, 10 and
   // not 100.
   EXPECT_EQ(Number(onMember, "interfaceIndex"), 10);
   EXPECT_EQ(Number(onMember, "bridgePort"), 1010);
   EXPECT_EQ(Number(onMember, "vlanId"), 42);
   EXPECT_EQ(Number(onMember, "nodeId"), l.host->getId());
   EXPECT_EQ(Text(onMember, "nodeName"), "host");
   EXPECT_EQ(Text(onMember, "typeText"), "Dynamic");
   EXPECT_TRUE(json_is_null(json_object_get(onMember, "vendor")));
   // The row itself stays, with its address and port. Only the owner is withheld, and it looks the
   // same as an address whose owner is unknown.
   json_t *ofHidden = json_array_get(entries, 1);
   EXPECT_EQ(Text(ofHidden, "interfaceName"), "sw2/2");
   EXPECT_EQ(Number(ofHidden, "nodeId"), 0) << "the owner is hidden";
   EXPECT_TRUE(json_is_null(json_object_get(ofHidden, "nodeName")));
   EXPECT_EQ(Text(ofHidden, "typeText"), "Static");
   json_t *unknown = json_array_get(entries, 2);
   EXPECT_TRUE(json_is_null(json_object_get(unknown, "interfaceName"))) << "no such port";
   EXPECT_EQ(Number(unknown, "type"), 4);
   EXPECT_EQ(Text(unknown, "typeText"), "Unknown");
}

TEST_F(TopologyApiTest, WirelessTablesHideWhatTheUserMayNotRead)
{
   Lab &l = s_lab;
   ApiReply radios = Get(l.reader, path(l.campus, "/wireless/radios"));
   ASSERT_EQ(radios.status, 200) << radios.body;
   json_t *entries = json_object_get(radios.json.get(), "entries");
   ASSERT_EQ(json_array_size(entries), 1u) << "ap2 is hidden, the controller reports none";
   json_t *radio = json_array_get(entries, 0);
   EXPECT_EQ(Text(radio, "name"), "ap1-radio");
   EXPECT_EQ(Text(radio, "bssid"), "02:00:00:08:01:01");
   EXPECT_EQ(Number(radio, "ownerId"), l.ap1->getId());
   EXPECT_EQ(Text(radio, "ownerName"), "ap1");
   EXPECT_TRUE(json_is_null(json_object_get(radio, "vendor")));
   EXPECT_EQ(Number(radio, "channel"), 36);
   EXPECT_EQ(json_array_size(json_object_get(Get(l.reader, path(l.ap1, "/wireless/radios")).json.get(), "entries")), 1u);
   // The controller is readable through campus at this point; its own right is set further down.
   EXPECT_EQ(Get(l.reader, path(l.controller, "/wireless/radios")).body, R"({"entries": []})");

   // The domain drops the station on hidden ap2 altogether, while the controller keeps it with
   // access point 0. The third station has 0 in both lists because it has no access point. The
   // vectors are compared in order, so the order of the answer counts too.
   struct Case
   {
      std::shared_ptr<NetObj> object;
      std::vector<std::string> macs;
      std::vector<json_int_t> accessPoints;
   } cases[] = {
       {l.campus, {"02:00:00:07:00:01", "02:00:00:07:00:03"}, {static_cast<json_int_t>(l.ap1->getId()), 0}},
       {l.controller, {"02:00:00:07:00:01", "02:00:00:07:00:02", "02:00:00:07:00:03"}, {static_cast<json_int_t>(l.ap1->getId()), 0, 0}},
       {l.ap1, {"02:00:00:07:00:01"}, {static_cast<json_int_t>(l.ap1->getId())}},
   };
   l.controller->setUserAccess(l.reader.id, OBJECT_ACCESS_READ);
   for (const Case &c : cases)
   {
      ApiReply reply = Get(l.reader, path(c.object, "/wireless/stations"));
      ASSERT_EQ(reply.status, 200) << c.object->getName() << " " << reply.body;
      json_t *stations = json_object_get(reply.json.get(), "entries");
      std::vector<std::string> macs;
      std::vector<json_int_t> accessPoints;
      for (size_t i = 0; i < json_array_size(stations); i++)
      {
         json_t *station = json_array_get(stations, i);
         macs.push_back(Text(station, "macAddress"));
         accessPoints.push_back(Number(station, "accessPointId"));
         // An id withheld as 0 must not come with the name of the access point.
         if (Number(station, "accessPointId") == 0)
            EXPECT_TRUE(json_is_null(json_object_get(station, "accessPointName")));
      }
      EXPECT_EQ(macs, c.macs) << c.object->getName();
      EXPECT_EQ(accessPoints, c.accessPoints) << c.object->getName();
   }

   ApiReply domainStations = Get(l.reader, path(l.campus, "/wireless/stations"));
   // Points into domainStations and is valid while that reply lives.
   json_t *first = json_array_get(json_object_get(domainStations.json.get(), "entries"), 0);
   EXPECT_EQ(Text(first, "accessPointName"), "ap1");
   EXPECT_EQ(Number(first, "nodeId"), l.laptop->getId());
   EXPECT_EQ(Text(first, "nodeName"), "laptop");
   EXPECT_EQ(Text(json_object_get(first, "ipAddress"), "address"), "10.66.0.9");
   EXPECT_EQ(Text(first, "radioName"), "radio0");
   EXPECT_EQ(Text(first, "ssid"), "lab");
   EXPECT_EQ(Number(first, "vlan"), 12);
   EXPECT_EQ(Number(first, "rssi"), -60);
   // Index 1 holds the third station made in the setup, since the second is left out for the
   // domain. It has neither address nor node.
   json_t *last = json_array_get(json_object_get(domainStations.json.get(), "entries"), 1);
   EXPECT_TRUE(json_is_null(json_object_get(last, "ipAddress")));
   EXPECT_TRUE(json_is_null(json_object_get(last, "radioName")));
   EXPECT_EQ(Number(last, "nodeId"), 0);
}
} // namespace
