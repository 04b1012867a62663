// The Dell drivers: ratings, the FTOS management unit's hardware
// description from either table, ports placed by name (or description) on
// FTOS and OS10 and by slot on PowerConnect, and configuration backup and
// restore on the "cisco" (as FTOS) and "os10" consoles.
#include "dell.h"
#include "driver-test-context.h"

#include <ovbytestream.h>
#include <ovstring.h>
#include <test-object.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace
{
TEST(Dell, RatesObjectIdsUnderItsPrefixes)
{
   DellFTOSDriver ftos;
   DellOS10Driver os10;
   PowerConnectDriver pwc;
   struct Case
   {
      const wchar_t *oid;
      int ftos, os10, pwc;
   } cases[] = {
       {L".1.3.6.1.4.1.6027.1.3.23", 255, 0, 0},
       {L".1.3.6.1.4.1.6027", 0, 0, 0},
       {L".1.3.6.1.4.1.674.11000.5000.100.2.1.7", 0, 255, 0},
       {L".1.3.6.1.4.1.674.11000.5000.100", 0, 0, 0},
       {L".1.3.6.1.4.1.674.10895.3031", 0, 0, 127},
       {L".1.3.6.1.4.1.674.10896", 0, 0, 0},
   };
   for (const Case &c : cases)
   {
      SNMP_ObjectId oid = SNMP_ObjectId::parse(c.oid);
      EXPECT_EQ(c.ftos, ftos.isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.os10, os10.isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.pwc, pwc.isPotentialDevice(oid)) << c.oid;
   }
   EXPECT_TRUE(os10.isConfigRestoreSupported());
   EXPECT_FALSE(ftos.isConfigRestoreSupported());
   EXPECT_FALSE(pwc.isConfigRestoreSupported());
}

TEST(Dell, FtosHardwareFromTheManagementUnit)
{
   REQUIRE_SNMP_PEER();
   struct Case
   {
      const char *device;
      const wchar_t *name, *version, *serial, *code;
   } cases[] = {
       {"dell-ftos", L"Z9000", L"9.14(2.4)", L"TW0X1234", L"7590-009-01"},
       {"dell-ftos-model-text", L"S4048-XX", L"9.11", L"SVC77", L""},
       {"dell-ftos-chassis", L"S50N", L"8.4.2.7", L"DL2450001", L"7590-003"},
       {"dell-ftos-none", L"", L"", L"", L""},
   };
   for (const Case &c : cases)
   {
      auto transport = RecordedDevice(c.device);
      DriverTestContext context(transport.get());
      auto node = TestObject::create(6);
      DeviceHardwareInfo hw = {};
      EXPECT_TRUE(DellFTOSDriver().getHardwareInformation(&context, node.get(), nullptr, &hw)) << c.device;
      EXPECT_STREQ(L"Dell", hw.vendor) << c.device;
      EXPECT_STREQ(c.name, hw.productName) << c.device;
      EXPECT_STREQ(c.version, hw.productVersion) << c.device;
      EXPECT_STREQ(c.serial, hw.serialNumber) << c.device;
      EXPECT_STREQ(c.code, hw.productCode) << c.device;
   }
}

std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t, uint32_t>> Places(NetworkDeviceDriver &driver, const char *device,
                                                                              const std::shared_ptr<TestObject> &node)
{
   auto transport = RecordedDevice(device);
   DriverTestContext context(transport.get());
   std::unique_ptr<InterfaceList> interfaces(driver.getInterfaces(&context, node.get(), nullptr, true));
   std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t, uint32_t>> seen;
   for (int i = 0; interfaces != nullptr && i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      seen[f->name] = {f->isPhysicalPort, f->location.chassis, f->location.module, f->location.port};
   }
   return seen;
}

TEST(Dell, PlacesPorts)
{
   REQUIRE_SNMP_PEER();
   typedef std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t, uint32_t>> Expected;
   auto node = TestObject::create(6);
   DellFTOSDriver ftos;
   EXPECT_EQ((Expected{{L"TenGigabitEthernet 0/12", {true, 1, 0, 12}},
                       {L"Port-channel 1", {false, 0, 0, 0}},
                       {L"fortygige 1/49", {true, 1, 1, 49}},
                       {L"ManagementEthernet 0/0", {false, 0, 0, 0}}}),
             Places(ftos, "dell-ftos", node));
   DellOS10Driver os10;
   EXPECT_EQ((Expected{{L"ethernet1/1/3", {true, 1, 1, 3}}, {L"port-a", {true, 1, 1, 4}}, {L"vlan1", {false, 0, 0, 0}}}),
             Places(os10, "dell-os10", node));

   PowerConnectDriver pwc;
   DriverTestContext none;
   DriverData *data = nullptr;
   pwc.analyzeDevice(&none, SNMP_ObjectId::parse(L".1.3.6.1.4.1.674.10895.3031"), node.get(), &data);
   EXPECT_EQ(52u, node->getCustomAttributeAsUInt32(L".powerConnect.slotSize", 0));
   Expected slots = {{L"gi1/0/1", {true, 0, 1, 1}}, {L"gi1/0/52", {true, 0, 2, 0}}, {L"gi2/0/1", {true, 0, 2, 1}}};
   EXPECT_EQ(slots, Places(pwc, "powerconnect", node));
   node->setCustomAttribute(L".powerConnect.slotSize", SharedString(L"0"), 0, StateChange::IGNORE); // counts as 52
   EXPECT_EQ(slots, Places(pwc, "powerconnect", node));
   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(pwc.getHardwareInformation(&none, node.get(), nullptr, &hw));
   EXPECT_STREQ(L"Dell", hw.vendor);
}

class DellConsoleTest : public DriverConsoleTest
{
};

TEST_F(DellConsoleTest, FtosBacksUpTheListingAsItIs)
{
   REQUIRE_SSHD_PEER();
   DellFTOSDriver driver;
   auto console = openConsoleFor(driver, "cisco", L"s3cret");
   DriverTestContext context;
   context.attachConsole(console);
   ByteStream config;
   ASSERT_TRUE(driver.getRunningConfig(&context, &config));
   std::string text = ConsoleText(config);
   EXPECT_EQ(0u, text.find("Building configuration...")) << text; // no cleaning
   EXPECT_NE(std::string::npos, text.find("snmp-server community TopSecretCommunity RO")) << text;
}

TEST_F(DellConsoleTest, Os10BacksUpAndRestores)
{
   REQUIRE_SSHD_PEER();
   DellOS10Driver driver;
   DriverTestContext context;
   context.attachConsole(openConsoleFor(driver, "os10"));
   ByteStream config;
   ASSERT_TRUE(driver.getRunningConfig(&context, &config));
   std::string text = ConsoleText(config);
   EXPECT_EQ(0u, text.find("! Version 10.5.2.3")) << text;
   EXPECT_NE(std::string::npos, text.find("hostname switch")) << text;
   EXPECT_EQ(std::string::npos, text.find("more")) << text;

   const char saved[] = "! saved\nhostname core\ninterface vlan 10\ninvalid three\n";
   ByteStream restore;
   restore.write(saved, strlen(saved));
   StringBuffer error;
   EXPECT_FALSE(driver.restoreConfig(&context, restore, &error, [](int, int) {}));
   EXPECT_NE(nullptr, wcsstr(error.cstr(), L"Line 3 (\"invalid three\") rejected by device")) << error.cstr();
}
} // namespace
