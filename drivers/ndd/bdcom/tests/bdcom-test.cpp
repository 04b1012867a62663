// The BDCOM driver: the rating, hardware identity with its short serial
// number field, and ports placed by name.
#include "bdcom.h"
#include "driver-test-context.h"

#include <test-object.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace
{
TEST(Bdcom, RatesAndHardware)
{
   REQUIRE_SNMP_PEER();
   BdcomDriver driver;
   EXPECT_EQ(127, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.3320.1")));
   EXPECT_EQ(127, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.3320.1.201")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.3320.2")));

   auto transport = RecordedDevice("bdcom");
   DriverTestContext context(transport.get());
   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(driver.getHardwareInformation(&context, nullptr, nullptr, &hw));
   EXPECT_STREQ(L"BDCOM", hw.vendor);
   EXPECT_STREQ(L"S2510-P", hw.productCode);
   EXPECT_STREQ(L"BDCOM(tm) S2510-P Software", hw.productName);
   EXPECT_STREQ(L"10.1.0F", hw.productVersion);
   EXPECT_STREQ(L"0123456789012345678901234567890", hw.serialNumber); // 31 characters
}

TEST(Bdcom, PlacesPortsByName)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("bdcom");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(72);
   std::unique_ptr<InterfaceList> interfaces(BdcomDriver().getInterfaces(&context, node.get(), nullptr, false));
   ASSERT_NE(nullptr, interfaces);
   std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t, uint32_t>> seen;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      seen[f->name] = {f->isPhysicalPort, f->location.chassis, f->location.module, f->location.port};
   }
   EXPECT_EQ((std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t, uint32_t>>{{L"gigaethernet0/3", {true, 1, 0, 3}},
                                                                                    {L"GigaEthernet0/1/2", {true, 0, 1, 2}},
                                                                                    {L"fa 1/4", {true, 1, 1, 4}},
                                                                                    {L"tgigaethernet0/1", {false, 0, 0, 0}}}),
             seen);
}
} // namespace
