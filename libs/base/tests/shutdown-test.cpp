// The shutdown signal: sleepers wake at once, and it stays given.
#include <gtest/gtest.h>
#include "ovshutdown.h"
#include "ovthread.h"

#include <atomic>

// The shutdown signal cannot be withdrawn, so it is raised in a child
// process where it cannot change what other tests see.
static void RaiseShutdownAndCheckSleepers()
{
   if (IsShutdownInProgress() || SleepAndCheckForShutdownEx(10))
      exit(1);

   std::atomic<int> woken{0};
   THREAD sleepers[2];
   sleepers[0] = ThreadCreateEx([&] { woken += SleepAndCheckForShutdown(UINT32_MAX) ? 1 : 0; });
   sleepers[1] = ThreadCreateEx([&] { woken += SleepAndCheckForShutdown(3600) ? 1 : 0; });
   InitiateProcessShutdown();
   for (THREAD t : sleepers)
      ThreadJoin(t);
   bool ok = (woken == 2) && IsShutdownInProgress() && SleepAndCheckForShutdown(3600);
   exit(ok ? 0 : 2);
}

TEST(Shutdown, WakesSleepersAtOnceAndStaysSignalled)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_EXIT(RaiseShutdownAndCheckSleepers(), ::testing::ExitedWithCode(0), "");
}
