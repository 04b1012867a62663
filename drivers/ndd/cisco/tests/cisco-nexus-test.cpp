// The Nexus driver: ratings of the chassis types, addresses from the vendor
// table, ports and fabric extender ports by name, VLANs with memberships
// and trunk bitmaps without a trunk check on a recording, and a restore on
// the "cisco" console that keeps the device's own version line out.
#include "cisco.h"
#include "driver-test-context.h"

#include <ovbytestream.h>
#include <ovsrv-vlan.h>
#include <ovstring.h>
#include <ovstrlist.h>
#include <test-object.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// The sweep checks both directions: a listed type must rate 200 and an unlisted one 0, so a type
// added to the driver within the range has to be added here as well.
TEST(CiscoNexus, RatesItsChassisTypes)
{
   const uint32_t types[] = {612,  719,  720,  777,  798,  820,  840,  903,  907,  913,  914,  930,  932,  1003, 1004, 1005, 1006, 1008,
                             1038, 1046, 1058, 1059, 1060, 1061, 1084, 1105, 1106, 1107, 1147, 1163, 1175, 1190, 1205, 1210, 1211, 1237,
                             1238, 1239, 1288, 1289, 1290, 1291, 1292, 1294, 1308, 1339, 1340, 1352, 1353, 1354, 1388, 1389, 1390, 1391,
                             1409, 1410, 1417, 1467, 1489, 1506, 1507, 1508, 1509, 1510, 1539, 1540, 1541, 1570, 1571, 1609, 1619, 1620,
                             1621, 1625, 1626, 1627, 1648, 1652, 1666, 1675, 1684, 1690, 1691, 1692, 1693, 1694, 1695, 1696, 1697, 1706,
                             1712, 1713, 1726, 1727, 1728, 1738, 1743, 1744, 1745, 1746, 1758, 1759, 1777, 1778, 1779, 1780, 1781, 1782,
                             1783, 1784, 1812, 1824, 1827, 1839, 1843, 1850, 1893, 1912, 1921, 1951, 1954, 1955, 2010, 2039, 2076, 2077,
                             2115, 2117, 2183, 2191, 2207, 2227, 2228, 2236, 2237, 2239, 2272};
   // Guards the table itself: an entry lost or doubled while editing stops the test before the
   // sweep.
   ASSERT_EQ(137u, std::size(types));
   CiscoNexusDriver driver;
   std::set<uint32_t> listed(std::begin(types), std::end(types));
   // The range starts below the lowest listed type, 612, and ends above the highest, 2272, so the
   // gaps and both edges are tried: 612 gives 200, 613 gives 0.
   for (uint32_t type = 600; type <= 2280; type++)
   {
      SNMP_ObjectId oid{1, 3, 6, 1, 4, 1, 9, 12, 3, 1, 3, type};
      EXPECT_EQ(listed.count(type) != 0 ? 200 : 0, driver.isPotentialDevice(oid)) << type;
   }
   // The bare prefix has no type element to look up, and a listed type such as 612 under the
   // neighbouring branch 4 must not count either.
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId{1, 3, 6, 1, 4, 1, 9, 12, 3, 1, 3}));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId{1, 3, 6, 1, 4, 1, 9, 12, 3, 1, 4, 612}));
}

TEST(CiscoNexus, InterfacesAddressesAndVlans)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("cisco-nexus");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(12);
   CiscoNexusDriver driver;
   std::unique_ptr<InterfaceList> interfaces(driver.getInterfaces(&context, node.get(), nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   // Interface name -> (physical, chassis, module, port).
   std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t, uint32_t>> places;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      places[f->name] = {f->isPhysicalPort, f->location.chassis, f->location.module, f->location.port};
   }
   // Two-part names land in chassis 1, so fc2/1 is module 2, port 1. In a three-part name the
   // first number becomes the chassis, which puts Ethernet101/1/3 in chassis 101.
   EXPECT_EQ((std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t, uint32_t>>{{L"Ethernet1/5", {true, 1, 1, 5}},
                                                                                     {L"Ethernet101/1/3", {true, 101, 1, 3}},
                                                                                     {L"mgmt0", {false, 0, 0, 0}},
                                                                                     {L"fc2/1", {true, 1, 2, 1}},
                                                                                     {L"Vlan10", {false, 0, 0, 0}}}),
             places);
   // Kept as "address/bits" in a set, so the order in which the driver adds addresses does not
   // matter.
   std::set<std::wstring> addresses;
   const InterfaceInfo *vlan = interfaces->findByIfIndex(5);
   for (int i = 0; i < vlan->ipAddrList.size(); i++)
      addresses.insert(std::wstring(vlan->ipAddrList.get(i).toString().cstr()) + L"/" +
                       std::to_wstring(vlan->ipAddrList.get(i).getMaskBits()));
   // The masks are those of single hosts, /32 for IPv4 and /128 for IPv6.
   EXPECT_EQ((std::set<std::wstring>{L"10.0.10.1/32", L"10.0.10.2/32", L"fe80::1/128"}), addresses);

   std::unique_ptr<VlanList> vlans(driver.getVlans(&context, node.get(), nullptr));
   ASSERT_NE(nullptr, vlans);
   std::map<int, std::set<uint32_t>> members;
   for (int i = 0; i < vlans->size(); i++)
   {
      // The lookup creates the entry even for a VLAN without ports, so an unexpected empty VLAN
      // also fails the comparison below.
      auto &ports = members[vlans->get(i)->getVlanId()];
      for (int j = 0; j < vlans->get(i)->getNumPorts(); j++)
         ports.insert(vlans->get(i)->getPort(j)->portId);
   }
   // Interface 2 belongs to both VLAN 1 and VLAN 1030; the latter lies beyond the first 1024 ids,
   // so a read that stops there would lose it.
   EXPECT_EQ((std::map<int, std::set<uint32_t>>{{1, {2}}, {10, {1, 4}}, {1030, {2}}}), members);
}

// Adds nothing to the base fixture but a suite name of its own: googletest does not let TEST and
// TEST_F share one, and CiscoNexus is already used with TEST.
class CiscoNexusConsoleTest : public DriverConsoleTest
{
};

TEST_F(CiscoNexusConsoleTest, RestoreKeepsOnlyTheFirstVersionLineBack)
{
   REQUIRE_SSHD_PEER();
   CiscoNexusDriver driver;
   auto console = openConsoleFor(driver, "cisco", L"s3cret");
   DriverTestContext context;
   context.attachConsole(console);
   // Two version lines with different numbers tell "drop the first" from "drop every one": 9.3(5)
   // must be held back and 9.3(6) sent.
   const char saved[] = "!Command: show running-config\nversion 9.3(5)\nhostname n1\nversion 9.3(6)\n";
   ByteStream config;
   config.write(saved, strlen(saved));
   StringBuffer error;
   EXPECT_TRUE(driver.restoreConfig(&context, config, &error, [](int, int) {})) << error.cstr();
   // The console's own command history shows which lines the restore really sent, which its return
   // value cannot.
   ASSERT_TRUE(console->execute("show history"));
   std::unique_ptr<StringList> history(console->parseOutput("show history"));
   std::vector<std::wstring> lines;
   for (const wchar_t *line : *history)
   {
      std::wstring text(line);
      // The searches below compare whole lines. With a carriage return left at the end, the sent
      // lines would not be found, and the check for the absent line would pass for the wrong
      // reason.
      text.erase(std::remove(text.begin(), text.end(), L'\r'), text.end());
      lines.push_back(text);
   }
   EXPECT_EQ(lines.end(), std::find(lines.begin(), lines.end(), L"version 9.3(5)"));
   EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), L"version 9.3(6)"));
   // A successful restore also sends the command that copies the running configuration to the
   // startup one.
   EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), L"copy running-config startup-config"));
}
} // namespace
