// The driver loader meets the test library folder: libraries of another
// interface version or without an entry point are refused with one line
// each, the others and the script driver are registered.
#include "log-capture.h"
#include "nc-test-support.h"

#include <gtest/gtest.h>

TEST(NotificationDriverLoaderTest, RefusesBadLibrariesAndRegistersTheRest)
{
   StartNotificationSubsystem();
   LogCapture log(4);
   LoadNotificationChannelDrivers();
   const std::wstring folder = String(NCD_TEST_ROOT "/ncdrv/").cstr();
   EXPECT_EQ(log.count(L"Notification channel driver \"" + folder +
                       L"test-v6.ncd\" cannot be loaded because of API version mismatch (driver: 6; server: 7)"),
             1u);
   EXPECT_EQ(log.count(L"Unable to find entry point in notification channel driver \"" + folder + L"test-no-template.ncd\""), 1u);
   for (const wchar_t *name : {L"TEST", L"ANYRCPT", L"NULLTPL", L"OVSL"})
      EXPECT_EQ(log.count(std::wstring(L"Notification channel driver ") + name + L" registered successfully"), 1u) << name;
   EXPECT_TRUE(log.contains(L"4 notification channel drivers loaded"));
   EXPECT_EQ(FindNotificationChannelDriver(L"TEST6"), nullptr);
   EXPECT_EQ(FindNotificationChannelDriver(L"NOTPL"), nullptr);
   EXPECT_EQ(FindNotificationChannelDriver(L"NULLTPL")->configurationTemplate, nullptr);
   EXPECT_FALSE(FindNotificationChannelDriver(L"OVSL")->parseConfiguration);
}
