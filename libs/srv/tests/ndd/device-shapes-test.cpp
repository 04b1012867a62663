// The generic bodies on devices whose tables the test snmpd cannot show:
// implausible counts, duplicate and ifXTable-only indexes, addresses whose
// prefix comes from the prefix or routing table, oversized routing tables,
// VLANs without current membership, odd neighbour table rows and interface
// states of agents with and without ifXTable.
#include "ndd-test-fixture.h"
#include "table-device.h"

#include <debug-capture.h>
#include <ovsrv-arp-cache.h>
#include <ovsrv-vlan.h>

#include <algorithm>
#include <set>

namespace
{

// Two interfaces in ifTable, the second listed twice, and one in ifXTable only.
void AddInterfaces(TableDevice &device)
{
   // The count (5000) does not fit the rows. ifIndex rows 1, 2 and 3 hold 1, 2 and 2, so interface
   // 2 comes up twice. Interface 7 has no ifIndex row, only a name in ifXTable and an ifSpeed
   // value. The alias is padded with blanks to show that they are trimmed.
   device.add({".1.3.6.1.2.1.2.1.0 i 5000", ".1.3.6.1.2.1.2.2.1.1.1 i 1", ".1.3.6.1.2.1.2.2.1.1.2 i 2", ".1.3.6.1.2.1.2.2.1.1.3 i 2",
               ".1.3.6.1.2.1.2.2.1.2.1 s eth1", ".1.3.6.1.2.1.2.2.1.2.2 s eth2", ".1.3.6.1.2.1.2.2.1.3.1 i 6", ".1.3.6.1.2.1.2.2.1.3.2 i 6",
               ".1.3.6.1.2.1.2.2.1.4.1 i 9000", ".1.3.6.1.2.1.2.2.1.5.2 u 1000000000", ".1.3.6.1.2.1.2.2.1.5.7 u 100000000",
               ".1.3.6.1.2.1.2.2.1.6.1 x 02 00 00 00 00 01", ".1.3.6.1.2.1.31.1.1.1.1.1 s Gi1", ".1.3.6.1.2.1.31.1.1.1.1.2 s Gi2",
               ".1.3.6.1.2.1.31.1.1.1.1.7 s vlan7", ".1.3.6.1.2.1.31.1.1.1.15.1 u 10000", ".1.3.6.1.2.1.31.1.1.1.15.2 u 1000",
               ".1.3.6.1.2.1.31.1.1.1.18.1 s   uplink  "});
}

// ipAddressTable row: ifIndex, type (1 unicast) and prefix row pointer.
void AddAddress(TableDevice &device, const std::string &index, int ifIndex, int type, const std::string &prefix)
{
   // The index is address type, length and bytes, so "1.4.10.0.0.1" is IPv4 address 10.0.0.1. A
   // prefix of ".0.0" is the null pointer, meaning that the agent names no prefix row.
   device.add(".1.3.6.1.2.1.4.34.1.3." + index + " i " + std::to_string(ifIndex));
   device.add(".1.3.6.1.2.1.4.34.1.4." + index + " i " + std::to_string(type));
   device.add(".1.3.6.1.2.1.4.34.1.5." + index + " o " + prefix);
}

// A directly connected route (next hop all zero) of the given type, with policy 0.0.
void AddConnectedRoute(TableDevice &device, const std::string &destination, int type, int ifIndex)
{
   // The leading number is the address type, 1 for IPv4 and 2 for IPv6, and the next hop has to be
   // of the same type.
   bool v4 = destination.compare(0, 2, "1.") == 0;
   // Destination with prefix length, policy and next hop make up the row index. For instance,
   // "1.4.10.2.0.0.24" becomes "1.4.10.2.0.0.24.2.0.0.1.4.0.0.0.0": policy of length 2 with value
   // 0.0, then an IPv4 next hop of four zero bytes.
   std::string index = destination + ".2.0.0" + (v4 ? ".1.4.0.0.0.0" : ".2.16.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0");
   device.add(".1.3.6.1.2.1.4.24.7.1.8." + index + " i " + std::to_string(type));
   device.add(".1.3.6.1.2.1.4.24.7.1.7." + index + " i " + std::to_string(ifIndex));
}

// Index form of fd00::1: type 2, length 16, then the bytes in decimal, with 253 for 0xFD.
const char *FD00_1 = "2.16.253.0.0.0.0.0.0.0.0.0.0.0.0.0.0.1";
} // namespace

class DeviceShapesTest : public DebugLineCapture
{
 protected:
   NetworkDeviceDriver driver;
   std::shared_ptr<TestObject> node = TestObject::create(5);
   // Declared before the context, which takes its address; members are built in order of
   // declaration. Rows added later by a test are seen through the same pointer.
   TableDevice device;
   SnmpDeviceContext context{&device};

   DeviceShapesTest() : DebugLineCapture(L"ndd.common") {}

   void SetUp() override
   {
      DebugLineCapture::SetUp();
      // Some of the lines the tests look for are detailed debug output, so the level is raised
      // before any driver call.
      ovlog_set_debug_level_tag(L"ndd.common", 7);
   }

   // Looks for part of a line, unlike an exact comparison, so the text around the expected words
   // may vary.
   bool logged(const std::wstring &text) const
   {
      return std::any_of(lines.begin(), lines.end(), [&](const std::wstring &l) { return l.find(text) != std::wstring::npos; });
   }
};

TEST_F(DeviceShapesTest, InterfaceRecordsOfAnOddDevice)
{
   AddInterfaces(device);
   // The flag decides only where the name comes from. Alias and speed must be the same in both
   // passes, even though they too are read from ifXTable.
   for (bool useIfXTable : {true, false})
   {
      std::unique_ptr<InterfaceList> ifList(driver.getInterfaces(&context, node.get(), nullptr, useIfXTable));
      ASSERT_NE(nullptr, ifList);
      struct Expected
      {
         uint32_t index;
         const wchar_t *description, *name, *alias;
         uint32_t type, mtu;
         // Interface 1 has only ifHighSpeed, and 10000 Mbit/s gives 10,000,000,000 bit/s.
         // Interface 7 falls back to ifSpeed, to its ifXTable name as description and to type 1.
         // The repeated index 2 stays in the list as two equal records.
         uint64_t speed;
      } expected[] = {{1, L"eth1", L"Gi1", L"uplink", 6, 9000, 10000000000ULL},
                      {2, L"eth2", L"Gi2", L"", 6, 0, 1000000000},
                      {2, L"eth2", L"Gi2", L"", 6, 0, 1000000000},
                      {7, L"vlan7", L"vlan7", L"", 1, 0, 100000000}};
      // Four records although the device claimed 5000 interfaces: the reported count does not
      // limit or extend the list.
      ASSERT_EQ(4, ifList->size());
      for (int i = 0; i < 4; i++)
      {
         const InterfaceInfo *iface = ifList->get(i);
         const Expected &e = expected[i];
         SCOPED_TRACE(i);
         EXPECT_EQ(e.index, iface->index);
         EXPECT_STREQ(e.description, iface->description);
         EXPECT_STREQ(useIfXTable ? e.name : e.description, iface->name);
         EXPECT_STREQ(e.alias, iface->alias);
         EXPECT_EQ(e.type, iface->type);
         EXPECT_EQ(e.mtu, iface->mtu);
         EXPECT_EQ(e.speed, iface->speed);
      }
      EXPECT_EQ(0x02, ifList->get(0)->macAddr[0]);
      EXPECT_EQ(0x01, ifList->get(0)->macAddr[5]);
   }
   EXPECT_TRUE(logged(L"invalid interface count 5000 received from device"));
}

TEST_F(DeviceShapesTest, PrefixesFromPrefixAndRoutingTables)
{
   AddInterfaces(device);
   device.add({".1.3.6.1.2.1.4.20.1.1.10.0.0.1 a 10.0.0.1", ".1.3.6.1.2.1.4.20.1.2.10.0.0.1 i 1",
               ".1.3.6.1.2.1.4.20.1.3.10.0.0.1 a 255.255.255.0"});
   AddAddress(device, "1.4.10.0.0.1", 1, 1, ".0.0");
   AddAddress(device, "1.4.10.1.0.1", 2, 1, ".0.0");
   AddAddress(device, "1.4.10.2.0.1", 1, 1, ".0.0");
   AddAddress(device, "1.4.10.3.0.1", 1, 2, ".0.0");
   AddAddress(device, FD00_1, 1, 1, std::string(".1.3.6.1.2.1.4.32.1.5.1.") + "2.16.253.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.64");
   device.add(".1.3.6.1.2.1.4.32.1.5.2.1.4.10.1.0.0.16 i 2");
   AddConnectedRoute(device, "1.4.10.2.0.0.24", 3, 1);
   // Type 4 is a remote route; only type 3, local, tells the prefix of an address on the interface
   // itself.
   AddConnectedRoute(device, "1.4.10.9.0.0.24", 4, 1);

   std::unique_ptr<InterfaceList> ifList(driver.getInterfaces(&context, node.get(), nullptr, true));
   ASSERT_NE(nullptr, ifList);
   EXPECT_TRUE(ifList->needPrefixWalk);
   EXPECT_EQ((std::set<std::string>{"10.0.0.1/24", "10.2.0.1/24", "fd00::1/64"}), AddressesOf(*ifList->get(0)));
   EXPECT_EQ((std::set<std::string>{"10.1.0.1/16"}), AddressesOf(*ifList->get(1)));
   EXPECT_TRUE(logged(L"doing prefix lookup in routing table (IPv4=true IPv6=false)"));
}

TEST_F(DeviceShapesTest, OversizedRoutingTableEndsTheLookup)
{
   AddInterfaces(device);
   AddAddress(device, "1.4.10.2.0.1", 1, 1, ".0.0");
   AddAddress(device, FD00_1, 1, 1, ".0.0");
   for (int i = 0; i < 1000; i++)
      device.add(".1.3.6.1.2.1.4.24.7.1.8.1.4.10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256) +
                 ".32.2.0.0.1.4.10.0.0.254 i 4");
   // Both addresses have a matching route, so the /0 results below come from the aborted walk and
   // not from missing data.
   AddConnectedRoute(device, "1.4.10.2.0.0.24", 3, 1);
   AddConnectedRoute(device, "2.16.253.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.64", 3, 1);

   std::unique_ptr<InterfaceList> ifList(driver.getInterfaces(&context, node.get(), nullptr, true));
   ASSERT_NE(nullptr, ifList);
   EXPECT_TRUE(logged(L"prefix lookup aborted because routing table is too big"));
   EXPECT_EQ((std::set<std::string>{"10.2.0.1/0", "fd00::1/0"}), AddressesOf(*ifList->get(0))) << "no IPv6 pass after the IPv4 one ran out";
}

TEST_F(DeviceShapesTest, IgnoredIpAddrTableStillReadsIpAddressTable)
{
   AddInterfaces(device);
   AddAddress(device, "1.4.10.2.0.1", 1, 1, ".1.3.6.1.2.1.4.32.1.5.1.1.4.10.2.0.0.24");
   // The attribute concerns only the older ipAddrTable. The address is in the newer
   // ipAddressTable, whose row pointer ends in 24, and must still be found with that length.
   node->setCustomAttribute(L"snmp.ignore.ipAddrTable", SharedString(L"true"), 0, StateChange::IGNORE);
   std::unique_ptr<InterfaceList> ifList(driver.getInterfaces(&context, node.get(), nullptr, true));
   ASSERT_NE(nullptr, ifList);
   EXPECT_EQ((std::set<std::string>{"10.2.0.1/24"}), AddressesOf(*ifList->get(0)));
}

// Without current membership the static egress lists count, bit 7 of byte 0 being port 1.
TEST_F(DeviceShapesTest, VlansFromStaticEgressPorts)
{
   // VLAN 5 has the static egress bytes 80 01: the top bit of byte 0 is port 1, the lowest bit of
   // byte 1 is port 16. The third row is the current untagged list, 00 01, which names port 16 but
   // is no membership list by itself.
   device.add(
       {".1.3.6.1.2.1.17.7.1.4.3.1.1.5 s office", ".1.3.6.1.2.1.17.7.1.4.3.1.2.5 x 80 01", ".1.3.6.1.2.1.17.7.1.4.2.1.5.0.5 x 00 01"});
   std::unique_ptr<VlanList> vlans(driver.getVlans(&context, node.get(), nullptr));
   ASSERT_NE(nullptr, vlans);
   ASSERT_EQ(1, vlans->size());
   const VlanInfo *vlan = vlans->get(0);
   ASSERT_EQ(2, vlan->getNumPorts());
   // The order is part of the check: port 16 comes before port 1. Its flag is false because the
   // untagged list contains it.
   EXPECT_EQ(16u, vlan->getPort(0)->portId);
   EXPECT_FALSE(vlan->getPort(0)->flag);
   EXPECT_EQ(1u, vlan->getPort(1)->portId);
}

TEST_F(DeviceShapesTest, NeighbourRowsOfOddShape)
{
   // The index should be interface, address type, length and address. The second row leaves out
   // the length and is still accepted as 192.0.2.8. The third has an all-zero MAC address and is
   // dropped. The fourth has five numbers after the type, fits neither form and is logged. The
   // last is IPv6 on interface 4.
   device.add({".1.3.6.1.2.1.4.35.1.4.3.1.4.192.0.2.7 x 02 00 00 00 00 07", ".1.3.6.1.2.1.4.35.1.4.3.1.192.0.2.8 x 02 00 00 00 00 08",
               ".1.3.6.1.2.1.4.35.1.4.3.1.4.192.0.2.9 x 00 00 00 00 00 00", ".1.3.6.1.2.1.4.35.1.4.3.1.192.0.2.8.9 x 02 00 00 00 00 0A",
               ".1.3.6.1.2.1.4.35.1.4.4.2.16.253.0.0.0.0.0.0.0.0.0.0.0.0.0.0.1 x 02 00 00 00 00 0B"});
   std::shared_ptr<ArpCache> cache = driver.getArpCache(&context, nullptr);
   ASSERT_NE(nullptr, cache);
   std::vector<std::string> entries;
   for (int i = 0; i < cache->size(); i++)
      entries.push_back(std::to_string(cache->get(i)->ifIndex) + " " + Narrow(cache->get(i)->ipAddr.toString().cstr()) + " " +
                        Narrow(cache->get(i)->macAddr.toString().cstr()));
   EXPECT_EQ((std::vector<std::string>{"3 192.0.2.7 02:00:00:00:00:07", "3 192.0.2.8 02:00:00:00:00:08", "4 fd00::1 02:00:00:00:00:0B"}),
             entries);
   EXPECT_TRUE(logged(L"HandlerArpIpNetToPhysical: unexpected index format in OID .1.3.6.1.2.1.4.35.1.4.3.1.192.0.2.8.9"));
}

TEST_F(DeviceShapesTest, NeighbourTableOfOlderAgents)
{
   // Only the older table has rows here, indexed by interface and plain IPv4 address, so the
   // driver has to fall back to it. The entry with the all-zero MAC address is left out as before.
   device.add({".1.3.6.1.2.1.4.22.1.2.6.192.0.2.20 x 02 00 00 00 00 14", ".1.3.6.1.2.1.4.22.1.2.6.192.0.2.21 x 00 00 00 00 00 00"});
   std::shared_ptr<ArpCache> cache = driver.getArpCache(&context, nullptr);
   ASSERT_NE(nullptr, cache);
   ASSERT_EQ(1, cache->size());
   EXPECT_EQ(6u, cache->get(0)->ifIndex);
   EXPECT_EQ(InetAddress::parse(L"192.0.2.20"), cache->get(0)->ipAddr);
}

// Interface 1 up with ifSpeed 100 Mbit/s; ifHighSpeed where the device has
// ifXTable. One request holds the states and ifHighSpeed, ifSpeed follows
// below 2000 Mbit/s; an SNMPv1 agent that lacks ifHighSpeed refuses the
// first request, and the states and speeds are asked for apart.
TEST_F(DeviceShapesTest, InterfaceStateWithAndWithoutIfXTable)
{
   const char *const ifTableRows[] = {".1.3.6.1.2.1.2.2.1.7.1 i 1", ".1.3.6.1.2.1.2.2.1.8.1 i 1", ".1.3.6.1.2.1.2.2.1.5.1 u 100000000"};
   struct Case
   {
      const char *name;
      bool version1;
      bool knowsInterface;
      const char *highSpeedRow;
      uint64_t speed; // 7: untouched
      // Counts show which path was taken. An SNMPv2c agent answers the other variables when one is
      // missing, so at most ifSpeed is asked for separately. An SNMPv1 agent refuses the whole
      // request: without ifXTable that makes 4 requests, and without the interface the driver
      // stops after 2 and leaves the speed alone.
      int requests;
   } cases[] = {
       {"v2c from 2000 Mbit/s on ifHighSpeed", false, true, ".1.3.6.1.2.1.31.1.1.1.15.1 u 10000", 10000000000, 1},
       {"v2c below it ifSpeed", false, true, ".1.3.6.1.2.1.31.1.1.1.15.1 u 100", 100000000, 2},
       {"v2c without ifXTable", false, true, nullptr, 100000000, 2},
       {"v1 with ifXTable", true, true, ".1.3.6.1.2.1.31.1.1.1.15.1 u 10000", 10000000000, 1},
       {"v1 without ifXTable", true, true, nullptr, 100000000, 4},
       {"v1 without the interface", true, false, nullptr, 7, 2},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      // A new agent for each case, so that neither rows nor the request count carry over.
      TableDevice agent;
      if (c.knowsInterface)
      {
         for (const char *row : ifTableRows)
            agent.add(row);
      }
      if (c.highSpeedRow != nullptr)
         agent.add(c.highSpeedRow);
      if (c.version1)
         agent.answerAsVersion1();
      SnmpDeviceContext agentContext{&agent};
      // Left unset on purpose of the check: the driver must write both states even when the agent
      // knows nothing of the interface, and then they are UNKNOWN. The speed, by contrast, keeps
      // its starting 7.
      InterfaceAdminState adminState;
      InterfaceOperState operState;
      uint64_t speed = 7;
      driver.getInterfaceState(&agentContext, node.get(), nullptr, 1, nullptr, 0, 0, nullptr, &adminState, &operState, &speed);
      EXPECT_EQ(adminState, c.knowsInterface ? IF_ADMIN_STATE_UP : IF_ADMIN_STATE_UNKNOWN);
      EXPECT_EQ(operState, c.knowsInterface ? IF_OPER_STATE_UP : IF_OPER_STATE_UNKNOWN);
      // 10 Gbit/s does not fit the 32-bit ifSpeed, so that value can only have come from
      // ifHighSpeed multiplied by 1,000,000.
      EXPECT_EQ(speed, c.speed);
      EXPECT_EQ(agent.requests(), c.requests);
   }
}
