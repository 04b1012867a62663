// The server's state: shutdown reason texts, the exit code, the component registry, the release of
// start-up waiters, and shutdown ending a console process but returning in a service.
#include "server-internal.h"

#include <gtest/gtest.h>
#include <ovcore-server.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovstrlist.h>
#include <ovsrvflags.h>

#include <jansson.h>

#include <atomic>
#include <cwchar>
#include <thread>

TEST(ShutdownReason, Texts)
{
   static const struct
   {
      ShutdownReason reason;
      const wchar_t *text;
   } cases[] = {{SHUTDOWN_DEFAULT, L"due to unknown reason"},           {SHUTDOWN_FROM_CONSOLE, L"from local console"},
                {SHUTDOWN_FROM_REMOTE_CONSOLE, L"from remote console"}, {SHUTDOWN_BY_SIGNAL, L"by signal"},
                {SHUTDOWN_BY_SERVICE_MANAGER, L"by service manager"},   {static_cast<ShutdownReason>(17), L"due to unknown reason"}};
   for (const auto &c : cases)
      EXPECT_STREQ(GetShutdownReasonText(c.reason), c.text) << c.reason;
}

TEST(ServerExitCode, StartsAtZeroAndKeepsTheLastValue)
{
   EXPECT_EQ(GetServerExitCode(), 0);
   SetServerExitCode(94);
   SetServerExitCode(7);
   EXPECT_EQ(GetServerExitCode(), 7);
   SetServerExitCode(0);
}

TEST(ComponentRegistry, NamesAreExactAndKeptOnceInRegistrationOrder)
{
   RegisterComponent(L"CORE");
   RegisterComponent(L"TRAFFIC");
   RegisterComponent(L"CORE");

   EXPECT_TRUE(IsComponentRegistered(L"CORE"));
   EXPECT_TRUE(IsComponentRegistered(L"TRAFFIC"));
   EXPECT_FALSE(IsComponentRegistered(L"core"));
   EXPECT_FALSE(IsComponentRegistered(L"CFGBACKUP"));

   json_t *json = ComponentsToJson();
   ASSERT_EQ(json_array_size(json), 2u);
   EXPECT_STREQ(json_string_value(json_array_get(json, 0)), "CORE");
   EXPECT_STREQ(json_string_value(json_array_get(json, 1)), "TRAFFIC");
   json_decref(json);

   OVCPMessage msg;
   FillComponentsMessage(&msg);
   StringList fromMessage(msg, VID_LIST_BASE_2, VID_NUM_COMPONENTS);
   ASSERT_EQ(fromMessage.size(), 2);
   EXPECT_STREQ(fromMessage.get(0), L"CORE");
   EXPECT_STREQ(fromMessage.get(1), L"TRAFFIC");
}

// Waiters from before the completion are released by it; callers after it
// do not wait at all.
TEST(StartupCompletion, ReleasesWaitersAndLaterCallersReturnAtOnce)
{
   std::atomic<bool> released{false};
   std::thread waiter(
       [&released]
       {
          WaitForServerStartupCompletion();
          released = true;
       });
   SetServerStartupCompleted();
   waiter.join();
   EXPECT_TRUE(released);

   WaitForServerStartupCompletion();
   WaitForServerStartupCompletion();
}

// Each shutdown runs in a child process: it ends the process it runs in.
TEST(Shutdown, EndsAConsoleProcessWithTheExitCodeThatWasSet)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_EXIT(
       {
          SetServerExitCode(94);
          InitiateShutdownW(SHUTDOWN_FROM_REMOTE_CONSOLE);
       },
       testing::ExitedWithCode(94), "");
   EXPECT_EXIT(Shutdown(), testing::ExitedWithCode(0), "");
}

TEST(Shutdown, ReturnsInAService)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_EXIT(
       {
          SetServerFlag(AF_DAEMON);
          SetServerExitCode(94);
          Shutdown();
          Shutdown();
          _exit(IsServerFlagSet(AF_SHUTDOWN) ? 42 : 1);
       },
       testing::ExitedWithCode(42), "");
}
