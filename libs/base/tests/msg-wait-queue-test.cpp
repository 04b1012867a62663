// A connection's reply queue: each waiter gets only its own code and id, is woken for its own
// reply alone, unclaimed messages expire, and released waits end at once until it reopens.
#include <gtest/gtest.h>
#include "futex-wait.h"
#include "ovmsgwq.h"
#include "wait-until.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

TEST(MsgWaitQueue, WaiterGetsOnlyItsOwnCodeAndId)
{
   MsgWaitQueue queue;
   queue.put(new OVCPMessage(29, 1));
   queue.put(new OVCPMessage(30, 2));
   queue.put(new OVCPMessage(29, 2));

   std::unique_ptr<OVCPMessage> msg(queue.waitForMessage(29, 2, 0));
   ASSERT_NE(msg, nullptr);
   EXPECT_EQ(msg->getCode(), 29);
   EXPECT_EQ(msg->getId(), 2u);
   EXPECT_EQ(queue.waitForMessage(29, 2, 0), nullptr) << "a message is handed out once";
   EXPECT_EQ(queue.waitForMessage(29, 3, 20), nullptr);
   msg.reset(queue.waitForMessage(30, 2, 0));
   EXPECT_NE(msg, nullptr);
}

TEST(MsgWaitQueue, WaitersOnDifferentIdsWakeForTheirOwnReply)
{
   MsgWaitQueue queue;
   std::atomic<pid_t> firstThread{0}, secondThread{0};
   auto first = std::async(std::launch::async, [&] {
      firstThread = gettid();
      return queue.waitForMessage(29, 1, 30000);
   });
   auto second = std::async(std::launch::async, [&] {
      secondThread = gettid();
      return queue.waitForMessage(29, 2, 30000);
   });
   // Both wait before either reply comes, so each reply has to wake the
   // right one.
   EXPECT_TRUE(WaitUntil([&] { return ThreadWaitsInFutex(firstThread) && ThreadWaitsInFutex(secondThread); }, 30000));
   queue.put(new OVCPMessage(29, 2));
   queue.put(new OVCPMessage(29, 1));
   std::unique_ptr<OVCPMessage> one(first.get());
   std::unique_ptr<OVCPMessage> two(second.get());
   ASSERT_NE(one, nullptr);
   ASSERT_NE(two, nullptr);
   EXPECT_EQ(one->getId(), 1u);
   EXPECT_EQ(two->getId(), 2u);
}

TEST(MsgWaitQueue, UnclaimedMessagesAreDiscardedAfterTheHoldingTime)
{
   MsgWaitQueue queue(30);
   queue.put(new OVCPMessage(29, 1));
   std::this_thread::sleep_for(std::chrono::milliseconds(60));
   queue.put(new OVCPMessage(29, 2)); // a later arrival sweeps the expired one
   EXPECT_EQ(queue.waitForMessage(29, 1, 0), nullptr);
   std::unique_ptr<OVCPMessage> fresh(queue.waitForMessage(29, 2, 0));
   EXPECT_NE(fresh, nullptr);
}

TEST(MsgWaitQueue, ReleasedWaitsReturnAtOnceUntilTheQueueIsReopened)
{
   MsgWaitQueue queue;
   auto waiter = std::async(std::launch::async, [&queue] { return queue.waitForMessage(29, 1, 3600000); });
   // The waiter may register before or after the release: an hour's wait
   // ends either way.
   queue.releaseWaiters();
   EXPECT_EQ(waiter.get(), nullptr);
   EXPECT_EQ(queue.waitForMessage(29, 2, 3600000), nullptr) << "a wait that starts after the link broke";
   queue.put(new OVCPMessage(29, 3));
   std::unique_ptr<OVCPMessage> held(queue.waitForMessage(29, 3, 3600000));
   EXPECT_NE(held, nullptr) << "a reply that came before the break is still handed out";

   queue.reopen();
   auto later = std::async(std::launch::async, [&queue] { return queue.waitForMessage(29, 4, 5000); });
   queue.put(new OVCPMessage(29, 4));
   std::unique_ptr<OVCPMessage> reply(later.get());
   EXPECT_NE(reply, nullptr);
}
