#include "../housekeeper-internal.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// The writers' queue as the test sets it; counts how often it was measured.
class HousekeeperThrottleTest : public ::testing::Test
{
 protected:
   Condition m_wakeup{false};
   std::atomic<bool> m_shutdown{false};
   std::atomic<uint64_t> m_queueSize{0};
   std::atomic<int> m_measurements{0};
   HousekeeperThrottle m_throttle{m_wakeup, m_shutdown,
                                  [this]
                                  {
                                     m_measurements++;
                                     return m_queueSize.load();
                                  }};

   void waitForMeasurements(int count)
   {
      while (m_measurements.load() < count)
         std::this_thread::yield();
   }
};
} // namespace

TEST_F(HousekeeperThrottleTest, ZeroHighWatermarkNeverPauses)
{
   m_queueSize = 1000000;
   m_throttle.setWatermarks(0, 0);
   EXPECT_TRUE(m_throttle.check());
   EXPECT_EQ(0, m_measurements.load());
}

TEST_F(HousekeeperThrottleTest, QueueBelowHighWatermarkPassesAtOnce)
{
   m_queueSize = 249999;
   m_throttle.setWatermarks(250000, 50000);
   EXPECT_TRUE(m_throttle.check());
   EXPECT_EQ(1, m_measurements.load());
}

TEST_F(HousekeeperThrottleTest, PausedRunResumesAtTheLowWatermark)
{
   m_queueSize = 250000;
   m_throttle.setWatermarks(250000, 50000);
   bool answer = false;
   std::thread run([&] { answer = m_throttle.check(); });
   waitForMeasurements(1);
   m_queueSize = 60000; // still above the low watermark: stays paused
   m_wakeup.set();
   waitForMeasurements(2);
   m_queueSize = 50000;
   m_wakeup.set();
   run.join();
   EXPECT_TRUE(answer);
   EXPECT_EQ(3, m_measurements.load());
}

TEST_F(HousekeeperThrottleTest, ShutdownEndsAPauseWithStop)
{
   m_queueSize = 300000;
   m_throttle.setWatermarks(250000, 50000);
   bool answer = true;
   std::thread run([&] { answer = m_throttle.check(); });
   waitForMeasurements(1);
   m_shutdown = true;
   m_wakeup.set();
   run.join();
   EXPECT_FALSE(answer);
   EXPECT_FALSE(m_throttle.check());
}
