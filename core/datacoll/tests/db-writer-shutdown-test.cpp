// A database that refuses every transaction, or a pool that has no
// connection to give, while the server shuts down: the writers try again
// for a bounded time, then give up, and the stop ends with what was not
// saved counted in the log. In a program of its own, since the shutdown
// signal stays.
#include "writer-fixture.h"

#include "datacoll/db-writer-internal.h"
#include "datacoll/threshold-state-writer.h"
#include "log-capture.h"

#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-datacoll-writer.h>
#include <ovcore-datacoll.h>
#include <ovshutdown.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

namespace
{
bool RefuseBegin(db_handle_t *, bool)
{
   return false;
}

struct Fault
{
   const char *name;
   bool singleTable;
   bool exhaustPool;
};

TEST(DBWriterAtShutdown, TheStopEndsWithWhatWasNotSavedCounted)
{
   g_dbWriterRetryWaitAtShutdownMs = 1000;
   InitiateProcessShutdown();
   const Fault faults[] = {
       {"every begin refused, per-object", false, false},
       {"every begin refused, single table", true, false},
       {"no connection to be had, per-object", false, true},
       {"no connection to be had, single table", true, true},
   };
   for (const Fault &f : faults)
   {
      SCOPED_TRACE(f.name);
      LogCapture log;
      WriterRun run(f.singleTable, {}, {7});
      if (!f.exhaustPool)
         g_dbWriterBegin = RefuseBegin;
      {
         std::unique_ptr<ExhaustedPool> pool = f.exhaustPool ? std::make_unique<ExhaustedPool>() : nullptr;
         for (int i = 0; i < 10; i++)
            QueueIDataInsert(1000 + i, 7, 1, L"1", L"1", 0, nullptr);
         QueueRawDciDataUpdate(1000, 1, L"raw", L"transformed", 1000, false);
         QueueSQLRequest(L"INSERT INTO dci_delete_list (node_id,dci_id,type) VALUES (7,1,'i')");
         run.finish();
      }
      g_dbWriterBegin = WriterBegin;
      EXPECT_EQ(log.messagesStartingWith(L"E [db.writer] "),
                std::vector<std::wstring>{L"E [db.writer] 10 collected values, 1 raw values and 1 SQL requests were not saved: the "
                                          L"database did not take them before the shutdown's wait ran out"})
          << log.dump();
      EXPECT_EQ(RowCount(f.singleTable ? L"idata" : L"idata_7"), 0);
      EXPECT_EQ(RowCount(L"dci_delete_list"), 0);
   }
}
// The threshold state writer's last pass finds no connection either: it
// ends within the wait and says what it did not save.
TEST(DBWriterAtShutdown, TheThresholdStateWriterEndsWithWhatWasNotSavedCounted)
{
   g_dbWriterRetryWaitAtShutdownMs = 1000;
   InitiateProcessShutdown();
   LogCapture log;
   StartThresholdStateWriter();
   {
      ExhaustedPool pool;
      QueueThresholdLastEvent(41, 2, 1000, L"high", 4);
      QueueThresholdLastEvent(42, 3, 1000, L"higher", 6);
      std::future<void> stopped = std::async(std::launch::async, StopThresholdStateWriter);
      ASSERT_EQ(stopped.wait_for(std::chrono::seconds(60)), std::future_status::ready);
   }
   EXPECT_TRUE(log.contains(L"2 threshold states were not saved (the database did not take them before the shutdown)")) << log.dump();
}
} // namespace
