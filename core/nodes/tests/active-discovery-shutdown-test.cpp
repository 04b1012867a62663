// The active discovery thread lives as long as the poll manager: it starts
// with it once start-up has completed and, at server shutdown, is woken and has ended before the poll
// manager ends. A program of its own, as the shutdown cannot be undone.
#include "../../server/server-internal.h"
#include "log-capture.h"
#include "wait-until.h"

#include <ovcore-nodes.h>
#include <ovcore-server.h>
#include <ovshutdown.h>
#include <ovthread.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

TEST(ActiveDiscoveryWithThePollManager, StartsWithItAndEndsBeforeItAtShutdown)
{
   g_pollerThreadPool = ThreadPoolCreate(L"POLLERS", 2, 4);
   LogCapture log;
   Condition ready(true);
   THREAD manager = StartPollManager(&ready);
   ASSERT_TRUE(ready.wait(10000));
   SetServerStartupCompleted();
   EXPECT_TRUE(WaitUntil([&] { return log.contains(L"Active discovery thread started"); })) << log.dump();

   InitiateProcessShutdown();
   std::atomic<bool> joined{false};
   std::thread joiner(
       [&]
       {
          ThreadJoin(manager);
          joined = true;
       });
   bool ended = WaitUntil([&] { return joined.load(); }, 30000);
   if (!ended)
      joiner.detach();
   else
      joiner.join();
   ASSERT_TRUE(ended) << "the poll manager did not end: " << log.dump();

   std::vector<std::wstring> lines = log.messages();
   auto position = [&](const std::wstring &text)
   {
      for (size_t i = 0; i < lines.size(); i++)
         if (lines[i].find(text) != std::wstring::npos)
            return static_cast<int>(i);
      return -1;
   };
   int discoveryEnd = position(L"Active discovery thread terminated");
   ASSERT_GE(discoveryEnd, 0) << log.dump();
   EXPECT_LT(discoveryEnd, position(L"Poll manager main thread terminated"));
}
