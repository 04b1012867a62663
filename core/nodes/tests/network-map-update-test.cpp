// The network map update over switches given neighbour lists as the
// topology poll leaves them: maps from seeds (a node, a rack, an unknown
// identifier), a seed that cannot give topology keeping the old content, a
// hybrid map whose two layer-2 islands are joined through the IP
// topology, objects that come back to their old place, client changes
// made inside the update's window kept, link colour and styling scripts
// (colour, width and data sources set from a script),
// traffic data sources, and the map's automatic binding.
#include "classes/network-map-work.h"
#include "kernel/config-internal.h"
#include "l2-world.h"
#include "wait-until.h"

#include <ovcore-business-rack.h>
#include <ovcore-classes-networkmap.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>
#include <ovcore-topology-networkmap-link-container.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsl-library.h>

#include <jansson.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace
{
// Bit values for the automatic binding flags: 1 adds the map to matching objects, and 3 sets a
// second bit that also takes it away from objects that no longer match.
constexpr uint32_t BIND_ONLY = 1;
constexpr uint32_t BIND_AND_UNBIND = 3;

// Tests change the neighbour lists, run an update and then read a copy of the map's content.
// Nodes, ports and lists are built anew for each test, while the edit hook is static and has to be
// reset by hand.
class MapUpdate : public L2World
{
 protected:
   // s1 - s2 - s3 in a line over ports 1 and 2; h is an end node.
   void SetUp() override
   {
      L2World::SetUp();
      // Without a database only the cache answers.
      ConfigCache().store(L"Topology.DefaultDiscoveryRadius", L"5");
      s1 = node(L"s1", NC_IS_BRIDGE);
      s2 = node(L"s2", NC_IS_BRIDGE);
      s3 = node(L"s3", NC_IS_BRIDGE);
      h = node(L"h", 0);
      // The MAC address combines the node identifier and the interface index, which keeps the
      // ports apart. Interfaces are stored in index order, so ports[id][0] is interface 1 and
      // ports[id][1] is interface 2.
      for (const auto &sw : {s1, s2, s3})
         for (uint32_t ifIndex = 1; ifIndex <= 2; ifIndex++)
            ports[sw->getId()].push_back(port(sw, ifIndex, Mac(static_cast<uint8_t>(sw->getId()), 1, static_cast<uint8_t>(ifIndex))));
      connectLine();
   }

   // The hook and the stored edit outlive the fixture. If no update has used them up, they would
   // otherwise run inside the update of a later test.
   void TearDown() override
   {
      g_beforeMapUpdateInstall = nullptr;
      s_edit = nullptr;
      L2World::TearDown();
   }

   // Each link is reported from both ends: port 1 of s1 meets port 1 of s2, and port 2 of s2 meets
   // port 1 of s3. Tests cut s3 off by replacing the list of s2 alone, and call this again to
   // restore the line.
   void connectLine()
   {
      neighbors(s1, {relation(1, s2, 1)});
      neighbors(s2, {relation(1, s1, 1), relation(2, s3, 1)});
      neighbors(s3, {relation(1, s2, 2)});
   }

   std::shared_ptr<NetworkMap> map(int type, std::initializer_list<uint32_t> seeds)
   {
      IntegerArray<uint32_t> ids;
      for (uint32_t id : seeds)
         ids.add(id);
      auto m = Insert(std::make_shared<NetworkMap>(type, ids));
      m->setName(L"lab map");
      return m;
   }

   // The registered poller is owned here and released on return. Tests inspect the content
   // straight after the call.
   static void update(const std::shared_ptr<NetworkMap> &m)
   {
      std::unique_ptr<PollerInfo> poller(RegisterPoller(PollType::MAP_UPDATE, m));
      m->mapUpdatePoll(poller.get(), nullptr, 0);
   }

   // Elements that are not objects are skipped. As a set, the result cannot show an object drawn
   // twice.
   static std::set<uint32_t> objectsOn(const NetworkMap &m)
   {
      std::set<uint32_t> ids;
      NetworkMapContent content = m.getContent();
      for (const auto &element : content.elements)
         if (auto *object = dynamic_cast<const NetworkMapObject *>(element.get()))
            ids.insert(object->getObjectId());
      return ids;
   }

   // Returns null if the object is not on the map. The pointer refers to an element held by the
   // content passed in, so that content must stay alive while it is used; a temporary lasts only
   // to the end of its statement.
   static const NetworkMapObject *elementOf(const NetworkMapContent &content, uint32_t objectId)
   {
      for (const auto &element : content.elements)
         if (auto *object = dynamic_cast<const NetworkMapObject *>(element.get()))
            if (object->getObjectId() == objectId)
               return object;
      return nullptr;
   }

   // A client moving one element, as its message does.
   static void moveElement(NetworkMap &m, uint32_t elementId, int32_t x, int32_t y)
   {
      OVCPMessage msg;
      msg.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(1));
      msg.setField(VID_LIST_BASE, elementId);
      msg.setField(VID_LIST_BASE + 1, static_cast<int16_t>(MAP_ELEMENT_OBJECT));
      msg.setField(VID_LIST_BASE + 2, x);
      msg.setField(VID_LIST_BASE + 3, y);
      // A link count of zero makes this a message about elements only; setLinkConfig does the
      // reverse.
      msg.setField(VID_NUM_LINKS, static_cast<uint32_t>(0));
      m.updateObjectLocation(msg);
   }

   // A client routing one link, as its message does.
   static void setLinkConfig(NetworkMap &m, uint32_t linkId, const wchar_t *config)
   {
      OVCPMessage msg;
      msg.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(0));
      msg.setField(VID_NUM_LINKS, static_cast<uint32_t>(1));
      msg.setField(MAP_LINK_MESSAGE_BASE, linkId);
      msg.setField(MAP_LINK_MESSAGE_BASE + 11, config);
      m.updateObjectLocation(msg);
   }

   // Runs once, inside the next window between an update's work and its
   // install.
   static void editInsideWindow(std::function<void(NetworkMap *)> edit)
   {
      s_edit = std::move(edit);
      // The lambda captures nothing, so the edit reaches it through the static member.
      g_beforeMapUpdateInstall = [](NetworkMap *m)
      {
         // The edit is taken out and both statics are cleared before it runs, so it happens once
         // even if a single update opens several windows. The explicit null matters because a
         // moved-from std::function has an unspecified state.
         auto edit = std::move(s_edit);
         s_edit = nullptr;
         g_beforeMapUpdateInstall = nullptr;
         if (edit)
            edit(m);
      };
   }

   // Returns a new reference that the caller must release with json_decref. The UTF-8 copy is
   // freed here, since the parsed tree does not depend on it.
   static json_t *configOf(const NetworkMapLink &link)
   {
      char *utf8 = link.config.getUTF8String();
      json_t *config = json_loads(utf8, 0, nullptr);
      MemFree(utf8);
      return config;
   }

   // The end node h is left out: no neighbour list mentions it, so it gets onto a map only when a
   // test adds it.
   std::set<uint32_t> line() const { return {s1->getId(), s2->getId(), s3->getId()}; }

   static std::function<void(NetworkMap *)> s_edit;
   std::shared_ptr<Node> s1, s2, s3, h;
   std::map<uint32_t, std::vector<std::shared_ptr<Interface>>> ports;
};

std::function<void(NetworkMap *)> MapUpdate::s_edit;

TEST_F(MapUpdate, ALayerTwoMapFollowsItsSeeds)
{
   auto rack = Insert(std::make_shared<Rack>(L"rack", 0, 0, 0));
   // The rack holds the middle switch, so the third case must follow the line in both directions.
   // The rack itself is not expected on the map.
   NetObj::linkObjects(rack, s2);
   struct Case
   {
      const char *seeds;
      std::initializer_list<uint32_t> ids;
   };
   const Case cases[] = {
       {"a node", {s1->getId()}},
       {"an unknown identifier before a node", {987654u, s3->getId()}},
       {"a rack holding a node", {rack->getId()}},
   };
   for (const Case &c : cases)
   {
      auto m = map(MAP_TYPE_LAYER2_TOPOLOGY, c.ids);
      update(m);
      EXPECT_EQ(objectsOn(*m), line()) << c.seeds;
      EXPECT_FALSE(m->isUpdateFailed()) << c.seeds;
      NetworkMapContent first = m->getContent();
      // Each link is reported by both of its ends, yet the three switches must give two links, not
      // four. The size is asserted because the loop further down indexes both lists together.
      ASSERT_EQ(first.links.size(), 2u) << c.seeds;
      for (const NetworkMapLink &link : first.links)
         EXPECT_EQ(link.flags, static_cast<uint32_t>(MAP_LINK_AUTO_GENERATED)) << c.seeds;

      update(m);
      NetworkMapContent second = m->getContent();
      ASSERT_EQ(second.links.size(), 2u) << c.seeds << ": a second update draws nothing twice";
      // Equal identifiers show that the links were kept, not deleted and drawn again.
      for (size_t i = 0; i < first.links.size(); i++)
         EXPECT_EQ(second.links[i].id, first.links[i].id) << c.seeds;
      // This is interface 2 of s2, one end of the s2 - s3 link. After two updates its count must
      // still be 1.
      EXPECT_EQ(m->getObjectReferenceCount(ports[s2->getId()][1]->getId()), 1u) << c.seeds << ": each link interface counted once";
   }
}

TEST_F(MapUpdate, ASeedWithoutTopologyKeepsTheContentUntilItHasOne)
{
   // An SNMP switch whose topology poll has left no neighbour list.
   auto s4 = node(L"s4", NC_IS_BRIDGE | NC_IS_SNMP);
   // An empty list is a valid answer and gives a map with s4 standing alone. A null list, set
   // further down, means that there is no topology to give.
   neighbors(s4, {});
   auto m = map(MAP_TYPE_LAYER2_TOPOLOGY, {s1->getId(), s4->getId()});
   update(m);
   std::set<uint32_t> all = line();
   all.insert(s4->getId());
   ASSERT_EQ(objectsOn(*m), all);

   s4->setLinkLayerNeighbors(nullptr);
   // This cuts s3 off in the same step in which s4 loses its list. Since s3 is still expected
   // afterwards, the test also shows that a failed update installs no part of its result.
   neighbors(s2, {relation(1, s1, 1)});
   update(m);
   EXPECT_TRUE(m->isUpdateFailed());
   EXPECT_EQ(objectsOn(*m), all) << "the old content stays";

   neighbors(s4, {});
   // The change to s2 was held back by the failure and takes effect now, so s3 disappears at the
   // same time as the failure flag.
   update(m);
   EXPECT_FALSE(m->isUpdateFailed()) << "the next successful update clears the failure";
   EXPECT_EQ(objectsOn(*m), (std::set<uint32_t>{s1->getId(), s2->getId(), s4->getId()}));
}

TEST_F(MapUpdate, AReturningObjectTakesItsOldPlaceAndOperatorElementsStay)
{
   auto m = map(MAP_TYPE_LAYER2_TOPOLOGY, {s1->getId()});
   update(m);
   // The element identifier is kept to show at the end that the same element, not a new one for
   // the same object, has lived through both updates.
   uint32_t placed = m->addObjectElement(h->getId());
   moveElement(*m, elementOf(m->getContent(), s3->getId())->getId(), 300, 400);

   // s3 still reports s2, but the map starts from s1 and reaches s3 only through the list of s2.
   neighbors(s2, {relation(1, s1, 1)});
   update(m);
   EXPECT_EQ(objectsOn(*m), (std::set<uint32_t>{s1->getId(), s2->getId(), h->getId()})) << "the operator's element stays";
   EXPECT_EQ(m->getContent().links.size(), 1u);
   // The map remembers removed objects with their positions. The check for an empty list has to be
   // fatal because the next line takes its first entry.
   ASSERT_FALSE(m->getDeletedObjects().empty());
   EXPECT_EQ(m->getDeletedObjects().front().objectId, s3->getId());

   connectLine();
   update(m);
   NetworkMapContent content = m->getContent();
   const NetworkMapObject *back = elementOf(content, s3->getId());
   ASSERT_NE(back, nullptr);
   EXPECT_EQ(back->getPosX(), 300);
   EXPECT_EQ(back->getPosY(), 400);
   // Once the object is back, its remembered place is used up and must not remain in the list.
   EXPECT_TRUE(m->getDeletedObjects().empty());
   EXPECT_EQ(content.objectIdFromElementId(placed), h->getId());
}

// A client's counts of elements and links beyond what its message holds
// cost no more than the message: the map's lock is free again at once for
// every other reader, and the element the message does carry moves.
TEST_F(MapUpdate, ALocationUpdateClaimingMoreThanItCarriesEndsAtOnce)
{
   auto m = map(MAP_TYPE_LAYER2_TOPOLOGY, {s1->getId()});
   update(m);
   uint32_t elementId = elementOf(m->getContent(), s1->getId())->getId();
   OVCPMessage msg;
   // The message claims the largest signed count of elements but carries one, and the largest
   // unsigned count of links but carries none. A loop that trusted either count would run for
   // billions of steps.
   msg.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(INT32_MAX));
   msg.setField(VID_LIST_BASE, elementId);
   msg.setField(VID_LIST_BASE + 1, static_cast<int16_t>(MAP_ELEMENT_OBJECT));
   msg.setField(VID_LIST_BASE + 2, static_cast<int32_t>(70));
   msg.setField(VID_LIST_BASE + 3, static_cast<int32_t>(80));
   msg.setField(VID_NUM_LINKS, UINT32_MAX);
   auto done = std::make_shared<std::atomic<bool>>(false);
   // The thread gets its own copies of the map pointer, the message and the shared flag. If the
   // wait runs out, the thread is detached and may outlive this function's locals.
   std::thread client([m, msg, done] {
      m->updateObjectLocation(msg);
      done->store(true);
   });
   bool ended = WaitUntil([&done] { return done->load(); }, 30000);
   if (!ended)
   {
      // Destroying a std::thread that is still joinable ends the whole process, so it is detached
      // before the failure returns from the test.
      client.detach();
      FAIL() << "the update still holds the map";
   }
   client.join();
   EXPECT_EQ(elementOf(m->getContent(), s1->getId())->getPosX(), 70);
}

TEST_F(MapUpdate, ClientChangesInsideTheUpdateSurvive)
{
   auto m = map(MAP_TYPE_LAYER2_TOPOLOGY, {s1->getId()});
   update(m);
   uint32_t s1Element = elementOf(m->getContent(), s1->getId())->getId();
   uint32_t linkId = m->getContent().links.front().id;

   // The comparison's window: a move and an added element.
   neighbors(s2, {relation(1, s1, 1)});
   uint32_t placed = 0;
   // The edit may capture locals by reference because it runs inside the update call below, while
   // they still exist.
   editInsideWindow(
       [&](NetworkMap *target)
       {
          moveElement(*target, s1Element, 50, 60);
          placed = target->addObjectElement(h->getId());
       });
   update(m);
   NetworkMapContent content = m->getContent();
   EXPECT_EQ(elementOf(content, s1->getId())->getPosX(), 50);
   EXPECT_EQ(content.objectIdFromElementId(placed), h->getId());
   EXPECT_EQ(elementOf(content, s3->getId()), nullptr) << "the update's own change is installed too";

   // The styling pass's window: the client's routing and the script's width both stay.
   m->setLinkStylingScript(L"$link.setWidth(5);");
   // The hook cleared itself after the first edit, so it is set again. Routing and width are
   // stored in one configuration text; if the update wrote back a text prepared before the edit,
   // the client's routing would be lost.
   editInsideWindow([&](NetworkMap *target) { setLinkConfig(*target, linkId, L"{\"routing\":2,\"dciList\":[]}"); });
   update(m);
   for (const NetworkMapLink &link : m->getContent().links)
   {
      if (link.id != linkId)
         continue;
      json_t *config = configOf(link);
      EXPECT_EQ(json_integer_value(json_object_get(config, "routing")), 2) << link.config.cstr();
      EXPECT_EQ(json_integer_value(json_object_get(config, "width")), 5) << link.config.cstr();
      json_decref(config);
   }
}

TEST_F(MapUpdate, AHybridMapJoinsTwoLayerTwoIslandsThroughTheIPTopology)
{
   // s1 - s2 and s3 - s4 are two islands; s2 and s3 are routers on a /31 pair.
   auto s4 = node(L"s4", NC_IS_BRIDGE);
   for (uint32_t ifIndex = 1; ifIndex <= 2; ifIndex++)
      port(s4, ifIndex, Mac(static_cast<uint8_t>(s4->getId()), 1, static_cast<uint8_t>(ifIndex)));
   // With these lists s2 and s3 no longer name each other, so the neighbour data alone gives two
   // separate pairs.
   neighbors(s2, {relation(1, s1, 1)});
   neighbors(s3, {relation(2, s4, 1)});
   neighbors(s4, {relation(1, s3, 2)});
   // The hybrid update needs OSPF topology from its seeds, as the last step of this test shows by
   // taking the capability from s1.
   for (const auto &router : {s1, s2, s3, s4})
      router->setCapabilities(router->getCapabilities() | NC_IS_OSPF | NC_IS_ROUTER);
   for (const auto &end : {std::make_pair(s2, L"10.9.0.0"), std::make_pair(s3, L"10.9.0.1")})
   {
      InetAddressList addresses;
      addresses.add(Address(end.second, 31));
      auto iface = std::make_shared<Interface>(L"pair", L"pair", L"pair", 9, addresses, 6, 0);
      NetObj::linkObjects(end.first, iface);
      Insert(iface);
   }

   // One seed lies in each island, so all four switches can be found from the seeds; what remains
   // to be shown is the link between the islands.
   auto m = map(MAP_TYPE_HYBRID_TOPOLOGY, {s1->getId(), s3->getId()});
   update(m);
   EXPECT_FALSE(m->isUpdateFailed());
   EXPECT_EQ(objectsOn(*m), (std::set<uint32_t>{s1->getId(), s2->getId(), s3->getId(), s4->getId()}));
   NetworkMapContent content = m->getContent();
   bool joined = false;
   for (const NetworkMapLink &link : content.links)
   {
      // Which end becomes element 1 is not fixed, so the ends are compared as a set.
      std::set<uint32_t> ends{content.objectIdFromElementId(link.element1), content.objectIdFromElementId(link.element2)};
      joined = joined || (ends == std::set<uint32_t>{s2->getId(), s3->getId()});
   }
   EXPECT_TRUE(joined) << "the islands are joined where the routers meet";
   // The three links are s1 - s2, s3 - s4 and the join between s2 and s3.
   EXPECT_EQ(content.links.size(), 3u);

   s1->setCapabilities(s1->getCapabilities() & ~NC_IS_OSPF);
   update(m);
   EXPECT_TRUE(m->isUpdateFailed()) << "a seed that gives no OSPF topology fails the hybrid update";
}

// The map has been updated once before each test begins, so its links exist and a test can run the
// styling pass by itself through updateLinks.
class MapLinkStyling : public MapUpdate
{
 protected:
   void SetUp() override
   {
      MapUpdate::SetUp();
      m = map(MAP_TYPE_LAYER2_TOPOLOGY, {s1->getId()});
      update(m);
   }

   void TearDown() override
   {
      // The script library is shared by the whole server, so scripts left in it would still be
      // there for later tests, which use the same identifiers again.
      for (uint32_t id : libraryIds)
         GetServerScriptLibrary()->deleteScript(id);
      MapUpdate::TearDown();
   }

   void addLibraryScript(const wchar_t *name, const wchar_t *source)
   {
      // The count of scripts added so far keeps identifiers distinct within a test: 7100, 7101 and
      // so on.
      uint32_t id = 7100 + static_cast<uint32_t>(libraryIds.size());
      GetServerScriptLibrary()->addScript(new OVSL_LibraryScript(id, uuid::generate(), name, MemCopyStringW(source), &env));
      libraryIds.push_back(id);
   }

   // The s1 - s2 link with its colour from the named script.
   void colorByScript(const wchar_t *scriptName)
   {
      // The content is a copy. Changing it does nothing to the map until replaceLinks sends it
      // back.
      NetworkMapContent content = m->getContent();
      for (NetworkMapLink &link : content.links)
      {
         // Links that touch s3 are left as they are, so only the s1 - s2 link runs the script.
         if (content.objectIdFromElementId(link.element1) == s3->getId() || content.objectIdFromElementId(link.element2) == s3->getId())
            continue;
         link.colorSource = MAP_LINK_COLOR_SOURCE_SCRIPT;
         link.colorProvider = scriptName;
         // A recognisable starting colour: if it is still there after the pass, the script gave no
         // usable colour.
         link.color = 0x123456;
      }
      replaceLinks(content);
   }

   // Sends the complete content back as a client's edit would, with all elements as well as all
   // links. Each element takes a block of 100 field identifiers and each link a block of
   // MAP_LINK_MESSAGE_FIELDS.
   void replaceLinks(const NetworkMapContent &content)
   {
      OVCPMessage msg;
      msg.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(content.elements.size()));
      uint32_t base = VID_LIST_BASE;
      for (const auto &element : content.elements)
      {
         element->fillMessage(&msg, base);
         base += 100;
      }
      msg.setField(VID_NUM_LINKS, static_cast<uint32_t>(content.links.size()));
      for (size_t i = 0; i < content.links.size(); i++)
      {
         NetworkMapLink link = content.links[i];
         uint32_t linkBase = MAP_LINK_MESSAGE_BASE + static_cast<uint32_t>(i) * MAP_LINK_MESSAGE_FIELDS;
         link.fillMessage(&msg, linkBase);
         // A client sends the element identifiers at +5 and +6, the server the connector names.
         msg.setField(linkBase + 3, link.connectorName1.cstr());
         msg.setField(linkBase + 4, link.connectorName2.cstr());
         msg.setField(linkBase + 5, link.element1);
         msg.setField(linkBase + 6, link.element2);
      }
      // Zero means success. A failure here is recorded but returns only from this helper, not from
      // the test that called it.
      ASSERT_EQ(m->modifyFromMessage(msg, nullptr), 0u);
   }

   // The order of a and b does not matter, because the ends are compared as sets. Returns null if
   // no link joins the two objects.
   const NetworkMapLink *linkBetween(const NetworkMapContent &content, uint32_t a, uint32_t b) const
   {
      for (const NetworkMapLink &link : content.links)
      {
         std::set<uint32_t> ends{content.objectIdFromElementId(link.element1), content.objectIdFromElementId(link.element2)};
         if (ends == std::set<uint32_t>{a, b})
            return &link;
      }
      return nullptr;
   }

   OVSL_ServerEnv env;
   std::vector<uint32_t> libraryIds;
   std::shared_ptr<NetworkMap> m;
};

TEST_F(MapLinkStyling, AColourScriptGivesTheLinkItsColour)
{
   struct Case
   {
      const wchar_t *source;
      uint32_t stored;
   };
   // Scripts give colours with red in the high byte, while links store red in the low byte:
   // 0xFF0000 is stored as 0x0000FF, and rgb(1, 2, 3) as 0x030201. A script that returns null or
   // fails leaves the link's colour at 0x123456.
   const Case cases[] = {
       {L"return 0xFF0000;", 0x0000FF},
       {L"return \"#00ff00\";", 0x00FF00},
       {L"return \"rgb(1, 2, 3)\";", 0x030201},
       {L"return null;", 0x123456},
       {L"return $endpoint1.name == \"s1\" or $endpoint2.name == \"s1\" ? 0x000080 : 0;", 0x800000},
       {L"return 1 / 0;", 0x123456},
   };
   int n = 0;
   for (const Case &c : cases)
   {
      std::wstring name = L"Colour::Case" + std::to_wstring(n++);
      addLibraryScript(name.c_str(), c.source);
      // Also puts the colour back to 0x123456, so no case sees the result of the one before it.
      colorByScript(name.c_str());
      m->updateLinks();
      const NetworkMapLink *link = linkBetween(m->getContent(), s1->getId(), s2->getId());
      ASSERT_NE(link, nullptr);
      EXPECT_EQ(link->color, c.stored) << c.source;
   }
}

TEST_F(MapLinkStyling, TheStylingScriptSetsWidthAndLabel)
{
   // The invalid style stands between two valid calls, which shows that refusing it does not stop
   // the rest of the script.
   m->setLinkStylingScript(L"$link.setWidth(3); $link.setStyle(7); $link.setName(\"uplink of \" .. $link.objectId1);");
   m->updateLinks();
   NetworkMapContent content = m->getContent();
   for (const NetworkMapLink &link : content.links)
   {
      json_t *config = configOf(link);
      EXPECT_EQ(json_integer_value(json_object_get(config, "width")), 3);
      EXPECT_EQ(json_object_get(config, "style"), nullptr) << "style 7 is no style";
      json_decref(config);
      EXPECT_EQ(std::wstring(link.name.cstr()), L"uplink of " + std::to_wstring(content.objectIdFromElementId(link.element1)));
   }

   // The width is already 3 from the first script. Setting it again must leave the configuration
   // text identical, not merely equal in meaning.
   std::vector<NetworkMapLink> before = m->getContent().links;
   m->setLinkStylingScript(L"$link.setWidth(3);");
   m->updateLinks();
   EXPECT_EQ(std::wstring(m->getContent().links.front().config.cstr()), before.front().config.cstr())
       << "asking for what is there changes nothing";
}

TEST_F(MapLinkStyling, TheStylingScriptSetsColourDataSourcesAndWidth)
{
   auto item = new DCItem(8801, L"ifOutOctets", DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT64, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                          nullptr, s1, nullptr, L"uplink traffic");
   ASSERT_TRUE(s1->addDCObject(item, false, false));
   // The script runs for both links. On s1 - s2 it picks whichever end is s1. On s2 - s3 the first
   // test fails, e becomes the second object, and the name check then keeps that link without a
   // data source.
   m->setLinkStylingScript(L"$link.setColorConfig(2, 0xFF0000); $link.setWidth(40); $link.setRoutingAlgorithm(4); "
                           L"e = ($link.object1.name == \"s1\") ? $link.object1 : $link.object2; "
                           L"if (e.name == \"s1\") $link.updateDataSource(e.findDCIById(8801), \"%s b/s\", 1, 2);");
   m->updateLinks();
   NetworkMapContent content = m->getContent();
   const NetworkMapLink *link = linkBetween(content, s1->getId(), s2->getId());
   ASSERT_NE(link, nullptr);
   EXPECT_EQ(link->colorSource, MAP_LINK_COLOR_SOURCE_CUSTOM_COLOR);
   EXPECT_EQ(link->color, 0x0000FFu) << "red in the low byte";
   // The container parses the link's stored configuration, so the checks below read what was
   // saved, not what the script asked for.
   NetworkMapLinkContainer written(*link);
   EXPECT_EQ(written.getConfigValue("width"), 40u);
   EXPECT_EQ(written.getConfigValue("routing"), 0u) << "routing 4 is no routing";
   std::vector<LinkDataSource> sources = written.getDataSources();
   ASSERT_EQ(sources.size(), 1u) << link->config.cstr();
   EXPECT_EQ(sources[0].nodeId, s1->getId());
   EXPECT_EQ(sources[0].dciId, 8801u);
   EXPECT_EQ(sources[0].formatString, String(L"%s b/s"));
   // The last two arguments of updateDataSource, 1 and 2, come back as the location at object 1
   // and the reverse direction.
   EXPECT_EQ(sources[0].location, LINK_DATA_SOURCE_OBJECT1);
   EXPECT_EQ(sources[0].direction, LINK_DATA_SOURCE_REVERSE);
   // A source set by a script is not marked as a system one, unlike those the map adds itself when
   // traffic display is on.
   EXPECT_FALSE(sources[0].system);
   EXPECT_EQ(m->getDciReferenceCount(8801), 1u);

   String configBefore = link->config;
   // The script asks for the same data source again. An unchanged text shows that the existing
   // entry was matched and no second one was appended.
   m->updateLinks();
   NetworkMapContent after = m->getContent();
   EXPECT_EQ(std::wstring(linkBetween(after, s1->getId(), s2->getId())->config.cstr()), configBefore.cstr())
       << "a second pass asks for what is there";
}

TEST_F(MapLinkStyling, ScriptsMayNotWriteWhileWritesAreRestricted)
{
   // The script writes first and returns its colour afterwards. Getting the colour in the
   // restricted round shows that a refused write does not end the script.
   addLibraryScript(L"Colour::Writer", L"$endpoint1.setAlias(\"by colour\"); return 0xFF0000;");
   colorByScript(L"Colour::Writer");
   m->setLinkStylingScript(L"$map.setAlias(\"by styling\");");
   // The unrestricted round comes last, so the server-wide flag is clear again when the loop ends.
   // Aliases are emptied at the start of each round so that a write from one cannot count in
   // another.
   for (bool restricted : {true, false})
   {
      s1->setAlias(L"");
      s2->setAlias(L"");
      m->setAlias(L"");
      if (restricted)
         SetServerFlag(AF_RESTRICT_SCRIPT_WRITES);
      else
         ClearServerFlag(AF_RESTRICT_SCRIPT_WRITES);
      m->updateLinks();
      // Either switch may be the first endpoint of the link, so the two aliases are joined:
      // exactly one of them should hold the text, whichever it is.
      std::wstring endpointAliases = std::wstring(s1->getAlias().cstr()) + s2->getAlias().cstr();
      EXPECT_EQ(endpointAliases, restricted ? L"" : L"by colour") << "colour script, restricted " << restricted;
      EXPECT_EQ(std::wstring(m->getAlias().cstr()), restricted ? L"" : L"by styling") << "styling script, restricted " << restricted;
      EXPECT_EQ(linkBetween(m->getContent(), s1->getId(), s2->getId())->color, 0x0000FFu) << "the colour is taken either way";
   }
}

TEST_F(MapLinkStyling, TrafficDataSourcesAreAddedOnceAndGoWithTheFlag)
{
   uint32_t itemId = 8800;
   std::map<std::wstring, uint32_t> items;
   for (const auto &sw : {s1, s2})
   {
      // The utilisation item is there to be passed over: it belongs to the same interface, but
      // only the two byte counters may become data sources.
      for (const wchar_t *tag : {L"iface.inbound.bytes", L"iface.outbound.bytes", L"iface.inbound.util"})
      {
         auto item = new DCItem(++itemId, tag, DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT64, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                                nullptr, sw, nullptr, tag);
         // Every item belongs to interface 1 of its switch. Those two interfaces are the ends of
         // the s1 - s2 link, so that link can find its traffic items through them.
         item->setRelatedObject(ports[sw->getId()][0]->getId());
         ASSERT_TRUE(sw->addDCObject(item, false, false));
         items[std::wstring(sw->getName()) + L" " + tag] = itemId;
      }
   }
   // The second argument is the mask of flags to change, so the later call with 0 and the same
   // mask clears this flag alone.
   m->updateFlags(MAP_SHOW_TRAFFIC, MAP_SHOW_TRAFFIC);
   m->updateLinks();
   NetworkMapContent content = m->getContent();
   const NetworkMapLink *link = linkBetween(content, s1->getId(), s2->getId());
   ASSERT_NE(link, nullptr);
   NetworkMapLinkContainer container(*link);
   std::vector<LinkDataSource> sources = container.getDataSources();
   ASSERT_EQ(sources.size(), 2u) << link->config.cstr();
   // Both sources come from the switch at element 1, and either switch may be there. If it is s1,
   // the expected items are 8802 for outbound and 8801 for inbound traffic; if it is s2, they are
   // 8805 and 8804.
   bool s1First = content.objectIdFromElementId(link->element1) == s1->getId();
   // Forward runs from the first end to the second: out of end 1, into end 2.
   EXPECT_EQ(sources[0].dciId, items[s1First ? L"s1 iface.outbound.bytes" : L"s2 iface.outbound.bytes"]);
   EXPECT_EQ(sources[0].direction, LINK_DATA_SOURCE_FORWARD);
   EXPECT_EQ(sources[1].dciId, items[s1First ? L"s1 iface.inbound.bytes" : L"s2 iface.inbound.bytes"]);
   EXPECT_EQ(sources[1].direction, LINK_DATA_SOURCE_REVERSE);
   for (const LinkDataSource &source : sources)
   {
      EXPECT_TRUE(source.system);
      EXPECT_EQ(source.formatString, String(L"%{u,m}s"));
   }
   EXPECT_EQ(m->getDciReferenceCount(sources[0].dciId), 1u);

   String configBefore = link->config;
   m->updateLinks();
   EXPECT_EQ(std::wstring(linkBetween(m->getContent(), s1->getId(), s2->getId())->config.cstr()), configBefore.cstr())
       << "a second pass changes nothing";

   // With the flag off, the next pass must remove the sources the map added itself and also give
   // back their reference counts.
   m->updateFlags(0, MAP_SHOW_TRAFFIC);
   m->updateLinks();
   NetworkMapLinkContainer off(*linkBetween(m->getContent(), s1->getId(), s2->getId()));
   EXPECT_TRUE(off.getDataSources().empty());
   EXPECT_EQ(m->getDciReferenceCount(sources[0].dciId), 0u);
}

class MapAutoBind : public MapUpdate
{
 protected:
   void poll(const std::shared_ptr<NetworkMap> &m)
   {
      std::unique_ptr<PollerInfo> poller(RegisterPoller(PollType::AUTOBIND, m));
      m->autobindPoll(poller.get(), nullptr, 0);
   }

   // Whether the map is in the object's list, which is left as it was.
   static bool holds(NetObj &object, const NetworkMap &m)
   {
      // The result of the removal is the answer to the question; adding the map again undoes the
      // side effect, so the check can be repeated.
      bool held = object.removeDashboard(m.getId());
      if (held)
         object.addDashboard(m.getId());
      return held;
   }
};

TEST_F(MapAutoBind, TheFilterAddsAndRemovesTheMap)
{
   auto m = map(MAP_TYPE_CUSTOM, {});
   // s3 and h do not match, so the first poll must both add the map to some objects and leave
   // others without it.
   m->setAutoBindFilter(0, L"return $object.name == \"s1\" or $object.name == \"s2\";");
   m->setAutoBindFlags(BIND_AND_UNBIND);
   poll(m);
   EXPECT_TRUE(holds(*s1, *m));
   EXPECT_TRUE(holds(*s2, *m));
   EXPECT_FALSE(holds(*s3, *m));

   m->setAutoBindFilter(0, L"return $object.name == \"s1\";");
   poll(m);
   EXPECT_TRUE(holds(*s1, *m));
   EXPECT_FALSE(holds(*s2, *m)) << "with unbind on, an object that stops matching loses the map";

   // Now nothing matches, so s1 would lose the map if the unbind bit were still set. Only the
   // change of flags explains why it keeps it.
   m->setAutoBindFilter(0, L"return false;");
   m->setAutoBindFlags(BIND_ONLY);
   poll(m);
   EXPECT_TRUE(holds(*s1, *m)) << "with bind only, it keeps the map";
}
} // namespace
