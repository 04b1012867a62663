#include <gtest/gtest.h>
#include "ovshutdown.h"
#include "ovthread.h"

#include <atomic>

// The shutdown signal cannot be withdrawn, so this is the only test that raises it.
TEST(Shutdown, WakesSleepersAtOnceAndStaysSignalled)
{
   EXPECT_FALSE(IsShutdownInProgress());
   EXPECT_FALSE(SleepAndCheckForShutdownEx(10));

   std::atomic<int> woken{0};
   THREAD sleepers[2];
   sleepers[0] = ThreadCreateEx([&] { woken += SleepAndCheckForShutdown(UINT32_MAX) ? 1 : 0; });
   sleepers[1] = ThreadCreateEx([&] { woken += SleepAndCheckForShutdown(3600) ? 1 : 0; });
   InitiateProcessShutdown();
   for (THREAD t : sleepers)
      ThreadJoin(t);
   EXPECT_EQ(woken, 2);
   EXPECT_TRUE(IsShutdownInProgress());
   EXPECT_TRUE(SleepAndCheckForShutdown(3600));
}
