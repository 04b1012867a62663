// The primary agent connection's lock: its owner takes it again at once,
// another thread gives up after the bounded wait and gets it once it is
// free.
#include <ovcore-nodes-agent-lock.h>

#include <gtest/gtest.h>

#include <future>

TEST(AgentConnectionLock, OwnerReentersAndOthersGiveUpWhileHeld)
{
   AgentConnectionLock lock;
   ASSERT_TRUE(lock.lockWithBoundedWait());
   EXPECT_TRUE(lock.lockWithBoundedWait()) << "reentrant for its owner";
   EXPECT_FALSE(std::async(std::launch::async, [&lock] { return lock.lockWithBoundedWait(); }).get());
   lock.unlock();
   EXPECT_FALSE(std::async(std::launch::async, [&lock] { return lock.lockWithBoundedWait(); }).get()) << "still held once";
   lock.unlock();
   auto other = std::async(std::launch::async,
                           [&lock]
                           {
                              bool taken = lock.lockWithBoundedWait();
                              if (taken)
                                 lock.unlock();
                              return taken;
                           });
   EXPECT_TRUE(other.get());
}
