// Network maps in the database: maps of every type come back field by field with their settings,
// auto-bind filter, content, seeds and deleted-object list; map groups come back holding their
// maps; a map takes the autobind and map-update polls; the list keeps the newest 1000; a map whose content
// cannot be read does not load and its rows stay; a deleted object leaves the map with its links;
// a clone copies everything deeply and, without a parent, sits under the map root; deletion
// removes every row; maps come back with the start-up tree load; the filter is compiled when set,
// loaded or cloned, lets through what it cannot judge and may not write. Runs on SQLite and on
// the PostgreSQL test server.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-classes-autobind.h>
#include <ovcore-classes-networkmap.h>
#include <ovcore-classes-roots.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects.h>
#include <ovcore-topology-map-objects.h>

#include <ovcp-fields.h>
#include <ovcp.h>

#include <ovjson.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
class NetworkMapPersistenceTest : public testing::Test
{
 protected:
   // Objects in memory and rows in the tables are both cleared, so identifiers and row counts from
   // one test do not reach the next.
   void TearDown() override
   {
      ResetObjectStore();
      ClearTables({L"object_properties", L"acl", L"object_containers", L"container_members", L"auto_bind_target", L"network_maps",
                   L"network_map_elements", L"network_map_links", L"network_map_seed_nodes", L"network_map_deleted_nodes"});
   }

   // Elements and links as one text in the order the map holds them, so a single comparison covers
   // every member their JSON form has, and also their order.
   static std::string ContentText(const NetworkMapContent &content)
   {
      json_t *all = json_array();
      for (const std::unique_ptr<NetworkMapElement> &element : content.elements)
         json_array_append_new(all, element->toJson());
      for (const NetworkMapLink &link : content.links)
      {
         json_t *json = link.toJson();
         // The identifier is set on the link's JSON by hand, so that a link which comes back under
         // another number does not compare as equal.
         json_object_set_new(json, "id", json_integer(link.id));
         json_array_append_new(all, json);
      }
      std::string text = json_document_text(all);
      json_decref(all);
      return text;
   }

   // A map with one element of each kind that counts something, a link
   // with every text, and two remembered places.
   static std::shared_ptr<NetworkMap> FilledMap(int type)
   {
      // Every setting below gets a value other than zero, so a column that is not saved or not
      // loaded cannot pass as a default. The tests also rely on fixed numbers from here: objects
      // 9101 and 9102, interfaces 9201 and 9202, and the deleted objects 9301 and 9302.
      IntegerArray<uint32_t> seeds;
      seeds.add(9001);
      seeds.add(9002);
      auto map = Insert(std::make_shared<NetworkMap>(type, seeds));
      map->setName(L"map");
      NetworkMapSettings settings;
      settings.layout = 3;
      settings.background = uuid::generate();
      settings.backgroundLatitude = 48.5;
      settings.backgroundLongitude = -2.25;
      settings.backgroundZoom = 7;
      settings.defaultLinkColor = 0x00FF8000;
      settings.defaultLinkColorSource = 2;
      settings.defaultLinkRouting = 3;
      settings.defaultLinkWidth = 4;
      settings.defaultLinkStyle = 5;
      settings.backgroundColor = 0x00123456;
      settings.objectDisplayMode = 2;
      settings.width = 1600;
      settings.height = 900;
      settings.displayPriority = 12;
      settings.canvasType = 1;
      settings.initialViewMode = 2;
      settings.linkMergeThreshold = 9;
      map->setSettings(settings);
      map->setDiscoveryRadius(4);
      // The filter holds quotes and letters outside ASCII, which must survive the trip through the
      // database. It refuses just the objects with that name, which the filter test uses.
      map->setFilter(L"return $object->name != \"\u00e9t\u00e9\";");
      map->setLinkStylingScript(L"return;");
      map->setAutoBindFilter(0, L"return $object->name == \"core\";");
      map->setAutoBindMode(0, true, true);
      uint32_t left = map->addObjectElement(9101);
      uint32_t right = map->addObjectElement(9102);
      // Moves the first element by message to 120, -40. The negative coordinate checks that the
      // sign is kept, and the second element stays where it was put.
      OVCPMessage placement;
      placement.setField(VID_NUM_ELEMENTS, 1u);
      placement.setField(VID_LIST_BASE, left);
      placement.setField(VID_LIST_BASE + 1, static_cast<int16_t>(MAP_ELEMENT_OBJECT));
      placement.setField(VID_LIST_BASE + 2, 120);
      placement.setField(VID_LIST_BASE + 3, -40);
      map->updateObjectLocation(placement);
      ObjectArray<ObjLink> connections(1, 1, Ownership::True);
      ObjLink *connection = new ObjLink;
      connection->object1 = 9101;
      connection->interface1 = 9201;
      connection->object2 = 9102;
      connection->interface2 = 9202;
      connections.add(connection);
      // Connecting comes after both elements exist, because the connection names them only by
      // object.
      map->autoConnectNodes(connections);
      EXPECT_NE(0u, right);
      // The list keeps the newest entry first, so 9302 is expected in front of 9301 after loading.
      map->rememberDeletedObject({9301, 5, 6});
      map->rememberDeletedObject({9302, 7, 8});
      return map;
   }

   // Loads into a fresh object that is not put in the object store, so a test compares the rows
   // with the original and never the original with itself. A failed load gives a null pointer.
   static std::shared_ptr<NetworkMap> Reload(uint32_t id)
   {
      auto loaded = std::make_shared<NetworkMap>();
      StatementCache cache;
      PooledConnection hdb;
      return loaded->loadFromDatabase(hdb, id, cache.slots) ? loaded : nullptr;
   }

   // A setting added to the structure has to be added here and given a value in FilledMap, or
   // losing it in the database goes unnoticed.
   static void ExpectSameSettings(const NetworkMapSettings &a, const NetworkMapSettings &b)
   {
      EXPECT_EQ(a.layout, b.layout);
      EXPECT_EQ(a.background, b.background);
      EXPECT_DOUBLE_EQ(a.backgroundLatitude, b.backgroundLatitude);
      EXPECT_DOUBLE_EQ(a.backgroundLongitude, b.backgroundLongitude);
      EXPECT_EQ(a.backgroundZoom, b.backgroundZoom);
      EXPECT_EQ(a.defaultLinkColor, b.defaultLinkColor);
      EXPECT_EQ(a.defaultLinkColorSource, b.defaultLinkColorSource);
      EXPECT_EQ(a.defaultLinkRouting, b.defaultLinkRouting);
      EXPECT_EQ(a.defaultLinkWidth, b.defaultLinkWidth);
      EXPECT_EQ(a.defaultLinkStyle, b.defaultLinkStyle);
      EXPECT_EQ(a.backgroundColor, b.backgroundColor);
      EXPECT_EQ(a.objectDisplayMode, b.objectDisplayMode);
      EXPECT_EQ(a.width, b.width);
      EXPECT_EQ(a.height, b.height);
      EXPECT_EQ(a.displayPriority, b.displayPriority);
      EXPECT_EQ(a.canvasType, b.canvasType);
      EXPECT_EQ(a.initialViewMode, b.initialViewMode);
      EXPECT_EQ(a.linkMergeThreshold, b.linkMergeThreshold);
   }

   // Sorted, because the order in which seeds come back from the database is not part of what is
   // tested.
   static std::vector<uint32_t> Seeds(const NetworkMap &map)
   {
      IntegerArray<uint32_t> seeds = map.getSeedObjects();
      std::vector<uint32_t> sorted(seeds.begin(), seeds.end());
      std::sort(sorted.begin(), sorted.end());
      return sorted;
   }
};
} // namespace

TEST_F(NetworkMapPersistenceTest, MapsOfEveryTypeComeBackFieldByField)
{
   for (int type = 0; type <= 5; type++)
   {
      SCOPED_TRACE("map type " + std::to_string(type));
      std::shared_ptr<NetworkMap> map = FilledMap(type);
      ASSERT_TRUE(SaveInTransaction(*map));
      std::shared_ptr<NetworkMap> loaded = Reload(map->getId());
      ASSERT_NE(nullptr, loaded);
      EXPECT_EQ(type, loaded->getMapType());
      std::vector<uint32_t> seeds = {9001, 9002};
      // A map of this type also has the management node as a seed. It goes to the front to match
      // the sorted list, which holds as long as its identifier is below 9001.
      if (type == MAP_INTERNAL_COMMUNICATION_TOPOLOGY)
         seeds.insert(seeds.begin(), g_dwMgmtNode);
      EXPECT_EQ(seeds, Seeds(*loaded));
      EXPECT_EQ(4, loaded->getDiscoveryRadius());
      ExpectSameSettings(map->getSettings(), loaded->getSettings());
      EXPECT_STREQ(map->getFilter().cstr(), loaded->getFilter().cstr());
      EXPECT_STREQ(L"return;", loaded->getLinkStylingScript().cstr());
      std::unique_ptr<String> bindFilter = loaded->getAutoBindFilterSource(0);
      ASSERT_NE(nullptr, bindFilter);
      EXPECT_STREQ(L"return $object->name == \"core\";", bindFilter->cstr());
      EXPECT_TRUE(loaded->isAutoBindEnabled(0));
      EXPECT_TRUE(loaded->isAutoUnbindEnabled(0));
      // Only the first filter was set, so the second must come back as no filter at all and not as
      // an empty one.
      EXPECT_EQ(nullptr, loaded->getAutoBindFilterSource(1));
      EXPECT_EQ(ContentText(map->getContent()), ContentText(loaded->getContent()));
      EXPECT_EQ(120, loaded->getContent().elements[0]->getPosX());
      std::vector<NetworkMapObjectLocation> deleted = loaded->getDeletedObjects();
      ASSERT_EQ(2u, deleted.size());
      EXPECT_EQ(9302u, deleted[0].objectId) << "newest first";
      // The second entry is 9301, remembered first at 5, 6.
      EXPECT_EQ(6, deleted[1].posY);
      EXPECT_EQ(1u, loaded->getObjectReferenceCount(9101));
      EXPECT_EQ(1u, loaded->getObjectReferenceCount(9201)) << "a link's interface counts";
      // The loaded map has elements 1 and 2, so the next number is 3. Starting again at 1 would
      // give two elements the same identifier.
      EXPECT_EQ(3u, loaded->addObjectElement(9103)) << "new elements number on from the loaded ones";
   }
}

TEST_F(NetworkMapPersistenceTest, MapsAndGroupsComeBackWithTheTreeLoadUnderTheirParents)
{
   // The store is restarted before anything is linked, as in the clone test, the other one that
   // uses g_mapRoot.
   ASSERT_TRUE(RestartObjectStore());
   std::shared_ptr<NetworkMap> map = FilledMap(2);
   NetObj::linkObjects(g_mapRoot, map);
   map->publish();
   auto group = Insert(std::make_shared<NetworkMapGroup>(L"sites"));
   NetObj::linkObjects(g_mapRoot, group);
   std::shared_ptr<NetworkMap> grouped = FilledMap(1);
   grouped->setName(L"grouped");
   // This map is linked to the group alone, which is what the parent checks at the end look at.
   NetObj::linkObjects(group, grouped);
   group->publish();
   grouped->publish();
   SaveEverything();

   ASSERT_TRUE(RestartObjectStore());
   auto loaded = std::dynamic_pointer_cast<NetworkMap>(FindObjectById(map->getId(), OBJECT_NETWORKMAP));
   ASSERT_NE(nullptr, loaded);
   // A different address proves that the map was read from the database and is not the object from
   // before the restart.
   EXPECT_NE(map.get(), loaded.get());
   EXPECT_STREQ(L"map", loaded->getName());
   EXPECT_EQ(2, loaded->getMapType());
   EXPECT_EQ(ContentText(map->getContent()), ContentText(loaded->getContent()));
   EXPECT_TRUE(loaded->isDirectParent(g_mapRoot->getId()));

   std::shared_ptr<NetObj> loadedGroup = FindObjectById(group->getId(), OBJECT_NETWORKMAPGROUP);
   ASSERT_NE(nullptr, loadedGroup);
   EXPECT_NE(group.get(), loadedGroup.get());
   EXPECT_STREQ(L"sites", loadedGroup->getName());
   EXPECT_TRUE(loadedGroup->isDirectParent(g_mapRoot->getId()));
   auto loadedGrouped = std::dynamic_pointer_cast<NetworkMap>(FindObjectById(grouped->getId(), OBJECT_NETWORKMAP));
   ASSERT_NE(nullptr, loadedGrouped);
   EXPECT_TRUE(loadedGrouped->isDirectParent(group->getId()));
   // Being under the root is for maps without another parent, so a map in a group must not turn up
   // in both places after loading.
   EXPECT_FALSE(loadedGrouped->isDirectParent(g_mapRoot->getId()));
   EXPECT_TRUE(loadedGrouped->isAutoBindEnabled(0));
   loadedGroup->calculateCompoundStatus(true);
   EXPECT_NE(STATUS_UNKNOWN, loadedGroup->getStatus()) << "a group's status is never unknown";
}

TEST_F(NetworkMapPersistenceTest, AMapTakesTheAutobindAndMapUpdatePollsAlone)
{
   std::shared_ptr<NetworkMap> map = FilledMap(1);
   Pollable *pollable = map->getPollable();
   ASSERT_EQ(static_cast<Pollable *>(map.get()), pollable);
   // 0x180 is 0x80 and 0x100 together: two bits, one for each of the two polls, and no other poll
   // type.
   EXPECT_EQ(0x180u, pollable->getPollTypes());
   // A successful lock also marks the poll as pending, which is why the same call right after it
   // has to fail. The autobind poll has its own mark and can still be locked.
   EXPECT_TRUE(pollable->lockForMapUpdatePoll()) << "a map never updated is due";
   EXPECT_FALSE(pollable->lockForMapUpdatePoll()) << "the pending poll is not queued twice";
   EXPECT_TRUE(pollable->lockForAutobindPoll());
   EXPECT_EQ(map.get(), dynamic_cast<NetworkMap *>(GetObjectAsAutoBindTarget(map.get())));
}

TEST_F(NetworkMapPersistenceTest, TheFilterIsCompiledWhenSetLoadedOrClonedAndMayNotWrite)
{
   // The flags are global to the process, so they are kept here and put back at the end of the
   // test.
   uint64_t flags = g_flags;
   g_flags |= AF_RESTRICT_SCRIPT_WRITES;
   std::shared_ptr<NetworkMap> map = FilledMap(MAP_TYPE_CUSTOM);
   // This map has the very name the filter of FilledMap refuses, so it is blocked, while the one
   // named "other" goes through.
   auto blocked = Insert(std::make_shared<NetworkMap>(MAP_TYPE_CUSTOM, IntegerArray<uint32_t>()));
   blocked->setName(L"\u00e9t\u00e9");
   auto other = Insert(std::make_shared<NetworkMap>(MAP_TYPE_CUSTOM, IntegerArray<uint32_t>()));
   other->setName(L"other");
   EXPECT_FALSE(map->isAllowedOnMap(blocked));
   EXPECT_TRUE(map->isAllowedOnMap(other));

   ASSERT_TRUE(SaveInTransaction(*map));
   std::shared_ptr<NetworkMap> loaded = Reload(map->getId());
   ASSERT_NE(nullptr, loaded);
   // The loaded map was never given a filter by a setter, so a refusal here shows that loading
   // compiled the text too. The copy below shows the same for cloning.
   EXPECT_FALSE(loaded->isAllowedOnMap(blocked));
   std::shared_ptr<NetworkMap> copy = map->clone(L"copy", L"");
   EXPECT_FALSE(copy->isAllowedOnMap(blocked));

   // The text is kept as written even though it does not compile, so it can still be read back.
   // The object refused until now is let through, which shows that the old compiled filter is gone
   // as well.
   map->setFilter(L"return (;");
   EXPECT_STREQ(L"return (;", map->getFilter().cstr());
   EXPECT_TRUE(map->isAllowedOnMap(blocked)) << "a filter that does not compile lets everything through";

   // The run goes through, with the map as "$map", only when the refused
   // write is no error.
   map->setFilter(L"$object->rename(\"changed\"); return $map->name != \"map\";");
   EXPECT_FALSE(map->isAllowedOnMap(other));
   EXPECT_STREQ(L"other", other->getName()) << "the filter may not change the object";
   g_flags = flags;
}

TEST_F(NetworkMapPersistenceTest, ANewMapTakesItsLayoutFromItsType)
{
   // The layout follows from the type at construction: a custom map starts with the manual layout,
   // one of type 1 with layout 0.
   EXPECT_EQ(MAP_LAYOUT_MANUAL, NetworkMap(MAP_TYPE_CUSTOM, IntegerArray<uint32_t>()).getSettings().layout);
   EXPECT_EQ(0, NetworkMap(1, IntegerArray<uint32_t>()).getSettings().layout);
   NetworkMap internal(MAP_INTERNAL_COMMUNICATION_TOPOLOGY, IntegerArray<uint32_t>());
   EXPECT_EQ((std::vector<uint32_t>{g_dwMgmtNode}), Seeds(internal)) << "no seeds sent: the management node alone";
}

TEST_F(NetworkMapPersistenceTest, TheDeletedObjectListKeepsTheNewestThousandAndIsSavedWithoutSeeds)
{
   auto map = Insert(std::make_shared<NetworkMap>(MAP_TYPE_CUSTOM, IntegerArray<uint32_t>()));
   // Goes one past the limit: objects 1 to 1001 are remembered, so 1 falls out, 1001 is at the
   // front and 2 at the back.
   for (uint32_t i = 1; i <= MAX_DELETED_MAP_OBJECTS + 1; i++)
      map->rememberDeletedObject({i, static_cast<int32_t>(i), 0});
   std::vector<NetworkMapObjectLocation> deleted = map->getDeletedObjects();
   ASSERT_EQ(static_cast<size_t>(MAX_DELETED_MAP_OBJECTS), deleted.size());
   EXPECT_EQ(1001u, deleted.front().objectId);
   EXPECT_EQ(2u, deleted.back().objectId) << "the oldest is dropped";

   // The map has neither seeds nor elements, so the list has to be written even when there is no
   // other content to save.
   ASSERT_TRUE(SaveInTransaction(*map));
   EXPECT_EQ(MAX_DELETED_MAP_OBJECTS, CountRows(L"network_map_deleted_nodes", L"map_id", map->getId()));
   std::shared_ptr<NetworkMap> loaded = Reload(map->getId());
   ASSERT_NE(nullptr, loaded);
   std::vector<NetworkMapObjectLocation> reloaded = loaded->getDeletedObjects();
   ASSERT_EQ(deleted.size(), reloaded.size());
   EXPECT_EQ(1001u, reloaded.front().objectId);
   EXPECT_EQ(2u, reloaded.back().objectId);
}

TEST_F(NetworkMapPersistenceTest, AMapWhoseContentCannotBeReadDoesNotLoadAndKeepsItsRows)
{
   std::shared_ptr<NetworkMap> map = FilledMap(MAP_TYPE_CUSTOM);
   ASSERT_TRUE(SaveInTransaction(*map));
   const wchar_t *tables[] = {L"network_map_elements", L"network_map_links", L"network_map_seed_nodes", L"network_map_deleted_nodes"};
   for (const wchar_t *table : tables)
   {
      SCOPED_TRACE(std::string(table, table + wcslen(table)));
      // The table is renamed and not emptied, because an empty table reads without error as a map
      // with no such content. Only a failing query tests that the load is given up.
      ExecuteSQL((std::wstring(L"ALTER TABLE ") + table + L" RENAME TO moved_away").c_str());
      EXPECT_EQ(nullptr, Reload(map->getId()));
      ExecuteSQL((std::wstring(L"ALTER TABLE moved_away RENAME TO ") + table).c_str());
   }
   // The failed loads must not have cost any rows: both elements and the link are still there, and
   // with the tables back in place the map loads again.
   EXPECT_EQ(2, CountRows(L"network_map_elements", L"map_id", map->getId()));
   EXPECT_EQ(1, CountRows(L"network_map_links", L"map_id", map->getId()));
   EXPECT_NE(nullptr, Reload(map->getId()));
}

TEST_F(NetworkMapPersistenceTest, ADeletedObjectLeavesTheMapWithItsLinks)
{
   std::shared_ptr<NetworkMap> map = FilledMap(MAP_TYPE_CUSTOM);
   ASSERT_TRUE(SaveInTransaction(*map));
   auto gone = Insert(std::make_shared<NetworkMap>(MAP_TYPE_CUSTOM, IntegerArray<uint32_t>()));
   EXPECT_EQ(2u, map->getContent().elements.size());
   // Any object stands for the deleted one; only its identifier counts.
   class Stand : public NetworkMap
   {
    public:
      // Takes on the wanted identifier, so the map can be told of the deletion of 9102 without
      // that object ever having existed in the store.
      explicit Stand(uint32_t objectId) : NetworkMap(MAP_TYPE_CUSTOM, IntegerArray<uint32_t>()) { id = objectId; }
   } deleted(9102);
   map->onObjectDelete(deleted);
   NetworkMapContent content = map->getContent();
   ASSERT_EQ(1u, content.elements.size());
   // The link goes although 9101, its other end, is still on the map, since a link cannot stay
   // with one element.
   EXPECT_TRUE(content.links.empty());
   EXPECT_EQ(0u, map->getObjectReferenceCount(9102));
   EXPECT_EQ(0u, map->getObjectReferenceCount(9201)) << "the link's interfaces are uncounted";
   EXPECT_EQ(1u, map->getObjectReferenceCount(9101));
   // Saving again has to delete rows and not only write them: elements go from two to one, links
   // from one to none.
   ASSERT_TRUE(SaveInTransaction(*map));
   EXPECT_EQ(1, CountRows(L"network_map_elements", L"map_id", map->getId()));
   EXPECT_EQ(0, CountRows(L"network_map_links", L"map_id", map->getId()));
   EXPECT_NE(nullptr, gone);
}

TEST_F(NetworkMapPersistenceTest, ACloneCopiesDeeplyAndWithoutAParentSitsUnderTheMapRoot)
{
   ASSERT_TRUE(RestartObjectStore());
   std::shared_ptr<NetworkMap> source = FilledMap(1);
   // The attribute is there only to show below that a clone does not take it over.
   source->setCustomAttribute(L"owner", SharedString(L"ops"), 0, StateChange::IGNORE);
   std::shared_ptr<NetworkMap> copy = source->clone(L"copy", L"alias");
   ASSERT_NE(nullptr, copy);
   EXPECT_NE(source->getId(), copy->getId());
   // No parent was given to the clone, so it has to be placed under the map root; otherwise it
   // would belong to nothing in the tree.
   EXPECT_TRUE(copy->isDirectParent(g_mapRoot->getId()));
   EXPECT_EQ(ContentText(source->getContent()), ContentText(copy->getContent()));
   EXPECT_EQ(Seeds(*source), Seeds(*copy));
   ExpectSameSettings(source->getSettings(), copy->getSettings());
   EXPECT_STREQ(source->getFilter().cstr(), copy->getFilter().cstr());
   EXPECT_EQ(2u, copy->getDeletedObjects().size());
   // The copy counts its own references, so the interface of the copied link has to be counted
   // anew.
   EXPECT_EQ(1u, copy->getObjectReferenceCount(9201));
   EXPECT_TRUE(copy->getCustomAttribute(L"owner").isNull()) << "custom attributes stay with the source";

   // Adding to the copy must leave the source at two elements; shared content would show three.
   copy->addObjectElement(9555);
   EXPECT_EQ(2u, source->getContent().elements.size()) << "the copy shares no content";

   // The copy is saved first, so that there are rows for the deletion to remove and the zero
   // counts below mean something.
   ASSERT_TRUE(SaveInTransaction(*copy));
   ASSERT_TRUE(DeleteInTransaction(*copy));
   for (const wchar_t *table : {L"network_map_elements", L"network_map_links", L"network_map_seed_nodes", L"network_map_deleted_nodes"})
      EXPECT_EQ(0, CountRows(table, L"map_id", copy->getId()));
   EXPECT_EQ(0, CountRows(L"network_maps", L"id", copy->getId()));
}
