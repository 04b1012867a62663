// The EtherWAN driver: the rating, hardware identity, ports placed by the
// vendor port table with "(null)" aliases emptied, and VLANs from the
// vendor table whose untagged bitmap wins over the tagged one.
#include "etherwan.h"
#include "driver-test-context.h"

#include <ovsrv-vlan.h>
#include <test-object.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
TEST(EtherWan, RatesAndHardware)
{
   REQUIRE_SNMP_PEER();
   EtherWanDriver driver;
   EXPECT_EQ(220, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.2736")));
   EXPECT_EQ(220, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.2736.1.1")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.2737")));

   auto transport = RecordedDevice("etherwan");
   DriverTestContext context(transport.get());
   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(driver.getHardwareInformation(&context, nullptr, nullptr, &hw));
   EXPECT_STREQ(L"EtherWan", hw.vendor);
   EXPECT_STREQ(L"EX73000", hw.productName);
   EXPECT_STREQ(L"EX73004-0VB", hw.productCode);
   EXPECT_STREQ(L"00E0B3010203", hw.serialNumber);
   EXPECT_STREQ(L"1.94.5.0", hw.productVersion);
}

TEST(EtherWan, PlacesPortsByThePortTable)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("etherwan");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(41);
   std::unique_ptr<InterfaceList> interfaces(EtherWanDriver().getInterfaces(&context, node.get(), nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   std::map<std::wstring, std::tuple<bool, uint32_t, std::wstring>> seen;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      seen[f->name] = {f->isPhysicalPort, f->location.port, f->alias};
   }
   EXPECT_EQ((std::map<std::wstring, std::tuple<bool, uint32_t, std::wstring>>{
                 {L"Port1", {true, 1, L""}}, {L"Port2", {true, 2, L"uplink"}}, {L"CPU", {false, 0, L""}}}),
             seen);
}

TEST(EtherWan, VlansWithTaggedAndUntaggedPorts)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("etherwan");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(41);
   std::unique_ptr<VlanList> vlans(EtherWanDriver().getVlans(&context, node.get(), nullptr));
   ASSERT_NE(nullptr, vlans);
   ASSERT_EQ(2, vlans->size());
   const VlanInfo *vlan = vlans->get(0);
   EXPECT_EQ(1, vlan->getVlanId());
   EXPECT_STREQ(L"default", vlan->getName());
   EXPECT_EQ(VLAN_PRM_PHYLOC, vlan->getPortReferenceMode());
   std::vector<std::pair<uint32_t, bool>> ports;
   for (int p = 0; p < vlan->getNumPorts(); p++)
      ports.emplace_back(vlan->getPort(p)->location.port, vlan->getPort(p)->flag);
   EXPECT_EQ((std::vector<std::pair<uint32_t, bool>>{{1, true}, {2, false}}), ports);
   EXPECT_EQ(100, vlans->get(1)->getVlanId());
   EXPECT_STREQ(L"cameras", vlans->get(1)->getName());
   EXPECT_EQ(0, vlans->get(1)->getNumPorts());
}
} // namespace
