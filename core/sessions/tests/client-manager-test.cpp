// The client manager's settings and its close of connections that never
// log in, on sessions without a connection.
#include "recording-session.h"

#include <sessions/client-manager.h>

#include <ovcore-kernel-configvars.h>

#include <gtest/gtest.h>

#include <ctime>

namespace
{
TEST(ClientManagerTest, KeepAliveIntervalIsCutTo300Seconds)
{
   struct Case
   {
      const wchar_t *value;
      uint32_t expected;
   } cases[] = {{nullptr, 60}, {L"30", 30}, {L"300", 300}, {L"301", 300}, {L"1000", 300}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::Message() << "value " << ((c.value != nullptr) ? c.value : L"(none)"));
      if (c.value != nullptr)
         ASSERT_TRUE(ConfigWriteStr(L"Client.KeepAliveInterval", c.value, true));
      else
         ConfigDelete(L"Client.KeepAliveInterval");
      EXPECT_EQ(ClientKeepAliveInterval(), c.expected);
   }
}

TEST(ClientManagerTest, LoginTimeoutDefaultsTo120Seconds)
{
   EXPECT_EQ(ClientLoginTimeout(), 120u) << "the database's default row";
   ConfigDelete(L"Client.LoginTimeout");
   EXPECT_EQ(ClientLoginTimeout(), 120u);
}

TEST(ClientManagerTest, ConnectionsThatNeverLogInAreClosed)
{
   RecordingSession waiting(5, L"", false), loggedIn(6), fresh(7, L"", false);
   ASSERT_TRUE(waiting.enroll());
   ASSERT_TRUE(loggedIn.enroll());
   CloseSessionsNotLoggedInSince(waiting.getLoginTime() + 1);
   EXPECT_TRUE(waiting.isClosing());
   EXPECT_FALSE(loggedIn.isClosing()) << "a logged-in session has no login limit";

   ASSERT_TRUE(fresh.enroll());
   CloseSessionsNotLoggedInSince(fresh.getLoginTime());
   EXPECT_FALSE(fresh.isClosing()) << "connected at the cut-off itself";
}
} // namespace
