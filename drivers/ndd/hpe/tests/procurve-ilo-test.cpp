// The ProCurve and iLO drivers: ratings, the modular chassis told by the
// model and its port arithmetic (slot size 0 counting as 24), configuration
// backup past the banner and restore on the "procurve" console, and the iLO
// controller's model, NICs and their states on recordings.
#include "driver-test-context.h"
#include "hpe.h"

#include <ovbytestream.h>
#include <ovstring.h>
#include <test-object.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

namespace
{
// Runs without any recording: the driver is judged on object identifiers alone, and the port
// arithmetic on bare numbers.
TEST(ProCurve, ModularChassisAndPortArithmetic)
{
   ProCurveDriver driver;
   // The ratings tell a model from its parent: .3.7.11.23 scores 127 while .3.7 alone scores 0.
   // The iLO pair below follows the same pattern with 255 and 0.
   EXPECT_EQ(127, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.11.2.3.7.11.23")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.11.2.3.7")));
   EXPECT_EQ(255, ILODriver().isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.232.9.4.10")));
   EXPECT_EQ(0, ILODriver().isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.232.9")));
   DriverTestContext context;
   // Three shapes of identifier: a modular model (23), a fixed one (52), and the family node with
   // no model element at all, which must not pass for modular.
   for (auto [oid, modular] : {std::pair{L".1.3.6.1.4.1.11.2.3.7.11.23", true}, std::pair{L".1.3.6.1.4.1.11.2.3.7.11.52", false},
                               std::pair{L".1.3.6.1.4.1.11.2.3.7.11", false}})
   {
      // A fresh node for each model, since analyzeDevice leaves its result in the node's custom
      // attributes and those of the modular case would otherwise show up in the next one.
      auto node = TestObject::create(4);
      DriverData *data = nullptr;
      driver.analyzeDevice(&context, SNMP_ObjectId::parse(oid), node.get(), &data);
      // The defaults false and 0 mean that a fixed model passes whether the attributes are absent
      // or written as false and 0.
      EXPECT_EQ(modular, node->getCustomAttributeAsBoolean(L".procurve.isModular", false)) << oid;
      EXPECT_EQ(modular ? 24u : 0u, node->getCustomAttributeAsUInt32(L".procurve.slotSize", 0)) << oid;
   }

   struct Case
   {
      // The expected places count from 1. With 24 ports to a slot, ifIndex 24 is still module 1
      // port 24, 25 opens module 2 at port 1, and 48 closes it: 47 / 24 + 1 = 2 and 47 % 24 + 1 =
      // 24. A fixed chassis keeps module 1.
      uint32_t ifIndex;
      bool modular;
      uint32_t slotSize, module, port;
   } cases[] = {
       {1, true, 24, 1, 1},   {24, true, 24, 1, 24},  {25, true, 24, 2, 1},
       {48, true, 24, 2, 24}, {17, false, 24, 1, 17}, {25, true, 0, 2, 1}, // slot size 0 counts as 24
   };
   for (const Case &c : cases)
   {
      // Every expected module and port is at least 1, so an output that is left unwritten stays 0
      // and fails the comparison.
      uint32_t module = 0, port = 0;
      ProCurvePortPlace(c.ifIndex, c.modular, c.slotSize, &module, &port);
      EXPECT_EQ(std::make_pair(c.module, c.port), std::make_pair(module, port)) << c.ifIndex << (c.modular ? " modular" : "");
   }
}

// Checks the same placement on a whole interface list, including an entry that is not a port.
TEST(ProCurve, PlacesEthernetPortsOfARecording)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("procurve");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(4);
   // Stands in for analyzeDevice, which this test does not call. No slot size is set beside it, so
   // placing B1 at module 2 port 1 depends on the driver assuming 24 ports to a slot.
   node->setCustomAttribute(L".procurve.isModular", SharedString(L"1"), 0, StateChange::IGNORE);
   std::unique_ptr<InterfaceList> interfaces(ProCurveDriver().getInterfaces(&context, node.get(), nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   // Keyed by name, so the order of the list does not matter. A repeated name would overwrite the
   // earlier entry.
   std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t>> seen;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      seen[f->name] = {f->isPhysicalPort, f->location.module, f->location.port};
   }
   // Comparing the whole map also catches an interface too many or too few. The VLAN entry must
   // keep its zero place and not be marked physical.
   EXPECT_EQ((std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t>>{{L"A1", {true, 1, 1}},
                                                                           {L"A17", {true, 1, 17}},
                                                                           {L"A24", {true, 1, 24}},
                                                                           {L"B1", {true, 2, 1}},
                                                                           {L"B24", {true, 2, 24}},
                                                                           {L"DEFAULT_VLAN", {false, 0, 0}}}),
             seen);
}

// Gives each test its own driver with a console already attached to the context, so the tests call
// the driver's configuration methods directly.
class ProCurveConsoleTest : public DriverConsoleTest
{
 protected:
   // Declared before the context and therefore destroyed after it, so the driver outlives the
   // context its console is attached to.
   ProCurveDriver driver;
   DriverTestContext context;

   // The console is opened with the driver itself, and must be attached before listing() or a
   // restore, which reach the device through the context.
   void SetUp() override
   {
      REQUIRE_SSHD_PEER();
      auto console = openConsoleFor(driver, "procurve", L"s3cret");
      context.attachConsole(console);
   }

   // Fetches the running or the startup configuration as text. A failed read is reported but does
   // not stop the test, so the caller still gets whatever text was collected.
   std::string listing(bool running)
   {
      ByteStream config;
      EXPECT_TRUE(running ? driver.getRunningConfig(&context, &config) : driver.getStartupConfig(&context, &config));
      std::string text = ConsoleText(config);
      return text;
   }
};

// The backups come first and the restore last, because the restore changes the configuration that
// a later listing returns.
TEST_F(ProCurveConsoleTest, BacksUpFromTheFirstSemicolonLineAndRestores)
{
   for (bool running : {true, false})
   {
      std::string text = listing(running);
      // Position 0 is required: anything printed before the first semicolon line, such as a
      // banner, has to be cut off.
      EXPECT_EQ(0u, text.find("; J9280A Configuration Editor")) << text;
      EXPECT_NE(std::string::npos, text.find("hostname \"switch\"")) << text;
      // No trace of the pager may remain in the saved text.
      EXPECT_EQ(std::string::npos, text.find("MORE")) << text;
   }
   const char saved[] = "; J9280A Configuration Editor\nhostname \"core\"\nvlan 10\ninvalid three\n";
   ByteStream config;
   // strlen leaves the terminating zero out of the stored configuration.
   config.write(saved, strlen(saved));
   StringBuffer error;
   // One refused line is enough for the restore to return false; the progress callback is of no
   // interest here.
   EXPECT_FALSE(driver.restoreConfig(&context, config, &error, [](int, int) {}));
   EXPECT_NE(nullptr, wcsstr(error.cstr(), L"Line 3 (\"invalid three\") rejected by device")) << error.cstr();
   // The failure does not undo the lines accepted before it: the VLAN is in the running
   // configuration afterwards. The leading newline ties the match to the start of a line.
   EXPECT_NE(std::string::npos, listing(true).find("\nvlan 10"));
}

// Compares a recording with a known model against one where neither model nor version can be told;
// the call succeeds and names the vendor for both.
TEST(ILO, ModelAndFirmware)
{
   REQUIRE_SNMP_PEER();
   ILODriver driver;
   struct Case
   {
      const char *device;
      const wchar_t *name, *version;
   } cases[] = {
       {"ilo", L"Integrated Lights-Out 4", L"2.72 Sep 2022"},
       {"ilo-unknown", L"", L""},
   };
   for (const Case &c : cases)
   {
      auto transport = RecordedDevice(c.device);
      DriverTestContext context(transport.get());
      // Zeroed for each device, so text from the previous case cannot satisfy the empty strings
      // expected for the unknown one.
      DeviceHardwareInfo hw = {};
      EXPECT_TRUE(driver.getHardwareInformation(&context, nullptr, nullptr, &hw)) << c.device;
      EXPECT_STREQ(L"Hewlett Packard Enterprise", hw.vendor) << c.device;
      EXPECT_STREQ(c.name, hw.productName) << c.device;
      EXPECT_STREQ(c.version, hw.productVersion) << c.device;
   }
}

// First checks the list built from the NIC table, then asks for the state of the same NICs by
// ifIndex.
TEST(ILO, NicTableIsTheInterfaceList)
{
   REQUIRE_SNMP_PEER();
   ILODriver driver;
   auto transport = RecordedDevice("ilo");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(4);
   std::unique_ptr<InterfaceList> interfaces(driver.getInterfaces(&context, node.get(), nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   // Fatal on a mismatch, because the entries 0 and 1 are dereferenced below.
   ASSERT_EQ(2, interfaces->size());
   const InterfaceInfo *dedicated = interfaces->get(0);
   EXPECT_STREQ(L"iLO dedicated", dedicated->name);
   EXPECT_EQ(6u, dedicated->type);
   EXPECT_EQ(1500u, dedicated->mtu);
   EXPECT_EQ(1000000000u, dedicated->speed);
   EXPECT_EQ(0x01, dedicated->macAddr[5]);
   ASSERT_EQ(1, dedicated->ipAddrList.size());
   EXPECT_STREQ(L"10.2.0.10", dedicated->ipAddrList.get(0).toString().cstr());
   EXPECT_EQ(24, dedicated->ipAddrList.get(0).getMaskBits());
   // The second NIC shows that the type differs from entry to entry (9 here, 6 above) and that it
   // is listed under the name eth2.
   const InterfaceInfo *unnamed = interfaces->get(1);
   EXPECT_STREQ(L"eth2", unnamed->name);
   EXPECT_EQ(9u, unnamed->type);

   struct Case
   {
      uint32_t ifIndex;
      InterfaceAdminState admin;
      InterfaceOperState oper;
      uint64_t speed;
   } cases[] = {
       {1, IF_ADMIN_STATE_UP, IF_OPER_STATE_UP, 1000000000},
       {2, IF_ADMIN_STATE_DOWN, IF_OPER_STATE_DOWN, 100000000},
       {9, IF_ADMIN_STATE_UNKNOWN, IF_OPER_STATE_UNKNOWN, 77}, // no such NIC: speed untouched
   };
   for (const Case &c : cases)
   {
      // No case expects TESTING, so a state the driver fails to write is noticed. For the missing
      // NIC both states must become UNKNOWN while the speed keeps its 77.
      InterfaceAdminState admin = IF_ADMIN_STATE_TESTING;
      InterfaceOperState oper = IF_OPER_STATE_TESTING;
      uint64_t speed = 77;
      driver.getInterfaceState(&context, node.get(), nullptr, c.ifIndex, L"", 6, 0, nullptr, &admin, &oper, &speed);
      EXPECT_EQ(c.admin, admin) << c.ifIndex;
      EXPECT_EQ(c.oper, oper) << c.ifIndex;
      EXPECT_EQ(c.speed, speed) << c.ifIndex;
   }
}
} // namespace
