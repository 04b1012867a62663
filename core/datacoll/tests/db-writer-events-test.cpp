// A bound on the data queues: once the backlog passes it, the monitor posts
// SYS_DBWRITER_QUEUE_OVERFLOW and new values are dropped at the door; once
// the writer has caught up it posts SYS_DBWRITER_QUEUE_NORMAL and values
// are taken again. Setting the bound to 0 lets values in at once; unset it
// is a million values, and while the writers are busy no more than they
// store in the transaction age. A receiver's request admitted before the
// bound was passed keeps queueing its values.
#include "writer-fixture.h"

#include "datacoll/db-writer-internal.h"
#include "log-capture.h"
#include "netobj-test-observers.h"

#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-datacoll-writer.h>
#include <ovcore-server-console.h>
#include <ovsrvbufferconsole.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <thread>

namespace
{
class PostedCodes
{
 public:
   std::vector<uint32_t> codes()
   {
      std::vector<uint32_t> codes;
      for (const PostedEvent &event : m_events.events())
         codes.push_back(event.code);
      return codes;
   }

   // The monitor looks every second.
   bool waitFor(size_t count)
   {
      for (int i = 0; i < 150 && codes().size() < count; i++)
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return codes().size() >= count;
   }

 private:
   EventRecorder m_events;
};

void QueueValues(int first, int count)
{
   for (int i = first; i < first + count; i++)
      QueueIDataInsert(1000 + i, 7, 1, L"1", L"1", 0, nullptr);
}

// A bound of 10, and a writer that holds at most two values in hand.
const Variables BOUNDED_QUEUE = {{L"DBWriter.MaxQueueSize", L"10"}, {L"DBWriter.MaxRecordsPerTransaction", L"1"}};

// Holds the writer at the housekeeper interlock until a backlog of 50
// values has raised the overflow event.
void OverflowWhileTheWriterIsHeld(PostedCodes &events)
{
   SetServerFlag(AF_DBWRITER_HK_INTERLOCK);
   LockDBWriterForHousekeeper();
   QueueValues(0, 50);
   ASSERT_TRUE(events.waitFor(1));
}

TEST(DBWriterQueueBound, OverflowDropsValuesUntilTheWriterCatchesUp)
{
   LogCapture log;
   PostedCodes events;
   WriterRun run(false, BOUNDED_QUEUE, {7});
   OverflowWhileTheWriterIsHeld(events);
   EXPECT_EQ(events.codes(), std::vector<uint32_t>{SYS_DBWRITER_QUEUE_OVERFLOW});
   QueueValues(50, 20);

   UnlockDBWriterForHousekeeper();
   ASSERT_TRUE(events.waitFor(2));
   EXPECT_EQ(events.codes(), (std::vector<uint32_t>{SYS_DBWRITER_QUEUE_OVERFLOW, SYS_DBWRITER_QUEUE_NORMAL}));
   QueueValues(70, 5);
   run.finish();
   EXPECT_EQ(RowCount(L"idata_7"), 55);
   EXPECT_EQ(log.count(L"Background database writer queue size for DCI data exceeds threshold (current="), 1u) << log.dump();
   EXPECT_EQ(log.count(L"Background database writer queue size for DCI data is below threshold (current=0, threshold=10)"), 1u);
}

std::atomic<bool> s_commitsRefused{false};

bool CommitUnlessRefused(db_handle_t *hdb, bool pipelined)
{
   return !s_commitsRefused && WriterCommit(hdb, pipelined);
}

// Declared after the run, so that a failed case lets its writer stop.
class RefusedCommits
{
 public:
   RefusedCommits()
   {
      s_commitsRefused = true;
      g_dbWriterCommit = CommitUnlessRefused;
   }
   ~RefusedCommits() { end(); }
   void end() { s_commitsRefused = false; }
};

// A writer whose commits fail tries its batch again for as long as it
// takes; the values it holds meanwhile count toward the bound like those
// still queued, so the bound holds the backlog.
TEST(DBWriterQueueBound, ValuesHeldByAWriterWhoseCommitFailsCountTowardTheBound)
{
   PostedCodes events;
   WriterRun run(false, {{L"DBWriter.MaxQueueSize", L"10"}, {L"DBWriter.MaxRecordsPerTransaction", L"100"}}, {7});
   RefusedCommits refused;
   QueueValues(0, 50);
   ASSERT_TRUE(events.waitFor(1));
   EXPECT_EQ(GetIDataWriterQueueSize(), 50u);
   QueueValues(50, 20);
   EXPECT_EQ(GetIDataWriterQueueSize(), 50u) << "dropped at the door";

   refused.end();
   ASSERT_TRUE(events.waitFor(2));
   EXPECT_EQ(events.codes(), (std::vector<uint32_t>{SYS_DBWRITER_QUEUE_OVERFLOW, SYS_DBWRITER_QUEUE_NORMAL}));
   run.finish();
   g_dbWriterCommit = WriterCommit;
   EXPECT_EQ(RowCount(L"idata_7"), 50);
}

TEST(DBWriterQueueBound, ABoundOfZeroStopsTheMonitorAndLetsValuesIn)
{
   PostedCodes events;
   WriterRun run(false, BOUNDED_QUEUE, {7});
   OverflowWhileTheWriterIsHeld(events);
   ConfigWriteStr(L"DBWriter.MaxQueueSize", L"0", true);
   QueueValues(50, 20);
   UnlockDBWriterForHousekeeper();
   run.finish();
   EXPECT_EQ(RowCount(L"idata_7"), 70);
   EXPECT_EQ(events.codes(), std::vector<uint32_t>{SYS_DBWRITER_QUEUE_OVERFLOW});
}

// The queue is emptied at the console rather than written.
TEST(DBWriterQueueBound, UnsetTheBoundIsAMillionValues)
{
   const int bound = 1000000;
   PostedCodes events;
   WriterRun run(false, {{L"DBWriter.MaxRecordsPerTransaction", L"1"}}, {7});
   SetServerFlag(AF_DBWRITER_HK_INTERLOCK);
   LockDBWriterForHousekeeper();
   QueueValues(0, bound);
   QueueValues(bound, 10);
   ASSERT_TRUE(events.waitFor(1));
   EXPECT_EQ(events.codes(), std::vector<uint32_t>{SYS_DBWRITER_QUEUE_OVERFLOW});
   uint64_t backlog = GetIDataWriterQueueSize();
   QueueValues(bound + 10, 5);
   EXPECT_EQ(GetIDataWriterQueueSize(), backlog) << "dropped at the door";

   StringBufferConsole console;
   ProcessConsoleCommand(L"clear dbwriter DataQueue", &console);
   UnlockDBWriterForHousekeeper();
   ASSERT_TRUE(events.waitFor(2));
   EXPECT_EQ(events.codes(), (std::vector<uint32_t>{SYS_DBWRITER_QUEUE_OVERFLOW, SYS_DBWRITER_QUEUE_NORMAL}));
}

// The first 50 values pass the bound while the request is served: they and
// the 20 after them are the request's and all go in; a value queued by no
// request, or by one refused at its start, is dropped.
TEST(DBWriterQueueBound, AnAdmittedRequestQueuesAllItsValuesPastTheBound)
{
   PostedCodes events;
   WriterRun run(false, BOUNDED_QUEUE, {7});
   {
      ValueAdmission admission;
      ASSERT_TRUE(admission.granted());
      OverflowWhileTheWriterIsHeld(events);
      QueueValues(50, 20);
      EXPECT_EQ(GetIDataWriterQueueSize(), 70u);
   }
   QueueValues(70, 5);
   {
      ValueAdmission refused;
      EXPECT_FALSE(refused.granted());
      QueueValues(75, 5);
   }
   EXPECT_EQ(GetIDataWriterQueueSize(), 70u) << "dropped at the door";
   UnlockDBWriterForHousekeeper();
   run.finish();
   EXPECT_EQ(RowCount(L"idata_7"), 70);
}
// A busy writer's rate sizes the bound, so that a value queued behind the
// backlog is stored within about the transaction age; a writer that caught
// up, or that a failing database holds, leaves the count bound.
TEST(DBWriterQueueMonitor, TheBacklogIsBoundedByWhatBusyWritersStoreInTheTransactionAge)
{
   struct Case
   {
      const char *name;
      int64_t startBacklog;
      uint64_t settled;
      int intervalMs;
      uint32_t maxAgeMs;
      int64_t bound;
   };
   const Case cases[] = {
       {"busy for the second", 500000, 250000, 1000, 1000, 250000},
       {"busy, a shorter age", 500000, 250000, 1000, 500, 125000},
       {"busy, a look late", 500000, 250000, 2000, 1000, 125000},
       {"faster than the count bound", 3000000, 2000000, 1000, 1000, 1000000},
       {"caught up between the looks", 1000, 5000, 1000, 1000, 1000000},
       {"held by the database", 800000, 0, 1000, 1000, 1000000},
       {"nothing queued", 0, 0, 1000, 1000, 1000000},
   };
   auto first = std::chrono::steady_clock::now();
   for (const Case &c : cases)
   {
      WriterProgress start{c.startBacklog, 100, first};
      WriterProgress end{0, 100 + c.settled, first + std::chrono::milliseconds(c.intervalMs)};
      EXPECT_EQ(BacklogBound(1000000, start, end, c.maxAgeMs), c.bound) << c.name;
   }
}

// The rate counts only the intervals the writers began with values held, so
// that a lull before a flood does not shrink it; a held writer settles
// nothing and keeps room for its smallest take.
TEST(DBWriterQueueMonitor, TheValuesWaitingAreBoundedByWhatTheBusyWritersStoreInTheAge)
{
   struct Case
   {
      const char *name;
      int busyMs; // of the second sampled, from its start
      uint64_t settled;
      uint32_t maxAgeMs;
      int64_t bound;
   };
   const Case cases[] = {
       {"busy for the second", 1000, 100000, 1000, 100000},
       {"busy half of it", 500, 50000, 1000, 100000},
       {"busy, a shorter age", 1000, 100000, 500, 50000},
       {"held", 1000, 0, 1000, 1001},
       {"slower than the smallest take", 1000, 300, 1000, 1001},
       {"idle", 0, 0, 1000, NO_WAITING_BOUND},
   };
   auto first = std::chrono::steady_clock::now();
   for (const Case &c : cases)
   {
      std::deque<WriterSample> samples;
      for (int ms = 0; ms <= 1000; ms += 100)
         samples.push_back(WriterSample{first + std::chrono::milliseconds(ms), 7 + c.settled * std::min(ms, c.busyMs) / std::max(c.busyMs, 1),
                                        ms < c.busyMs});
      EXPECT_EQ(WaitingBound(samples, c.maxAgeMs, 1001), c.bound) << c.name;
   }
   EXPECT_EQ(WaitingBound({WriterSample{first, 7, true}}, 1000, 1001), NO_WAITING_BOUND) << "a single sample";
}

// The monitor's look each second would let a flood in for that second; a
// request is weighed on its own, while the back-pressure of polled values
// waits for the count.
TEST(DBWriterQueueBound, ARequestIsRefusedOnceAHeldWritersWaitingValuesFillItsSmallestTake)
{
   PostedCodes events;
   WriterRun run(false, {{L"DBWriter.MaxRecordsPerTransaction", L"100"}}, {7});
   SetServerFlag(AF_DBWRITER_HK_INTERLOCK);
   LockDBWriterForHousekeeper();
   QueueValues(0, 500);
   auto refused = [] { return !ValueAdmission().granted(); };
   for (int i = 0; i < 150 && !refused(); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
   EXPECT_TRUE(refused());
   EXPECT_EQ(events.codes(), std::vector<uint32_t>{}) << "below the count";
   EXPECT_EQ(GetIDataWriterQueueSize(), 500u) << "polled values still queued";

   UnlockDBWriterForHousekeeper();
   for (int i = 0; i < 150 && refused(); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
   EXPECT_FALSE(refused()) << "the writer caught up";
   run.finish();
   EXPECT_EQ(RowCount(L"idata_7"), 500);
}
} // namespace
