// The Fortinet drivers: ratings, FortiGate and FortiSwitch hardware identity,
// virtual FortiGates, tunnel states over the generic ones, and FortiSwitch
// ports placed by name.
#include "fortinet.h"
#include "driver-test-context.h"

#include <test-object.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace
{
TEST(Fortinet, RatesObjectIds)
{
   FortiGateDriver gate;
   FortiSwitchDriver sw;
   struct Case
   {
      const wchar_t *oid;
      int gate, sw;
   } cases[] = {
       {L".1.3.6.1.4.1.12356.101.1", 250, 0},
       {L".1.3.6.1.4.1.12356.101.1.1", 250, 0},
       {L".1.3.6.1.4.1.12356.101.2", 0, 0},
       {L".1.3.6.1.4.1.12356.101", 0, 0},
       {L".1.3.6.1.4.1.12356.106", 0, 250},
       {L".1.3.6.1.4.1.12356.106.1.448", 0, 250},
       {L".1.3.6.1.4.1.12356.107", 0, 0},
   };
   for (const Case &c : cases)
   {
      SNMP_ObjectId oid = SNMP_ObjectId::parse(c.oid);
      EXPECT_EQ(c.gate, gate.isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.sw, sw.isPotentialDevice(oid)) << c.oid;
   }
   EXPECT_TRUE(sw.isFdbUsingIfIndex(nullptr, nullptr));
   EXPECT_TRUE(sw.isLldpRemTableUsingIfIndex(nullptr, nullptr));
   EXPECT_FALSE(gate.isFdbUsingIfIndex(nullptr, nullptr));
}

TEST(Fortinet, HardwareAndVirtualization)
{
   REQUIRE_SNMP_PEER();
   struct Case
   {
      const char *device;
      bool isSwitch, result;
      const wchar_t *name, *serial, *version;
      int virtualization; // -1: no answer
   } cases[] = {
       {"fortigate", false, true, L"FortiGate-VM64", L"FGVM02TM20000001", L"v7.2.5", VTYPE_VIRTUAL_MACHINE},
       {"fortigate-lower", false, true, L"fortigate-vm", L"FGVMEV0000000002", L"v6.4.0", VTYPE_VIRTUAL_MACHINE},
       {"fortigate-100f", false, true, L"FGT-100F", L"", L"", VTYPE_NONE},
       {"fortiswitch", true, true, L"FortiSwitch-448E-POE", L"S448EPTF18000001", L"v7.2.3", -1},
       {"fortiswitch-bare", true, true, L"", L"S108EF0000000003", L"", -1},
   };
   for (const Case &c : cases)
   {
      auto transport = RecordedDevice(c.device);
      DriverTestContext context(transport.get());
      auto node = TestObject::create(7);
      DeviceHardwareInfo hw = {};
      FortiGateDriver gate;
      FortiSwitchDriver sw;
      NetworkDeviceDriver &driver = c.isSwitch ? static_cast<NetworkDeviceDriver &>(sw) : gate;
      EXPECT_EQ(c.result, driver.getHardwareInformation(&context, node.get(), nullptr, &hw)) << c.device;
      EXPECT_STREQ(L"Fortinet", hw.vendor) << c.device;
      EXPECT_STREQ(c.name, hw.productName) << c.device;
      EXPECT_STREQ(c.serial, hw.serialNumber) << c.device;
      EXPECT_STREQ(c.version, hw.productVersion) << c.device;
      if (c.virtualization < 0)
         continue;
      VirtualizationType type = static_cast<VirtualizationType>(-1);
      EXPECT_TRUE(gate.getVirtualizationType(&context, node.get(), nullptr, &type)) << c.device;
      EXPECT_EQ(c.virtualization, type) << c.device;
   }
}

TEST(Fortinet, TunnelStateComesFromTheTunnelTable)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("fortigate");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(7);
   struct Case
   {
      uint32_t ifIndex;
      const wchar_t *name;
      uint32_t type;
      InterfaceAdminState admin;
      InterfaceOperState oper;
   } cases[] = {
       {1, L"port1", 6, IF_ADMIN_STATE_UP, IF_OPER_STATE_UP},
       {10, L"to-hq", 131, IF_ADMIN_STATE_UP, IF_OPER_STATE_DOWN},
       {11, L"to-branch", 131, IF_ADMIN_STATE_UP, IF_OPER_STATE_UP},
       {12, L"vpn-down", 131, IF_ADMIN_STATE_DOWN, IF_OPER_STATE_DOWN}, // configured down: the table is not asked
       {13, L"unknown-tun", 131, IF_ADMIN_STATE_UP, IF_OPER_STATE_DOWN}, // the table names it in other case only
   };
   for (const Case &c : cases)
   {
      InterfaceAdminState admin;
      InterfaceOperState oper;
      uint64_t speed = 0;
      FortiGateDriver().getInterfaceState(&context, node.get(), nullptr, c.ifIndex, c.name, c.type, 0, nullptr, &admin, &oper, &speed);
      EXPECT_EQ(c.admin, admin) << c.name;
      EXPECT_EQ(c.oper, oper) << c.name;
   }
}

TEST(Fortinet, SwitchPlacesPortsNamedPortN)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("fortiswitch");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(7);
   std::unique_ptr<InterfaceList> interfaces(FortiSwitchDriver().getInterfaces(&context, node.get(), nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t>> seen;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      seen[f->name] = {f->isPhysicalPort, f->location.module, f->location.port};
   }
   EXPECT_EQ((std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t>>{{L"port12", {true, 1, 12}},
                                                                          {L"Port12", {false, 0, 0}},
                                                                          {L"port", {false, 0, 0}},
                                                                          {L"port0", {false, 0, 0}},
                                                                          {L"port1a", {false, 0, 0}},
                                                                          {L"port7", {false, 0, 0}}, // not Ethernet
                                                                          {L"port48", {true, 1, 48}}}),
             seen);
}
} // namespace
