// The Edgecore driver: the rating, the device check against the product's
// own table, the product number (counted from element 0) in driver data,
// hardware identity only with it, and ports placed by description.
#include "edgecore.h"
#include "driver-test-context.h"

#include <test-object.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace
{
TEST(Edgecore, RatesChecksAndKeepsTheProductNumber)
{
   REQUIRE_SNMP_PEER();
   EdgecoreEnterpriseSwitchDriver driver;
   SNMP_ObjectId ecs4120 = SNMP_ObjectId::parse(L".1.3.6.1.4.1.259.10.1.45.101");
   EXPECT_EQ(200, driver.isPotentialDevice(ecs4120));
   EXPECT_EQ(200, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.259.10.1")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.259.10.2")));

   auto transport = RecordedDevice("edgecore");
   DriverTestContext context(transport.get());
   EXPECT_TRUE(driver.isDeviceSupported(&context, ecs4120)); // asks ...259.10.1.45.1.1.5.1.0
   EXPECT_FALSE(driver.isDeviceSupported(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.259.10.1.46.101")));

   auto node = TestObject::create(73);
   DeviceHardwareInfo none = {};
   EXPECT_FALSE(driver.getHardwareInformation(&context, node.get(), nullptr, &none));
   EXPECT_STREQ(L"", none.vendor);

   DriverData *data = nullptr;
   driver.analyzeDevice(&context, ecs4120, node.get(), &data);
   std::unique_ptr<DriverData> owned(data);
   auto esw = dynamic_cast<ESWDriverData *>(data);
   ASSERT_NE(nullptr, esw);
   EXPECT_EQ(45u, esw->productId);
   DriverData *kept = data;
   driver.analyzeDevice(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.259.10.1.46.1"), node.get(), &data);
   EXPECT_EQ(kept, data);

   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(driver.getHardwareInformation(&context, node.get(), data, &hw));
   EXPECT_STREQ(L"Edgecore", hw.vendor);
   EXPECT_STREQ(L"ECS4120-28Fv2", hw.productName);
   EXPECT_STREQ(L"ECS4120-28Fv2-I", hw.productCode);
   EXPECT_STREQ(L"1.2.3.4", hw.productVersion);
   EXPECT_STREQ(L"EC1234", hw.serialNumber);

   DriverData *shortData = nullptr;
   driver.analyzeDevice(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.259.10.1"), node.get(), &shortData);
   std::unique_ptr<DriverData> ownedShort(shortData);
   EXPECT_EQ(0u, dynamic_cast<ESWDriverData *>(shortData)->productId);
}

TEST(Edgecore, PlacesEthernetPortsByDescription)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("edgecore");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(73);
   std::unique_ptr<InterfaceList> interfaces(EdgecoreEnterpriseSwitchDriver().getInterfaces(&context, node.get(), nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t>> seen;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      seen[f->name] = {f->isPhysicalPort, f->location.chassis, f->location.port};
   }
   EXPECT_EQ((std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t>>{
                 {L"Eth1/14", {true, 2, 14}}, {L"Trunk1", {false, 0, 0}}, {L"VLAN1", {false, 0, 0}}}),
             seen);
}
} // namespace
