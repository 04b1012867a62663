// The Moxa EDR driver: the rating, hardware identity by the device's own
// object id, ports and their addresses moved to the routed twin, LLDP port
// names and VLANs from the first bitmap table that reads.
#include "moxa.h"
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
TEST(Moxa, RatesAndHardware)
{
   REQUIRE_SNMP_PEER();
   MoxaEDRDriver driver;
   EXPECT_EQ(200, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.8691.6")));
   EXPECT_EQ(200, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.8691.6.13")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.8691.7")));
   struct Case
   {
      const char *device;
      bool result;
      const wchar_t *vendor, *name, *version;
   } cases[] = {
       {"moxa-edr810", true, L"Moxa", L"EDR-810", L"v5.7"},              // longer than 15: its first word
       {"moxa-g9010", true, L"Moxa", L"EDR-G9010", L"v3.1 Build 2301"}, // exactly 15: whole
       {"moxa-unnamed", true, L"Moxa", L"", L""},
       {"moxa-mute", false, L"", L"", L""},
   };
   for (const Case &c : cases)
   {
      auto transport = RecordedDevice(c.device);
      DriverTestContext context(transport.get());
      DeviceHardwareInfo hw = {};
      EXPECT_EQ(c.result, driver.getHardwareInformation(&context, nullptr, nullptr, &hw)) << c.device;
      EXPECT_STREQ(c.vendor, hw.vendor) << c.device;
      EXPECT_STREQ(c.name, hw.productName) << c.device;
      EXPECT_STREQ(c.version, hw.productVersion) << c.device;
   }
}

TEST(Moxa, PortsAndTheirAddresses)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("moxa-edr810");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(51);
   std::unique_ptr<InterfaceList> interfaces(MoxaEDRDriver().getInterfaces(&context, node.get(), nullptr, false));
   ASSERT_NE(nullptr, interfaces);
   std::map<uint32_t, std::tuple<bool, uint32_t, uint32_t, uint32_t, std::wstring>> seen;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      std::wstring addresses;
      for (int a = 0; a < f->ipAddrList.size(); a++)
         addresses += f->ipAddrList.get(a).toString().cstr();
      seen[f->index] = {f->isPhysicalPort, f->bridgePort, f->location.module, f->location.port, addresses};
   }
   EXPECT_EQ((std::map<uint32_t, std::tuple<bool, uint32_t, uint32_t, uint32_t, std::wstring>>{
                 {3, {true, 3, 1, 3, L""}},
                 {5, {true, 5, 1, 5, L""}},
                 {130, {false, 0, 0, 0, L"10.1.30.1"}},
                 {131, {false, 0, 0, 0, L"10.0.0.3"}}}),
             seen);
}

TEST(Moxa, LldpPortNames)
{
   MoxaEDRDriver driver;
   DriverTestContext none;
   struct Case
   {
      const wchar_t *name;
      bool result;
      uint32_t ifIndex;
   } cases[] = {{L"PORT7", true, 7}, {L"7", true, 7}, {L"PORT0", false, 0}, {L"7a", false, 0}, {L"port7", false, 0}, {L"PORT", false, 0}};
   for (const Case &c : cases)
   {
      InterfaceId id;
      EXPECT_EQ(c.result, driver.lldpNameToInterfaceId(&none, nullptr, nullptr, c.name, &id)) << c.name;
      if (c.result)
      {
         EXPECT_EQ(InterfaceId::INDEX, id.type) << c.name;
         EXPECT_EQ(c.ifIndex, id.ifIndex) << c.name;
      }
   }
}

TEST(Moxa, VlansFromTheFirstBitmapTableThatReads)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("moxa-edr810");
   DriverTestContext context(transport.get());
   std::unique_ptr<VlanList> vlans(MoxaEDRDriver().getVlans(&context, nullptr, nullptr));
   ASSERT_NE(nullptr, vlans);
   std::map<int, std::vector<uint32_t>> seen;
   for (int i = 0; i < vlans->size(); i++)
   {
      EXPECT_EQ(VLAN_PRM_IFINDEX, vlans->get(i)->getPortReferenceMode());
      for (int p = 0; p < vlans->get(i)->getNumPorts(); p++)
         seen[vlans->get(i)->getVlanId()].push_back(vlans->get(i)->getPort(p)->portId);
   }
   // The first table completed, so the second (VLAN 30) is not read.
   EXPECT_EQ((std::map<int, std::vector<uint32_t>>{{1, {1, 2, 3}}, {20, {16}}}), seen);
}
} // namespace
