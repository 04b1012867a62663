// The HTTP client library starts once for many threads, and a test can make the start fail.
#include <ovcurl.h>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(InitializeLibCURL, StartsOnceForConcurrentCallersAndFailsOnlyWhenATestSaysSo)
{
   std::atomic<int> started{0};
   std::vector<std::thread> threads;
   for (int i = 0; i < 8; i++)
      threads.emplace_back([&started] { started += InitializeLibCURL() ? 1 : 0; });
   for (auto &thread : threads)
      thread.join();
   EXPECT_EQ(started.load(), 8);
   CURL *handle = curl_easy_init();
   EXPECT_NE(handle, nullptr);
   curl_easy_cleanup(handle);

   LibCURLTestRoutes routes;
   routes.failInitialization = true;
   SetLibCURLTestRoutes(routes);
   EXPECT_FALSE(InitializeLibCURL());
   SetLibCURLTestRoutes(LibCURLTestRoutes());
   EXPECT_TRUE(InitializeLibCURL());
}
