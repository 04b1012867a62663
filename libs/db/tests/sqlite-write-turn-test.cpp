// The SQLite write turn: writers get it in the order they came, so a
// writer behind others that stream transactions gets in once those ahead of
// it have had theirs, a writer that gave up waiting holds up no one, and no
// sleeper misses the turn coming near it.
#include "futex-wait.h"
#include "sqlite-write-turn.h"
#include "wait-until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Shorter than SQLite's busy time-out by far, and still far longer than a
// handful of short turns take on a busy machine.
constexpr int WAITER_TIMEOUT_MS = 3000;

// A writer thread that has come to the turn and waits for it asleep.
bool WaitsAsleep(const std::atomic<pid_t> &thread)
{
   return WaitUntil([&thread] { return ThreadWaitsInFutex(thread.load()); }, 30000);
}

// More writers than may watch the turn at once take it in a loop, each
// counting its turns while it holds it. Each round the test holds the turn
// until every streamer waits behind it and one more writer has come after
// them; once it gives the turn on, at most the streamers that came first
// may go before the late writer.
TEST(SQLiteWriteTurnOrder, AWriterBehindStreamingWritersGetsInAfterThoseAheadOfIt)
{
   constexpr int STREAMERS = 6, ROUNDS = 20;
   SQLiteWriteTurn turn;
   std::atomic<bool> stop{false};
   std::atomic<uint64_t> turnsTaken{0};
   std::vector<std::atomic<pid_t>> streamerIds(STREAMERS);
   std::vector<std::thread> streamers;
   for (int s = 0; s < STREAMERS; s++)
   {
      streamers.emplace_back(
          [&, s]
          {
             streamerIds[s] = gettid();
             while (!stop.load())
             {
                if (!turn.take(30000))
                   continue;
                turnsTaken.fetch_add(1, std::memory_order_relaxed);
                turn.give();
             }
          });
   }
   for (int round = 0; round < ROUNDS; round++)
   {
      SCOPED_TRACE("round " + std::to_string(round));
      ASSERT_TRUE(turn.take(30000));
      for (const std::atomic<pid_t> &id : streamerIds)
         ASSERT_TRUE(WaitsAsleep(id));
      std::atomic<pid_t> waiterId{0};
      bool gotIn = false;
      uint64_t passedBefore = 0;
      std::atomic<uint64_t> atGive{0};
      std::thread waiter(
          [&]
          {
             waiterId = gettid();
             gotIn = turn.take(WAITER_TIMEOUT_MS);
             passedBefore = turnsTaken.load(std::memory_order_relaxed) - atGive;
             if (gotIn)
                turn.give();
          });
      ASSERT_TRUE(WaitsAsleep(waiterId));
      atGive = turnsTaken.load(std::memory_order_relaxed);
      turn.give();
      waiter.join();
      EXPECT_TRUE(gotIn);
      EXPECT_LE(passedBefore, static_cast<uint64_t>(STREAMERS));
   }
   stop = true;
   for (std::thread &streamer : streamers)
      streamer.join();
}

// Writers whose wait ran out leave their places: the writer behind them
// gets the turn once it is given, and the turn is free after that.
TEST(SQLiteWriteTurnOrder, PlacesOfWritersThatGaveUpAreSkipped)
{
   for (int impatient : {1, 6})
   {
      SCOPED_TRACE(std::to_string(impatient) + " gave up");
      SQLiteWriteTurn turn;
      ASSERT_TRUE(turn.take(0));
      std::vector<std::thread> givingUp;
      for (int i = 0; i < impatient; i++)
         givingUp.emplace_back([&turn] { EXPECT_FALSE(turn.take(20)); });
      for (std::thread &t : givingUp)
         t.join();
      std::atomic<pid_t> laterId{0};
      bool laterGotIn = false;
      std::thread later(
          [&]
          {
             laterId = gettid();
             laterGotIn = turn.take(WAITER_TIMEOUT_MS);
             if (laterGotIn)
                turn.give();
          });
      ASSERT_TRUE(WaitsAsleep(laterId));
      turn.give();
      later.join();
      EXPECT_TRUE(laterGotIn);
      EXPECT_TRUE(turn.take(0)) << "the turn is free once the last writer gave it on";
      turn.give();
   }
}
// Far more writers than watched places take short turns, and now and then a
// turn longer than a watcher watches, so writers go to sleep both far back
// and right behind the holder while the turn moves on. A sleeper that a give
// passed over by mistake stalls every writer behind it until its wait runs
// out, far longer than the bound here.
TEST(SQLiteWriteTurnOrder, NoSleeperMissesTheTurnComingNearIt)
{
   constexpr int WRITERS = 16, TURNS = 1000, LONG_TURN_EVERY = 97;
   constexpr int STALL_MS = 120000;
   SQLiteWriteTurn turn;
   std::atomic<int> done{0}, refused{0};
   std::vector<std::thread> writers;
   for (int w = 0; w < WRITERS; w++)
   {
      writers.emplace_back(
          [&, w]
          {
             for (int t = 0; t < TURNS; t++)
             {
                if (!turn.take(STALL_MS))
                {
                   refused++;
                   continue;
                }
                if ((t + w) % LONG_TURN_EVERY == 0)
                   std::this_thread::sleep_for(std::chrono::milliseconds(1));
                turn.give();
             }
             done++;
          });
   }
   EXPECT_TRUE(WaitUntil([&done] { return done.load() == WRITERS; }, 60000)) << done.load() << " of " << WRITERS << " writers done";
   for (std::thread &writer : writers)
      writer.join();
   EXPECT_EQ(refused.load(), 0);
   EXPECT_TRUE(turn.take(0)) << "the turn is free once every writer gave it on";
   turn.give();
}
} // namespace
