// A subnet's rows: saved with its nodes ("nsmap") and loaded by a second
// process on a connection of its own, compared through the JSON form; the
// stored mask read within its family's range; a statement that fails in
// the middle of a save leaves the rows of the last good one; a save with
// nothing changed writes no row of the class. Runs on SQLite and on the
// PostgreSQL test server.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "second-process.h"

#include <ovcore-classes-subnet.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <string>

namespace
{
// The JSON form, and the flags it does not show.
std::string SubnetText(Subnet &subnet)
{
   json_t *json = subnet.toJson(0);
   char *text = json_dumps(json, JSON_SORT_KEYS);
   std::string result = (text != nullptr) ? text : "<null>";
   free(text);
   json_decref(json);
   return result + " synthetic " + std::to_string(subnet.isSyntheticMask()) + " kept " + std::to_string(subnet.isKeptWhenEmpty());
}

// Loads the nodes, then the subnet, as the tree load does, into an empty
// store; the subnet's JSON text, empty when a load fails.
std::string LoadSubnetJson(db_handle_t *hdb, uint32_t subnetId, const std::vector<uint32_t> &nodeIds)
{
   ResetObjectStore();
   g_objectsLoading = true;
   StatementCache cache;
   std::vector<std::shared_ptr<NetObj>> loaded;
   for (size_t i = 0; i < nodeIds.size(); i++)
      loaded.push_back(std::make_shared<Node>());
   loaded.push_back(std::make_shared<Subnet>());
   for (size_t i = 0; i < loaded.size(); i++)
   {
      uint32_t id = (i < nodeIds.size()) ? nodeIds[i] : subnetId;
      if (!loaded[i]->loadFromDatabase(hdb, id, cache.slots))
         return "";
      NetObjInsert(loaded[i], false, false);
   }
   for (const std::shared_ptr<NetObj> &object : loaded)
      object->postLoad();
   g_objectsLoading = false;
   return SubnetText(static_cast<Subnet &>(*loaded.back()));
}

std::wstring NodeIdsOf(uint32_t subnetId)
{
   std::wstring ids;
   PooledConnection hdb;
   db_result_t *result =
       DBSelect(hdb, (L"SELECT node_id FROM nsmap WHERE subnet_id=" + std::to_wstring(subnetId) + L" ORDER BY node_id").c_str());
   for (int row = 0; (result != nullptr) && (row < DBGetNumRows(result)); row++)
      ids += std::to_wstring(DBGetFieldUInt32(result, row, 0)) + L" ";
   if (result != nullptr)
      DBFreeResult(result);
   return ids;
}

std::wstring StoredMask(uint32_t subnetId)
{
   return QueryValue((L"SELECT ip_netmask FROM subnets WHERE id=" + std::to_wstring(subnetId)).c_str());
}

// One save pass of the object syncer over every changed object.
void RunSyncerPass()
{
   PooledConnection hdb;
   SaveObjects(hdb, -1, false);
}

class SubnetPersistence : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override { ResetObjectStore(); }

   std::shared_ptr<Node> savedNode(const wchar_t *name, const wchar_t *address)
   {
      auto node = Insert(std::make_shared<Node>(name, Address(address), 0));
      EXPECT_TRUE(SaveInTransaction(*node));
      return node;
   }
};

TEST_F(SubnetPersistence, SecondProcessLoadsTheSubnetWithItsNodes)
{
   auto subnet = Insert(std::make_shared<Subnet>(Address(L"10.70.0.0", 23), 0, true));
   auto first = savedNode(L"first", L"10.70.0.1");
   auto second = savedNode(L"second", L"10.70.1.2");
   ASSERT_TRUE(NetObj::linkObjects(subnet, first));
   ASSERT_TRUE(NetObj::linkObjects(subnet, second));
   subnet->setComments(L"two floors");
   ASSERT_TRUE(SaveInTransaction(*subnet));
   std::string expected = SubnetText(*subnet);

   uint32_t subnetId = subnet->getId();
   std::vector<uint32_t> nodeIds = {first->getId(), second->getId()};
   EXPECT_EQ(LoadInSecondProcess([&](db_handle_t *hdb) { return LoadSubnetJson(hdb, subnetId, nodeIds); }), expected);
   EXPECT_NE(expected.find("\"prefixLength\": 23"), std::string::npos) << expected;
   EXPECT_NE(expected.find("synthetic 1"), std::string::npos) << expected;
   EXPECT_NE(expected.find("\"children\": [" + std::to_string(first->getId()) + ", " + std::to_string(second->getId()) + "]"),
             std::string::npos)
       << expected;
}

TEST_F(SubnetPersistence, StoredMaskIsReadWithinItsFamilysRange)
{
   struct Case
   {
      const wchar_t *address;
      int storedMask;
      int loadedMask;
   } cases[] = {{L"10.71.0.0", -1, 0}, {L"10.72.0.0", 40, 32}, {L"2001:db8::", 200, 128}, {L"10.73.0.0", 20, 20}};
   for (const Case &c : cases)
   {
      auto subnet = Insert(std::make_shared<Subnet>(Address(c.address, 32), 0, false));
      ASSERT_TRUE(SaveInTransaction(*subnet));
      ExecuteSQL(
          (L"UPDATE subnets SET ip_netmask=" + std::to_wstring(c.storedMask) + L" WHERE id=" + std::to_wstring(subnet->getId())).c_str());
      Subnet loaded;
      PooledConnection hdb;
      StatementCache cache;
      ASSERT_TRUE(loaded.loadFromDatabase(hdb, subnet->getId(), cache.slots)) << c.address;
      EXPECT_EQ(loaded.getIpAddress().getMaskBits(), c.loadedMask) << c.address;
      EXPECT_EQ(loaded.getIpAddress().toString(), String(c.address));
   }
}

TEST_F(SubnetPersistence, LoadFailsWithoutTheClassRow)
{
   auto subnet = Insert(std::make_shared<Subnet>(Address(L"10.76.0.0", 24), 0, false));
   ASSERT_TRUE(SaveInTransaction(*subnet));
   ExecuteSQL((L"DELETE FROM subnets WHERE id=" + std::to_wstring(subnet->getId())).c_str());
   Subnet loaded;
   PooledConnection hdb;
   StatementCache cache;
   EXPECT_FALSE(loaded.loadFromDatabase(hdb, subnet->getId(), cache.slots));
}

TEST_F(SubnetPersistence, FailedStatementLeavesTheRowsOfTheLastSave)
{
   auto subnet = Insert(std::make_shared<Subnet>(Address(L"10.74.0.0", 24), 0, true));
   auto first = savedNode(L"first", L"10.74.0.1");
   auto second = savedNode(L"second", L"10.74.0.2");
   auto refused = savedNode(L"refused", L"10.74.0.3");
   ASSERT_TRUE(NetObj::linkObjects(subnet, first));
   ASSERT_TRUE(NetObj::linkObjects(subnet, second));
   ASSERT_TRUE(SaveInTransaction(*subnet));
   std::wstring savedIds = NodeIdsOf(subnet->getId());

   std::wstring refusedId = std::to_wstring(refused->getId());
   bool postgres = (CurrentBackend() == Backend::PostgreSQL);
   ExecuteSQL(postgres ? (L"ALTER TABLE nsmap ADD CONSTRAINT nsmap_refused CHECK (node_id<>" + refusedId + L")").c_str()
                       : (L"CREATE TRIGGER nsmap_refused BEFORE INSERT ON nsmap WHEN NEW.node_id=" + refusedId +
                          L" BEGIN SELECT RAISE(ABORT, 'refused'); END")
                             .c_str());
   ASSERT_TRUE(NetObj::linkObjects(subnet, refused));
   subnet->setCorrectMask(Address(L"10.74.0.0", 22));
   LogCapture log;
   RunSyncerPass();
   EXPECT_TRUE(log.contains(L"refused")) << log.dump();
   EXPECT_EQ(NodeIdsOf(subnet->getId()), savedIds);
   EXPECT_EQ(StoredMask(subnet->getId()), L"24");

   // The failed save's changes wait for the next pass.
   ExecuteSQL(postgres ? L"ALTER TABLE nsmap DROP CONSTRAINT nsmap_refused" : L"DROP TRIGGER nsmap_refused");
   RunSyncerPass();
   EXPECT_EQ(StoredMask(subnet->getId()), L"22");
   EXPECT_EQ(NodeIdsOf(subnet->getId()), savedIds + refusedId + L" ");
}

TEST_F(SubnetPersistence, SaveWithoutChangesWritesNoRowOfTheClass)
{
   auto subnet = Insert(std::make_shared<Subnet>(L"quiet", Address(L"10.75.0.0", 24), 0));
   ASSERT_TRUE(NetObj::linkObjects(subnet, savedNode(L"host", L"10.75.0.1")));
   uint32_t saved = subnet->beginSave();
   ASSERT_TRUE(SaveInTransaction(*subnet));
   subnet->endSave(saved);

   // Any statement on the class's tables would fail while they are away.
   ExecuteSQL(L"ALTER TABLE subnets RENAME TO subnets_away");
   ExecuteSQL(L"ALTER TABLE nsmap RENAME TO nsmap_away");
   bool quiet = SaveInTransaction(*subnet);
   ExecuteSQL(L"ALTER TABLE subnets_away RENAME TO subnets");
   ExecuteSQL(L"ALTER TABLE nsmap_away RENAME TO nsmap");
   EXPECT_TRUE(quiet);
}
} // namespace
