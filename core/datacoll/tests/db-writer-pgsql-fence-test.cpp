// A fenced node writes nothing more: the pool jobs of the PostgreSQL
// writer's parallel mode that are already at the database finish, and no
// block is written after them. The fence stays set for the rest of the
// process, hence a program of its own.
#include "writer-fixture.h"

#include "datacoll/db-writer-internal.h"

#include <ovcore-kernel-ha.h>

namespace
{
const int64_t BASE_MS = 4102444800000;

// A transaction's worth is one block, so that each job carries one: the
// two held at the locked table are all that may still be written.
TEST(PostgreSQLWriterFence, AFencedNodeWritesOnlyTheJobsAlreadyAtTheDatabase)
{
   if (CurrentBackend() != Backend::PostgreSQL)
      GTEST_SKIP() << "the PostgreSQL writer";
   WriterRun run(true, {{L"DBWriter.InsertParallelismDegree", L"2"},
                        {L"DBWriter.MaxRecordsPerStatement", L"100"},
                        {L"DBWriter.MaxRecordsPerTransaction", L"100"}});
   HeldValueTableLock lock;
   for (int i = 0; i < 2000; i++)
      QueueIDataInsert(BASE_MS + i, 7, 1 + static_cast<uint32_t>(i % 10), L"1", L"1", 0, nullptr);
   ASSERT_TRUE(lock.waitForWaitingInserts(2));
   HASetFenced();
   lock.release();
   run.finish();
   EXPECT_EQ(RowCount(L"idata"), 200);
}
} // namespace
