// The Juniper and NetScreen drivers on recorded devices: ratings, the
// hardware description, Junos interfaces (internal service interfaces,
// chassis places counted from 1, logical interfaces on their port), VLANs
// from each of their three sources, and NetScreen's own interface table.
#include "driver-test-context.h"
#include "juniper.h"

#include <ovsrv-vlan.h>
#include <test-object.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace
{
TEST(Juniper, RatesObjectIdsUnderItsPrefixes)
{
   JuniperDriver juniper;
   NetscreenDriver netscreen;
   struct Case
   {
      const wchar_t *oid;
      int juniper, netscreen;
   } cases[] = {
       {L".1.3.6.1.4.1.2636.1.1.1.2.132", 255, 0}, {L".1.3.6.1.4.1.2636.1", 255, 0},    {L".1.3.6.1.4.1.2636", 0, 0},
       {L".1.3.6.1.4.1.2636.3.1", 0, 0},           {L".1.3.6.1.4.1.3224.1.51", 0, 254}, {L".1.3.6.1.4.1.3224", 0, 0},
   };
   for (const Case &c : cases)
   {
      SNMP_ObjectId oid = SNMP_ObjectId::parse(c.oid);
      EXPECT_EQ(c.juniper, juniper.isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.netscreen, netscreen.isPotentialDevice(oid)) << c.oid;
   }
   EXPECT_TRUE(juniper.isLldpRemTableUsingIfIndex(nullptr, nullptr));
   DriverTestContext context;
   NDD_MODULE_LAYOUT layout = {0, 0};
   juniper.getModuleLayout(&context, nullptr, nullptr, 0, &layout);
   EXPECT_EQ(2, layout.rows);
   EXPECT_EQ(4, layout.numberingScheme);
}

TEST(Juniper, HardwareDescriptionNeedsTheProductName)
{
   REQUIRE_SNMP_PEER();
   JuniperDriver driver;
   auto transport = RecordedDevice("juniper-ex");
   DriverTestContext context(transport.get());
   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(driver.getHardwareInformation(&context, nullptr, nullptr, &hw));
   EXPECT_STREQ(L"Juniper Networks", hw.vendor);
   EXPECT_STREQ(L"Juniper EX2300-24T Ethernet Switch", hw.productName);
   EXPECT_STREQ(L"JW3619AB1234", hw.serialNumber);
   EXPECT_STREQ(L"REV 07 of a muc", hw.productVersion);

   auto bare = RecordedDevice("juniper-old");
   DriverTestContext bareContext(bare.get());
   DeviceHardwareInfo none = {};
   EXPECT_FALSE(driver.getHardwareInformation(&bareContext, nullptr, nullptr, &none));
}

TEST(Juniper, InterfacesByChassisTable)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("juniper-ex");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(5);
   std::unique_ptr<InterfaceList> interfaces(JuniperDriver().getInterfaces(&context, node.get(), nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   // name -> (physical, module, pic, port, excluded, parent)
   std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t, uint32_t, bool, uint32_t>> seen;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      seen[f->name] = {f->isPhysicalPort, f->location.module, f->location.pic, f->location.port, f->excludeFromTopology, f->parentIndex};
   }
   std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t, uint32_t, bool, uint32_t>> expected = {
       {L"ge-0/0/0", {true, 0, 0, 0, false, 0}},  {L"ge-0/0/1", {true, 0, 0, 1, false, 0}}, {L"ge-0/0/0.0", {false, 0, 0, 0, false, 1}},
       {L"bme0", {false, 0, 0, 0, true, 0}},      {L"JSRV", {false, 0, 0, 0, true, 0}},     {L"esi", {false, 0, 0, 0, true, 0}},
       {L"ge-1/0/3", {false, 0, 0, 0, false, 0}}, // no PIC number
   };
   EXPECT_EQ(expected, seen);
}

std::map<int, std::pair<std::wstring, std::set<std::pair<uint32_t, bool>>>> Vlans(const VlanList &vlans)
{
   std::map<int, std::pair<std::wstring, std::set<std::pair<uint32_t, bool>>>> result;
   for (int i = 0; i < vlans.size(); i++)
   {
      const VlanInfo *vlan = vlans.get(i);
      auto &entry = result[vlan->getVlanId()];
      entry.first = (vlan->getName() != nullptr) ? vlan->getName() : L"";
      for (int j = 0; j < vlan->getNumPorts(); j++)
         entry.second.insert({vlan->getPort(j)->portId, vlan->getPort(j)->flag});
   }
   return result;
}

TEST(Juniper, VlansFromEachSource)
{
   REQUIRE_SNMP_PEER();
   JuniperDriver driver;
   auto node = TestObject::create(5);
   typedef std::map<int, std::pair<std::wstring, std::set<std::pair<uint32_t, bool>>>> Expected;
   struct Case
   {
      const char *device;
      Expected vlans;
   } cases[] = {
       // the layer-2 VLAN table: dot1q text port lists; "+<id>" cut only when it is the VLAN's own id
       {"juniper-ex", {{1, {L"default", {{1, true}, {2, true}, {3, false}}}}, {20, {L"vlan+10", {{5, true}}}}}},
       // the vendor VLAN and port tables
       {"juniper-old", {{100, {L"users", {{513, false}, {514, false}}}}, {200, {L"voice", {{515, false}}}}}},
   };
   for (const Case &c : cases)
   {
      auto transport = RecordedDevice(c.device);
      DriverTestContext context(transport.get());
      std::unique_ptr<VlanList> vlans(driver.getVlans(&context, node.get(), nullptr));
      ASSERT_NE(nullptr, vlans) << c.device;
      EXPECT_EQ(c.vlans, Vlans(*vlans)) << c.device;
      for (int i = 0; i < vlans->size(); i++)
         EXPECT_EQ(VLAN_PRM_BPORT, vlans->get(i)->getPortReferenceMode()) << c.device;
   }

   // Byte port lists in the dot1q table: what the standard method reads.
   auto transport = RecordedDevice("juniper-binary");
   DriverTestContext context(transport.get());
   std::unique_ptr<VlanList> vlans(driver.getVlans(&context, node.get(), nullptr));
   std::unique_ptr<VlanList> standard(NetworkDeviceDriver().getVlans(&context, node.get(), nullptr));
   ASSERT_NE(nullptr, vlans);
   ASSERT_NE(nullptr, standard);
   EXPECT_EQ(Vlans(*standard), Vlans(*vlans));
}

TEST(Netscreen, InterfacesFromTheVendorTable)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("netscreen");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(5);
   std::unique_ptr<InterfaceList> interfaces(NetscreenDriver().getInterfaces(&context, node.get(), nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   ASSERT_EQ(2, interfaces->size());
   const InterfaceInfo *ethernet = interfaces->get(0);
   EXPECT_STREQ(L"ethernet1", ethernet->name);
   EXPECT_STREQ(L"ethernet1", ethernet->description);
   EXPECT_EQ(7u, ethernet->index); // the standard interface of the same name
   EXPECT_EQ(1u, ethernet->type);
   ASSERT_EQ(1, ethernet->ipAddrList.size());
   EXPECT_STREQ(L"10.1.0.1", ethernet->ipAddrList.get(0).toString().cstr());
   EXPECT_EQ(24, ethernet->ipAddrList.get(0).getMaskBits());
   EXPECT_EQ(0x03, ethernet->macAddr[5]);
   const InterfaceInfo *tunnel = interfaces->get(1);
   EXPECT_STREQ(L"tunnel.1", tunnel->name);
   EXPECT_EQ(32773u, tunnel->index);
}
} // namespace
