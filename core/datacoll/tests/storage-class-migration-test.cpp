// Storage-class migration of items' history: tasks queued, retargeted and
// reloaded after a stop on both databases, and the copy itself on the
// PostgreSQL test server, where plain class tables and the two time stamp
// functions stand in for the TimescaleDB schema.
#include "core-db-environment.h"
#include "log-capture.h"
#include "wait-until.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-dc-services.h>
#include <ovcore-kernel-configvars.h>

#include <ovdb.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace
{
const int64_t BASE_MS = 4102444800000LL;

// The classes the tests move history between, by their table suffix.
const wchar_t *const CLASS_TABLES[] = {L"7", L"30", L"other"};

class StorageClassMigrationTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // The syntax is switched before the service starts and put back after it stops, so the
      // service runs under one syntax from start to end. The task table is emptied before the
      // start because starting loads the tasks stored there, and a row left by an earlier test
      // would be taken up.
      m_savedSyntax = g_dbSyntax;
      g_dbSyntax = DB_SYNTAX_TSDB;
      ClearTables({L"dc_storage_class_migrations"});
      InitStorageClassMigration();
   }
   void TearDown() override
   {
      ShutdownStorageClassMigration();
      ConfigWriteInt(L"DBWriter.MaxRecordsPerTransaction", 1000, true);
      g_dbSyntax = m_savedSyntax;
   }

   // The class tables and time stamp functions of the stand-in, empty.
   void createStandIn()
   {
      // Dividing by 1000.0 and not by 1000 keeps the milliseconds: 1500 becomes 1.5 seconds, where
      // integer division would give 1.
      ExecuteSQL(L"CREATE OR REPLACE FUNCTION ms_to_timestamptz(ms bigint) RETURNS timestamptz AS "
                 L"'SELECT to_timestamp(ms / 1000.0)' LANGUAGE SQL IMMUTABLE");
      ExecuteSQL(L"CREATE OR REPLACE FUNCTION timestamptz_to_ms(t timestamptz) RETURNS bigint AS "
                 L"'SELECT round(extract(epoch FROM t) * 1000)::bigint' LANGUAGE SQL IMMUTABLE");
      // The tables outlive a test, and one test drops a table itself, so each is dropped if
      // present and made again. The primary key on item and time is what makes a row already in
      // the destination a duplicate.
      for (const wchar_t *suffix : CLASS_TABLES)
      {
         std::wstring s(suffix);
         ExecuteSQL((L"DROP TABLE IF EXISTS idata_sc_" + s).c_str());
         ExecuteSQL((L"DROP TABLE IF EXISTS tdata_sc_" + s).c_str());
         ExecuteSQL((L"CREATE TABLE idata_sc_" + s +
                     L" (item_id integer NOT NULL, idata_timestamp timestamptz NOT NULL, idata_value varchar(255), raw_value varchar(255), "
                     L"PRIMARY KEY(item_id, idata_timestamp))")
                       .c_str());
         ExecuteSQL((L"CREATE TABLE tdata_sc_" + s +
                     L" (item_id integer NOT NULL, tdata_timestamp timestamptz NOT NULL, tdata_value text, PRIMARY KEY(item_id, tdata_timestamp))")
                       .c_str());
      }
   }

   // Rows first..last of the item (one a second) in a single-value class table.
   static void fillValues(const wchar_t *table, uint32_t itemId, int first, int last)
   {
      // Row n gets the time base + n seconds and the values vn and rn. Filling two class tables
      // with overlapping ranges for one item therefore gives rows with equal keys, which the copy
      // has to skip.
      wchar_t sql[512];
      swprintf(sql, 512,
               L"INSERT INTO %ls SELECT %u, ms_to_timestamptz(%lld + n * 1000), 'v' || n, 'r' || n FROM generate_series(%d, %d) AS n",
               table, itemId, static_cast<long long>(BASE_MS), first, last);
      ExecuteSQL(sql);
   }

   static std::wstring Count(const wchar_t *table, uint32_t itemId)
   {
      return QueryValue((std::wstring(L"SELECT count(*) FROM ") + table + L" WHERE item_id=" + std::to_wstring(itemId)).c_str());
   }
   // Reads the stored row, not the service's memory, so an expectation on it also shows that the
   // change was written. The result is text, even for numbers.
   static std::wstring TaskColumn(uint32_t taskId, const wchar_t *column)
   {
      return QueryValue((std::wstring(L"SELECT ") + column + L" FROM dc_storage_class_migrations WHERE id=" + std::to_wstring(taskId)).c_str());
   }

   // Runs on the calling thread with a pool connection of its own, and returns once the pass is
   // over, so a test can check the results straight away.
   static void process()
   {
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      ProcessStorageClassMigrations(hdb);
      DBConnectionPoolReleaseConnection(hdb);
   }

   // A stop and a start of the server as far as the tasks go.
   static void restart()
   {
      // The stop must come first: the start then takes the tasks from the table, including a row a
      // test has inserted by hand.
      ShutdownStorageClassMigration();
      InitStorageClassMigration();
   }

   static bool onPostgreSQL() { return CurrentBackend() == Backend::PostgreSQL; }

 private:
   int m_savedSyntax = DB_SYNTAX_UNKNOWN;
};
} // namespace

TEST_F(StorageClassMigrationTest, AQueuedTaskFollowsTheItemsLastRetentionAndSurvivesARestart)
{
   // The row holds one-letter codes: 3 for below 30 days, 7 for below 7, 9 for below 90 and O for
   // other. Its status starts as P, pending.
   uint32_t id = QueueStorageClassMigration(41, L'I', DCObjectStorageClass::BELOW_30, DCObjectStorageClass::OTHER);
   ASSERT_NE(id, 0u);
   EXPECT_EQ(TaskColumn(id, L"old_storage_class"), L"3");
   EXPECT_EQ(TaskColumn(id, L"new_storage_class"), L"O");
   EXPECT_EQ(TaskColumn(id, L"status"), L"P");
   EXPECT_EQ(TaskColumn(id, L"dci_type"), L"I");

   EXPECT_EQ(QueueStorageClassMigration(41, L'I', DCObjectStorageClass::OTHER, DCObjectStorageClass::BELOW_7), id) << "the pending task is retargeted";
   EXPECT_EQ(TaskColumn(id, L"new_storage_class"), L"7") << "and its row with it";
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM dc_storage_class_migrations"), L"1");
   uint32_t table = QueueStorageClassMigration(41, L'T', DCObjectStorageClass::BELOW_30, DCObjectStorageClass::OTHER);
   EXPECT_NE(table, id) << "a table item of the same id has a task of its own";

   restart();
   // The capture has to exist before the call whose message it looks for. The message names the
   // class as 90, while the row holds the code 9.
   LogCapture log;
   EXPECT_EQ(QueueStorageClassMigration(41, L'I', DCObjectStorageClass::BELOW_7, DCObjectStorageClass::BELOW_90), id)
      << "the reloaded task is still the item's";
   EXPECT_EQ(TaskColumn(id, L"new_storage_class"), L"9");
   EXPECT_TRUE(log.contains(L"Updated existing migration task " + std::to_wstring(id) + L" for DCI 41 to new target storage class 90"));
}

TEST_F(StorageClassMigrationTest, HistoryIsCopiedInBatchesAndAnItemWithoutHistoryCompletes)
{
   if (!onPostgreSQL())
      GTEST_SKIP() << "the class tables stand in for TimescaleDB on PostgreSQL";
   createStandIn();
   // The 2,500 rows make batches of 1,000, 1,000 and 500. Rows 2,001 to 2,100 are already in the
   // destination, so the third batch adds only 400 rows yet counts 500. Item 8 has history but no
   // task, and item 9 has a task but no history.
   fillValues(L"idata_sc_30", 7, 1, 2500);
   fillValues(L"idata_sc_30", 8, 1, 10);
   fillValues(L"idata_sc_other", 7, 2001, 2100);
   uint32_t id = QueueStorageClassMigration(7, L'I', DCObjectStorageClass::BELOW_30, DCObjectStorageClass::OTHER);
   uint32_t empty = QueueStorageClassMigration(9, L'I', DCObjectStorageClass::BELOW_30, DCObjectStorageClass::OTHER);
   LogCapture log;
   process();

   for (const wchar_t *batch : {L"Migration batch 1 completed for DCI 7, 1000 records in batch, 1000 total",
                                L"Migration batch 2 completed for DCI 7, 1000 records in batch, 2000 total",
                                L"Migration batch 3 completed for DCI 7, 500 records in batch, 2500 total"})
      EXPECT_TRUE(log.contains(batch)) << batch;
   EXPECT_FALSE(log.contains(L"Migration batch 4 completed for DCI 7"));
   EXPECT_EQ(TaskColumn(id, L"status"), L"C");
   EXPECT_EQ(TaskColumn(id, L"records_copied"), L"2500") << "rows already there count as copied";
   // The last row copied is number 2,500, so the stored position is 4102444800000 + 2500000 =
   // 4102447300000.
   EXPECT_EQ(TaskColumn(id, L"last_processed_timestamp"), std::to_wstring(BASE_MS + 2500 * 1000));
   EXPECT_NE(TaskColumn(id, L"end_time"), L"0");
   EXPECT_EQ(Count(L"idata_sc_other", 7), L"2500") << "duplicates are skipped";
   EXPECT_EQ(Count(L"idata_sc_30", 7), L"2500") << "the old class keeps its rows until its retention";
   EXPECT_EQ(Count(L"idata_sc_other", 8), L"0") << "only the item's own rows move";
   EXPECT_EQ(QueryValue(L"SELECT idata_value || '/' || raw_value FROM idata_sc_other WHERE item_id=7 ORDER BY idata_timestamp DESC LIMIT 1"),
             L"v2500/r2500");

   EXPECT_EQ(TaskColumn(empty, L"status"), L"C");
   EXPECT_EQ(TaskColumn(empty, L"records_copied"), L"0");
   EXPECT_TRUE(log.contains(L"Migration task " + std::to_wstring(empty) + L" completed successfully (0 records copied)"));
}

TEST_F(StorageClassMigrationTest, ARunStoppedMidwayResumesAfterItsLastCommittedRow)
{
   if (!onPostgreSQL())
      GTEST_SKIP() << "the class tables stand in for TimescaleDB on PostgreSQL";
   createStandIn();
   // The stored position is row 1,000, so the resumed run reads rows 1,001 to 1,500 and skips the
   // 200 already there. The count goes from 1,000 to 1,500; a copy begun again from row 1 would
   // end at 2,500.
   fillValues(L"idata_sc_7", 12, 1, 1500);
   fillValues(L"idata_sc_30", 12, 1, 1200);
   // The process ended after committing the first 1,000 rows and during the
   // next batch, whose rows up to 1,200 had reached the table by other means.
   ExecuteSQL((L"INSERT INTO dc_storage_class_migrations (id,dci_id,dci_type,old_storage_class,new_storage_class,status,create_time,"
               L"start_time,end_time,last_processed_timestamp,records_copied,error_message) VALUES (900,12,'I','7','3','R',1,2,0," +
               std::to_wstring(BASE_MS + 1000 * 1000) + L",1000,'')")
                 .c_str());
   // The task was written straight into the table, so the service learns of it only by loading it
   // at a start.
   restart();
   process();
   EXPECT_EQ(TaskColumn(900, L"status"), L"C");
   EXPECT_EQ(TaskColumn(900, L"records_copied"), L"1500");
   EXPECT_EQ(Count(L"idata_sc_30", 12), L"1500");
}

TEST_F(StorageClassMigrationTest, ATableValueOfAnyLengthIsCopiedWhole)
{
   if (!onPostgreSQL())
      GTEST_SKIP() << "the class tables stand in for TimescaleDB on PostgreSQL";
   createStandIn();
   // The text is far longer than the 255 characters a single value's column holds, so a copy
   // through a buffer of that size would show in the length.
   ExecuteSQL((L"INSERT INTO tdata_sc_30 VALUES (5, ms_to_timestamptz(" + std::to_wstring(BASE_MS) + L"), repeat('t', 5000))").c_str());
   uint32_t id = QueueStorageClassMigration(5, L'T', DCObjectStorageClass::BELOW_30, DCObjectStorageClass::BELOW_7);
   process();
   EXPECT_EQ(TaskColumn(id, L"status"), L"C");
   EXPECT_EQ(QueryValue(L"SELECT length(tdata_value) FROM tdata_sc_7 WHERE item_id=5"), L"5000");
}

TEST_F(StorageClassMigrationTest, AFailedCopyEndsTheTaskWithItsReason)
{
   if (!onPostgreSQL())
      GTEST_SKIP() << "the class tables stand in for TimescaleDB on PostgreSQL";
   createStandIn();
   fillValues(L"idata_sc_30", 3, 1, 10);
   ExecuteSQL(L"DROP TABLE idata_sc_7");
   uint32_t id = QueueStorageClassMigration(3, L'I', DCObjectStorageClass::BELOW_30, DCObjectStorageClass::BELOW_7);
   process();
   EXPECT_EQ(TaskColumn(id, L"status"), L"F");
   std::wstring reason = TaskColumn(id, L"error_message");
   // The missing table may be met when the statement is prepared or only when it is executed, so
   // either reason is accepted.
   EXPECT_TRUE(reason == L"INSERT prepare failed" || reason == L"INSERT execute failed") << reason;
   EXPECT_NE(QueueStorageClassMigration(3, L'I', DCObjectStorageClass::BELOW_30, DCObjectStorageClass::BELOW_7), id)
      << "a failed task is not retargeted";
}

// The copy waits on a lock of the destination held by the test, so the
// item's retention changes while its task runs.
TEST_F(StorageClassMigrationTest, ARetargetDuringACopyQueuesAFollowUpFromItsTarget)
{
   if (!onPostgreSQL())
      GTEST_SKIP() << "the class tables stand in for TimescaleDB on PostgreSQL";
   createStandIn();
   fillValues(L"idata_sc_30", 21, 1, 50);
   uint32_t id = QueueStorageClassMigration(21, L'I', DCObjectStorageClass::BELOW_30, DCObjectStorageClass::OTHER);

   // The lock lasts as long as this connection's transaction. In PostgreSQL the exclusive mode
   // blocks inserts into the table but still lets others read it, so the copy stops at its first
   // write.
   db_handle_t *locker = DBConnectionPoolAcquireConnection();
   ASSERT_TRUE(DBBegin(locker));
   ASSERT_TRUE(DBQuery(locker, L"LOCK TABLE idata_sc_other IN EXCLUSIVE MODE"));
   std::thread housekeeper([this]() { process(); });
   // The outcome is kept and asserted only after the join. A failed assertion here would leave the
   // test with the thread still joinable, which ends the whole program, and with the lock still
   // held.
   bool running = WaitUntil([&]() { return TaskColumn(id, L"status") == L"R"; }, 10000);
   uint32_t followUp = running ? QueueStorageClassMigration(21, L'I', DCObjectStorageClass::OTHER, DCObjectStorageClass::BELOW_7) : 0;
   // The rollback must come before the join: the copy waits for this lock, so joining first would
   // wait without end.
   DBRollback(locker);
   DBConnectionPoolReleaseConnection(locker);
   housekeeper.join();
   ASSERT_TRUE(running);

   ASSERT_NE(followUp, 0u);
   EXPECT_NE(followUp, id);
   EXPECT_EQ(TaskColumn(id, L"new_storage_class"), L"O") << "the running copy keeps its table";
   // The follow-up starts from other, where the running copy puts the history, and goes on to
   // below 7. The 50 rows thus pass through both tables.
   EXPECT_EQ(TaskColumn(followUp, L"old_storage_class"), L"O");
   EXPECT_EQ(TaskColumn(followUp, L"new_storage_class"), L"7");
   EXPECT_EQ(TaskColumn(id, L"status"), L"C");
   EXPECT_EQ(TaskColumn(followUp, L"status"), L"C") << "the follow-up runs in the same pass";
   EXPECT_EQ(Count(L"idata_sc_other", 21), L"50");
   EXPECT_EQ(Count(L"idata_sc_7", 21), L"50") << "the history reaches the class the item reads";
}
