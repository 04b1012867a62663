// The access snapshot on the test database: what a user may do on which
// objects of a class replaces the user's earlier rows, and a failure leaves
// them as they were.
#include "core-db-environment.h"
#include "lookup-tree.h"

#include <ovcore-objects-relations.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

namespace
{
// Builds a folder with two nodes and a subfolder, takes a snapshot of one user's rights and
// compares the rows left in the table as text. The rights come from the entries made in SetUp, and
// the tests plant rows for object 999 to see which old rows survive. The table outlives a test, so
// it is emptied before each one.
constexpr uint32_t USER = 5;

class AccessSnapshot : public testing::Test
{
 protected:
   void SetUp() override
   {
      ExecuteSQL(L"DELETE FROM object_access_snapshot");
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      NetObj::linkObjects(folder, granted);
      NetObj::linkObjects(folder, denied);
      NetObj::linkObjects(folder, subfolder);
      folder->setUserAccess(USER, ACCESS_READ);
      // An entry of 0 stops the folder's ACCESS_READ, so this node must never get a row, while
      // granted inherits 1.
      denied->setUserAccess(USER, 0);
      subfolder->setUserAccess(USER, ACCESS_READ | ACCESS_MODIFY);
   }
   void TearDown() override
   {
      folder->destroy();
      ResetObjectStore();
   }

   // Each row becomes the object id, a colon, the rights and a space, such as "999:1 ", sorted by
   // id so that the text can be compared whole.
   static std::wstring Rows(uint32_t userId)
   {
      std::wstring rows;
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      db_result_t *result = DBSelect(hdb, (L"SELECT object_id,access_rights FROM object_access_snapshot WHERE user_id=" +
                                           std::to_wstring(userId) + L" ORDER BY object_id")
                                              .c_str());
      for (int i = 0; (result != nullptr) && (i < DBGetNumRows(result)); i++)
         rows += std::to_wstring(DBGetFieldUInt64(result, i, 0)) + L":" + std::to_wstring(DBGetFieldUInt64(result, i, 1)) + L" ";
      if (result != nullptr)
         DBFreeResult(result);
      DBConnectionPoolReleaseConnection(hdb);
      return rows;
   }
   std::wstring Id(const std::shared_ptr<NetObj> &object) { return std::to_wstring(object->getId()); }

   // The order of these members matters: the expected text lists folder, granted and subfolder in
   // this order, and the rows come sorted by object id.
   std::shared_ptr<Container> folder = Insert(std::make_shared<Container>(L"folder"));
   std::shared_ptr<Node> granted = Insert(std::make_shared<Node>(L"granted", Address(L"10.0.0.1"), 0));
   std::shared_ptr<Node> denied = Insert(std::make_shared<Node>(L"denied", Address(L"10.0.0.2"), 0));
   std::shared_ptr<Container> subfolder = Insert(std::make_shared<Container>(L"subfolder"));
};

TEST_F(AccessSnapshot, RecordsTheObjectsOfTheClassWithAnyRightAndReplacesEarlierRows)
{
   ExecuteSQL(L"INSERT INTO object_access_snapshot (user_id,object_id,access_rights) VALUES (5,999,1)");
   // This row belongs to another user and has to survive the snapshot of USER.
   ExecuteSQL(L"INSERT INTO object_access_snapshot (user_id,object_id,access_rights) VALUES (6,999,1)");

   ASSERT_TRUE(CreateObjectAccessSnapshot(USER, OBJECT_NODE));
   EXPECT_EQ(Rows(USER), Id(granted) + L":1 ");
   EXPECT_EQ(Rows(6), L"999:1 ");

   // With -1 the class no longer limits the objects, so both containers appear too. subfolder
   // shows 3 from its own entry, ACCESS_READ with ACCESS_MODIFY.
   ASSERT_TRUE(CreateObjectAccessSnapshot(USER, -1));
   EXPECT_EQ(Rows(USER), Id(folder) + L":1 " + Id(granted) + L":1 " + Id(subfolder) + L":3 ");
}

TEST_F(AccessSnapshot, AUserWithoutRightsLosesTheOldRowsAndGetsNone)
{
   ExecuteSQL(L"INSERT INTO object_access_snapshot (user_id,object_id,access_rights) VALUES (7,999,1)");
   ASSERT_TRUE(CreateObjectAccessSnapshot(7, OBJECT_NODE));
   EXPECT_EQ(Rows(7), L"");
}

TEST_F(AccessSnapshot, AFailingInsertKeepsThePreviousSnapshot)
{
   ExecuteSQL(L"INSERT INTO object_access_snapshot (user_id,object_id,access_rights) VALUES (5,999,1)");
   // Without the column the new rows cannot be inserted, while deleting by user_id would still
   // work. The old row therefore survives only if the deletion is undone along with the failed
   // insert.
   ExecuteSQL(L"ALTER TABLE object_access_snapshot RENAME COLUMN access_rights TO rights");
   EXPECT_FALSE(CreateObjectAccessSnapshot(USER, -1));
   // The name must be back before Rows selects the column, and for the tests that follow.
   ExecuteSQL(L"ALTER TABLE object_access_snapshot RENAME COLUMN rights TO access_rights");
   EXPECT_EQ(Rows(USER), L"999:1 ");
}
} // namespace
