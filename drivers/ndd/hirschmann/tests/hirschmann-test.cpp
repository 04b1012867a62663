// The Hirschmann drivers: ratings, hardware identity of either firmware,
// ports placed by their names, and configuration backup through the
// "hirschmann" console.
#include "hirschmann.h"
#include "driver-test-context.h"

#include <ovbytestream.h>
#include <test-object.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace
{
TEST(Hirschmann, RatesAndHardware)
{
   REQUIRE_SNMP_PEER();
   HirschmannClassicDriver classic;
   HirschmannHiOSDriver hios;
   EXPECT_EQ(200, classic.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.248.14")));
   EXPECT_EQ(200, classic.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.248.14.10.35")));
   EXPECT_EQ(0, classic.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.248.11.10")));
   EXPECT_EQ(200, hios.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.248.11.2.1")));
   EXPECT_EQ(0, hios.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.248")));
   EXPECT_TRUE(classic.isConfigBackupSupported());
   EXPECT_FALSE(hios.isConfigRestoreSupported());

   struct Case
   {
      HirschmannDriver *driver;
      const char *device;
      const wchar_t *name, *version, *serial;
   } cases[] = {
       {&classic, "hirschmann-classic", L"RS20-0800T1T1SDAE", L"09.0.08", L"943434023000001"},
       {&hios, "hirschmann-hios", L"GRS1042", L"HiOS-2A-07.1.03", L""},
   };
   for (const Case &c : cases)
   {
      auto transport = RecordedDevice(c.device);
      DriverTestContext context(transport.get());
      DeviceHardwareInfo hw = {};
      EXPECT_TRUE(c.driver->getHardwareInformation(&context, nullptr, nullptr, &hw)) << c.device;
      EXPECT_STREQ(L"Hirschmann", hw.vendor) << c.device;
      EXPECT_STREQ(c.name, hw.productName) << c.device;
      EXPECT_STREQ(c.version, hw.productVersion) << c.device;
      EXPECT_STREQ(c.serial, hw.serialNumber) << c.device;
   }
}

TEST(Hirschmann, PlacesPortsByName)
{
   REQUIRE_SNMP_PEER();
   auto node = TestObject::create(81);
   HirschmannClassicDriver classic;
   EXPECT_EQ((PortPlaces{{L"1/2/3", {true, 1, 2, 3}},
                         {L"1/2", {false, 0, 0, 0}},
                         {L"1/a/3", {false, 0, 0, 0}},
                         {L"1/2/3/4", {false, 0, 0, 0}},
                         {L"1/2/4", {false, 0, 0, 0}}}),
             PlacesOf(classic, "hirschmann-classic", node.get()));
   HirschmannHiOSDriver hios;
   EXPECT_EQ((PortPlaces{{L"1/5", {true, 0, 1, 5}}, {L"1/5/2", {false, 0, 0, 0}}, {L"2/1", {false, 0, 0, 0}}}),
             PlacesOf(hios, "hirschmann-hios", node.get()));
}

class HirschmannConsoleTest : public DriverConsoleTest
{
};

TEST_F(HirschmannConsoleTest, BacksUpBothConfigurations)
{
   REQUIRE_SSHD_PEER();
   HirschmannHiOSDriver driver;
   DriverTestContext context;
   context.attachConsole(openConsoleFor(driver, "hirschmann", L"s3cret"));
   for (bool running : {true, false})
   {
      ByteStream config;
      ASSERT_TRUE(running ? driver.getRunningConfig(&context, &config) : driver.getStartupConfig(&context, &config));
      std::string text = ConsoleText(config);
      EXPECT_EQ(0u, text.find("!HiOS-2A Configuration")) << text;
      EXPECT_NE(std::string::npos, text.find("system name \"HiOS-2A\"")) << text; // the second page
      EXPECT_EQ(std::string::npos, text.find("More")) << text;
      EXPECT_EQ(std::string::npos, text.find("HiOS-2A#")) << text;
   }
   DriverTestContext none;
   ByteStream nothing;
   EXPECT_FALSE(driver.getRunningConfig(&none, &nothing));
}
} // namespace
