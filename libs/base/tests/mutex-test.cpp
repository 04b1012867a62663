// The lock wrappers end the process with a message when the system refuses a
// lock or unlock: a lock that does not nest taken again by its holder, a
// lock released by a thread that does not hold it. The recursive ones nest.
#include <gtest/gtest.h>
#include "ovmutex.h"

#include <functional>
#include <thread>

namespace
{
struct FaultCase
{
   const char *name;
   std::function<void()> fault;
   const char *message;
};

// Each case holds or takes a lock wrongly on the one thread of the death
// test's child.
const FaultCase FAULTS[] = {
    {"FastMutex taken twice", [] { static FastMutex m; m.lock(); m.lock(); }, "FastMutex lock refused"},
    {"FastMutex released unheld", [] { static FastMutex m; m.unlock(); }, "FastMutex unlock refused"},
    {"Mutex released unheld", [] { static Mutex m; m.unlock(); }, "Mutex unlock refused"},
    {"LightRecursiveMutex released unheld", [] { static LightRecursiveMutex m; m.unlock(); }, "LightRecursiveMutex unlock refused"},
    {"RWLock read under its own write",
     [] {
        static RWLock l;
        l.writeLock();
        l.readLock();
     },
     "RWLock read lock refused"},
    {"RWLock written twice",
     [] {
        static RWLock l;
        l.writeLock();
        l.writeLock();
     },
     "RWLock write lock refused"},
    {"WritePreferringRWLock read under its own write",
     [] {
        static WritePreferringRWLock l;
        l.writeLock();
        l.readLock();
     },
     "WritePreferringRWLock read lock refused"},
    {"WritePreferringRWLock written twice",
     [] {
        static WritePreferringRWLock l;
        l.writeLock();
        l.writeLock();
     },
     "WritePreferringRWLock write lock refused"},
};
} // namespace

TEST(LockWrappersDeathTest, ARefusedLockOrUnlockEndsTheProcessNamingIt)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   for (const FaultCase &c : FAULTS)
      EXPECT_DEATH(c.fault(), c.message) << c.name;
}

// Taken from one thread, released from another: the holder alone may.
TEST(LockWrappersDeathTest, AMutexReleasedByAnotherThreadEndsTheProcess)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_DEATH(
       {
          static FastMutex m;
          std::thread([] { m.lock(); }).join();
          m.unlock();
       },
       "FastMutex unlock refused");
}

TEST(LockWrappers, RecursiveLocksNestAndReadersShare)
{
   Mutex mutex;
   mutex.lock();
   mutex.lock();
   mutex.unlock();
   mutex.unlock();
   EXPECT_TRUE(mutex.tryLock());
   mutex.unlock();

   LightRecursiveMutex light;
   light.lock();
   EXPECT_TRUE(light.tryLock());
   light.unlock();
   light.unlock();

   RWLock rw;
   rw.readLock();
   rw.readLock();
   rw.unlock();
   rw.unlock();
   rw.writeLock();
   rw.unlock();
}
