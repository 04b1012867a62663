// Another connection holds SQLite's write lock for longer than the driver's
// busy time-out: the data writer's transaction and a queued SQL request
// wait it out and are written once the lock is gone.
#include "writer-fixture.h"

#include "log-capture.h"
#include "wait-until.h"

#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-datacoll-writer.h>

namespace
{
TEST(DBWriterOnBusySQLite, WritesWaitForAWriteLockHeldPastTheBusyTimeOut)
{
   if (CurrentBackend() != Backend::SQLite)
      GTEST_SKIP() << "SQLite only";
   ConnectionFacts facts = TestConnectionFacts(Backend::SQLite);
   db_handle_t *rival = DBConnect(TestDriver(Backend::SQLite), facts.server.c_str(), facts.database.c_str(), L"", L"", nullptr, nullptr);
   ASSERT_NE(rival, nullptr);
   {
      LogCapture log;
      WriterRun run(false, {}, {7});
      ASSERT_TRUE(DBBegin(rival));
      for (int i = 0; i < 10; i++)
         QueueIDataInsert(1000 + i, 7, 1, L"1", L"1", 0, nullptr);
      QueueSQLRequest(L"INSERT INTO dci_delete_list (node_id,dci_id,type) VALUES (7,1,'i')");
      // A refusal comes once a begin has waited out the busy time-out; the
      // two writers began within moments of each other.
      EXPECT_TRUE(WaitUntil([&log] { return log.count(L"Cannot start transaction, retrying in 500 milliseconds") >= 2; }, 120000));
      DBCommit(rival);
      run.finish();
      EXPECT_EQ(RowCount(L"idata_7"), 10);
      EXPECT_EQ(RowCount(L"dci_delete_list"), 1);
   }
   DBDisconnect(rival);
}
} // namespace
