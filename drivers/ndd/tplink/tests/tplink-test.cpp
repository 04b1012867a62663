// The TP-Link driver: the rating, hardware identity, ports placed by their
// ifDescr names in any case, and VLANs whose port lists give ports and
// ranges by ifIndex, wide ranges cut at their cap.
#include "tplink.h"
#include "driver-test-context.h"

#include <ndd-port-range.h>
#include <ovsrv-vlan.h>
#include <test-object.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
TEST(TPLink, RatesHardwareAndLldp)
{
   REQUIRE_SNMP_PEER();
   TPLinkDriver driver;
   EXPECT_EQ(127, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.11863.5")));
   EXPECT_EQ(127, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.11863.5.29")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.11863.6")));
   EXPECT_FALSE(driver.isValidLldpRemLocalPortNum(nullptr, nullptr));

   auto transport = RecordedDevice("tplink");
   DriverTestContext context(transport.get());
   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(driver.getHardwareInformation(&context, nullptr, nullptr, &hw));
   EXPECT_STREQ(L"TP-Link", hw.vendor);
   EXPECT_STREQ(L"T2600G-28TS", hw.productCode);
   EXPECT_STREQ(L"T2600G-28TS 2.0", hw.productName);
   EXPECT_STREQ(L"3.0.0 Build 1", hw.productVersion);
   EXPECT_STREQ(L"2190456000123", hw.serialNumber);
}

TEST(TPLink, PlacesPortsByName)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("tplink");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(31);
   // ifDescr holds the names even when the caller asks for ifXTable.
   std::unique_ptr<InterfaceList> interfaces(TPLinkDriver().getInterfaces(&context, node.get(), nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t, uint32_t>> seen;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      seen[f->name] = {f->isPhysicalPort, f->location.chassis, f->location.module, f->location.port};
   }
   EXPECT_EQ((std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t, uint32_t>>{{L"gigabitEthernet 1/0/1", {true, 1, 0, 1}},
                                                                                    {L"ten-gigabitEthernet 1/0/25", {true, 1, 0, 25}},
                                                                                    {L"Ten-GigabitEthernet 2/0/26", {true, 2, 0, 26}},
                                                                                    {L"Vlan-interface1", {false, 0, 0, 0}}}),
             seen);
}

std::vector<uint32_t> PortIds(const VlanInfo *vlan)
{
   std::vector<uint32_t> ports;
   for (int p = 0; p < vlan->getNumPorts(); p++)
      ports.push_back(vlan->getPort(p)->portId);
   return ports;
}

TEST(TPLink, VlansWithPortListsByIfIndex)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("tplink");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(31);
   std::unique_ptr<VlanList> vlans(TPLinkDriver().getVlans(&context, node.get(), nullptr));
   ASSERT_NE(nullptr, vlans);
   ASSERT_EQ(3, vlans->size()); // the ports of VLAN 99 made no VLAN of their own
   EXPECT_STREQ(L"System-VLAN", vlans->get(0)->getName());
   EXPECT_EQ(VLAN_PRM_IFINDEX, vlans->get(0)->getPortReferenceMode());
   EXPECT_EQ((std::vector<uint32_t>{49153, 49154}), PortIds(vlans->get(0)));
   EXPECT_EQ((std::vector<uint32_t>{49155, 49156, 49157, 49158, 49164}), PortIds(vlans->get(1)));
   std::vector<uint32_t> huge = PortIds(vlans->get(2));
   ASSERT_EQ(MAX_PORTS_IN_RANGE, huge.size());
   EXPECT_EQ(49172u, huge.front());
}

TEST(TPLink, PortListPieces)
{
   struct Case
   {
      const wchar_t *list;
      std::vector<uint32_t> ports;
   } cases[] = {
       {L"1/0/3-6", {49155, 49156, 49157, 49158}},
       {L"1/0/12", {49164}},
       {L"12", {}},
       {L"1/0", {}},
       {L"", {}},
       {L"1/0/9-8", {}},
   };
   for (const Case &c : cases)
   {
      VlanList vlans;
      vlans.add(new VlanInfo(5, VLAN_PRM_IFINDEX));
      AddVlanPortList(&vlans, 5, c.list);
      AddVlanPortList(&vlans, 6, L"1/0/1"); // no such VLAN
      EXPECT_EQ(c.ports, PortIds(vlans.get(0))) << c.list;
      EXPECT_EQ(1, vlans.size());
   }
}
} // namespace
