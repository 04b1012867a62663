// The housekeeper's throttle on a scripted queue: no pause with a zero high watermark or below it,
// a paused run resumes at the low watermark, and shutdown ends a pause with a stop.
#include "../housekeeper-internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
// The writers' queue as a script of sizes: measurement n reads size n (the
// last one from then on), so what the worker sees never depends on when the
// test thread gets to run.
class HousekeeperThrottleTest : public ::testing::Test
{
 protected:
   Condition m_wakeup{false};
   std::atomic<bool> m_shutdown{false};
   std::vector<uint64_t> m_queueSizes{0};
   std::atomic<size_t> m_measurements{0};
   HousekeeperThrottle m_throttle{m_wakeup, m_shutdown,
                                  [this]
                                  {
                                     size_t n = m_measurements++;
                                     return m_queueSizes[std::min(n, m_queueSizes.size() - 1)];
                                  }};

   // Guards against a hang only.
   bool waitForMeasurements(size_t count)
   {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (m_measurements.load() < count)
      {
         if (std::chrono::steady_clock::now() > deadline)
            return false;
         std::this_thread::yield();
      }
      return true;
   }
};
} // namespace

TEST_F(HousekeeperThrottleTest, ZeroHighWatermarkNeverPauses)
{
   m_queueSizes = {1000000};
   m_throttle.setWatermarks(0, 0);
   EXPECT_TRUE(m_throttle.check());
   EXPECT_EQ(0u, m_measurements.load());
}

TEST_F(HousekeeperThrottleTest, QueueBelowHighWatermarkPassesAtOnce)
{
   m_queueSizes = {249999};
   m_throttle.setWatermarks(250000, 50000);
   EXPECT_TRUE(m_throttle.check());
   EXPECT_EQ(1u, m_measurements.load());
}

TEST_F(HousekeeperThrottleTest, PausedRunResumesAtTheLowWatermark)
{
   // 60000 is still above the low watermark: the run stays paused.
   m_queueSizes = {250000, 60000, 50000};
   m_throttle.setWatermarks(250000, 50000);
   bool answer = false;
   std::thread run([&] { answer = m_throttle.check(); });
   EXPECT_TRUE(waitForMeasurements(1));
   m_wakeup.set();
   EXPECT_TRUE(waitForMeasurements(2));
   m_wakeup.set();
   run.join();
   EXPECT_TRUE(answer);
   EXPECT_EQ(3u, m_measurements.load());
}

TEST_F(HousekeeperThrottleTest, ShutdownEndsAPauseWithStop)
{
   m_queueSizes = {300000};
   m_throttle.setWatermarks(250000, 50000);
   bool answer = true;
   std::thread run([&] { answer = m_throttle.check(); });
   EXPECT_TRUE(waitForMeasurements(1));
   m_shutdown = true;
   m_wakeup.set();
   run.join();
   EXPECT_FALSE(answer);
   EXPECT_FALSE(m_throttle.check());
}
