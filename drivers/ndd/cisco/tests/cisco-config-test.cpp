// Configuration backup and restore of the Cisco drivers through the test
// sshd's "cisco" console with the drivers' own hints: the listing paged and
// cut to begin at its first "!" line, a rejected line named in the error,
// and the answers without a console.
#include "cisco.h"
#include "driver-test-context.h"

#include <ndd-console.h>

#include <ovbytestream.h>
#include <ovstring.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
class CiscoConfigTest : public DriverConsoleTest
{
 protected:
   GenericCiscoDriver driver;
   DriverTestContext context;

   void SetUp() override
   {
      REQUIRE_SSHD_PEER();
      auto console = openConsoleFor(driver, "cisco", L"s3cret");
      context.attachConsole(console);
   }
};

TEST_F(CiscoConfigTest, BacksUpFromTheFirstBangLineAcrossPages)
{
   ByteStream config;
   ASSERT_TRUE(driver.getRunningConfig(&context, &config));
   std::string text = ConsoleText(config);
   EXPECT_EQ(0u, text.find("!\nhostname switch\n")) << text;
   EXPECT_NE(std::string::npos, text.find("snmp-server community TopSecretCommunity RO\n")) << text; // from the second page
   EXPECT_EQ(std::string::npos, text.find("--More--")) << text;
   EXPECT_EQ(std::string::npos, text.find("Building configuration")) << text;
}

TEST_F(CiscoConfigTest, RestoreNamesTheRejectedLine)
{
   const char saved[] = "! saved by the server\nhostname core1\ninterface vlan 1\ninvalid three\nhostname never\n";
   ByteStream config;
   config.write(saved, strlen(saved));
   StringBuffer error;
   EXPECT_FALSE(driver.restoreConfig(&context, config, &error, [](int, int) {}));
   EXPECT_NE(nullptr, wcsstr(error.cstr(), L"Line 3 (\"invalid three\") rejected by device")) << error.cstr();

   ByteStream readBack;
   ASSERT_TRUE(driver.getRunningConfig(&context, &readBack));
   std::string text = ConsoleText(readBack);
   EXPECT_NE(std::string::npos, text.find("interface vlan 1\n")) << text;
   EXPECT_EQ(std::string::npos, text.find("hostname never")) << text;
}

TEST(CiscoConfig, ListingBeginsAtTheFirstBangLine)
{
   struct Case
   {
      const char *text;
      size_t start;
   } cases[] = {
       {"Building configuration...\n\n!\nhostname a\n", 27},
       {"!\nhostname a\n", 0},
       {"hostname a\nend\n", 0}, // no "!" line: untrimmed
       {"a ! b\nc\n", 0},        // "!" not at a line's start
       {"text\n", 0},
       {"", 0},
   };
   for (const Case &c : cases)
      EXPECT_EQ(c.start, FirstLineStartingWith(reinterpret_cast<const uint8_t *>(c.text), strlen(c.text), '!')) << c.text;
}

TEST(CiscoConfig, WithoutConsoleNothingIsRead)
{
   GenericCiscoDriver driver;
   DriverTestContext context;
   ByteStream config;
   EXPECT_FALSE(driver.getRunningConfig(&context, &config));
   EXPECT_FALSE(driver.getStartupConfig(&context, &config));
   StringBuffer error;
   EXPECT_FALSE(driver.restoreConfig(&context, config, &error, [](int, int) {}));
   EXPECT_STREQ(L"Cannot open interactive SSH channel", error.cstr());
   EXPECT_TRUE(driver.isConfigBackupSupported());
   EXPECT_TRUE(driver.isConfigRestoreSupported());
}
} // namespace
