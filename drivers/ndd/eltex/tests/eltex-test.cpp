// The Eltex driver: the rating, hardware identity, ports placed by name
// (stack ports numbered by ifIndex), the module layout, and VLAN 1 appended
// even to a list that holds one.
#include "eltex.h"
#include "driver-test-context.h"

#include <ovsrv-vlan.h>
#include <test-object.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace
{
TEST(Eltex, RatesHardwareAndLayout)
{
   REQUIRE_SNMP_PEER();
   EltexDriver driver;
   EXPECT_EQ(127, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.35265")));
   EXPECT_EQ(127, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.35265.1.52")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.35266")));
   DriverTestContext none;
   EXPECT_EQ(0, driver.getModulesOrientation(&none, nullptr, nullptr));
   NDD_MODULE_LAYOUT layout = {};
   driver.getModuleLayout(&none, nullptr, nullptr, 1, &layout);
   EXPECT_EQ(2, layout.rows);
   EXPECT_EQ(2, layout.numberingScheme);

   auto transport = RecordedDevice("eltex");
   DriverTestContext context(transport.get());
   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(driver.getHardwareInformation(&context, nullptr, nullptr, &hw));
   EXPECT_STREQ(L"Eltex Ltd.", hw.vendor);
   EXPECT_STREQ(L"MES2324", hw.productCode);
   EXPECT_STREQ(L"MES2324 28-port 1G/10G Managed Switch", hw.productName);
   EXPECT_STREQ(L"4.0.15.1", hw.productVersion);
   EXPECT_STREQ(L"ES5E000123", hw.serialNumber);
}

TEST(Eltex, PlacesPortsByName)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("eltex");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(71);
   std::unique_ptr<InterfaceList> interfaces(EltexDriver().getInterfaces(&context, node.get(), nullptr, false));
   ASSERT_NE(nullptr, interfaces);
   std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t, uint32_t>> seen;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      seen[f->name] = {f->isPhysicalPort, f->location.chassis, f->location.module, f->location.port};
   }
   EXPECT_EQ((std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t, uint32_t>>{{L"te1/5", {true, 1, 1, 5}},
                                                                                    {L"gi1/0/7", {true, 1, 0, 57}},
                                                                                    {L"GigabitEthernet 2/0/3", {true, 2, 0, 100}},
                                                                                    {L"Port-channel1", {false, 0, 0, 0}}}),
             seen);
}

TEST(Eltex, AppendsTheDefaultVlanAlways)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("eltex");
   DriverTestContext context(transport.get());
   std::unique_ptr<VlanList> vlans(EltexDriver().getVlans(&context, nullptr, nullptr));
   ASSERT_NE(nullptr, vlans);
   // The device's own VLAN 1 stays, and a second VLAN 1 follows it.
   ASSERT_EQ(2, vlans->size());
   EXPECT_EQ(1, vlans->get(0)->getVlanId());
   EXPECT_STREQ(L"default", vlans->get(0)->getName());
   EXPECT_EQ(1, vlans->get(1)->getVlanId());
   EXPECT_STREQ(L"DefaultVLAN", vlans->get(1)->getName());
   EXPECT_EQ(0, vlans->get(1)->getNumPorts());
   EXPECT_EQ(VLAN_PRM_IFINDEX, vlans->get(1)->getPortReferenceMode());

   DriverTestContext none;
   EXPECT_EQ(nullptr, EltexDriver().getVlans(&none, nullptr, nullptr));
}
} // namespace
