// The script driver: what a script's result makes of the message, the
// message texts it sees, and the configurations that give no driver.
#include "log-capture.h"
#include "notification-channel.h"

#include <ovconfig.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The Config is gone when this returns, so the driver cannot rely on it later. The result is null
// when no driver could be made, and callers check for that.
std::unique_ptr<NCDriver> ScriptDriver(const wchar_t *script)
{
   Config config;
   config.setValue(L"/Configuration", script);
   return std::unique_ptr<NCDriver>(CreateOVSLDriverInstance(&config, nullptr));
}

// The same texts are set in narrow and wide form, and the fields not named here are zero from the
// braces.
int Deliver(NCDriver *driver)
{
   NCMessage message{};
   message.recipient = "bob";
   message.subject = "disk";
   message.body = "full";
   message.wideRecipient = L"bob";
   message.wideSubject = L"disk";
   message.wideBody = L"full";
   message.channelName = L"script";
   return driver->send(message);
}
} // namespace

TEST(OVSLNotificationDriverTest, TheScriptResultDecidesTheDelivery)
{
   // A positive number comes back as it is, while a negative one becomes 0. False and 0 mean
   // failure, -1, and so does a script that stops with an error. Null, true and text count as
   // delivered. The two scripts that test variables return null when these are as expected, giving
   // 0, and false otherwise, giving -1.
   struct
   {
      const wchar_t *script;
      int result;
   } cases[] = {
       {L"return 30;", 30},
       {L"return -5;", 0},
       {L"return false;", -1},
       {L"return 0;", -1},
       {L"return null;", 0},
       {L"return true;", 0},
       {L"return \"sent\";", 0},
       {L"return ($RECIPIENT == \"bob\" and $SUBJECT == \"disk\" and $MESSAGE == \"full\") ? null : false;", 0},
       {L"return ($event == null) ? null : false;", 0},
       {L"return NoSuchFunction();", -1},
   };
   for (const auto &c : cases)
   {
      std::unique_ptr<NCDriver> driver = ScriptDriver(c.script);
      ASSERT_NE(driver, nullptr) << c.script;
      EXPECT_EQ(Deliver(driver.get()), c.result) << c.script;
      EXPECT_TRUE(driver->checkHealth());
   }
}

TEST(OVSLNotificationDriverTest, NoScriptOrABadOneGivesNoDriver)
{
   LogCapture log(4);
   EXPECT_EQ(ScriptDriver(L""), nullptr);
   EXPECT_TRUE(log.contains(L"OVSL script not specified for notification channel"));
   EXPECT_EQ(ScriptDriver(L"return (;"), nullptr);
   EXPECT_TRUE(log.contains(L"OVSL script compilation error for notification channel at line 1"));
}
