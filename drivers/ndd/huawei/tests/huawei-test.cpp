// The Huawei drivers: ratings, VRP port numbering, 802.1x states, the STP
// bridge id and the VRP console; OptiX interfaces, addresses and states
// from the vendor tables (with the two ports that come out alike) and its
// ARP cache; the objects of each driver's state reads, read ahead.
#include "huawei.h"
#include "driver-test-context.h"

#include <ovsrv-arp-cache.h>
#include <ovsrv-ssh-interactive-channel.h>
#include <test-object.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace
{
// Puts each identifier to both drivers, so a case also shows that the two never claim the same
// device.
TEST(Huawei, RatesObjectIds)
{
   HuaweiSWDriver sw;
   OptixDriver optix;
   struct Case
   {
      const wchar_t *oid;
      int sw, optix;
   } cases[] = {
       {L".1.3.6.1.4.1.2011.2.23", 255, 0},
       {L".1.3.6.1.4.1.2011.2.23.501", 255, 0},
       {L".1.3.6.1.4.1.2011.2.2", 0, 0},
       {L".1.3.6.1.4.1.2011.2.25.1", 0, 255},
       {L".1.3.6.1.4.1.2011.2.25.2", 0, 255},
       {L".1.3.6.1.4.1.2011.2.25.3", 0, 0},
       {L".1.3.6.1.4.1.2011.2.25.1.5", 0, 0}, // one element too many
       {L".1.3.6.1.4.1.2011.2.25", 0, 0},
   };
   for (const Case &c : cases)
   {
      SNMP_ObjectId oid = SNMP_ObjectId::parse(c.oid);
      EXPECT_EQ(c.sw, sw.isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.optix, optix.isPotentialDevice(oid)) << c.oid;
   }
   // The context has no transport: vendor and names must be available without talking to a device.
   DriverTestContext none;
   // Zeroed first, since the driver writes only the vendor field.
   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(optix.getHardwareInformation(&none, nullptr, nullptr, &hw));
   EXPECT_STREQ(L"Huawei", hw.vendor);
   EXPECT_STREQ(L"HUAWEI-SW", sw.getName());
   EXPECT_STREQ(L"OPTIX", optix.getName());
}

// The loopback sits among the Ethernet ports to show that it takes no number: the two ports must
// be 1 and 2, and it stays at 0.
TEST(Huawei, SwitchNumbersEthernetPortsInOrder)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("huawei-sw");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(6);
   // The names come from ifXTable even when the caller asks for ifTable.
   std::unique_ptr<InterfaceList> interfaces(HuaweiSWDriver().getInterfaces(&context, node.get(), nullptr, false));
   ASSERT_NE(nullptr, interfaces);
   // Keyed by name, so this checks which number each interface got and not its position in the
   // list.
   std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t>> seen;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      seen[f->name] = {f->isPhysicalPort, f->location.chassis, f->location.port};
   }
   EXPECT_EQ((std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t>>{
                 {L"GigabitEthernet0/0/1", {true, 1, 1}}, {L"LoopBack0", {false, 0, 0}}, {L"GigabitEthernet0/0/2", {true, 1, 2}}}),
             seen);
}

// Each port of the recording leads get8021xPortState down a different path, from the forced modes
// to rows that are missing.
TEST(Huawei, Dot1xStatesAndBridgeId)
{
   REQUIRE_SNMP_PEER();
   HuaweiSWDriver driver;
   auto transport = RecordedDevice("huawei-sw");
   DriverTestContext context(transport.get());
   EXPECT_TRUE(driver.is8021xSupported(&context, nullptr, nullptr));
   // A value that is no PAE state, so a port the driver leaves alone can be told from one it has
   // set.
   const int32_t UNTOUCHED = -1;
   struct Case
   {
      // The expected numbers are written out and not taken from the driver's constants, so a
      // change to those shows up here.
      uint32_t port;
      int32_t pae;
   } cases[] = {
       {10, 8},         // forced authorized
       {11, 9},         // forced unauthorized
       {12, 5},         // automatic, authorized
       {13, 2},         // automatic, not yet
       {14, UNTOUCHED}, // 802.1x off on the port
       {15, UNTOUCHED}, // unknown mode
       {16, UNTOUCHED}, // automatic without its authorization row
       {99, UNTOUCHED}, // no such port
   };
   for (const Case &c : cases)
   {
      int32_t pae = UNTOUCHED, backend = UNTOUCHED;
      driver.get8021xPortState(&context, nullptr, nullptr, c.port, &pae, &backend);
      EXPECT_EQ(c.pae, pae) << c.port;
      // The driver has no backend state to give, so even a port with a known PAE state must leave
      // this one alone.
      EXPECT_EQ(UNTOUCHED, backend) << c.port;
   }
   // The address comes after the two priority bytes; an offset mistake would shift every byte of
   // this text.
   EXPECT_EQ(L"00:E0:FC:12:34:56", std::wstring(driver.getStpBridgeId(&context, nullptr, nullptr).toString(MacAddressNotation::COLON_SEPARATED).cstr()));

   // The counterpart recording, for which 802.1x must read as unsupported and the bridge
   // identifier must come back as an address of length 0.
   auto bare = RecordedDevice("huawei-sw-bare");
   DriverTestContext bareContext(bare.get());
   EXPECT_FALSE(driver.is8021xSupported(&bareContext, nullptr, nullptr));
   EXPECT_EQ(0u, driver.getStpBridgeId(&bareContext, nullptr, nullptr).length());
}

// Adds nothing to the base fixture and only gives these tests their own suite name. The console is
// opened in the test itself, which talks to it directly and needs no context.
class HuaweiConsoleTest : public DriverConsoleTest
{
};

// Logging in and running a command exercises the hints together: the prompt patterns, the paging
// command and the test command.
TEST_F(HuaweiConsoleTest, HintsDriveTheVrpCommandLine)
{
   REQUIRE_SSHD_PEER();
   HuaweiSWDriver driver;
   auto console = openConsoleFor(driver, "vrp", L"s3cret");
   // Fatal on failure, since there would be no output to parse.
   ASSERT_TRUE(console->execute("display version | include VRP"));
   // The command is passed again, the same text as was executed. The returned list is owned by the
   // test.
   std::unique_ptr<StringList> output(console->parseOutput("display version | include VRP"));
   ASSERT_NE(nullptr, output);
   // Exactly one line: neither the echoed command nor the prompt may be left in the output.
   ASSERT_EQ(1, output->size());
   EXPECT_NE(nullptr, wcsstr(output->get(0), L"VRP (R) software")) << output->get(0);
}

// A flat copy of the interface fields under test, so that whole lists can be compared in one
// expectation.
struct OptixPort
{
   uint32_t ifIndex, module, pic, port, mtu;
   uint64_t speed;
   // The addresses are joined into one string without a separator, which is enough while no port
   // has more than one.
   std::wstring mac, addresses;

   // Compares all eight fields. A new field has to be added to both std::tie calls, in the same
   // position, or differences in it go unnoticed.
   bool operator==(const OptixPort &o) const
   {
      return std::tie(ifIndex, module, pic, port, mtu, speed, mac, addresses) ==
             std::tie(o.ifIndex, o.module, o.pic, o.port, o.mtu, o.speed, o.mac, o.addresses);
   }
};

// Lets a failed comparison print readable ports. The wide strings are left out, so two ports that
// differ only in MAC address or IP addresses print alike.
std::ostream &operator<<(std::ostream &out, const OptixPort &p)
{
   return out << p.ifIndex << " " << p.module << "/" << p.pic << "/" << p.port << " mtu " << p.mtu << " speed " << p.speed;
}

// Names with suffixes and the remaining fields are checked as two lists, both in the order of the
// table walk.
TEST(Optix, InterfacesFromTheVendorTables)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("optix");
   DriverTestContext context(transport.get());
   std::unique_ptr<InterfaceList> interfaces(OptixDriver().getInterfaces(&context, nullptr, nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   ASSERT_EQ(3, interfaces->size());
   std::vector<std::wstring> names;
   std::vector<OptixPort> ports;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      EXPECT_TRUE(f->isPhysicalPort);
      EXPECT_EQ(6u, f->type);
      EXPECT_STREQ(f->name, f->description);
      // Fatal, because three suffix elements are read just below.
      ASSERT_EQ(3, f->ifTableSuffixLength);
      names.push_back(std::wstring(f->name) + L" " + std::to_wstring(f->ifTableSuffix[0]) + L"." + std::to_wstring(f->ifTableSuffix[1]) +
                      L"." + std::to_wstring(f->ifTableSuffix[2]));
      std::wstring addresses;
      for (int a = 0; a < f->ipAddrList.size(); a++)
         addresses += f->ipAddrList.get(a).toString().cstr() + std::wstring(L"/") + std::to_wstring(f->ipAddrList.get(a).getMaskBits());
      ports.push_back({f->index, f->location.module, f->location.pic, f->location.port, f->mtu, f->speed,
                       MacAddress(f->macAddr, 6).toString(MacAddressNotation::COLON_SEPARATED).cstr(), addresses});
   }
   // Rows 3.0.1 and 3.1.1 differ only in the middle element, so both are
   // port 3/1/1 under one ifIndex; only their ifTable suffixes tell them apart.
   EXPECT_EQ((std::vector<std::wstring>{L"3/1/1 3.0.1", L"3/1/1 3.1.1", L"5/2/2 5.0.2"}), names);
   // Works out to 196865, the number shared by the rows 3.0.1 and 3.1.1.
   uint32_t port311 = (3 << 16) | (1 << 8) | 1;
   // The address row 3.1.1 is looked up at pic 1 and lands on the first of
   // the two; the row 3.0.1 is looked up at pic 0 and finds no port.
   EXPECT_EQ((std::vector<OptixPort>{{port311, 3, 1, 1, 1500, 1000000000, L"00:E0:FC:00:03:01", L"192.168.5.1/24"},
                                     {port311, 3, 1, 1, 9600, 10000000000, L"00:E0:FC:00:03:11", L""},
                                     {(5 << 16) | (2 << 8) | 2, 5, 2, 2, 0, 0, L"00:E0:FC:00:05:02", L""}}),
             ports);
}

// Uses the two ports with the same ifIndex: their different states and speeds prove that the
// suffix picks the row.
TEST(Optix, InterfaceStateFromTheRowOfTheSuffix)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("optix");
   DriverTestContext context(transport.get());
   struct Case
   {
      uint32_t suffix[3];
      InterfaceAdminState admin;
      InterfaceOperState oper;
      uint64_t speed;
   } cases[] = {
       {{3, 1, 1}, IF_ADMIN_STATE_UP, IF_OPER_STATE_UP, 10000000000},
       {{3, 0, 1}, IF_ADMIN_STATE_DOWN, IF_OPER_STATE_DOWN, 1000000000}, // running, but configured down
       {{5, 0, 2}, IF_ADMIN_STATE_UNKNOWN, IF_OPER_STATE_UNKNOWN, 77},   // no speed row: nothing is taken
   };
   for (const Case &c : cases)
   {
      // TESTING is never expected, so both states must have been written, even for the incomplete
      // row, where they become UNKNOWN. The speed of 77 shows whether that value was left alone.
      InterfaceAdminState admin = IF_ADMIN_STATE_TESTING;
      InterfaceOperState oper = IF_OPER_STATE_TESTING;
      uint64_t speed = 77;
      // The ifIndex is 0 and the name empty on purpose: nothing but the three suffix elements
      // identifies the port.
      OptixDriver().getInterfaceState(&context, nullptr, nullptr, 0, L"", 6, 3, c.suffix, &admin, &oper, &speed);
      EXPECT_EQ(c.admin, admin) << c.suffix[0] << "." << c.suffix[1] << "." << c.suffix[2];
      EXPECT_EQ(c.oper, oper) << c.suffix[0] << "." << c.suffix[1] << "." << c.suffix[2];
      EXPECT_EQ(c.speed, speed) << c.suffix[0] << "." << c.suffix[1] << "." << c.suffix[2];
   }
}

// What the server reads ahead for a poll, asked through the base class as
// the server asks: each driver's own objects, the generic ones otherwise.
TEST(Huawei, TheServerReadsTheObjectsOfEachDriversOwnStateReadsAhead)
{
   HuaweiSWDriver vrp;
   OptixDriver optix;
   NetworkDeviceDriver generic;
   const uint32_t suffix[] = {3, 1, 1};
   struct Case
   {
      // Held by base pointer so that all three drivers go through the same entry points; the
      // generic one shows what a driver without its own objects gets.
      NetworkDeviceDriver *driver;
      bool dot1x;
      // Only the first object and the count are compared. The first tells a vendor table from a
      // standard one: ifTable under 2.2.1 for interface states, the IEEE 802.1x table for port
      // states.
      std::wstring first;
      size_t count;
   } cases[] = {
       {&vrp, true, L".1.3.6.1.4.1.2011.5.25.40.4.1.14.1.2.7", 3},
       {&vrp, false, L".1.3.6.1.2.1.2.2.1.7.7", 3},
       {&optix, false, L".1.3.6.1.4.1.2011.2.25.4.50.52.1.1.1.18.3.1.1", 3},
       {&optix, true, L".1.0.8802.1.1.1.1.2.1.1.1.7", 2},
       {&generic, false, L".1.3.6.1.2.1.2.2.1.7.7", 3},
   };
   // Each driver is asked for both kinds where they differ: the switch has its own 802.1x objects
   // but generic interface ones, and OptiX the reverse. Only OptiX is given a suffix length; for
   // the others it is 0 and the row is ifIndex 7.
   for (const Case &c : cases)
   {
      std::vector<SNMP_ObjectId> objects;
      if (c.dot1x)
         c.driver->get8021xPortStateObjects(nullptr, nullptr, 7, &objects);
      else
         c.driver->getInterfaceStateObjects(nullptr, nullptr, 7, (c.driver == &optix) ? 3 : 0, suffix, 10000000000, &objects);
      // Fatal, so that an empty list does not reach objects[0].
      ASSERT_EQ(c.count, objects.size()) << c.driver->getName() << " " << c.dot1x;
      EXPECT_EQ(c.first, std::wstring(objects[0].toString().cstr())) << c.driver->getName() << " " << c.dot1x;
   }
}

// One entry is expected: a row whose value is not a MAC address must be left out without failing
// the whole read.
TEST(Optix, ArpCacheSkipsRowsWithoutAnAddress)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("optix");
   DriverTestContext context(transport.get());
   std::shared_ptr<ArpCache> cache = OptixDriver().getArpCache(&context, nullptr);
   ASSERT_NE(nullptr, cache);
   ASSERT_EQ(1, cache->size());
   EXPECT_EQ(L"10.1.1.5", std::wstring(cache->get(0)->ipAddr.toString().cstr()));
   // Index 0, because the driver takes no interface from the vendor's row.
   EXPECT_EQ(0u, cache->get(0)->ifIndex);
   EXPECT_EQ(L"00:11:22:33:44:55", std::wstring(cache->get(0)->macAddr.toString(MacAddressNotation::COLON_SEPARATED).cstr()));
}
} // namespace
