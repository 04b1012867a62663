// The Westerstrand driver: the rating, product name and version from
// either pair of objects, and the location only when both coordinates are
// whole numbers.
#include "westerstrand.h"
#include "driver-test-context.h"

#include <test-object.h>

namespace
{
TEST(Westerstrand, HardwareAndLocation)
{
   REQUIRE_SNMP_PEER();
   WesterstrandDriver driver;
   EXPECT_EQ(254, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.25281")));
   EXPECT_EQ(254, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.25281.1.2")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.25282")));
   auto node = TestObject::create(111);
   struct Case
   {
      const char *device;
      const wchar_t *name, *version;
      bool located;
   } cases[] = {
       {"westerstrand", L"NTP Master Clock", L"2.4.1", true},
       {"westerstrand-second", L"Display Clock", L"1.7", false},
   };
   for (const Case &c : cases)
   {
      auto transport = RecordedDevice(c.device);
      DriverTestContext context(transport.get());
      DeviceHardwareInfo hw = {};
      EXPECT_TRUE(driver.getHardwareInformation(&context, node.get(), nullptr, &hw)) << c.device;
      EXPECT_STREQ(L"Westerstrand", hw.vendor) << c.device;
      EXPECT_STREQ(c.name, hw.productName) << c.device;
      EXPECT_STREQ(c.version, hw.productVersion) << c.device;
      GeoLocation location = driver.getGeoLocation(&context, node.get(), nullptr);
      EXPECT_EQ(c.located, location.getType() == 2) << c.device;
      if (c.located)
      {
         EXPECT_DOUBLE_EQ(59.3293, location.getLatitude());
         EXPECT_DOUBLE_EQ(18.0686, location.getLongitude());
      }
   }
}
} // namespace
