// The PostgreSQL writer at each degree of parallel writing: every value is
// stored once, counted as waiting until it is, and a refused or repeated
// row costs only itself, also where blocks gathered in one pool job fail
// together; the pool exists only while the housekeeper interlock is off.
#include "writer-fixture.h"

#include "datacoll/db-writer-internal.h"
#include "log-capture.h"

#include <ovcore-datacoll-housekeeping.h>
#include <ovthreadpool.h>

namespace
{
const int64_t FIRST_VALUE_MS = 4102444800000;

bool NotOnPostgreSQL()
{
   return CurrentBackend() != Backend::PostgreSQL;
}

struct DegreeCase
{
   const char *name;
   Variables variables;
};

// Values pile up behind the locked table, so that the writer's blocks
// gather into pool jobs (of up to a transaction each). While the table is
// locked every value is counted as waiting; once it is free the count
// never drops below what is still unstored, and reaches 0 with every
// value stored while the writer still runs. Value 777 is too long for its
// column; value 4000 repeats the item and time of value 10.
TEST(PostgreSQLWriter, EveryDegreeStoresEachValueOnceAndCountsItUntilStored)
{
   if (NotOnPostgreSQL())
      GTEST_SKIP() << "the PostgreSQL writer";
   const DegreeCase cases[] = {
       {"sequential", {}},
       {"2 writers", {{L"DBWriter.InsertParallelismDegree", L"2"}}},
       {"4 writers", {{L"DBWriter.InsertParallelismDegree", L"4"}}},
       {"4 writers, 2 preparation threads", {{L"DBWriter.InsertParallelismDegree", L"4"}, {L"DBWriter.BackgroundWorkers", L"2"}}},
   };
   const int values = 5000;
   std::wstring tooLong(300, L'x');
   SampleAttributes bounded;
   bounded.quality = 1;
   bounded.hasBounds = true;
   bounded.lowerBound = 0.5;
   bounded.upperBound = 2.5;
   for (const DegreeCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      uint64_t refusedBefore = GetDBWriterRefusedRowCount();
      WriterRun run(true, c.variables);
      HeldValueTableLock lock;
      for (int i = 0; i < values; i++)
      {
         int64_t timestamp = FIRST_VALUE_MS + ((i == 4000) ? 10 : i);
         std::wstring text = std::to_wstring(i);
         QueueIDataInsert(timestamp, 7, 1 + static_cast<uint32_t>(i % 10), text.c_str(), (i == 777) ? tooLong.c_str() : text.c_str(), 0,
                          (i == 20) ? &bounded : nullptr);
      }
      ASSERT_TRUE(lock.waitForWaitingInserts(1));
      // A writer still taking its next batch is seen both in its queue and as
      // pending for a moment; once every writer waits the count must settle.
      EXPECT_TRUE(WaitUntil([] { return GetIDataWriterQueueSize() == static_cast<uint64_t>(values); }, 10000))
          << GetIDataWriterQueueSize();
      lock.release();

      const long long stored = values - 2;
      bool countedEarly = false;
      bool drained = WaitUntil(
          [stored, &countedEarly]
          {
             uint64_t waiting = GetIDataWriterQueueSize();
             countedEarly = countedEarly || (RowCount(L"idata") + static_cast<long long>(waiting) < stored);
             return waiting == 0 || countedEarly;
          },
          60000);
      ASSERT_FALSE(countedEarly) << "values counted as written before they were";
      ASSERT_TRUE(drained);
      EXPECT_EQ(RowCount(L"idata"), stored);
      std::wstring last = L"SELECT idata_value FROM idata WHERE item_id=10 AND idata_timestamp=" + std::to_wstring(FIRST_VALUE_MS + 4999);
      EXPECT_EQ(QueryValue(last.c_str()), L"4999");
      EXPECT_EQ(RowCount(L"dci_sample_attributes WHERE item_id=1 AND lower_bound=0.5"), 1);
      run.finish();
      EXPECT_EQ(GetDBWriterRefusedRowCount() - refusedBefore, 1u);
   }
}

TEST(PostgreSQLWriter, ParallelWriteNeedsTheHousekeeperInterlockOff)
{
   if (NotOnPostgreSQL())
      GTEST_SKIP() << "the PostgreSQL writer";
   for (bool interlock : {false, true})
   {
      SCOPED_TRACE(interlock ? "interlock on" : "interlock off");
      LogCapture log;
      if (interlock)
         SetServerFlag(AF_DBWRITER_HK_INTERLOCK);
      WriterRun run(true, {{L"DBWriter.InsertParallelismDegree", L"3"}});
      for (int i = 0; i < 500; i++)
         QueueIDataInsert(FIRST_VALUE_MS + i, 7, 1, L"1", L"1", 0, nullptr);
      // The writer thread makes its pool once its preparation threads run.
      EXPECT_TRUE(interlock || WaitUntil([] { return ThreadPoolGetByName(L"DBWRITE") != nullptr; }, 30000));
      run.finish();
      EXPECT_EQ(RowCount(L"idata"), 500);
      EXPECT_EQ(log.contains(L"Using parallel write mode for idata (3 writers)"), !interlock);
      EXPECT_EQ(log.contains(L"Parallel write disabled because DBWriter/Housekeeper interlock is ON"), interlock);
      EXPECT_EQ(ThreadPoolGetByName(L"DBWRITE"), nullptr);
   }
}
} // namespace
