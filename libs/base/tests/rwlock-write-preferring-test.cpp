// The write-preferring lock: a reader waits behind a waiting writer, a released writer hands over
// to the next writer first, readers share and writers exclude.
#include <gtest/gtest.h>
#include "futex-wait.h"
#include "ovmutex.h"
#include "wait-until.h"

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Records the order in which threads got the lock.
class LockOrder
{
   std::mutex m_lock;
   std::vector<char> m_order;

 public:
   void record(char who)
   {
      std::lock_guard<std::mutex> guard(m_lock);
      m_order.push_back(who);
   }
   std::vector<char> order()
   {
      std::lock_guard<std::mutex> guard(m_lock);
      return m_order;
   }
};

// A thread that takes the lock the moment it starts: once its id is
// published, the only futex wait it can be in is the lock's.
class Contender
{
   std::atomic<pid_t> m_id{0};
   std::thread m_thread;

 public:
   template <typename Body> explicit Contender(Body body) : m_thread([this, body] {
      m_id = gettid();
      body();
   })
   {
   }
   void join() { m_thread.join(); }
   bool reachesItsWait() const { return WaitUntil([this] { return ThreadWaitsInFutex(m_id.load()); }, 30000); }
};
} // namespace

TEST(WritePreferringRWLock, ReaderWaitsBehindAWaitingWriter)
{
   WritePreferringRWLock lock;
   LockOrder order;
   lock.readLock();
   Contender writer([&] {
      lock.writeLock();
      order.record('W');
      lock.unlock();
   });
   EXPECT_TRUE(writer.reachesItsWait());
   Contender reader([&] {
      lock.readLock();
      order.record('R');
      lock.unlock();
   });
   EXPECT_TRUE(reader.reachesItsWait()) << "the new reader must not join the reader that holds the lock";
   EXPECT_TRUE(order.order().empty());
   lock.unlock();
   writer.join();
   reader.join();
   EXPECT_EQ(order.order(), (std::vector<char>{'W', 'R'}));
}

TEST(WritePreferringRWLock, ReleasedWriterHandsOverToTheNextWriterFirst)
{
   WritePreferringRWLock lock;
   LockOrder order;
   lock.writeLock();
   Contender reader([&] {
      lock.readLock();
      order.record('R');
      lock.unlock();
   });
   EXPECT_TRUE(reader.reachesItsWait());
   Contender writer([&] {
      lock.writeLock();
      order.record('W');
      lock.unlock();
   });
   EXPECT_TRUE(writer.reachesItsWait());
   lock.unlock();
   reader.join();
   writer.join();
   EXPECT_EQ(order.order(), (std::vector<char>{'W', 'R'}));
}

TEST(WritePreferringRWLock, ReadersShareAndWritersExclude)
{
   WritePreferringRWLock lock;
   int first = 0, second = 0;
   std::atomic<bool> torn{false};
   std::vector<std::thread> threads;
   for (int t = 0; t < 2; t++)
      threads.emplace_back([&] {
         for (int i = 0; i < 20000; i++)
         {
            lock.writeLock();
            first++;
            second++;
            lock.unlock();
         }
      });
   for (int t = 0; t < 2; t++)
      threads.emplace_back([&] {
         for (int i = 0; i < 20000; i++)
         {
            lock.readLock();
            bool equal = (first == second);
            lock.unlock();
            if (!equal)
               torn = true;
         }
      });
   for (std::thread &t : threads)
      t.join();
   EXPECT_FALSE(torn);
   EXPECT_EQ(first, 40000);
}
