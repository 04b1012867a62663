// The Comware drivers on recorded switches and the "comware" console: the
// ratings around both prefixes, the software version that makes an H3C
// switch's VLAN bitmaps count from the least significant bit, ports placed
// by the physical port table, IPv6 addresses of the vendor's table, module
// layout, and the configuration backup.
#include "driver-test-context.h"
#include "hpe.h"

#include <ovbytestream.h>
#include <ovsrv-vlan.h>
#include <test-object.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

namespace
{
TEST(Comware, RatesObjectIdsUnderItsPrefixes)
{
   H3CDriver h3c;
   HPSwitchDriver hpsw;
   struct Case
   {
      const wchar_t *oid;
      int h3c, hpsw;
   } cases[] = {
       {L".1.3.6.1.4.1.43.1.16.4.3.25", 255, 0}, {L".1.3.6.1.4.1.43.1.16.4.3", 255, 0},   {L".1.3.6.1.4.1.43.1.16.4", 0, 0}, // ten elements
       {L".1.3.6.1.4.1.43.1.16.4.4", 0, 0},      {L".1.3.6.1.4.1.25506.11.1.99", 0, 255}, {L".1.3.6.1.4.1.25506.11", 0, 0},
       {L".1.3.6.1.4.1.25506.12.1", 0, 0},
   };
   for (const Case &c : cases)
   {
      SNMP_ObjectId oid = SNMP_ObjectId::parse(c.oid);
      EXPECT_EQ(c.h3c, h3c.isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.hpsw, hpsw.isPotentialDevice(oid)) << c.oid;
   }
   DriverTestContext noDevice;
   EXPECT_TRUE(h3c.isDeviceSupported(&noDevice, SNMP_ObjectId::parse(L".1.3.6.1.4.1.43.1.16.4.3.25")));
   EXPECT_TRUE(hpsw.isDeviceSupported(&noDevice, SNMP_ObjectId::parse(L".1.3.6.1.4.1.25506.11.1.99")));
   EXPECT_STREQ(L"H3C", h3c.getName());
   EXPECT_STREQ(L"HPSW", hpsw.getName());
   EXPECT_STRNE(h3c.getVersion(), hpsw.getVersion()); // the build tag, not the plain version
}

TEST(Comware, OldH3CReleasesGetTheVlanFix)
{
   REQUIRE_SNMP_PEER();
   struct Case
   {
      const char *device;
      bool vlanFix;
   } cases[] = {
       {"h3c-v3", true},     // 3.10
       {"h3c-v5", false},    // 5.20
       {"h3c-lower", true},  // 3.02, in lower case
       {"hp-switch", false}, // no sysDescr at all
   };
   H3CDriver driver;
   for (const Case &c : cases)
   {
      auto transport = RecordedDevice(c.device);
      DriverTestContext context(transport.get());
      auto node = TestObject::create(3);
      DriverData *data = nullptr;
      driver.analyzeDevice(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.43.1.16.4.3.25"), node.get(), &data);
      EXPECT_EQ(nullptr, data) << c.device;
      EXPECT_EQ(c.vlanFix, node->getCustomAttributeAsBoolean(L".ndd.h3c.vlanFix", false)) << c.device;
   }
}

TEST(Comware, VlanFixReadsBitmapsFromTheLeastSignificantBit)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("h3c-v3");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(3);
   node->setCustomAttribute(L".ndd.h3c.vlanFix", SharedString(L"true"), 0, StateChange::IGNORE);
   std::unique_ptr<VlanList> vlans(H3CDriver().getVlans(&context, node.get(), nullptr));
   ASSERT_NE(nullptr, vlans);
   std::map<int, std::set<uint32_t>> members;
   for (int i = 0; i < vlans->size(); i++)
   {
      VlanInfo *vlan = vlans->get(i);
      EXPECT_EQ(VLAN_PRM_BPORT, vlan->getPortReferenceMode());
      auto &ports = members[vlan->getVlanId()];
      for (int j = 0; j < vlan->getNumPorts(); j++)
         ports.insert(vlan->getPort(j)->portId);
   }
   EXPECT_EQ((std::map<int, std::set<uint32_t>>{{1, {1, 16}}, {10, {10}}, {20, {}}}), members);
   EXPECT_STREQ(L"ten", vlans->findById(10)->getName());
}

typedef std::tuple<bool, uint32_t, uint32_t, uint32_t, uint32_t> Location;

std::map<std::wstring, Location> Locations(const InterfaceList &interfaces)
{
   std::map<std::wstring, Location> locations;
   for (int i = 0; i < interfaces.size(); i++)
   {
      const InterfaceInfo *iface = interfaces.get(i);
      locations[iface->name] = {iface->isPhysicalPort, iface->location.chassis, iface->location.module, iface->location.pic,
                                iface->location.port};
   }
   return locations;
}

TEST(Comware, PlacesPortsByThePhysicalPortTable)
{
   REQUIRE_SNMP_PEER();
   auto node = TestObject::create(3);
   {
      auto transport = RecordedDevice("h3c-v3");
      DriverTestContext context(transport.get());
      std::unique_ptr<InterfaceList> interfaces(H3CDriver().getInterfaces(&context, node.get(), nullptr, true));
      ASSERT_NE(nullptr, interfaces);
      EXPECT_EQ((std::map<std::wstring, Location>{{L"GigabitEthernet1/0/1", {true, 1, 0, 0, 1}},
                                                  {L"GigabitEthernet1/0/2", {true, 1, 0, 0, 2}},
                                                  {L"Vlan-interface1", {false, 0, 0, 0, 0}},
                                                  {L"GigabitEthernet2/1", {true, 2, 1, 0, 0}}}),
                Locations(*interfaces));
      const InterfaceInfo *vlanInterface = interfaces->findByIfIndex(3);
      ASSERT_EQ(1, vlanInterface->ipAddrList.size());
      EXPECT_STREQ(L"2001:db8::1", vlanInterface->ipAddrList.get(0).toString().cstr());
      EXPECT_EQ(64, vlanInterface->ipAddrList.get(0).getMaskBits());
   }
   {
      auto transport = RecordedDevice("hp-switch");
      DriverTestContext context(transport.get());
      std::unique_ptr<InterfaceList> interfaces(HPSwitchDriver().getInterfaces(&context, node.get(), nullptr, true));
      ASSERT_NE(nullptr, interfaces);
      EXPECT_EQ((std::map<std::wstring, Location>{{L"GigabitEthernet1/0/1", {true, 1, 0, 0, 1}},
                                                  {L"Ten-GigabitEthernet1/0/49", {true, 1, 0, 0, 49}},
                                                  {L"Vlan-interface1", {false, 0, 0, 0, 0}}}),
                Locations(*interfaces));
   }
}

TEST(Comware, ModuleLayout)
{
   H3CDriver driver;
   DriverTestContext context;
   NDD_MODULE_LAYOUT layout = {7, 7};
   driver.getModuleLayout(&context, nullptr, nullptr, 1, &layout);
   EXPECT_EQ(2, layout.rows);
   EXPECT_EQ(5, layout.numberingScheme);
   EXPECT_EQ(0, driver.getModulesOrientation(&context, nullptr, nullptr));
}

class ComwareConsoleTest : public DriverConsoleTest
{
};

TEST_F(ComwareConsoleTest, BacksUpAcrossPages)
{
   REQUIRE_SSHD_PEER();
   HPSwitchDriver driver;
   DriverTestContext context;
   context.attachConsole(openConsoleFor(driver, "comware"));
   for (bool running : {true, false})
   {
      ByteStream config;
      ASSERT_TRUE(running ? driver.getRunningConfig(&context, &config) : driver.getStartupConfig(&context, &config));
      std::string text = ConsoleText(config);
      EXPECT_EQ(0u, text.find("#\n version 7.1.070")) << text;
      EXPECT_NE(std::string::npos, text.find("snmp-agent community read TopSecretCommunity\n")) << text;
      EXPECT_EQ(std::string::npos, text.find("More")) << text;
   }
   EXPECT_TRUE(driver.isConfigBackupSupported());
   EXPECT_FALSE(driver.isConfigRestoreSupported());
   DriverTestContext noConsole;
   ByteStream nothing;
   EXPECT_FALSE(driver.getRunningConfig(&noConsole, &nothing));
   EXPECT_EQ(0u, nothing.size());
}
} // namespace
