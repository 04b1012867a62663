// The object graph's tests: links found again between the same ends update rather than add, an
// interface carries one ordinary link, merges update links without interfaces in their own
// orientation, connected parts are found, and the message form carries every link field.
#include "ovcore-topology-map-objects.h"

#include <ovcp-fields.h>
#include <ovcp.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Identifiers are added one by one in the order given, repeats included, so a test can hand over
// an unsorted list and see what addObject makes of it.
NetworkMapObjectList Graph(std::initializer_list<uint32_t> ids)
{
   NetworkMapObjectList graph;
   for (uint32_t id : ids)
      graph.addObject(id);
   return graph;
}

// Copying into a vector lets EXPECT_EQ compare the whole sequence, order and repeats included, and
// print both sides when they differ.
std::vector<uint32_t> Ids(const IntegerArray<uint32_t> &array)
{
   return std::vector<uint32_t>(array.begin(), array.end());
}
} // namespace

TEST(MapObjects, ObjectsStaySortedAndUnique)
{
   // 0xFFFFFFF0 would be negative as a signed 32-bit number and sort before 10; the expected order
   // puts it last, so identifiers must be compared as unsigned. The second 10 must leave no trace.
   NetworkMapObjectList graph = Graph({30, 10, 0xFFFFFFF0u, 20, 10});
   EXPECT_EQ((std::vector<uint32_t>{10, 20, 30, 0xFFFFFFF0u}), Ids(graph.getObjects()));
   EXPECT_TRUE(graph.isObjectExist(0xFFFFFFF0u));
   EXPECT_FALSE(graph.isObjectExist(15));
}

TEST(MapObjects, LinkingUpdatesTheLinkFoundAgainWithEachNameAtItsOwnObject)
{
   NetworkMapObjectList graph = Graph({1, 2});
   // Both ends have to be on the graph already. This call must leave nothing behind, so that the
   // single link counted further down can only come from the next two calls.
   graph.linkObjects(1, 11, L"eth0", 3, 0, nullptr, L"x", LINK_TYPE_NORMAL);
   EXPECT_TRUE(graph.getLinks().empty()) << "object 3 is not on the graph";

   graph.linkObjects(1, 11, L"eth0", 2, 21, L"ge1", L"uplink", LINK_TYPE_NORMAL);
   // The ends are given the other way round, yet this is the link stored as 1/11 to 2/21. "ge1/1"
   // belongs to object 2 and so lands in connectorName2, the null for object 1 leaves "eth0"
   // alone, and the VPN type is ignored.
   graph.linkObjects(2, 21, L"ge1/1", 1, 11, nullptr, nullptr, LINK_TYPE_VPN);
   ASSERT_EQ(1u, graph.getLinks().size());
   // This is a reference to the stored link, not a copy, so the checks after the last linkObjects
   // call see what that call changed.
   const ObjLink &link = graph.getLinks()[0];
   EXPECT_EQ(1u, link.object1);
   EXPECT_STREQ(L"eth0", link.connectorName1.cstr());
   EXPECT_STREQ(L"ge1/1", link.connectorName2.cstr()) << "the reversed call names object 2's end";
   EXPECT_STREQ(L"uplink", link.name.cstr()) << "a null name keeps the earlier one";
   EXPECT_EQ(LINK_TYPE_NORMAL, link.type) << "linking again never changes the type";

   // A connector name of 200 characters is cut to MAX_CONNECTOR_NAME_LENGTH. The length check
   // works only while that constant is not above 200.
   graph.linkObjects(1, 11, std::wstring(200, L'p').c_str(), 2, 21, nullptr, L"core", LINK_TYPE_NORMAL);
   EXPECT_STREQ(L"core", link.name.cstr());
   EXPECT_EQ(static_cast<size_t>(MAX_CONNECTOR_NAME_LENGTH), link.connectorName1.length());
}

TEST(MapObjects, AnInterfaceCarriesOneOrdinaryLinkUnlessDuplicatesAreKept)
{
   // The second call shares interface 11 of object 1 with the first but leads to another object;
   // the third repeats the first link's ends with another type. Without duplicates one link is
   // left after all three, with them each call adds its own. Only the number is checked, not which
   // ends the remaining link has.
   for (bool keepDuplicates : {false, true})
   {
      NetworkMapObjectList graph = Graph({1, 2, 3});
      graph.setAllowDuplicateLinks(keepDuplicates);
      graph.linkObjects(1, 11, nullptr, 2, 21, nullptr, nullptr, LINK_TYPE_NORMAL);
      graph.linkObjects(1, 11, nullptr, 3, 31, nullptr, nullptr, LINK_TYPE_NORMAL);
      graph.linkObjects(1, 11, nullptr, 2, 21, nullptr, nullptr, LINK_TYPE_AGENT_PROXY);
      EXPECT_EQ(keepDuplicates ? 3u : 1u, graph.getLinks().size()) << "keep duplicates " << keepDuplicates;
   }
}

TEST(MapObjects, GetLinkMatchesInterfacesEitherWayRound)
{
   NetworkMapObjectList graph = Graph({1, 2});
   graph.linkObjects(1, 11, nullptr, 2, 21, nullptr, nullptr, LINK_TYPE_NORMAL);
   // The probe's type is not set before the first lookup, so that lookup also relies on a new
   // ObjLink having the type LINK_TYPE_NORMAL. Type is part of the match: the same ends asked for
   // as VPN find nothing.
   ObjLink probe;
   probe.object1 = 2;
   probe.interface1 = 21;
   probe.object2 = 1;
   probe.interface2 = 11;
   EXPECT_NE(nullptr, graph.getLink(probe));
   probe.type = LINK_TYPE_VPN;
   EXPECT_EQ(nullptr, graph.getLink(probe));
   probe.type = LINK_TYPE_NORMAL;
   // The type is put back first, so the cleared interfaces are the only reason left for the lookup
   // to fail.
   probe.interface1 = probe.interface2 = 0;
   EXPECT_EQ(nullptr, graph.getLink(probe)) << "a probe without interfaces finds only links without them";
}

TEST(MapObjects, MergeUpdatesLinksWithoutInterfacesAndAppendsTheRest)
{
   NetworkMapObjectList target = Graph({1, 2});
   target.linkObjects(1, 0, nullptr, 2, 0, nullptr, L"old", LINK_TYPE_NORMAL);
   // This link joins the same two objects but has interfaces, so the merge must pass it over and
   // update the first one.
   target.linkObjects(1, 12, nullptr, 2, 22, nullptr, nullptr, LINK_TYPE_AGENT_TUNNEL);

   NetworkMapObjectList source = Graph({2, 1, 5});
   source.linkObjects(2, 21, L"ge1", 1, 11, L"eth0", L"new", LINK_TYPE_NORMAL);
   // The first merge finds the link without interfaces and fills it in, turning the source's 2/21
   // to 1/11 into 1/11 to 2/21. By the second merge that link has interfaces and no longer
   // qualifies, so the source link is appended: two links become three.
   target.merge(source);
   target.merge(source);
   EXPECT_EQ((std::vector<uint32_t>{1, 2, 5}), Ids(target.getObjects()));
   ASSERT_EQ(3u, target.getLinks().size()) << "the second merge finds the updated link no more: it has interfaces";
   const ObjLink &updated = target.getLinks()[0];
   EXPECT_EQ(1u, updated.object1) << "the stored orientation stays";
   EXPECT_EQ(11u, updated.interface1);
   EXPECT_EQ(21u, updated.interface2);
   EXPECT_STREQ(L"eth0", updated.connectorName1.cstr());
   EXPECT_STREQ(L"ge1", updated.connectorName2.cstr());
   EXPECT_STREQ(L"new", updated.name.cstr());
   EXPECT_EQ(2u, target.getLinks()[2].object1) << "appended as the source has it";

   NetworkMapObjectList keeping = Graph({1, 2});
   keeping.setAllowDuplicateLinks(true);
   NetworkMapObjectList plain = Graph({1, 2});
   plain.linkObjects(1, 0, nullptr, 2, 0, nullptr, nullptr, LINK_TYPE_NORMAL);
   // Merging takes over the permission to keep duplicates, even from a list without links. The
   // merge after it, from an empty list that lacks the permission, must not take it away again.
   plain.merge(keeping);
   plain.merge(Graph({}));
   EXPECT_TRUE(plain.isAllowDuplicateLinks());
   NetworkMapObjectList again = Graph({1, 2});
   again.linkObjects(1, 0, nullptr, 2, 0, nullptr, nullptr, LINK_TYPE_NORMAL);
   // Neither link has interfaces, so without the permission this merge would update the one
   // already there. With it the count goes from one to two.
   plain.merge(again);
   EXPECT_EQ(2u, plain.getLinks().size()) << "a list that keeps duplicates appends";
}

TEST(MapObjects, UnconnectedSetsAreTheConnectedPartsInOrderOfFirstAppearance)
{
   struct Case
   {
      const char *what;
      std::vector<std::pair<uint32_t, uint32_t>> links;
      std::vector<std::vector<uint32_t>> sets;
   };
   // Every case has objects 1 to 5, and an object without links forms a set of its own. In the
   // bridge case the set lists 2 and 3 twice, six entries for four objects, so the size of a set
   // is not its number of objects.
   const Case cases[] = {
       {"two pairs", {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}, {5}}},
       {"a bridge joins them", {{1, 2}, {3, 4}, {2, 3}}, {{1, 2, 2, 3, 3, 4}, {5}}},
       {"no links", {}, {{1}, {2}, {3}, {4}, {5}}},
   };
   for (const Case &c : cases)
   {
      NetworkMapObjectList graph = Graph({1, 2, 3, 4, 5});
      for (auto [a, b] : c.links)
         graph.linkObjects(a, 0, nullptr, b, 0, nullptr, nullptr, LINK_TYPE_NORMAL);
      std::vector<std::vector<uint32_t>> sets;
      for (const IntegerArray<uint32_t> &set : graph.getUnconnectedSets())
         sets.push_back(Ids(set));
      EXPECT_EQ(c.sets, sets) << c.what;
   }
   EXPECT_TRUE(Graph({}).getUnconnectedSets().empty());
}

TEST(MapObjects, RemovingAnObjectDropsItsLinksFilteringDoesNot)
{
   NetworkMapObjectList graph = Graph({1, 2, 3});
   graph.linkObjects(1, 0, nullptr, 2, 0, nullptr, nullptr, LINK_TYPE_NORMAL);
   graph.linkObjects(2, 0, nullptr, 3, 0, nullptr, nullptr, LINK_TYPE_NORMAL);
   // The callback returns true for the objects to keep. Object 3 goes, but the link from 2 to 3
   // stays and now names an object that is not on the graph.
   graph.filterObjects([](uint32_t id, void *) { return id != 3; }, nullptr);
   EXPECT_EQ((std::vector<uint32_t>{1, 2}), Ids(graph.getObjects()));
   EXPECT_EQ(2u, graph.getLinks().size());
   // Only the link from 1 to 2 goes with object 1; the one from 2 to 3 survives although 3 was
   // filtered out before. Removing 42, which was never added, changes nothing.
   graph.removeObject(1);
   graph.removeObject(42);
   EXPECT_EQ((std::vector<uint32_t>{2}), Ids(graph.getObjects()));
   ASSERT_EQ(1u, graph.getLinks().size());
   EXPECT_EQ(3u, graph.getLinks()[0].object2);
   graph.clear();
   EXPECT_EQ(0, graph.getObjectCount());
   EXPECT_TRUE(graph.getLinks().empty());
}

TEST(MapObjects, LinkUpdateTurnsTheOtherLinksEndsRoundWhenItIsReversed)
{
   ObjLink stored;
   stored.object1 = 1;
   stored.object2 = 2;
   ObjLink other;
   other.object1 = 2;
   other.interface1 = 21;
   other.connectorName1 = String(L"ge1");
   other.object2 = 1;
   other.interface2 = 11;
   other.type = LINK_TYPE_SNMP_PROXY;
   other.flags = 0x10;
   // The other link starts at object 2, which is the second end here, so its interface 21 and name
   // "ge1" go to end 2 and its interface 11 to end 1. Unlike linking again on a graph, update also
   // takes over the type.
   stored.update(other);
   EXPECT_EQ(11u, stored.interface1);
   EXPECT_EQ(21u, stored.interface2);
   EXPECT_STREQ(L"ge1", stored.connectorName2.cstr());
   EXPECT_EQ(0x10u, stored.flags);
   EXPECT_EQ(LINK_TYPE_SNMP_PROXY, stored.type);
   // A swap moves the object, its interface and its connector name together, so "ge1" stays with
   // object 2.
   stored.swap();
   EXPECT_EQ(2u, stored.object1);
   EXPECT_EQ(21u, stored.interface1);
   EXPECT_STREQ(L"ge1", stored.connectorName1.cstr());
}

TEST(MapObjects, TheMessageCarriesObjectsAndEveryLinkField)
{
   // The objects were added as 7, 3 and are sent sorted as 3, 7, while the link keeps the
   // direction in which it was made, from 7 to 3.
   NetworkMapObjectList graph = Graph({7, 3});
   graph.linkObjects(7, 71, L"p7", 3, 31, L"p3", L"wifi", LINK_TYPE_WIRELESS);
   OVCPMessage msg;
   graph.createMessage(&msg);
   EXPECT_EQ(2u, msg.getFieldAsUInt32(VID_NUM_OBJECTS));
   uint32_t ids[2] = {};
   ASSERT_EQ(2u, msg.getFieldAsInt32Array(VID_OBJECT_LIST, 2, ids));
   EXPECT_EQ(3u, ids[0]);
   EXPECT_EQ(7u, ids[1]);
   ASSERT_EQ(1u, msg.getFieldAsUInt32(VID_NUM_LINKS));
   // One link's fields start at VID_LIST_BASE: the two objects, the type as a 16-bit number, the
   // two connector names and the link name, then the interfaces at offsets 7 and 8. A reader of
   // the message depends on these offsets.
   EXPECT_EQ(7u, msg.getFieldAsUInt32(VID_LIST_BASE));
   EXPECT_EQ(3u, msg.getFieldAsUInt32(VID_LIST_BASE + 1));
   EXPECT_EQ(LINK_TYPE_WIRELESS, msg.getFieldAsInt16(VID_LIST_BASE + 2));
   wchar_t text[32];
   EXPECT_STREQ(L"p7", msg.getFieldAsString(VID_LIST_BASE + 3, text, 32));
   EXPECT_STREQ(L"p3", msg.getFieldAsString(VID_LIST_BASE + 4, text, 32));
   EXPECT_STREQ(L"wifi", msg.getFieldAsString(VID_LIST_BASE + 5, text, 32));
   EXPECT_EQ(71u, msg.getFieldAsUInt32(VID_LIST_BASE + 7));
   EXPECT_EQ(31u, msg.getFieldAsUInt32(VID_LIST_BASE + 8));

   // Without objects the list field is left out altogether instead of being sent empty, so a
   // reader has to go by the count.
   OVCPMessage empty;
   Graph({}).createMessage(&empty);
   EXPECT_EQ(0u, empty.getFieldAsUInt32(VID_NUM_OBJECTS));
   EXPECT_FALSE(empty.isFieldExist(VID_OBJECT_LIST));
}
