// The writers' records live in blocks that producing threads carve and that
// go back for reuse once their last record is gone, on whatever thread:
// records made on many threads and deleted on another keep their contents,
// the blocks of a round (the partly carved ones of threads that ended too)
// serve the next rounds, and values queued by many threads at once reach
// the database whole.
#include "writer-fixture.h"

#include "datacoll/db-writer-internal.h"

#include <thread>

namespace
{
const int64_t FIRST_RECORD_MS = 4102444800000;
const int RECORD_PRODUCERS = 8;

// Every thread makes its records, as producers do, and ends; the records
// are then checked and deleted on another thread.
std::vector<IDataRecord *> MakeRecordsOnThreads(int perThread)
{
   std::vector<std::vector<IDataRecord *>> made(RECORD_PRODUCERS);
   std::vector<std::thread> threads;
   for (int t = 0; t < RECORD_PRODUCERS; t++)
      threads.emplace_back(
          [&made, t, perThread]
          {
             for (int i = 0; i < perThread; i++)
                made[t].push_back(new IDataRecord{FIRST_RECORD_MS + i, static_cast<uint32_t>(t), static_cast<uint32_t>(i), 0, true, false,
                                                  SampleAttributes(), std::to_string(t * 1000000 + i), std::string()});
          });
   for (std::thread &thread : threads)
      thread.join();
   std::vector<IDataRecord *> all;
   for (const auto &records : made)
      all.insert(all.end(), records.begin(), records.end());
   return all;
}

bool DeleteCheckingContents(std::vector<IDataRecord *> records)
{
   bool intact = true;
   std::thread(
       [&]
       {
          for (IDataRecord *r : records)
          {
             intact = intact && r->transformedValue == std::to_string(r->targetId * 1000000 + r->dciId) &&
                      r->timestamp == FIRST_RECORD_MS + r->dciId;
             delete r;
          }
       })
       .join();
   return intact;
}
} // namespace

TEST(DBWriterRecordBlocks, BlocksOfWrittenRecordsServeTheNextRounds)
{
   // Not a multiple of any block's records: every thread leaves a block
   // partly carved.
   const int perThread = 5000 + 17;
   ASSERT_TRUE(DeleteCheckingContents(MakeRecordsOnThreads(perThread)));
   uint64_t afterFirstRound = RecordBlocksAllocated();
   for (int round = 0; round < 3; round++)
   {
      ASSERT_TRUE(DeleteCheckingContents(MakeRecordsOnThreads(perThread)));
      EXPECT_EQ(RecordBlocksAllocated(), afterFirstRound) << "round " << round;
   }
}

TEST(DBWriterRecordBlocks, ValuesOfManyProducersAreAllStored)
{
   const int perThread = 20000;
   for (bool singleTable : {true, false})
   {
      WriterRun run(singleTable, {{L"DBWriter.DataQueues", L"3"}},
                    singleTable ? std::vector<uint32_t>{} : std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8});
      std::vector<std::thread> threads;
      for (int t = 0; t < RECORD_PRODUCERS; t++)
         threads.emplace_back(
             [t]
             {
                uint32_t target = static_cast<uint32_t>(t) + 1;
                for (int i = 0; i < perThread; i++)
                {
                   std::wstring text = std::to_wstring(t * 1000000 + i);
                   QueueIDataInsert(FIRST_RECORD_MS + i, target, target * 10, text.c_str(), text.c_str(), 0, nullptr);
                }
             });
      for (std::thread &thread : threads)
         thread.join();
      run.finish();
      for (uint32_t target = 1; target <= RECORD_PRODUCERS; target++)
      {
         std::wstring table = singleTable ? L"idata WHERE item_id=" + std::to_wstring(target * 10) + L" AND "
                                          : L"idata_" + std::to_wstring(target) + L" WHERE ";
         EXPECT_EQ(RowCount(table + L"item_id=" + std::to_wstring(target * 10)), perThread);
         EXPECT_EQ(QueryValue((L"SELECT raw_value FROM " + table + L"idata_timestamp=" + std::to_wstring(FIRST_RECORD_MS + 4321)).c_str()),
                   std::to_wstring((target - 1) * 1000000 + 4321));
      }
   }
}
