// Threads: the body gets its arguments and its name reaches the system, the default stack size
// applies, and a detached thread runs.
#include <gtest/gtest.h>
#include "ovthread.h"

#include <atomic>

TEST(Thread, BodyGetsItsArgumentsAndNameIsVisibleToTheSystem)
{
   char name[32] = "";
   uint32_t tid = 0;
   THREAD thread = ThreadCreateEx(
      [&](const char *newName) {
         ThreadSetName(newName);
         pthread_getname_np(pthread_self(), name, sizeof(name));
         tid = GetCurrentThreadId();
      },
      "Scheduler/Recurrent-long-name");
   ASSERT_NE(thread, INVALID_THREAD_HANDLE);
   ASSERT_TRUE(ThreadJoin(thread));
   EXPECT_STREQ(name, "Scheduler/Recur"); // the system keeps 15 bytes
   EXPECT_NE(tid, 0u);
   EXPECT_NE(tid, GetCurrentThreadId());
   EXPECT_FALSE(ThreadJoin(INVALID_THREAD_HANDLE));
}

TEST(Thread, DefaultStackSizeApplies)
{
   ThreadSetDefaultStackSize(512 * 1024);
   size_t stackSize = 0;
   THREAD thread = ThreadCreateEx([&] {
      pthread_attr_t attr;
      pthread_getattr_np(pthread_self(), &attr);
      pthread_attr_getstacksize(&attr, &stackSize);
      pthread_attr_destroy(&attr);
   });
   ThreadJoin(thread);
   ThreadSetDefaultStackSize(0);
   // Sanitizers may add room of their own; the system default would be 8 MiB.
   EXPECT_GE(stackSize, 512u * 1024);
   EXPECT_LT(stackSize, 1024u * 1024);
}

TEST(Thread, DetachedThreadRuns)
{
   std::atomic<bool> ran{false};
   ASSERT_TRUE(ThreadCreate([&ran] { ran = true; }));
   for (int i = 0; i < 3000 && !ran; i++)
      ThreadSleepMs(10);
   EXPECT_TRUE(ran);
}
