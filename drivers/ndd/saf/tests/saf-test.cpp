// The SAF driver: the exact rating and hardware identity with the version
// from the system description.
#include "saf.h"
#include "driver-test-context.h"

namespace
{
TEST(Saf, RatesAndHardware)
{
   REQUIRE_SNMP_PEER();
   SafIntegraBDriver driver;
   EXPECT_EQ(200, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.7571.100.1.1.7.1")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.7571.100.1.1.7.1.1")));
   struct Case
   {
      const char *device;
      const wchar_t *code, *serial, *name, *version;
   } cases[] = {
       {"saf", L"I18BFC01", L"3591712345", L"Integra-B 18GHz", L"2.1.3"},
       {"saf-noversion", L"", L"", L"Integra-B 80GHz", L""},
   };
   for (const Case &c : cases)
   {
      auto transport = RecordedDevice(c.device);
      DriverTestContext context(transport.get());
      DeviceHardwareInfo hw = {};
      EXPECT_TRUE(driver.getHardwareInformation(&context, nullptr, nullptr, &hw)) << c.device;
      EXPECT_STREQ(L"SAF Tehnika", hw.vendor) << c.device;
      EXPECT_STREQ(c.code, hw.productCode) << c.device;
      EXPECT_STREQ(c.serial, hw.serialNumber) << c.device;
      EXPECT_STREQ(c.name, hw.productName) << c.device;
      EXPECT_STREQ(c.version, hw.productVersion) << c.device;
   }
}
} // namespace
