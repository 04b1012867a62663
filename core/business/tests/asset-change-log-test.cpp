// The asset change log's rows on a database made by the creation script:
// texts cut to their columns, records written in the order they were
// logged by the "MAIN" pool's serialized writer, and the record counter
// started above the saved value and the table's largest record, with the
// cluster gap, after a restart, even when the schema cannot be read; a
// record the database refuses is logged.
#include "core-db-environment.h"
#include "log-capture.h"
#include "main-pool-run.h"

#include <ovcore-business-asset-changes.h>
#include <ovcore-business-asset-counter.h>
#include <ovcore-business.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ha.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// Each test starts and ends with an empty table, so queries without a WHERE clause see only the
// rows that test wrote. The record counter in memory is not reset here: it carries on from one
// test to the next, so no test may expect a fixed record number.
class AssetChangeLog : public testing::Test
{
 protected:
   void SetUp() override { ClearTables({L"asset_change_log"}); }
   void TearDown() override
   {
      ClearTables({L"asset_change_log"});
      // The mode outlives a test, so it is switched off here whatever the test did with it; later
      // tests count on numbering without a cluster gap.
      LoadClusterMode(false);
   }
};

TEST_F(AssetChangeLog, LongTextsAreCutToTheirColumnsAndNullsStayNull)
{
   // Both texts are longer than their columns: 70 characters against 63, and 2500 against 2000, so
   // the rows must hold exactly the first 63 and the first 2000.
   std::wstring name(70, L'n');
   std::wstring value(2500, L'v');
   LogAssetChange(7, name.c_str(), ASSET_OPERATION_UPDATE, value.c_str(), nullptr, 3, 9);
   EXPECT_EQ(QueryValue(L"SELECT attribute_name FROM asset_change_log"), std::wstring(63, L'n'));
   EXPECT_EQ(QueryValue(L"SELECT old_value FROM asset_change_log"), std::wstring(2000, L'v'));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM asset_change_log WHERE new_value IS NULL AND user_id=3 AND linked_object_id=9"), L"1");
}

TEST_F(AssetChangeLog, ARecordTheDatabaseRefusesIsLoggedAndTheNextOneWritten)
{
   // With the table renamed away the insert must fail, which makes the refusal happen in the
   // database itself.
   ExecuteSQL(L"ALTER TABLE asset_change_log RENAME TO asset_change_log_away");
   LogCapture log;
   LogAssetChange(7, L"a", ASSET_OPERATION_CREATE, L"", L"x", 0, 0);
   // The name is put back before anything is checked, since the second record and the clearing in
   // TearDown need the table.
   ExecuteSQL(L"ALTER TABLE asset_change_log_away RENAME TO asset_change_log");
   EXPECT_TRUE(log.contains(L"(asset [7], operation 0) could not be written")) << log.dump();
   LogAssetChange(8, L"a", ASSET_OPERATION_CREATE, L"", L"y", 0, 0);
   // One row, for asset 8, shows that the refused record for asset 7 is not written later either.
   EXPECT_EQ(QueryValue(L"SELECT asset_id FROM asset_change_log"), L"8");
}

TEST_F(AssetChangeLog, TheSerializedWriterKeepsTheOrderOfLogging)
{
   {
      // The pool lives only for this block; the rows are read after it has ended, when all 40 must
      // be in the table.
      MainPoolRun pool;
      for (int i = 0; i < 40; i++)
         LogAssetChange(static_cast<uint32_t>(i + 1), L"a", ASSET_OPERATION_CREATE, L"", std::to_wstring(i).c_str(), 0, 0);
   }
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // Ordering by record_id while expecting the asset IDs 1 to 40 in sequence ties the record
   // numbers to the order of the calls.
   db_result_t *rows = DBSelect(hdb, L"SELECT asset_id FROM asset_change_log ORDER BY record_id");
   ASSERT_NE(rows, nullptr);
   ASSERT_EQ(DBGetNumRows(rows), 40);
   for (int i = 0; i < 40; i++)
      EXPECT_EQ(DBGetFieldUInt32(rows, i, 0), static_cast<uint32_t>(i + 1));
   DBFreeResult(rows);
   DBConnectionPoolReleaseConnection(hdb);
}

TEST_F(AssetChangeLog, TheCounterStartsAboveTheSavedValueAndTheLargestRecord)
{
   struct Case
   {
      // The cases let a different figure win: 500 from the table, then 50000 from the saved value,
      // then 90000 from the table again.
      int64_t saved, largest;
      bool cluster;
   };
   // Each case's figures stand above the counter the one before left.
   const Case cases[] = {{300, 500, true}, {50000, 500, false}, {300, 90000, false}};
   for (const Case &c : cases)
   {
      ClearTables({L"asset_change_log"});
      ExecuteSQL((L"INSERT INTO asset_change_log (record_id,operation_timestamp,asset_id,operation,user_id,linked_object_id) VALUES (" +
                  std::to_wstring(c.largest) + L",0,1,0,0,0)")
                     .c_str());
      ASSERT_TRUE(ConfigWriteStr(L"LastAssetChangeLogRecordId", std::to_wstring(c.saved).c_str(), true));
      LoadClusterMode(c.cluster);
      // The counter never goes back, so its present value takes part in the expected maximum
      // beside the two stored figures.
      int64_t before = GetLastAssetChangeLogRecordId();
      InitAssetChangeLogRecordId();
      // The gap is asked for while the case's cluster mode is still loaded; the mode is switched
      // off only after the comparison.
      int64_t expected = std::max({c.saved, c.largest, before}) + HAGetRecordIdGap();
      EXPECT_EQ(GetLastAssetChangeLogRecordId(), expected) << c.saved << " " << c.largest;
      LoadClusterMode(false);
      LogAssetChange(1, nullptr, ASSET_OPERATION_LINK, nullptr, nullptr, 0, 2);
      EXPECT_EQ(QueryValue(L"SELECT max(record_id) FROM asset_change_log"), std::to_wstring(expected + 1));
   }
}

TEST_F(AssetChangeLog, TheSchemaLoadStartsTheCounterEvenWhenTheSchemaCannotBeRead)
{
   // A row 1000 above the counter can't be matched by chance: the equality at the end holds only
   // if the load took the number from the table, with no gap added.
   int64_t largest = GetLastAssetChangeLogRecordId() + 1000;
   ExecuteSQL((L"INSERT INTO asset_change_log (record_id,operation_timestamp,asset_id,operation,user_id,linked_object_id) VALUES (" +
               std::to_wstring(largest) + L",0,1,0,0,0)")
                  .c_str());
   ExecuteSQL(L"ALTER TABLE am_attributes RENAME TO am_attributes_away");
   LoadAssetManagementSchema();
   ExecuteSQL(L"ALTER TABLE am_attributes_away RENAME TO am_attributes");
   EXPECT_EQ(GetLastAssetChangeLogRecordId(), largest);
}
} // namespace
