// What the store holds before the stored tree loads: the seven built-in
// roots, the system-wide status defaults and the zone UIN history. Runs on
// SQLite and on the PostgreSQL test server.
#include "core-db-environment.h"
#include "lookup-tree.h"

#include <ovcore-classes-roots.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-zone-uin.h>
#include <ovcore-objects.h>
#include <ovcore-server.h>

#include <ovthreadpool.h>

#include <gtest/gtest.h>

namespace
{
class StoreInitTest : public testing::Test
{
 protected:
   void TearDown() override
   {
      ResetObjectStore();
      ExecuteSQL(L"DELETE FROM config WHERE var_name LIKE 'Objects.StatusCalculation.%'");
      ExecuteSQL(L"DELETE FROM config_clob WHERE var_name='Objects.Zones.UINHistory'");
      LockGuard guard(g_zoneUinHistoryLock);
      g_zoneUinHistory.clear();
   }

   static void SetVariable(const wchar_t *name, const wchar_t *value) { ASSERT_TRUE(ConfigWriteStr(name, value, true)); }
};
} // namespace

TEST_F(StoreInitTest, TheSevenRootsExistWithTheirFixedIdentities)
{
   InitObjects();
   struct Root
   {
      uint32_t id;
      int objectClass;
      const wchar_t *name;
   };
   const Root roots[] = {{1, OBJECT_NETWORK, L"Entire Network"},       {2, OBJECT_SERVICEROOT, L"Infrastructure Services"},
                         {3, OBJECT_TEMPLATEROOT, L"Templates"},       {5, OBJECT_ASSETROOT, L"Assets"},
                         {6, OBJECT_NETWORKMAPROOT, L"Network Maps"},  {7, OBJECT_DASHBOARDROOT, L"Dashboards"},
                         {9, OBJECT_BUSINESSSERVICEROOT, L"Business Services"}};
   EXPECT_EQ(g_idxObjectById.size(), 7);
   for (const Root &root : roots)
   {
      std::shared_ptr<NetObj> object = g_idxObjectById.get(root.id);
      ASSERT_NE(object, nullptr) << root.id;
      EXPECT_EQ(object->getObjectClass(), root.objectClass);
      EXPECT_STREQ(object->getName(), root.name);
      EXPECT_FALSE(object->getGuid().isNull());
      EXPECT_EQ(g_idxObjectByGUID.get(object->getGuid().getValue()), object);
      EXPECT_EQ(object->getModified(), 0u) << "a root is inserted as a loaded object";
   }
   EXPECT_EQ(g_entireNetwork->getId(), 1u);
   EXPECT_EQ(g_businessServiceRoot->getId(), 9u);
}

TEST_F(StoreInitTest, ZoneUINsAreNeverHandedOutTwice)
{
   ExecuteSQL(L"INSERT INTO config_clob (var_name,var_value) VALUES ('Objects.Zones.UINHistory','5,x,0,12,3')");
   LoadZoneUINHistory();
   {
      LockGuard guard(g_zoneUinHistoryLock);
      EXPECT_EQ(g_zoneUinHistory, (std::unordered_set<int32_t>{3, 5, 12}));
   }

   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   Insert(std::make_shared<Zone>(1, L"first"));
   Insert(std::make_shared<Zone>(2, L"second"));
   EXPECT_EQ(CreateUniqueZoneUIN(), 4) << "zones 1 and 2 exist, 3 was handed out before";
   EXPECT_EQ(CreateUniqueZoneUIN(), 6);
   ThreadPoolDestroy(g_mainThreadPool); // runs the queued saves
   g_mainThreadPool = nullptr;

   std::wstring stored = QueryValue(L"SELECT var_value FROM config_clob WHERE var_name='Objects.Zones.UINHistory'");
   std::vector<std::wstring> uins;
   for (size_t start = 0; start <= stored.size();)
   {
      size_t end = stored.find(L',', start);
      if (end == std::wstring::npos)
         end = stored.size();
      uins.push_back(stored.substr(start, end - start));
      start = end + 1;
   }
   std::sort(uins.begin(), uins.end());
   EXPECT_EQ(uins, (std::vector<std::wstring>{L"12", L"3", L"4", L"5", L"6"})) << "existing zones are skipped, not remembered";
}
