// Scripts building and rearranging the infrastructure tree through the
// script classes of its gathering objects: the create methods of every
// class, with the order of argument errors and refusals and the one audit
// record a creation leaves; a facility tree checked field by field on the
// objects made; the automatic binding of containers and collectors; and
// cluster membership under the modify right.
#include "netobj-script-fixture.h"

#include "object-script-run.h"

#include <ovcore-business-powerdomain.h>
#include <ovcore-business-rack.h>
#include <ovcore-business-room.h>
#include <ovcore-classes-cluster.h>
#include <ovcore-classes-coolingzone.h>
#include <ovcore-classes-facility.h>
#include <ovcore-classes-sensor.h>
#include <ovcore-objects-lookup.h>
#include <ovrcc.h>

#include <jansson.h>

#include <sstream>

namespace
{
// The columns are the title, the object the script runs on, "$other", the user, the script, its
// result and a part of the audit text. Refused calls with bad arguments fix the order of the
// checks: the viewer's createContainer(null) gives null, as the right comes before the name, and
// so does createNode() without arguments, while createCollector('a', 'b') gives error 12 even to
// the viewer, as its count comes first. A rack height of -5 falls back to 42.
const ScriptCase s_createCases[] = {
    {"createContainer", "site", nullptr, ScriptUser::OPERATOR,
     L"c = $object->createContainer('row'); return c->__class->name .. c->parents[0]->name;", L"Containersite",
     L"created under Container site ["},
    {"createContainer names both objects", "site", nullptr, ScriptUser::OPERATOR, L"return $object->createContainer('row')->name;", L"row",
     L"Container row ["},
    {"createContainer refused before the name", "site", nullptr, ScriptUser::VIEWER, L"return $object->createContainer(null);", L"null",
     nullptr},
    {"createContainer null name", "site", nullptr, ScriptUser::OPERATOR, L"return $object->createContainer(null);", L"error 17", nullptr},
    {"createCollector count before the guard", "site", nullptr, ScriptUser::VIEWER, L"return $object->createCollector('a', 'b');",
     L"error 12", nullptr},
    {"createCollector", "site", nullptr, ScriptUser::OPERATOR, L"return $object->createCollector(7)->__class->name;", L"Collector",
     L"Collector 7 ["},
    {"createFacility", "site", nullptr, ScriptUser::OPERATOR,
     L"f = $object->createFacility('plant'); return f->settlementLag .. '|' .. f->providerId .. '|' .. f->isEngineEnabled;", L"5||false",
     L"Facility plant ["},
    {"createNode refused before the count", "site", nullptr, ScriptUser::VIEWER, L"return $object->createNode();", L"null", nullptr},
    {"createNode count", "site", nullptr, ScriptUser::OPERATOR, L"return $object->createNode('a', 'b', 0, 1);", L"error 12", nullptr},
    {"createNode zone as text", "site", nullptr, ScriptUser::NONE, L"return $object->createNode('a', '127.0.0.1', 'seven');", L"error 19",
     nullptr},
    {"createNode host not a text", "site", nullptr, ScriptUser::NONE, L"return $object->createNode('a', null);", L"error 17", nullptr},
    {"createNode of a known address", "site", nullptr, ScriptUser::OPERATOR, L"return $object->createNode('again', '10.60.0.1');", L"null",
     nullptr},
    {"createRack defaults", "site", nullptr, ScriptUser::OPERATOR,
     L"r = $object->createRack('r1', -5); return r->height .. '/' .. r->width .. '/' .. r->depth .. '/' .. r->topBottomNumbering .. '/' .. "
     L"r->roomX .. r->roomY .. r->roomRotation;",
     L"42/600/1000/false/000", L"Rack r1 ["},
    {"createRack sizes", "site", nullptr, ScriptUser::NONE,
     L"r = $object->createRack('r2', 24, 800, 1200); return r->height .. '/' .. r->width .. '/' .. r->depth;", L"24/800/1200", nullptr},
    {"createRack real height", "site", nullptr, ScriptUser::OPERATOR, L"return $object->createRack('r', 4.5);", L"error 19", nullptr},
    {"createRoom real type", "site", nullptr, ScriptUser::OPERATOR, L"return $object->createRoom('hall', 1.0);", L"error 19", nullptr},
    {"createRoom count", "site", nullptr, ScriptUser::NONE, L"return $object->createRoom('hall', 1, 2, 3, 4, 5);", L"error 12", nullptr},
    {"createSensor gateway as text", "site", nullptr, ScriptUser::NONE, L"return $object->createSensor('s', 1, 'switch');", L"error 14",
     nullptr},
    {"createSensor gateway an interface", "site", "ge-1", ScriptUser::NONE, L"return $object->createSensor('s', 1, $other);", L"error 14",
     nullptr},
    {"createSensor refused", "site", nullptr, ScriptUser::VIEWER, L"return $object->createSensor('s');", L"null", nullptr},
    {"createSensor", "site", "switch", ScriptUser::OPERATOR, L"return $object->createSensor('probe', 3, $other, 2)->name;", L"probe",
     L"Sensor probe ["},
    {"createPowerDomain not offered by a container", "site", nullptr, ScriptUser::NONE, L"return $object->createPowerDomain('p');",
     L"error 30", nullptr},
    {"createCoolingZone not offered by a container", "site", nullptr, ScriptUser::NONE, L"return $object->createCoolingZone('z');",
     L"error 30", nullptr},
    {"create methods not offered by a node", "switch", nullptr, ScriptUser::NONE, L"return $object->createRack('r');", L"error 30",
     nullptr},
    {"createPowerDomain tag checked before type", "site", nullptr, ScriptUser::NONE,
     L"return $object->createFacility('f')->createPowerDomain('p', 'abc', 5);", L"error 19", nullptr},
    {"createPowerDomain null tag", "site", nullptr, ScriptUser::NONE,
     L"return $object->createFacility('f')->createPowerDomain('p', 1, null);", L"error 17", nullptr},
    {"createPowerDomain type only", "site", nullptr, ScriptUser::NONE,
     L"return $object->createFacility('f')->createPowerDomain('p', 'UPS');", L"error 19", nullptr},
    {"createCoolingZone", "site", nullptr, ScriptUser::NONE,
     L"z = $object->createFacility('f')->createCoolingZone('cold', 1, 300)->createCoolingZone('inner'); return z->zoneType .. "
     L"z->zoneTypeName .. z->ratedCapacity .. '|' .. z->parents[0]->zoneTypeName;",
     L"2OTHER0|ZONE", nullptr},
};

// The rows work on the same site in order, so "no filter reads empty" has to stand before the row
// that sets a script. Arguments count by their truth in the script language, where an empty string
// and an empty map are both true. Turning binding off makes unbinding read false too, even when it
// was asked for.
const ScriptCase s_autoBindCases[] = {
    {"setAutoBindMode bind off", "site", nullptr, ScriptUser::OPERATOR,
     L"$object->setAutoBindMode(false, true); return $object->isAutoBindEnabled .. $object->isAutoUnbindEnabled;", L"falsefalse",
     L"Object site modified by script (Container::setAutoBindMode called)"},
    {"setAutoBindMode both on", "site", nullptr, ScriptUser::NONE,
     L"r = $object->setAutoBindMode('', %{}); return r .. $object->isAutoBindEnabled .. $object->isAutoUnbindEnabled;", L"truetrue",
     nullptr},
    {"setAutoBindMode refused", "site", nullptr, ScriptUser::VIEWER, L"return $object->setAutoBindMode(true, true);", L"false", nullptr},
    {"no filter reads empty", "site", nullptr, ScriptUser::NONE, L"return $object->autoBindScript == '';", L"true", nullptr},
    {"setAutoBindScript", "site", nullptr, ScriptUser::OPERATOR,
     L"$object->setAutoBindScript('return true;'); return $object->autoBindScript;", L"return true;",
     L"(Container::setAutoBindScript called)"},
    {"setAutoBindScript null", "site", nullptr, ScriptUser::OPERATOR, L"return $object->setAutoBindScript(null);", L"error 17", nullptr},
    {"setAutoBindScript refused before the argument", "site", nullptr, ScriptUser::VIEWER, L"return $object->setAutoBindScript(null);",
     L"false", nullptr},
    {"collector methods name no class", "site", nullptr, ScriptUser::NONE,
     L"c = $object->createCollector('c'); c->setAutoBindMode(true, false); return c->isAutoBindEnabled .. c->isAutoUnbindEnabled;",
     L"truefalse", nullptr},
};

// "id:" followed by the identifiers of the objects the script returns, one per line.
std::vector<uint32_t> Identifiers(const std::wstring &text)
{
   // Reads numbers separated by white space and stops at the first text that is not one. "12 15
   // 19" gives three identifiers, while "error 14" gives none, so a failed script shows up as a
   // wrong size.
   std::wistringstream in(text);
   std::vector<uint32_t> ids;
   for (uint32_t id; in >> id;)
      ids.push_back(id);
   return ids;
}

template <typename T> std::shared_ptr<T> ObjectOf(uint32_t id)
{
   // Null both for an unknown identifier and for an object of another class, so one check for null
   // covers existence and type.
   return std::dynamic_pointer_cast<T>(FindObjectById(id));
}
} // namespace

using TreeBuildingTest = NetObjScriptTest;

TEST_F(TreeBuildingTest, CreateMethodsCheckCountsAndArgumentsAfterTheRightAndAuditEachCreation)
{
   // All rows create under the same site, so its children pile up from row to row. A row must not
   // rely on the site being empty.
   for (const ScriptCase &c : s_createCases)
      CheckCase(c);
}

TEST_F(TreeBuildingTest, ContainersAndCollectorsSwitchAutomaticBindingUnderTheModifyRight)
{
   for (const ScriptCase &c : s_autoBindCases)
      CheckCase(c);
}

TEST_F(TreeBuildingTest, AFacilityTreeBuiltByAScriptHoldsWhatEachCallAskedFor)
{
   // Each call leaves out or overstates some arguments to bring out the defaults and limits
   // checked below. The identifiers come back in the order facility, hall, rack, sensor, power
   // domain, cooling zone, lab, and the indexes below depend on it.
   std::wstring ids = Run(L"f = $object->createFacility('plant');"
                          L"r = f->createRoom('hall');"
                          L"k = r->createRack('r1');"
                          L"s = r->createSensor('probe', 15, null, 70000);"
                          L"p = f->createPowerDomain('ups', 2, 'FEED-0123456789ABCDEF', 50);"
                          L"z = f->createCoolingZone('cold', 1, 300);"
                          L"w = f->createRoom('lab', 1, 8000, 5000);"
                          L"return f->id .. ' ' .. r->id .. ' ' .. k->id .. ' ' .. s->id .. ' ' .. p->id .. ' ' .. z->id .. ' ' .. w->id;",
                          site);
   std::vector<uint32_t> id = Identifiers(ids);
   // Guards the indexing below. When the script fails, the printed text is its error.
   ASSERT_EQ(id.size(), 7u) << ids;
   auto facility = ObjectOf<Facility>(id[0]);
   auto hall = ObjectOf<Room>(id[1]);
   auto rack = ObjectOf<Rack>(id[2]);
   auto sensor = ObjectOf<Sensor>(id[3]);
   auto domain = ObjectOf<PowerDomain>(id[4]);
   auto zone = ObjectOf<CoolingZone>(id[5]);
   auto lab = ObjectOf<Room>(id[6]);
   // Stops before any pointer is used if an object is missing or has another class than its create
   // method promises.
   ASSERT_TRUE(facility && hall && rack && sensor && domain && zone && lab);

   EXPECT_TRUE(site->isDirectChild(facility->getId()));
   EXPECT_TRUE(facility->isDirectChild(hall->getId()) && facility->isDirectChild(domain->getId()) &&
               facility->isDirectChild(zone->getId()));
   // The rack and the sensor were created through the room, so they belong to the room and not to
   // the facility above it.
   EXPECT_TRUE(hall->isDirectChild(rack->getId()) && hall->isDirectChild(sensor->getId()));

   // A room created by name alone gets a square outline. The third point is the corner opposite
   // the origin, and 6000 by 6000 gives an area of 36.0, so a thousand outline units make one unit
   // of length in the area.
   std::vector<RoomPoint> outline = hall->getOutline();
   ASSERT_EQ(outline.size(), 4u);
   EXPECT_EQ(outline[2].x, 6000);
   EXPECT_EQ(outline[2].y, 6000);
   EXPECT_EQ(hall->getRoomType(), ROOM_OTHER);
   EXPECT_EQ(hall->getHeight(), 0);
   EXPECT_DOUBLE_EQ(hall->getArea(), 36.0);
   EXPECT_EQ(lab->getRoomType(), ROOM_ELECTRICAL);
   // The size given in the call replaces the default square: 8000 by 5000 gives 8 times 5, or
   // 40.0.
   EXPECT_DOUBLE_EQ(lab->getArea(), 40.0);

   // Only a name was given, so these are the same defaults that the "createRack defaults" row
   // reads through the script attributes.
   EXPECT_EQ(rack->getHeight(), 42);
   EXPECT_EQ(rack->getWidth(), 600);
   EXPECT_EQ(rack->getDepth(), 1000);

   // The script asked for device class 15, which is stored as 0 instead of raising an error.
   EXPECT_EQ(sensor->getDeviceClass(), 0u);
   // The unit identifier keeps only its low 16 bits: 70000 minus 65536 is 4464.
   EXPECT_EQ(sensor->getModbusUnitId(), 4464);
   // A null gateway is accepted and stored as 0, unlike a text or an interface, which the table
   // above shows refused with error 14.
   EXPECT_EQ(sensor->getGatewayNodeId(), 0u);

   EXPECT_EQ(domain->getDomainType(), POWER_DOMAIN_UPS);
   // The tag is cut to 15 characters without an error: "FEED-" and the ten digits stay, and
   // "ABCDEF" is dropped.
   EXPECT_STREQ(domain->getFeedTag().cstr(), L"FEED-0123456789");
   EXPECT_EQ(domain->getRatedPower(), 50);

   EXPECT_EQ(zone->getZoneType(), COOLING_ZONE_ZONE);
   EXPECT_EQ(zone->getRatedCapacity(), 300);

   // What scripts read of the same objects.
   EXPECT_EQ(Run(L"o = $object->outline; return o[0]['x'] .. ',' .. o[0]['y'] .. ' ' .. o[1]['x'] .. ',' .. o[1]['y'] .. ' ' .. o[2]['x'] "
                 L".. ',' .. "
                 L"o[2]['y'] .. ' ' .. o[3]['x'] .. ',' .. o[3]['y'] .. ' ' .. $object->area .. ' ' .. $object->roomTypeName;",
                 lab),
             L"0,0 8000,0 8000,5000 0,5000 40.0 ELECTRICAL");
   // The hall was created without a background image or grid settings, so this reads what a script
   // sees of them by default: null, "NONE" and 0.
   EXPECT_EQ(Run(L"return $object->backgroundImage == null and $object->gridLabelsName == 'NONE' and $object->gridTileSize == 0;", hall),
             L"true");
   // Scripts get the type both as a number and as a name, joined here without a space to "2UPS",
   // and the tag in its shortened form.
   EXPECT_EQ(
       Run(L"return $object->domainType .. $object->domainTypeName .. ' ' .. $object->feedTag .. ' ' .. $object->ratedPower;", domain),
       L"2UPS FEED-0123456789 50");
   // Standing under a room is enough for "room", but the rack was given no position there, so
   // isPlacedInRoom stays false.
   EXPECT_EQ(Run(L"return $object->room->name .. ' ' .. $object->isPlacedInRoom;", rack), L"hall false");
   // The inner script creates a rack directly under the site and returns its identifier, and the
   // outer one runs on that rack. With no room above it, "room" is null and not an error.
   EXPECT_EQ(Run(L"return $object->room;", ObjectOf<Rack>(Identifiers(Run(L"return $object->createRack('loose')->id;", site))[0])),
             L"null");
}

// The viewer reads the rack but not the room it stands in.
TEST_F(TreeBuildingTest, ARackShowsItsRoomOnlyToThoseWhoMayReadIt)
{
   // The room and its rack are made in one script, without a user, so that the only restriction in
   // play is the one set on the room below.
   std::vector<uint32_t> id = Identifiers(Run(L"r = $object->createRoom('vault'); return r->id .. ' ' .. r->createRack('r1')->id;", site));
   ASSERT_EQ(id.size(), 2u);
   auto room = FindObjectById(id[0]);
   auto rack = FindObjectById(id[1]);
   // Inheritance is switched off and the list is empty, so no right reaches the viewer from the
   // room's parents or from the room itself. The "[]" in the format takes no argument of its own.
   json_t *ownRights = json_pack("{s:b, s:[]}", "inheritAccessRights", false, "accessList");
   ASSERT_EQ(room->updateAccessListFromJson(ownRights), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(ownRights);
   // The script may run on the rack, yet the hidden room reads as null, the same answer a rack
   // without a room gives. The viewer cannot tell the two apart.
   CheckCase(
       "room of an unreadable room", ScriptUser::VIEWER, [&] { return Run(L"return $object->room;", rack, ScriptUser::VIEWER); }, L"null",
       nullptr);
}

TEST_F(TreeBuildingTest, ACreationUnderAParentBeingDeletedLeavesNoObject)
{
   // The fixture's pointer keeps the container in memory after its deletion, so a script can still
   // be run on it.
   spare->deleteObject();
   EXPECT_EQ(Run(L"return $object->createRack('late');", spare), L"null");
   // The null result alone would not show whether a rack was made and left behind, so the name is
   // looked up among the objects as well.
   EXPECT_EQ(FindObjectByName(L"late"), nullptr);
}

TEST_F(TreeBuildingTest, CreateNodeResolvesTheNameAndCutsItTo63Characters)
{
   EXPECT_EQ(Run(L"n = $object->createNode('127.0.0.71', ''); return n->name .. '|' .. n->ipAddr .. '|' .. n->parents[0]->name;", site),
             L"127.0.0.71|127.0.0.71|site");
   std::wstring longName(100, L'x');
   // Creates the node through a facility this time. The address differs from the one above because
   // createNode returns null for an address that is already known, as the table shows.
   std::wstring source = L"return $object->createFacility('f')->createNode('" + longName + L"', '127.0.0.72', 0)->name;";
   EXPECT_EQ(Run(source.c_str(), site), std::wstring(63, L'x'));
}

namespace
{
// Adds a cluster on which the operator holds every right and the viewer only read, so the two
// users differ in the right that membership changes ask for.
class ClusterMembershipTest : public NetObjScriptTest
{
 protected:
   void SetUp() override
   {
      NetObjScriptTest::SetUp();
      cluster = Insert(std::make_shared<Cluster>(L"pair", 0));
      cluster->setUserAccess(s_operator, UINT64_MAX);
      cluster->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
   }

   std::wstring RunOnCluster(const wchar_t *source, ScriptUser user, const std::shared_ptr<NetObj> &other)
   {
      // The cluster becomes "$object" and the other object "$other", which may be null when the
      // script passes a literal or nothing.
      return Run(source, cluster, user, other);
   }

   std::shared_ptr<Cluster> cluster;
};
} // namespace

TEST_F(ClusterMembershipTest, AddAndRemoveAskTheModifyRightOnBothAndRecordOnlyRealChanges)
{
   // The argument errors come in two kinds: a plain text gives error 14, while an object of an
   // unsuitable class gives error 21, be it an interface, a container or a geolocation, which is
   // no network object at all. The first row joins the result of add() to the first member's name,
   // hence "truespare-node".
   static const struct
   {
      const char *what;
      ScriptUser user;
      const char *other;
      const wchar_t *source;
      const wchar_t *expected;
      const wchar_t *audit;
   } cases[] = {
       {"add", ScriptUser::OPERATOR, "spare-node", L"return $object->add($other) .. $object->nodes[0]->name;", L"truespare-node",
        L"Node spare-node ["},
       {"add refused", ScriptUser::VIEWER, "spare-node", L"return $object->add($other);", L"false", nullptr},
       {"add an interface", ScriptUser::NONE, "ge-1", L"return $object->add($other);", L"error 21", nullptr},
       {"add a non-object", ScriptUser::NONE, nullptr, L"return $object->add('spare-node');", L"error 14", nullptr},
       {"add an object outside the family", ScriptUser::NONE, "spare-node", L"return $object->add($other->geolocation);", L"error 21",
        nullptr},
       {"remove of no member", ScriptUser::OPERATOR, "spare-node", L"return $object->remove($other);", L"null", nullptr},
       {"remove a container", ScriptUser::NONE, "site", L"return $object->remove($other);", L"error 21", nullptr},
   };
   for (const auto &c : cases)
      CheckCase(
          c.what, c.user, [&] { return RunOnCluster(c.source, c.user, (c.other != nullptr) ? Named(c.other) : nullptr); }, c.expected,
          c.audit);
}

TEST_F(ClusterMembershipTest, RemoveOfAMemberUnlinksItUnderTheRightOnly)
{
   // Membership is set up directly on the cluster, without a script, so a failure in the script
   // method add() cannot disturb this test.
   ASSERT_TRUE(cluster->addNode(spareNode));
   CheckCase(
       "remove refused", ScriptUser::VIEWER,
       [&] { return RunOnCluster(L"return $object->remove($other);", ScriptUser::VIEWER, spareNode); }, L"null", nullptr);
   ASSERT_TRUE(cluster->addNode(spareNode));
   CheckCase(
       "remove", ScriptUser::OPERATOR,
       [&]
       {
          // remove() answers null to the refused viewer and to the operator alike, so the result
          // proves nothing. The link is therefore checked here, right after the script and before
          // CheckCase compares the text.
          std::wstring result = RunOnCluster(L"return $object->remove($other);", ScriptUser::OPERATOR, spareNode);
          EXPECT_FALSE(cluster->isDirectChild(spareNode->getId()));
          return result;
       },
       L"null", L"Node spare-node [");
}

TEST_F(ClusterMembershipTest, ResourceOwnerAndZoneAreNullWhenThereIsNone)
{
   // Null joins as empty text, so two nulls and a zone number of 0 give "||0". An error in any of
   // the three would replace the whole text with its code.
   EXPECT_EQ(RunOnCluster(L"return $object->getResourceOwner('vip') .. '|' .. $object->zone .. '|' .. $object->zoneUIN;", ScriptUser::NONE,
                          nullptr),
             L"||0");
}
