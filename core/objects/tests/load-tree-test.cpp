// The stored tree comes back at start-up: what the syncer's full pass saved
// loads with the same identities, links, access lists, custom attributes
// and statuses, also when the in-memory copy of the tables is asked for and
// cannot be made (tables of classes this build lacks are missing). Runs on
// SQLite and on the PostgreSQL test server.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"

#include "objects/object-load.h"

#include <ovcore-classes-roots.h>
#include <ovcore-object-indexes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <map>

namespace
{
// What a test compares of an object across a restart.
struct ObjectImage
{
   int objectClass;
   std::wstring name;
   std::wstring guid;
   int status;
   std::wstring parents;
   std::wstring children;
   std::string attributes;
   std::string accessList;
   bool operator==(const ObjectImage &) const = default;
};

void PrintTo(const ObjectImage &image, std::ostream *out)
{
   *out << "{class " << image.objectClass << " \"" << Narrow(image.name.c_str()) << "\" " << Narrow(image.guid.c_str()) << " status "
        << image.status << " parents <" << Narrow(image.parents.c_str()) << "> children <" << Narrow(image.children.c_str()) << "> "
        << image.attributes << " " << image.accessList << "}";
}

std::string JsonText(json_t *json)
{
   char *text = json_dumps(json, JSON_SORT_KEYS | JSON_COMPACT);
   std::string result = (text != nullptr) ? text : "null";
   free(text);
   json_decref(json);
   return result;
}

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
                                            object->dbgGetParentList().cstr(),
                                            object->dbgGetChildList().cstr(),
                                            JsonText(object->getCustomAttributesAsJson(nullptr, nullptr)),
                                            JsonText(object->accessListToJson())};
   }
   return images;
}

void SaveEverything()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   SaveObjects(hdb, -1, true);
   DBConnectionPoolReleaseConnection(hdb);
}

// The start-up's part: the roots, then the stored tree.
bool Restart()
{
   ResetObjectStore();
   InitObjects();
   bool loaded = LoadObjects();
   ActivateObjectStore();
   return loaded;
}

class TreeLoadTest : public testing::Test
{
 protected:
   // A first start: nothing stored yet.
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ASSERT_TRUE(Restart());
   }

   void TearDown() override
   {
      ResetObjectStore();
      ClearServerFlag(AF_CACHE_DB_ON_STARTUP);
      for (const wchar_t *table : {L"object_properties", L"object_custom_attributes", L"acl"})
         ExecuteSQL((std::wstring(L"DELETE FROM ") + table).c_str());
   }
};
} // namespace

TEST_F(TreeLoadTest, RootsWithoutStoredRowsKeepTheirIdentityAndAreSavedByTheNextPass)
{
   std::map<uint32_t, ObjectImage> firstStart = ImageOfStore();
   ASSERT_EQ(firstStart.size(), 7u);
   for (const auto &[id, image] : firstStart)
      EXPECT_NE(FindObjectById(id)->getModified() & CHANGE_PROPERTIES, 0u) << id;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   SaveObjects(hdb, -1, false);
   DBConnectionPoolReleaseConnection(hdb);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM object_properties WHERE object_id IN (1,2,3,5,6,7,9)"), L"7");

   ASSERT_TRUE(Restart());
   EXPECT_EQ(ImageOfStore(), firstStart) << "the GUIDs given at the first start stay";
}

TEST_F(TreeLoadTest, ASavedTreeLoadsAsItWasSavedAlsoWhenTheTablesCannotBeCached)
{
   g_entireNetwork->setCustomAttribute(L"site", SharedString(L"headquarters"), CAF_INHERITABLE, StateChange::SET);
   g_infrastructureServiceRoot->setUserAccess(7, 0x20);
   g_templateRoot->setUserAccess(0x40000000, 0x10001);
   SaveEverything();
   std::map<uint32_t, ObjectImage> saved = ImageOfStore();

   for (bool cached : {false, true})
   {
      SCOPED_TRACE(cached ? "in-memory copy asked for" : "from the database");
      if (cached)
         SetServerFlag(AF_CACHE_DB_ON_STARTUP);
      LogCapture log;
      ASSERT_TRUE(Restart());
      EXPECT_EQ(ImageOfStore(), saved);
      EXPECT_EQ(g_entireNetwork->getModified(), 0u) << "loading marks nothing modified";
      EXPECT_EQ(log.contains(L"Caching object configuration tables"), cached);
   }
}

TEST(LoadMessagesTest, ClassNamesArePluralisedForTheMessages)
{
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
