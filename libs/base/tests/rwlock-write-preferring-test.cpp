#include <gtest/gtest.h>
#include "ovmutex.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Records the order in which threads got the lock. The pauses only give a
// started thread time to reach its wait; no result depends on their length
// beyond that.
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

void LetItWait()
{
   std::this_thread::sleep_for(std::chrono::milliseconds(200));
}
} // namespace

TEST(WritePreferringRWLock, ReaderWaitsBehindAWaitingWriter)
{
   WritePreferringRWLock lock;
   LockOrder order;
   lock.readLock();
   std::thread writer([&] {
      lock.writeLock();
      order.record('W');
      lock.unlock();
   });
   LetItWait();
   std::thread reader([&] {
      lock.readLock();
      order.record('R');
      lock.unlock();
   });
   LetItWait();
   EXPECT_TRUE(order.order().empty()) << "the new reader must not join the reader that holds the lock";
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
   std::thread reader([&] {
      lock.readLock();
      order.record('R');
      lock.unlock();
   });
   LetItWait();
   std::thread writer([&] {
      lock.writeLock();
      order.record('W');
      lock.unlock();
   });
   LetItWait();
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
