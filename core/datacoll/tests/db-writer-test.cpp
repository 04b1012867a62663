// The background writers store every value handed to them: a million values
// in the single table, values spread over several queues in the per-object
// layout, batches with a repeated and a refused row, a transaction that
// cannot be begun at first, raw values and queued SQL requests, and what
// CLEAR DBWRITER clears at the console.
#include "writer-fixture.h"

#include "datacoll/db-writer-internal.h"

#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-datacoll-statistics.h>
#include <ovcore-server-console.h>
#include <ovsrvbufferconsole.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{
const int64_t BASE_MS = 4102444800000; // beyond 32 bits of seconds and of milliseconds

bool OnPostgreSQL()
{
   return CurrentBackend() == Backend::PostgreSQL;
}

std::wstring Number(long long n)
{
   return std::to_wstring(n);
}

// Large transactions keep the file system's flushes out of the run time.
TEST(DBWriter, AMillionValuesAllReachTheSingleTable)
{
   const int values = 1000000, items = 2000;
   {
      // No queue bound: queued by no request, the values would be dropped
      // at the door whenever a slowed writer fell behind its own rate.
      WriterRun run(true, {{L"DBWriter.MaxRecordsPerTransaction", L"20000"}, {L"DBWriter.MaxQueueSize", L"0"}});
      for (int i = 0; i < values; i++)
      {
         uint32_t item = static_cast<uint32_t>(i % items) + 1;
         std::wstring text = Number(i);
         QueueIDataInsert(BASE_MS + i / items, item % 50 + 1, item, text.c_str(), text.c_str(), 0, nullptr);
      }
      for (int i = 0; i < 1200 && GetIDataWriterQueueSize() > 0; i++)
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_EQ(GetIDataBacklog().waiting, 0u) << "no value counted as waiting once all are written";
      run.finish();
      EXPECT_EQ(RowCount(L"idata"), values);
      EXPECT_EQ(QueryValue((L"SELECT idata_value FROM idata WHERE item_id=2 AND idata_timestamp=" + Number(BASE_MS + 499)).c_str()),
                Number(499 * items + 1));
      EXPECT_EQ(QueryValue(L"SELECT count(*) FROM idata WHERE item_id=2 AND raw_value='1'"), L"1");
      EXPECT_EQ(GetIDataWriterQueueSize(), 0u);
   }
}

TEST(DBWriter, PerObjectQueuesKeepEachTargetsValuesInItsTable)
{
   const std::vector<uint32_t> targets = {7, 9, 10, 11};
   WriterRun run(false, {{L"DBWriter.DataQueues", L"3"}}, targets);
   for (int i = 0; i < 20000; i++)
   {
      uint32_t target = targets[i % targets.size()];
      QueueIDataInsert(BASE_MS + i, target, target * 100, L"r", L"t", 0, nullptr);
   }
   run.finish();
   for (uint32_t target : targets)
   {
      SCOPED_TRACE(target);
      EXPECT_EQ(RowCount(L"idata_" + Number(target)), 5000);
      EXPECT_EQ(RowCount(L"idata_" + Number(target) + L" WHERE item_id<>" + Number(target * 100)), 0);
   }
}

// The shapes the PostgreSQL writer can take (several preparation threads,
// blocks written in parallel outside a transaction, small statements and
// transactions, which then queue up and go several in one pipeline) store
// every value and refuse only the value too long for its column; elsewhere
// these settings change nothing.
TEST(DBWriter, EverySingleTableWriterSettingStoresEveryValue)
{
   const Variables settings[] = {
       {{L"DBWriter.BackgroundWorkers", L"3"}},
       {{L"DBWriter.InsertParallelismDegree", L"3"}},
       {{L"DBWriter.MaxRecordsPerStatement", L"7"}, {L"DBWriter.MaxRecordsPerTransaction", L"50"}},
       {{L"DBWriter.BackgroundWorkers", L"0"}, {L"DBWriter.MaxRecordsPerStatement", L"0"}},
   };
   std::wstring tooLong(300, L'x');
   for (const Variables &variables : settings)
   {
      SCOPED_TRACE(Narrow(variables[0].first));
      uint64_t refusedBefore = GetDBWriterRefusedRowCount();
      {
         WriterRun run(true, variables);
         for (int i = 0; i < 20000; i++)
            QueueIDataInsert(BASE_MS + i, 7, 1 + i % 10, L"1", (i == 777) ? tooLong.c_str() : L"1", 0, nullptr);
         run.finish();
         EXPECT_EQ(RowCount(L"idata"), OnPostgreSQL() ? 19999 : 20000);
      }
      EXPECT_EQ(GetDBWriterRefusedRowCount() - refusedBefore, OnPostgreSQL() ? 1u : 0u);
   }
}

// A repeated item and timestamp is skipped; a value too long for its column
// (refused by PostgreSQL, kept by SQLite) and a value of a target whose
// table is gone are refused; no other row of the batch is lost.
TEST(DBWriter, RepeatedAndRefusedRowsCostNothingElseOfTheirBatch)
{
   for (bool singleTable : {true, false})
   {
      SCOPED_TRACE(singleTable ? "single table" : "per-object");
      uint64_t refusedBefore = GetDBWriterRefusedRowCount();
      std::wstring table = singleTable ? L"idata" : L"idata_7";
      {
         WriterRun run(singleTable, {}, {7});
         SampleAttributes bounded;
         bounded.quality = 1;
         bounded.hasBounds = true;
         bounded.lowerBound = 0.5;
         bounded.upperBound = 2.5;
         bounded.completeness = 0.5;
         bounded.methodId = 3;
         std::wstring tooLong(300, L'x');
         for (int i = 1; i <= 200; i++)
         {
            std::wstring text = Number(i);
            QueueIDataInsert(BASE_MS + i, 7, 1, text.c_str(), text.c_str(), 0, (i == 10) ? &bounded : nullptr);
            if (i == 50)
               QueueIDataInsert(BASE_MS + i, 7, 1, L"again", L"again", 0, nullptr);
            if (i == 120)
            {
               QueueIDataInsert(BASE_MS, 7, 2, tooLong.c_str(), tooLong.c_str(), 0, nullptr);
               if (!singleTable)
                  QueueIDataInsert(BASE_MS, 8, 3, L"1", L"1", 0, nullptr);
            }
         }
         QueueSampleAttributes(BASE_MS + 5, 7, 4, 0, bounded);
         SampleAttributes noValue = bounded;
         noValue.quality = SAMPLE_QUALITY_NO_VALUE;
         QueueSampleAttributes(BASE_MS + 6, 7, 4, 0, noValue);
         run.finish();

         EXPECT_EQ(RowCount(table + L" WHERE item_id=1"), 200);
         EXPECT_EQ(
             QueryValue((L"SELECT idata_value FROM " + table + L" WHERE item_id=1 AND idata_timestamp=" + Number(BASE_MS + 50)).c_str()),
             L"50");
         EXPECT_EQ(RowCount(table + L" WHERE item_id=2"), OnPostgreSQL() ? 0 : 1);
         EXPECT_EQ(RowCount(table + L" WHERE item_id=4"), 0);
         EXPECT_EQ(QueryValue(L"SELECT flags FROM dci_sample_attributes WHERE item_id=1"), L"1");
         EXPECT_EQ(QueryValue(L"SELECT method_id FROM dci_sample_attributes WHERE item_id=1 AND quality=1 AND completeness=0.5 AND "
                              L"lower_bound=0.5 AND upper_bound=2.5"),
                   L"3");
         EXPECT_EQ(RowCount(L"dci_sample_attributes WHERE item_id=4 AND flags=1 AND lower_bound=0.5"), 1);
         EXPECT_EQ(
             RowCount((L"dci_sample_attributes WHERE item_id=4 AND flags=0 AND lower_bound=0 AND upper_bound=0 AND sample_timestamp=" +
                       Number(BASE_MS + 6))
                          .c_str()),
             1);
      }
      uint64_t refused = (OnPostgreSQL() ? 1 : 0) + (singleTable ? 0 : 1);
      EXPECT_EQ(GetDBWriterRefusedRowCount() - refusedBefore, refused);
   }
}

int s_failingBegins = 0;

bool BeginFailingAtFirst(db_handle_t *hdb, bool pipelined)
{
   if (s_failingBegins > 0)
   {
      s_failingBegins--;
      return false;
   }
   return WriterBegin(hdb, pipelined);
}

TEST(DBWriter, ATransactionThatCannotBeBegunIsTriedAgain)
{
   for (bool singleTable : {true, false})
   {
      SCOPED_TRACE(singleTable ? "single table" : "per-object");
      WriterRun run(singleTable, {}, {7});
      s_failingBegins = 2;
      g_dbWriterBegin = BeginFailingAtFirst;
      for (int i = 0; i < 10; i++)
         QueueIDataInsert(BASE_MS + i, 7, 1, L"1", L"1", 0, nullptr);
      run.finish();
      g_dbWriterBegin = WriterBegin;
      EXPECT_EQ(s_failingBegins, 0);
      EXPECT_EQ(RowCount(singleTable ? L"idata" : L"idata_7"), 10);
   }
}

int s_failingCommits = 0;

bool CommitFailingAtFirst(db_handle_t *hdb, bool pipelined)
{
   if (s_failingCommits > 0)
   {
      s_failingCommits--;
      return false;
   }
   return WriterCommit(hdb, pipelined);
}

// A commit that fails (SQLite busy, a lost connection) costs nothing: the
// batch is written again, values and raw values alike.
TEST(DBWriter, ABatchWhoseCommitFailsIsWrittenAgain)
{
   for (bool singleTable : {true, false})
   {
      SCOPED_TRACE(singleTable ? "single table" : "per-object");
      WriterRun run(singleTable, {}, {7});
      ExecuteSQL(L"INSERT INTO raw_dci_values (item_id,raw_value,transformed_value,last_poll_time,cache_timestamp,anomaly_detected) "
                 L"VALUES (1,'','',0,0,'0')");
      s_failingCommits = 2;
      g_dbWriterCommit = CommitFailingAtFirst;
      for (int i = 0; i < 10; i++)
         QueueIDataInsert(BASE_MS + i, 7, 1, L"1", L"1", 0, nullptr);
      QueueRawDciDataUpdate(BASE_MS, 1, L"raw", L"transformed", BASE_MS, false);
      run.finish();
      g_dbWriterCommit = WriterCommit;
      EXPECT_EQ(s_failingCommits, 0);
      EXPECT_EQ(RowCount(singleTable ? L"idata" : L"idata_7"), 10);
      EXPECT_EQ(QueryValue(L"SELECT raw_value FROM raw_dci_values WHERE item_id=1"), L"raw");
   }
   // The raw-value counts of later cases start from nothing.
   StringBufferConsole console;
   ClearDBWriterData(&console, L"Counters");
}

// A raw value too long for its column is refused by PostgreSQL (SQLite
// keeps it) without costing the other items theirs.
TEST(DBWriter, RawValuesKeepTheLatestUpdateOrDeletePerItem)
{
   WriterRun run(false, {});
   for (int item : {1, 2, 3, 4, 5})
      ExecuteSQL(
          (L"INSERT INTO raw_dci_values (item_id,raw_value,transformed_value,last_poll_time,cache_timestamp,anomaly_detected) VALUES (" +
           Number(item) + L",'','',0,0,'0')")
              .c_str());
   QueueRawDciDataUpdate(BASE_MS, 1, L"first", L"first", 0, false);
   QueueRawDciDataUpdate(BASE_MS + 1, 1, L"it's", L"2.5", BASE_MS - 10, true);
   QueueRawDciDataUpdate(BASE_MS, 2, L"gone", L"gone", 0, false);
   QueueRawDciDataDelete(2);
   QueueRawDciDataDelete(9);
   std::wstring tooLong(300, L'x');
   QueueRawDciDataUpdate(BASE_MS, 4, tooLong.c_str(), L"1", 0, false);
   QueueRawDciDataUpdate(BASE_MS, 5, L"5", L"5", 0, false);
   EXPECT_EQ(GetRawDataWriterQueueSize(), 5u);
   EXPECT_EQ(GetDBWriterRequestCounters().rawData, 7u);
   uint64_t refusedBefore = GetDBWriterRefusedRowCount();
   run.finish();
   EXPECT_EQ(GetDBWriterRefusedRowCount() - refusedBefore, OnPostgreSQL() ? 1u : 0u);
   EXPECT_EQ(QueryValue(L"SELECT raw_value FROM raw_dci_values WHERE item_id=5"), L"5");
   EXPECT_EQ(QueryValue(L"SELECT transformed_value FROM raw_dci_values WHERE item_id=4"), OnPostgreSQL() ? L"" : L"1");
   EXPECT_EQ(QueryValue(L"SELECT raw_value FROM raw_dci_values WHERE item_id=1"), L"it's");
   EXPECT_EQ(QueryValue(L"SELECT transformed_value FROM raw_dci_values WHERE item_id=1 AND anomaly_detected='1'"), L"2.5");
   EXPECT_EQ(QueryValue(L"SELECT last_poll_time FROM raw_dci_values WHERE item_id=1"), Number(BASE_MS + 1));
   EXPECT_EQ(QueryValue(L"SELECT cache_timestamp FROM raw_dci_values WHERE item_id=1"), Number(BASE_MS - 10));
   EXPECT_EQ(RowCount(L"raw_dci_values WHERE item_id=2"), 0);
   EXPECT_EQ(QueryValue(L"SELECT last_poll_time FROM raw_dci_values WHERE item_id=3"), L"0");
   EXPECT_EQ(GetRawDataWriterQueueSize(), 0u);
}

// What a thread queues inside a batch waits with it, the nested batch's
// too, and reaches the writers whole when the outer batch ends (values
// after a few hundred, the first step of 256): the latest raw update or
// delete of an item replaces what was pending before.
TEST(DBWriter, ValuesHeldByABatchReachTheWritersWhenItEnds)
{
   WriterRun run(true, {});
   for (int item : {1, 2, 3})
      ExecuteSQL(
          (L"INSERT INTO raw_dci_values (item_id,raw_value,transformed_value,last_poll_time,cache_timestamp,anomaly_detected) VALUES (" +
           Number(item) + L",'','',0,0,'0')")
              .c_str());
   QueueRawDciDataUpdate(BASE_MS, 3, L"before", L"before", 0, false);
   uint64_t idataBefore = GetDBWriterRequestCounters().idata, rawBefore = GetDBWriterRequestCounters().rawData;
   {
      QueuedValueBatch outer;
      for (int i = 0; i < 200; i++)
         QueueIDataInsert(BASE_MS + i, 1, static_cast<uint32_t>(i % 3) + 1, L"r", Number(i).c_str(), 0, nullptr);
      {
         QueuedValueBatch inner;
         QueueRawDciDataUpdate(BASE_MS, 1, L"first", L"first", 0, false);
         QueueRawDciDataUpdate(BASE_MS + 1, 1, L"second", L"2", 0, true);
      }
      QueueRawDciDataUpdate(BASE_MS, 2, L"gone", L"gone", 0, false);
      QueueRawDciDataDelete(2);
      QueueRawDciDataUpdate(BASE_MS + 2, 3, L"held", L"held", 0, false);
      EXPECT_EQ(GetIDataWriterQueueSize(), 0u);
      EXPECT_EQ(GetRawDataWriterQueueSize(), 1u);
      for (int i = 200; i < 300; i++)
         QueueIDataInsert(BASE_MS + i, 1, static_cast<uint32_t>(i % 3) + 1, L"r", Number(i).c_str(), 0, nullptr);
   }
   EXPECT_EQ(GetDBWriterRequestCounters().idata - idataBefore, 300u);
   EXPECT_EQ(GetDBWriterRequestCounters().rawData - rawBefore, 5u);
   EXPECT_EQ(GetRawDataWriterQueueSize(), 3u);
   run.finish();
   EXPECT_EQ(RowCount(L"idata"), 300);
   EXPECT_EQ(QueryValue((L"SELECT idata_value FROM idata WHERE item_id=3 AND idata_timestamp=" + Number(BASE_MS + 299)).c_str()), L"299");
   EXPECT_EQ(QueryValue(L"SELECT raw_value FROM raw_dci_values WHERE item_id=1 AND anomaly_detected='1'"), L"second");
   EXPECT_EQ(RowCount(L"raw_dci_values WHERE item_id=2"), 0);
   EXPECT_EQ(QueryValue(L"SELECT raw_value FROM raw_dci_values WHERE item_id=3"), L"held");
}

// Items 1 and 257 meet at the same place of a batch's lookup of recent
// items, and a raw text that is the transformed one (the same text) is kept
// once: the latest texts of each still win, through a hand-over between.
TEST(DBWriter, HeldRawValuesKeepEachItemsLatestTexts)
{
   WriterRun run(false, {});
   for (int item : {1, 257})
      ExecuteSQL(
          (L"INSERT INTO raw_dci_values (item_id,raw_value,transformed_value,last_poll_time,cache_timestamp,anomaly_detected) VALUES (" +
           Number(item) + L",'','',0,0,'0')")
              .c_str());
   const wchar_t *same = L"same";
   for (int round = 0; round < 2; round++)
   {
      QueuedValueBatch batch;
      for (int i = 0; i < 3; i++)
      {
         QueueRawDciDataUpdate(BASE_MS + i, 1, same, same, 0, false);
         QueueRawDciDataUpdate(BASE_MS + i, 257, L"raw", Number(i).c_str(), 0, false);
      }
      if (round == 1)
      {
         QueueRawDciDataUpdate(BASE_MS + 9, 1, L"raw", L"9", 0, false);
         QueueRawDciDataUpdate(BASE_MS + 9, 257, same, same, 0, false);
      }
   }
   run.finish();
   EXPECT_EQ(QueryValue(L"SELECT raw_value FROM raw_dci_values WHERE item_id=1"), L"raw");
   EXPECT_EQ(QueryValue(L"SELECT transformed_value FROM raw_dci_values WHERE item_id=1"), L"9");
   EXPECT_EQ(QueryValue(L"SELECT raw_value FROM raw_dci_values WHERE item_id=257"), L"same");
   EXPECT_EQ(QueryValue(L"SELECT transformed_value FROM raw_dci_values WHERE item_id=257"), L"same");
   EXPECT_EQ(QueryValue(L"SELECT last_poll_time FROM raw_dci_values WHERE item_id=257"), Number(BASE_MS + 9));
}

TEST(DBWriter, SQLRequestsRunInQueueOrderWithTheirParameters)
{
   WriterRun run(false, {});
   QueueSQLRequest(L"INSERT INTO dci_delete_list (node_id,dci_id,type) VALUES (1,1,'i')");
   const int types[] = {DB_SQLTYPE_INTEGER, DB_SQLTYPE_VARCHAR};
   const wchar_t *values[] = {L"2", L"t"};
   QueueSQLRequest(L"INSERT INTO dci_delete_list (node_id,dci_id,type) VALUES (1,?,?)", 2, types, values);
   const wchar_t *nullType[] = {L"1", nullptr};
   QueueSQLRequest(L"UPDATE dci_delete_list SET type=COALESCE(?,'x') WHERE dci_id=1 AND COALESCE(?,'none')='none'", 2, types, nullType);
   run.finish();
   EXPECT_EQ(QueryValue(L"SELECT type FROM dci_delete_list WHERE dci_id=1"), L"1");
   EXPECT_EQ(QueryValue(L"SELECT type FROM dci_delete_list WHERE dci_id=2"), L"t");
   EXPECT_EQ(GetDBWriterSQLQueueSize(), 0u);
   ExecuteSQL(L"DELETE FROM dci_delete_list");
}

// A run of one single-row insert goes as multi-row inserts of a few sizes
// (150 rows: 128, 16, 4 and 2); every row keeps its own values and the
// statement queued between two runs sees the first run whole and nothing
// of the second.
TEST(DBWriter, RunsOfOneInsertKeepTheirRowsAndTheirPlaceInTheQueue)
{
   WriterRun run(false, {});
   const int types[] = {DB_SQLTYPE_INTEGER, DB_SQLTYPE_INTEGER, DB_SQLTYPE_VARCHAR};
   auto insert = [&types](int dciId)
   {
      std::wstring id = std::to_wstring(dciId);
      const wchar_t *values[] = {L"1", id.c_str(), (dciId % 2 != 0) ? L"a" : L"b"};
      QueueSQLRequest(L"INSERT INTO dci_delete_list (node_id,dci_id,type) VALUES (?,?,?)", 3, types, values);
   };
   for (int dciId = 1; dciId <= 150; dciId++)
      insert(dciId);
   QueueSQLRequest(L"UPDATE dci_delete_list SET type='u'");
   for (int dciId = 151; dciId <= 300; dciId++)
      insert(dciId);
   run.finish();
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM dci_delete_list WHERE type='u' AND dci_id<=150"), L"150");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM dci_delete_list WHERE type='a' AND dci_id>150"), L"75");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM dci_delete_list WHERE type='b' AND dci_id>150"), L"75");
   EXPECT_EQ(QueryValue(L"SELECT type FROM dci_delete_list WHERE dci_id=299"), L"a");
   ExecuteSQL(L"DELETE FROM dci_delete_list");
}

// Requests waiting together share a transaction (on PostgreSQL one
// pipeline); one the database refuses must cost only itself, also on
// PostgreSQL, where it aborts the transaction: a plain statement as well as
// a row refused among rows of the same prepared statement.
TEST(DBWriter, ARefusedSQLRequestCostsOnlyItself)
{
   const int types[] = {DB_SQLTYPE_INTEGER};
   const std::function<void()> refusals[] = {[] { QueueSQLRequest(L"INSERT INTO no_such_table (id) VALUES (1)"); },
                                             [&types]
                                             {
                                                const wchar_t *values[] = {L"250"};
                                                QueueSQLRequest(L"INSERT INTO dci_delete_list (node_id,dci_id,type) VALUES (3,?,'i')", 1,
                                                                types, values);
                                             }};
   for (const std::function<void()> &refuse : refusals)
   {
      WriterRun run(false, {});
      for (int i = 1; i <= 500; i++)
      {
         std::wstring id = std::to_wstring(i);
         const wchar_t *values[] = {id.c_str()};
         QueueSQLRequest(L"INSERT INTO dci_delete_list (node_id,dci_id,type) VALUES (3,?,'i')", 1, types, values);
         if (i == 250)
            refuse();
      }
      run.finish();
      EXPECT_EQ(RowCount(L"dci_delete_list WHERE node_id=3"), 500);
      EXPECT_EQ(GetDBWriterSQLQueueSize(), 0u);
      ExecuteSQL(L"DELETE FROM dci_delete_list");
   }
}

// The writer is held at the housekeeper interlock with at most two values in
// hand, so the rest wait in the queue.
TEST(DBWriter, ClearAtTheConsoleEmptiesTheDataQueueAndTheCounters)
{
   WriterRun run(false, {{L"DBWriter.MaxRecordsPerTransaction", L"1"}}, {7});
   SetServerFlag(AF_DBWRITER_HK_INTERLOCK);
   LockDBWriterForHousekeeper();
   for (int i = 0; i < 5000; i++)
      QueueIDataInsert(BASE_MS + i, 7, 1, L"1", L"1", 0, nullptr);
   EXPECT_GE(GetIDataWriterQueueSize(), 4998u);

   StringBufferConsole console;
   ProcessConsoleCommand(L"clear dbwriter DataQueue", &console);
   ProcessConsoleCommand(L"clear dbwriter counters", &console);
   EXPECT_EQ(std::wstring(console.getOutput().cstr()), L"Database writer data queue cleared\nDatabase writer counters cleared\n");
   EXPECT_LE(GetIDataWriterQueueSize(), 2u) << "only the values in hand, counted until written";
   DBWriterRequestCounters counters = GetDBWriterRequestCounters();
   EXPECT_EQ(counters.idata + counters.rawData + counters.other, 0u);

   UnlockDBWriterForHousekeeper();
   run.finish();
   EXPECT_LE(RowCount(L"idata_7"), 2);
}
// Producers and the statistics keep using the writer list while the writers
// stop and start again: a value either finds a writer, which stores it
// before it ends, or is dropped at the door; none lands in a writer being
// deleted (run under AddressSanitizer to see the difference).
TEST(DBWriter, ValuesAndQueueSizesMeetStoppingWritersSafely)
{
   std::atomic<bool> done{false};
   std::atomic<int> queued{0};
   std::thread producer([&] {
      for (int i = 0; !done.load(); i++)
      {
         QueueIDataInsert(BASE_MS + i, 7, 1 + static_cast<uint32_t>(i % 100), L"1", L"1", 0, nullptr);
         GetIDataWriterQueueSize();
         queued++;
      }
   });
   long long stored = 0;
   for (int round = 0; round < 20; round++)
   {
      WriterRun run(true, {});
      // Counted from here: the producer may have run ahead while the last
      // run stopped, and a run it never meets stores nothing.
      int atStart = queued.load();
      while (queued.load() < atStart + 200)
         std::this_thread::yield();
      run.finish();
      stored += RowCount(L"idata");
   }
   done = true;
   producer.join();
   EXPECT_GT(stored, 0);
   EXPECT_LE(stored, queued.load());
}
} // namespace
