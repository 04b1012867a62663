// The client listener's end at shutdown: the sessions still open are ended
// and the thread returns only after all are unregistered.
#include "test-listener.h"

#include <ovshutdown.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
TEST(ClientListenerDrainTest, ShutdownEndsEverySessionBeforeTheListenerReturns)
{
   THREAD listener = StartTestClientListener(4);
   SOCKET first = ConnectTestClient(), second = ConnectTestClient();
   ASSERT_TRUE(WaitUntil([] { return RegisteredSessions() == 2; }));

   InitiateProcessShutdown();
   std::atomic<bool> returned{false};
   std::thread joiner(
       [listener, &returned]
       {
          ThreadJoin(listener);
          returned = true;
       });
   EXPECT_TRUE(ServerCloses(first));
   EXPECT_TRUE(ServerCloses(second));
   EXPECT_TRUE(WaitUntil([&returned] { return returned.load(); }, 10000)) << "the listener thread did not return";
   EXPECT_EQ(GetSessionCount(true, true, CLIENT_TYPE_ANY, nullptr), 0);
   if (returned)
      joiner.join();
   else
      joiner.detach();
   closesocket(first);
   closesocket(second);
}
} // namespace
