// A database that refuses every transaction while the server shuts down: the
// writers try again for a bounded time, then give up, and the stop ends
// with what was not saved counted in the log. In a program of its own,
// since the shutdown signal stays.
#include "writer-fixture.h"

#include "datacoll/db-writer-internal.h"
#include "log-capture.h"

#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-datacoll-writer.h>
#include <ovshutdown.h>

namespace
{
bool RefuseBegin(db_handle_t *, bool)
{
   return false;
}

TEST(DBWriterAtShutdown, RefusedTransactionsEndTheStopWithWhatWasNotSavedCounted)
{
   g_dbWriterRetryWaitAtShutdownMs = 1000;
   InitiateProcessShutdown();
   for (bool singleTable : {false, true})
   {
      SCOPED_TRACE(singleTable ? "single table" : "per-object");
      LogCapture log;
      WriterRun run(singleTable, {}, {7});
      g_dbWriterBegin = RefuseBegin;
      for (int i = 0; i < 10; i++)
         QueueIDataInsert(1000 + i, 7, 1, L"1", L"1", 0, nullptr);
      QueueRawDciDataUpdate(1000, 1, L"raw", L"transformed", 1000, false);
      QueueSQLRequest(L"INSERT INTO dci_delete_list (node_id,dci_id,type) VALUES (7,1,'i')");
      run.finish();
      g_dbWriterBegin = WriterBegin;
      EXPECT_EQ(log.messagesStartingWith(L"E [db.writer] "),
                std::vector<std::wstring>{L"E [db.writer] 10 collected values, 1 raw values and 1 SQL requests were not saved: the "
                                          L"database refused them until the shutdown could wait no longer"})
          << log.dump();
      EXPECT_EQ(RowCount(singleTable ? L"idata" : L"idata_7"), 0);
      EXPECT_EQ(RowCount(L"dci_delete_list"), 0);
   }
}
} // namespace
