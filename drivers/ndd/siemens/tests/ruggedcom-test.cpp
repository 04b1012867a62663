// The RuggedCom driver: the exact rating, hardware identity from the vendor
// objects and a "Siemens, RUGGEDCOM, ..." system description, and ports
// named by their number.
#include "ruggedcom.h"
#include "driver-test-context.h"

#include <test-object.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace
{
TEST(RuggedCom, RatesAndHardware)
{
   REQUIRE_SNMP_PEER();
   RuggedComDriver driver;
   EXPECT_EQ(250, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.15004.2.1")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.15004.2.1.1")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.15004.2")));
   struct Case
   {
      const char *device;
      const wchar_t *version, *serial, *name, *code;
   } cases[] = {
       {"ruggedcom", L"4.3.7", L"RS2100-0001", L"RSG2100", L"6GK6021-0AS10-0AA0-ZA00"},
       {"ruggedcom-rox", L"5.0", L"RX1500-0002", L"", L""},
   };
   for (const Case &c : cases)
   {
      auto transport = RecordedDevice(c.device);
      DriverTestContext context(transport.get());
      DeviceHardwareInfo hw = {};
      EXPECT_TRUE(driver.getHardwareInformation(&context, nullptr, nullptr, &hw)) << c.device;
      EXPECT_STREQ(L"Siemens AG", hw.vendor) << c.device;
      EXPECT_STREQ(c.version, hw.productVersion) << c.device;
      EXPECT_STREQ(c.serial, hw.serialNumber) << c.device;
      EXPECT_STREQ(c.name, hw.productName) << c.device;
      EXPECT_STREQ(c.code, hw.productCode) << c.device;
   }
}

TEST(RuggedCom, PortsNamedByNumber)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("ruggedcom");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(74);
   std::unique_ptr<InterfaceList> interfaces(RuggedComDriver().getInterfaces(&context, node.get(), nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   std::map<std::wstring, std::tuple<bool, uint32_t>> seen;
   for (int i = 0; i < interfaces->size(); i++)
      seen[interfaces->get(i)->name] = {interfaces->get(i)->isPhysicalPort, interfaces->get(i)->location.port};
   EXPECT_EQ((std::map<std::wstring, std::tuple<bool, uint32_t>>{
                 {L"1", {true, 1}}, {L"12", {true, 12}}, {L"1a", {false, 0}}, {L"cpu", {false, 0}}, {L"3", {false, 0}}}),
             seen);
}
} // namespace
