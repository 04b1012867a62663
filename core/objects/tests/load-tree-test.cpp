// The stored tree comes back at start-up: what the syncer's full pass saved
// loads with the same identities, links, access lists, custom attributes
// and statuses, also when the in-memory copy of the tables is asked for and
// cannot be made (tables of classes this build lacks are missing). Runs on
// SQLite and on the PostgreSQL test server.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "store-restart.h"

#include "objects/object-load.h"

#include <ovcore-classes-roots.h>
#include <ovcore-objects-class-registry.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace
{
// What a test compares of an object across a restart.
struct ObjectImage
{
   int objectClass;
   std::wstring name;
   std::wstring guid;
   int status;
   // Identifiers in numeric order, as SortedIds writes them, so the order in which parents were
   // linked does not show in a comparison.
   std::wstring parents;
   // Kept in the order the object lists them, so images also differ when the same children come
   // back in another order.
   std::wstring children;
   std::string attributes;
   std::string accessList;
   bool operator==(const ObjectImage &) const = default;
};

// GoogleTest finds this by argument-dependent lookup when it reports a failed comparison, so it
// has to stay in the namespace of ObjectImage.
void PrintTo(const ObjectImage &image, std::ostream *out)
{
   *out << "{class " << image.objectClass << " \"" << Narrow(image.name.c_str()) << "\" " << Narrow(image.guid.c_str()) << " status "
        << image.status << " parents <" << Narrow(image.parents.c_str()) << "> children <" << Narrow(image.children.c_str()) << "> "
        << image.attributes << " " << image.accessList << "}";
}

// Takes over the caller's reference and drops it, so the argument must be a new reference that
// nobody uses afterwards. Sorted keys give the same text for the same content, whatever order the
// keys were added in. A value that cannot be written, a null pointer included, becomes "null".
std::string JsonText(json_t *json)
{
   char *text = json_dumps(json, JSON_SORT_KEYS | JSON_COMPACT);
   std::string result = (text != nullptr) ? text : "null";
   free(text);
   json_decref(json);
   return result;
}

// Parents are linked in the order the load meets them, which need not be
// the order they were linked in.
std::wstring SortedIds(const String &list)
{
   std::wistringstream in(list.cstr());
   std::vector<uint32_t> ids;
   for (uint32_t id; in >> id;)
      ids.push_back(id);
   // The sort is on numbers, not on text: "12 3 7" becomes "3 7 12", where a text sort would put
   // 12 first. An empty list gives an empty string.
   std::sort(ids.begin(), ids.end());
   std::wstring text;
   for (uint32_t id : ids)
      text += (text.empty() ? L"" : L" ") + std::to_wstring(id);
   return text;
}

// Reads the store through the index of all objects and keys the images by identifier. Comparing
// two such maps therefore also shows an object that is absent or extra after a restart, besides
// one that changed.
std::map<uint32_t, ObjectImage> ImageOfStore()
{
   std::map<uint32_t, ObjectImage> images;
   std::unique_ptr<SharedObjectArray<NetObj>> objects = g_idxObjectById.getObjects();
   for (int i = 0; i < objects->size(); i++)
   {
      NetObj *object = objects->get(i);
      images[object->getId()] = ObjectImage{object->getObjectClass(),
                                            object->getName(),
                                            object->getGuid().toString().cstr(),
                                            object->getStatus(),
                                            SortedIds(object->dbgGetParentList()),
                                            object->dbgGetChildList().cstr(),
                                            JsonText(object->getCustomAttributesAsJson(nullptr, nullptr)),
                                            JsonText(object->accessListToJson())};
   }
   return images;
}

class TreeLoadTest : public testing::Test
{
 protected:
   // A first start: nothing stored yet.
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ClearServerFlag(AF_CACHE_DB_ON_STARTUP);
      // A failed ASSERT here keeps GoogleTest from running the test body, which relies on the
      // roots being loaded; TearDown still runs.
      ASSERT_TRUE(RestartObjectStore());
   }

   void TearDown() override
   {
      ResetObjectStore();
      ClearServerFlag(AF_CACHE_DB_ON_STARTUP);
      // Cleared here rather than in the tests that set it, so that an ASSERT that leaves a test
      // early does not pass the flag on to the next one.
      ClearServerFlag(AF_ENABLE_ZONING);
      // With these rows gone the next SetUp is a first start again; a test that saves to a further
      // table has to add it to the list.
      ClearTables({L"object_properties", L"object_custom_attributes", L"acl", L"object_containers", L"container_members", L"zones",
                   L"subnets", L"nsmap"});
   }

   // Inserts the object first and links it second, then hands back the same pointer with its
   // concrete type, so a new object can be the parent in the next call, as Servers is for Linux.
   template <typename T> static std::shared_ptr<T> Add(std::shared_ptr<T> object, const std::shared_ptr<NetObj> &parent)
   {
      Insert(object);
      NetObj::linkObjects(parent, object);
      return object;
   }
};
} // namespace

TEST_F(TreeLoadTest, RootsWithoutStoredRowsKeepTheirIdentityAndAreSavedByTheNextPass)
{
   std::map<uint32_t, ObjectImage> firstStart = ImageOfStore();
   ASSERT_EQ(firstStart.size(), 7u);
   // The roots have no rows yet, so they must count as changed; otherwise the save pass would have
   // no reason to write them and their new GUIDs would be lost at the restart.
   for (const auto &[id, image] : firstStart)
      EXPECT_NE(FindObjectById(id)->getModified() & CHANGE_PROPERTIES, 0u) << id;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   SaveObjects(hdb, -1, false);
   DBConnectionPoolReleaseConnection(hdb);
   // The identifiers of the seven roots. Number 4 is left out: it belongs to the default zone,
   // which exists just while zoning is on.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM object_properties WHERE object_id IN (1,2,3,5,6,7,9)"), L"7");

   ASSERT_TRUE(RestartObjectStore());
   EXPECT_EQ(ImageOfStore(), firstStart) << "the GUIDs given at the first start stay";
}

TEST_F(TreeLoadTest, ASavedTreeLoadsAsItWasSavedAlsoWhenTheTablesCannotBeCached)
{
   auto servers = Add(std::make_shared<Container>(L"Servers"), g_infrastructureServiceRoot);
   auto linux = Add(std::make_shared<Container>(L"Linux"), servers);
   auto shared = Add(std::make_shared<Container>(L"Shared"), servers);
   // Shared now has two parents, Servers and the template root, which is the case where the load
   // may meet the links in another order than they were made.
   NetObj::linkObjects(g_templateRoot, shared);
   Add(std::make_shared<Subnet>(L"lan", Address(L"10.1.0.0/16"), 0), g_entireNetwork);
   g_entireNetwork->setCustomAttribute(L"site", SharedString(L"headquarters"), CAF_INHERITABLE, StateChange::SET);
   servers->setCustomAttribute(L"owner", SharedString(L"operations"), CAF_INHERITABLE, StateChange::SET);
   linux->setCustomAttribute(L"distribution", SharedString(L"debian"), 0, StateChange::IGNORE);
   g_infrastructureServiceRoot->setUserAccess(7, 0x20);
   g_templateRoot->setUserAccess(0x40000000, 0x10001);
   linux->setUserAccess(3, 0x3);
   SaveEverything();
   std::map<uint32_t, ObjectImage> saved = ImageOfStore();
   // Seven roots plus Servers, Linux, Shared and lan make 11, so the image used as the expected
   // result is known to hold the whole tree.
   ASSERT_EQ(saved.size(), 11u);
   EXPECT_NE(saved[linux->getId()].attributes.find("operations"), std::string::npos) << "inherited from its parent";

   // Both rounds load the same rows. The flag set in the second one stays on until TearDown, so
   // the uncached round has to come first.
   for (bool cached : {false, true})
   {
      SCOPED_TRACE(cached ? "in-memory copy asked for" : "from the database");
      if (cached)
         SetServerFlag(AF_CACHE_DB_ON_STARTUP);
      LogCapture log;
      ASSERT_TRUE(RestartObjectStore());
      EXPECT_EQ(ImageOfStore(), saved);
      EXPECT_EQ(g_entireNetwork->getModified(), 0u) << "loading marks nothing modified";
      // The message must appear exactly when the copy was asked for, which shows that the second
      // round did not merely repeat the first.
      EXPECT_EQ(log.contains(L"Caching object configuration tables"), cached);
   }
}

TEST_F(TreeLoadTest, ARowThatFailsToLoadIsLoggedAndLeftOutWhileTheRestLoads)
{
   auto kept = Add(std::make_shared<Container>(L"kept"), g_infrastructureServiceRoot);
   auto broken = Add(std::make_shared<Container>(L"broken"), g_infrastructureServiceRoot);
   SaveEverything();
   std::wstring brokenId = std::to_wstring(broken->getId());
   // Just the common properties row goes. The row in object_containers stays, so the load still
   // meets the identifier and then fails on that one object.
   ExecuteSQL((L"DELETE FROM object_properties WHERE object_id=" + brokenId).c_str());

   LogCapture log;
   ASSERT_TRUE(RestartObjectStore());
   EXPECT_EQ(log.messagesStartingWith(L"E [obj.init] Failed to load container object with ID " + brokenId + L" from database").size(), 1u)
       << log.dump();
   EXPECT_EQ(FindObjectById(broken->getId()), nullptr);
   ASSERT_NE(FindObjectById(kept->getId()), nullptr);
   EXPECT_TRUE(g_infrastructureServiceRoot->isDirectChild(kept->getId()));
   EXPECT_FALSE(g_infrastructureServiceRoot->isDirectChild(broken->getId()));
}

TEST_F(TreeLoadTest, AnUnreadableObjectListStopsTheStartUpNamingTheClassAndTheError)
{
   Add(std::make_shared<Subnet>(L"lan", Address(L"10.1.0.0/16"), 0), g_entireNetwork);
   SaveEverything();
   // Renaming the table makes the query for subnets fail with a database error while its rows are
   // kept.
   ExecuteSQL(L"ALTER TABLE subnets RENAME TO subnets_hidden");
   LogCapture log;
   bool loaded = RestartObjectStore();
   // The old name comes back before the first assertion, since TearDown clears the table by that
   // name whatever the outcome of the test.
   ExecuteSQL(L"ALTER TABLE subnets_hidden RENAME TO subnets");
   EXPECT_FALSE(loaded);
   std::vector<std::wstring> lines = log.messagesStartingWith(L"E [obj.init] Cannot read the list of subnets from database (");
   ASSERT_EQ(lines.size(), 1u) << log.dump();
   // The first and the last place of the word differ only if it occurs at least twice: once in the
   // fixed text and once in the error inside the parentheses.
   EXPECT_NE(lines[0].find(L"subnets"), lines[0].rfind(L"subnets")) << "the database's error names the table too";
}

TEST_F(TreeLoadTest, WithZoningZonesHangUnderTheEntireNetworkAndSubnetsUnderTheirZone)
{
   SetServerFlag(AF_ENABLE_ZONING);
   auto zone = Add(std::make_shared<Zone>(7, L"branch"), g_entireNetwork);
   auto inZone = Add(std::make_shared<Subnet>(L"branch lan", Address(L"10.7.0.0/16"), 7), zone);
   // No zone has UIN 8 and the subnet is given no parent, so after the restart there is nothing
   // for it to hang under.
   auto orphan = Insert(std::make_shared<Subnet>(L"orphan", Address(L"10.8.0.0/16"), 8));
   SaveEverything();

   ASSERT_TRUE(RestartObjectStore());
   std::shared_ptr<NetObj> defaultZone = FindObjectById(4);
   ASSERT_NE(defaultZone, nullptr) << "the default zone exists while zoning is on";
   EXPECT_STREQ(defaultZone->getName(), L"Default");
   EXPECT_TRUE(g_entireNetwork->isDirectChild(4));
   EXPECT_TRUE(g_entireNetwork->isDirectChild(zone->getId()));
   ASSERT_NE(FindObjectById(zone->getId()), nullptr);
   EXPECT_TRUE(FindObjectById(zone->getId())->isDirectChild(inZone->getId()));
   ASSERT_NE(FindObjectById(orphan->getId()), nullptr) << "a subnet whose zone is missing is loaded";
   EXPECT_EQ(FindObjectById(orphan->getId())->dbgGetParentList(), String(L""));

   // The second restart reads the same rows with zoning off: the subnet saved under zone 7 must
   // now hang directly under the entire network.
   ClearServerFlag(AF_ENABLE_ZONING);
   ASSERT_TRUE(RestartObjectStore());
   EXPECT_EQ(FindObjectById(4), nullptr);
   EXPECT_EQ(FindObjectById(zone->getId()), nullptr) << "no zone loads while zoning is off";
   EXPECT_TRUE(g_entireNetwork->isDirectChild(inZone->getId()));
}

// A class loads after the classes its objects refer to; one the order does
// not name loads after all of them.
TEST_F(TreeLoadTest, ClassesLoadInTheServersOrderAndUnlistedOnesAfterThem)
{
   const int unlistedClass = 1000;
   ObjectClassEntry unlisted{unlistedClass};
   unlisted.loadName = L"extra";
   // The text stands where a table name would and brings its own condition. This test stores no
   // row of class 1000, so the class is announced in the log but has nothing to load.
   unlisted.objectList = L"object_containers WHERE object_class=1000";
   unlisted.createStored = CreateEmptyObject<Container>;
   RegisterObjectClass(unlisted);
   SetServerFlag(AF_ENABLE_ZONING);
   LogCapture log(2);
   bool loaded = RestartObjectStore();
   // Replaces the entry with one that has no load, which a start-up passes over. It comes before
   // the assertion so that a failure does not leave the extra class to later tests.
   RegisterObjectClass(ObjectClassEntry{unlistedClass});
   ASSERT_TRUE(loaded);

   std::vector<std::wstring> expected;
   for (const wchar_t *plural :
        {L"built-in object properties", L"zones", L"conditions", L"subnets", L"mobile devices", L"nodes", L"access points", L"interfaces",
         L"network services", L"VPN connectors", L"clusters", L"sensors", L"cloud domains", L"resources", L"collectors", L"racks",
         L"chassis", L"facilities", L"cooling zones", L"circuits", L"assets", L"containers", L"template groups", L"wireless domains",
         L"templates", L"dashboards", L"dashboard templates", L"dashboard groups", L"network map groups", L"network maps",
         L"business service prototypes", L"business services", L"traffic observers", L"observation points", L"rooms", L"power domains",
         L"asset groups", L"extras"})
      expected.push_back(std::wstring(L"D [obj.init] Loading ") + plural + L"...");
   // Comparing whole vectors checks the order as well as the set; "extras", formed from the load
   // name "extra", has to be last.
   EXPECT_EQ(log.messagesStartingWith(L"D [obj.init] Loading "), expected);
}

// As a class this build lacks: its rows stay in the store, unread, and a
// parent's reference to one of its objects is logged as it is for any
// missing child.
TEST_F(TreeLoadTest, AClassNoFolderRegisteredALoadForIsPassedOverWhileTheRestLoads)
{
   auto container = Add(std::make_shared<Container>(L"unread"), g_infrastructureServiceRoot);
   auto subnet = Add(std::make_shared<Subnet>(L"lan", Address(L"10.1.0.0/16"), 0), g_entireNetwork);
   SaveEverything();
   // A copy, not a reference: the next line replaces the registered entry, and the copy is put
   // back right after the restart, before an assertion can end the test.
   ObjectClassEntry containers = *FindObjectClassEntry(OBJECT_CONTAINER);
   RegisterObjectClass(ObjectClassEntry{OBJECT_CONTAINER});
   LogCapture log;
   bool loaded = RestartObjectStore();
   RegisterObjectClass(containers);
   ASSERT_TRUE(loaded);
   std::wstring id = std::to_wstring(container->getId());
   EXPECT_EQ(log.messagesStartingWith(L"E [obj.relations] Inconsistent database: ServiceRoot object Infrastructure Services [2] has "
                                      L"reference to non-existent child object [" + id + L"]").size(), 1u)
       << log.dump();
   // The parent's message is the sole error, so passing over the class itself must not log one.
   EXPECT_EQ(log.errorLines(), 1u) << log.dump();
   EXPECT_EQ(FindObjectById(container->getId()), nullptr);
   ASSERT_NE(FindObjectById(subnet->getId(), OBJECT_SUBNET), nullptr);
   EXPECT_TRUE(g_entireNetwork->isDirectChild(subnet->getId()));
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM object_containers WHERE id=" + id).c_str()), L"1");
}

TEST(LoadMessagesTest, ClassNamesArePluralisedForTheMessages)
{
   // The cases cover a plain "s", a final "y" that becomes "ies", a word that stays as it is, and
   // names of several words where just the last one changes.
   const std::pair<const wchar_t *, const wchar_t *> cases[] = {
       {L"zone", L"zones"},
       {L"facility", L"facilities"},
       {L"VPN connector", L"VPN connectors"},
       {L"dashboard template", L"dashboard templates"},
       {L"business service prototype", L"business service prototypes"},
       {L"chassis", L"chassis"},
       {L"access point", L"access points"},
   };
   for (const auto &[name, plural] : cases)
      EXPECT_STREQ(PluralOfClassName(name).cstr(), plural);
}
