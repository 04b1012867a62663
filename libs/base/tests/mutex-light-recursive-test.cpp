// The light recursive mutex: nested holders on many threads exclude each other, an inner release
// keeps the lock, and tryLock nests only for the holder.
#include <gtest/gtest.h>
#include "ovmutex.h"

#include <atomic>
#include <thread>
#include <vector>

// Threads that each take the lock twice over (as an attribute change that
// reads attributes does) and bump a plain counter inside: a lost update, a
// second holder or a sleeper never woken shows as a wrong total or a hang.
TEST(LightRecursiveMutex, NestedHoldersExcludeEachOther)
{
   constexpr int THREADS = 8;
   constexpr int ROUNDS = 20000;
   LightRecursiveMutex mutex;
   long counter = 0;
   std::atomic<int> inside{0};
   std::atomic<bool> overlapped{false};
   std::vector<std::thread> threads;
   for (int t = 0; t < THREADS; t++)
      threads.emplace_back(
          [&]
          {
             for (int i = 0; i < ROUNDS; i++)
             {
                LightLockGuard outer(mutex);
                if (inside.fetch_add(1) != 0)
                   overlapped = true;
                {
                   LightLockGuard inner(mutex);
                   counter++;
                }
                counter++;
                inside.fetch_sub(1);
             }
          });
   for (std::thread &thread : threads)
      thread.join();
   EXPECT_FALSE(overlapped);
   EXPECT_EQ(counter, 2L * THREADS * ROUNDS);
}

// Releasing the inner hold keeps the lock: another thread gets it only
// after the outer release.
TEST(LightRecursiveMutex, InnerReleaseKeepsTheLock)
{
   LightRecursiveMutex mutex;
   std::atomic<bool> acquired{false};
   mutex.lock();
   mutex.lock();
   mutex.unlock();
   std::thread other(
       [&]
       {
          mutex.lock();
          acquired = true;
          mutex.unlock();
       });
   for (int i = 0; i < 1000 && !acquired; i++)
      std::this_thread::yield();
   EXPECT_FALSE(acquired);
   mutex.unlock();
   other.join();
   EXPECT_TRUE(acquired);
}

// A try succeeds for the holder (one more hold to release) and for nobody
// else while it is held.
TEST(LightRecursiveMutex, TryLockNestsForTheHolderOnly)
{
   LightRecursiveMutex mutex;
   ASSERT_TRUE(mutex.tryLock());
   EXPECT_TRUE(mutex.tryLock());
   mutex.unlock();
   bool otherGot = true;
   std::thread([&] { otherGot = mutex.tryLock(); }).join();
   EXPECT_FALSE(otherGot);
   mutex.unlock();
   std::thread(
       [&]
       {
          otherGot = mutex.tryLock();
          if (otherGot)
             mutex.unlock();
       })
       .join();
   EXPECT_TRUE(otherGot);
}
