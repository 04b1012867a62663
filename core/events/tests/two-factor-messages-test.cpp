// The two-factor "Message" method delivering through a real channel of the
// test driver: one message per recipient of the binding, each with the code
// the challenge then accepts.
#include "core-db-environment.h"
#include "nc-test-support.h"

#include <ovcore-kernel-ids.h>
#include <ovcore-security-2fa.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>

#include <ovrcc.h>

#include <gtest/gtest.h>

TEST(TwoFactorMessageTest, TheCodeReachesEveryRecipientThroughTheChannel)
{
   StartNotificationSubsystem();
   ClearDriverCalls();
   ASSERT_TRUE(InitIdTable());
   ASSERT_TRUE(LoadUsers());
   CreateTestChannel(L"tfa-sms", "");
   uint32_t user = 0;
   ASSERT_EQ(CreateNewUser(L"tfa-message-user", false, &user), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(Modify2FAMethod(L"Text message", L"Message", L"", "ChannelName = tfa-sms\n"), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(ModifyUser2FAMethodBinding(user, L"Text message", {{L"Recipient", L"+15550001; +15550002"}, {L"Subject", L"Your code"}}),
             static_cast<uint32_t>(RCC_SUCCESS));

   auto token = Prepare2FAChallenge(L"Text message", user);
   ASSERT_NE(token, nullptr);
   ASSERT_TRUE(WaitFor([] { return CallsOfChannel("tfa-sms").size() == 2; }));
   std::vector<std::string> calls = CallsOfChannel("tfa-sms");
   // The channel gets the code as text and as Markdown code.
   ASSERT_EQ(calls[0].substr(0, 20), "+15550001|Your code|") << calls[0];
   std::string code = calls[0].substr(20, 6);
   EXPECT_EQ(calls[0], "+15550001|Your code|" + code + "|`" + code + "`");
   EXPECT_EQ(calls[1], "+15550002|Your code|" + code + "|`" + code + "`");
   std::wstring response(code.begin(), code.end());
   EXPECT_TRUE(Validate2FAResponse(token.get(), response.c_str(), user, nullptr));
   // The channel writes its log rows after the driver's calls; a process
   // ending before that would take the database away from the writer.
   EXPECT_TRUE(WaitForLogRows(L"tfa-sms", 2));

   Delete2FAMethod(L"Text message");
   ShutdownUsers();
}
