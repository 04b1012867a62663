// A transaction of the data writers closes at its age as well as at its
// count: values that trickle in faster than the follow-up wait are seen by
// another connection long before a transaction's worth has come, a longer
// age leaves them to the count, and on the PostgreSQL writer the same
// holds for its blocks of statements. A backlog goes in transactions
// sized by the writer's rate rather than its count, each one's rows ordered
// by item and time.
#include "writer-fixture.h"

#include <ovcore-datacoll-housekeeping.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <tuple>

namespace
{
const int64_t TRICKLE_BASE_MS = 4102444800000;
const int RECORDS_PER_TRANSACTION = 100;

// Queues one value every 20 ms, each well within the writers' follow-up
// wait, until stopped.
class Trickle
{
 public:
   Trickle()
       : m_thread([this] {
            for (int i = 0; !m_stop; i++)
            {
               QueueIDataInsert(TRICKLE_BASE_MS + i, 7, 1, L"1", L"1", 0, nullptr);
               std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
         })
   {
   }
   ~Trickle()
   {
      m_stop = true;
      m_thread.join();
   }
   Trickle(const Trickle &) = delete;
   Trickle &operator=(const Trickle &) = delete;

 private:
   std::atomic<bool> m_stop{false};
   std::thread m_thread;
};

// The rows of the first commit, as the test's own connection first sees
// them; 0 when none show.
long long FirstCommittedRows()
{
   long long rows = 0;
   WaitUntil([&rows] { return (rows = RowCount(L"idata")) > 0; }, 60000);
   return rows;
}

struct AgeCase
{
   const char *name;
   Variables variables;
   bool closedByAge;
};

// Counts of 100 take two seconds of the trickle; an age of 60 s leaves them
// to close the transaction, the default of one second and a shorter one
// close it first.
TEST(DBWriterAge, ATrickleOfValuesIsCommittedAtTheTransactionsAgeBeforeItsCount)
{
   const std::wstring count = std::to_wstring(RECORDS_PER_TRANSACTION);
   const AgeCase cases[] = {
       {"default age", {{L"DBWriter.MaxRecordsPerTransaction", count.c_str()}}, true},
       {"200 ms", {{L"DBWriter.MaxRecordsPerTransaction", count.c_str()}, {L"DBWriter.MaxTransactionAge", L"200"}}, true},
       {"60 s", {{L"DBWriter.MaxRecordsPerTransaction", count.c_str()}, {L"DBWriter.MaxTransactionAge", L"60000"}}, false},
       {"60 s, two preparation threads",
        {{L"DBWriter.MaxRecordsPerTransaction", count.c_str()},
         {L"DBWriter.MaxTransactionAge", L"60000"},
         {L"DBWriter.BackgroundWorkers", L"2"}},
        false},
   };
   for (const AgeCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      WriterRun run(true, c.variables);
      long long rows;
      {
         Trickle trickle;
         rows = FirstCommittedRows();
      }
      ASSERT_GT(rows, 0) << "no value committed within a minute";
      if (c.closedByAge)
         EXPECT_LT(rows, RECORDS_PER_TRANSACTION);
      else
         EXPECT_GE(rows, RECORDS_PER_TRANSACTION);
   }
}

// The rows in the table at each commit, as the committing transaction sees them.
std::mutex s_commitRowsLock;
std::vector<long long> s_rowsAtCommit;

bool CommitCountingRows(db_handle_t *hdb, bool pipelined)
{
   db_result_t *result = DBSelect(hdb, L"SELECT count(*) FROM idata_7");
   long long rows = (result != nullptr) ? DBGetFieldInt64(result, 0, 0) : -1;
   if (result != nullptr)
      DBFreeResult(result);
   {
      std::lock_guard<std::mutex> guard(s_commitRowsLock);
      s_rowsAtCommit.push_back(rows);
   }
   return WriterCommit(hdb, pipelined);
}

// On SQLite: each row put into idata_7 is logged, in its turn, in a rowid table.
bool LogInsertOrder()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool created = DBQuery(hdb, L"CREATE TABLE insert_order (item_id integer,idata_timestamp bigint)") &&
                  DBQuery(hdb, L"CREATE TRIGGER idata_7_insert_order AFTER INSERT ON idata_7 BEGIN INSERT INTO insert_order "
                               L"VALUES (NEW.item_id,NEW.idata_timestamp); END");
   DBConnectionPoolReleaseConnection(hdb);
   return created;
}

// Declared after the run, so that the seam is back before the next case.
class CountedCommits
{
 public:
   CountedCommits()
   {
      s_rowsAtCommit.clear();
      g_dbWriterCommit = CommitCountingRows;
   }
   ~CountedCommits() { g_dbWriterCommit = WriterCommit; }
   CountedCommits(const CountedCommits &) = delete;
   CountedCommits &operator=(const CountedCommits &) = delete;

   // Rows each committed transaction of values added; the other writers'
   // commits add none.
   std::vector<long long> sizes()
   {
      std::lock_guard<std::mutex> guard(s_commitRowsLock);
      std::vector<long long> sizes;
      long long before = 0;
      for (long long rows : s_rowsAtCommit)
      {
         if (rows > before)
            sizes.push_back(rows - before);
         before = rows;
      }
      return sizes;
   }
};

// The values of 200 items over 100 seconds in time order, as senders give
// them, queued while the writer is held with at most its count of 101 in hand.
// Once it has measured its rate on that, it takes the rest in larger
// transactions; on SQLite a trigger logs the order in which each one's rows
// went in (the table itself keeps only key order), ordered by item and time.
TEST(DBWriterAge, ABacklogIsWrittenInTransactionsSizedByTheWritersRate)
{
   const int items = 200, seconds = 100;
   WriterRun run(false, {{L"DBWriter.MaxRecordsPerTransaction", L"100"}}, {7});
   bool logged = (CurrentBackend() == Backend::PostgreSQL) || LogInsertOrder();
   ASSERT_TRUE(logged);
   CountedCommits commits;
   SetServerFlag(AF_DBWRITER_HK_INTERLOCK);
   LockDBWriterForHousekeeper();
   for (int t = 0; t < seconds; t++)
      for (int item = 1; item <= items; item++)
         QueueIDataInsert(TRICKLE_BASE_MS + t * 1000, 7, static_cast<uint32_t>(item), L"1", L"1", 0, nullptr);
   UnlockDBWriterForHousekeeper();
   run.finish();

   ASSERT_EQ(RowCount(L"idata_7"), items * seconds);
   std::vector<long long> sizes = commits.sizes();
   ASSERT_FALSE(sizes.empty());
   EXPECT_LE(sizes.front(), RECORDS_PER_TRANSACTION + 1);
   EXPECT_GT(*std::max_element(sizes.begin(), sizes.end()), RECORDS_PER_TRANSACTION + 1);
   if (CurrentBackend() == Backend::PostgreSQL)
      return;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *rows = DBSelect(hdb, L"SELECT item_id,idata_timestamp FROM insert_order ORDER BY rowid");
   DBConnectionPoolReleaseConnection(hdb);
   ASSERT_NE(rows, nullptr);
   int row = 0;
   for (long long size : sizes)
   {
      for (int end = row + static_cast<int>(size) - 1; row < end; row++)
      {
         auto key = [rows](int r) { return std::make_tuple(DBGetFieldUInt32(rows, r, 0), DBGetFieldInt64(rows, r, 1)); };
         ASSERT_LT(key(row), key(row + 1)) << "row " << row;
      }
      row++;
   }
   DBFreeResult(rows);
}
} // namespace
