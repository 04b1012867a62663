// A new object that collects data gets its per-object data tables in the
// database's dialect; others, and every object while the server keeps all
// collected data in shared tables, get none. Deleting a zone saves its UIN
// in the history. Runs on SQLite and on the PostgreSQL test server.
#include "core-db-environment.h"
#include "lookup-tree.h"

#include <ovcore-objects-lookup-address.h>
#include <ovcore-server.h>

#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

namespace
{
class IndexDataTablesTest : public testing::Test
{
 protected:
   void TearDown() override { ResetObjectStore(); }

   static bool TableExists(const std::wstring &table)
   {
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      db_result_t *result = DBSelect(hdb, (L"SELECT count(*) FROM " + table).c_str());
      DBConnectionPoolReleaseConnection(hdb);
      if (result == nullptr)
         return false;
      DBFreeResult(result);
      return true;
   }

   static std::wstring Id(const NetObj &object) { return std::to_wstring(object.getId()); }
};
} // namespace

TEST_F(IndexDataTablesTest, DataCollectionTargetsGetTheirTablesUnlessDataIsKeptInSharedTables)
{
   auto node = Insert(std::make_shared<Node>(L"collector", Address(L"10.0.0.1"), 0));
   EXPECT_TRUE(TableExists(L"idata_" + Id(*node)));
   EXPECT_TRUE(TableExists(L"tdata_" + Id(*node)));
   ExecuteSQL((L"INSERT INTO idata_" + Id(*node) + L" (item_id,idata_timestamp,idata_value,raw_value) VALUES (1,1700000000000,'42','42')").c_str());
   ExecuteSQL((L"INSERT INTO tdata_" + Id(*node) + L" (item_id,tdata_timestamp,tdata_value) VALUES (1,1700000000000,'{}')").c_str());
   if (CurrentBackend() == Backend::PostgreSQL)
   {
      EXPECT_EQ(QueryValue((L"SELECT count(*) FROM pg_indexes WHERE schemaname=current_schema() AND indexname='idx_idata_" + Id(*node) + L"_timestamp_id'").c_str()), L"1");
   }

   auto container = Insert(std::make_shared<Container>(L"folder"));
   EXPECT_FALSE(TableExists(L"idata_" + Id(*container)));

   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   auto shared = Insert(std::make_shared<Node>(L"shared", Address(L"10.0.0.2"), 0));
   EXPECT_FALSE(TableExists(L"idata_" + Id(*shared)));
   EXPECT_FALSE(TableExists(L"tdata_" + Id(*shared)));

   // A loaded object has its tables already.
   ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   auto loaded = std::make_shared<Node>(L"loaded", Address(L"10.0.0.3"), 0);
   NetObjInsert(loaded, false, false);
   EXPECT_FALSE(TableExists(L"idata_" + Id(*loaded)));
}

TEST_F(IndexDataTablesTest, DeletedZonesLeaveTheirUINInTheHistory)
{
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   auto zone = Insert(std::make_shared<Zone>(23, L"branch"));
   zone->deleteObject();
   ThreadPoolDestroy(g_mainThreadPool); // runs the queued save
   g_mainThreadPool = nullptr;
   EXPECT_EQ(FindZoneByUIN(23), nullptr);
   EXPECT_EQ(QueryValue(L"SELECT var_value FROM config_clob WHERE var_name='Objects.Zones.UINHistory'"), L"23");
}
