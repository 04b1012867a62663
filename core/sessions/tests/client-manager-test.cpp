// The client manager's settings.
#include <sessions/client-manager.h>

#include <ovcore-kernel-configvars.h>

#include <gtest/gtest.h>

namespace
{
TEST(ClientManagerTest, KeepAliveIntervalIsCutTo300Seconds)
{
   struct Case
   {
      const wchar_t *value;
      // A null value stands for a deleted variable, so 60 is the default. The limit is tested on
      // both sides: 300 passes unchanged, 301 comes back as 300.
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
   // Must be read before the delete below, which leaves only the default in the code to supply the
   // same 120.
   EXPECT_EQ(ClientLoginTimeout(), 120u) << "the database's default row";
   ConfigDelete(L"Client.LoginTimeout");
   EXPECT_EQ(ClientLoginTimeout(), 120u);
}
} // namespace
