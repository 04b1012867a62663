// The generic driver's interfaces against the test snmpd, compared with what snmpwalk shows:
// names, types, addresses and speeds, interface states, index suffixes and a silent device.
#include "ndd-test-fixture.h"

#include <ovsnmp-codes.h>

#include <regex>
#include <set>
#include <sstream>
#include <vector>

namespace
{
// The test snmpd shows this host's interfaces, among them the host ends of
// other tests' namespaces ("ov", a letter, "h", a process id), which come
// and go between one read and the next: no comparison counts them.
bool IsPassingTestLink(const std::string &name)
{
   // Static, so the expression is compiled once and not for each interface.
   static const std::regex pattern("ov[a-z]h[0-9]+");
   // The whole name has to match: ovah123 is passed over, ovah123x is compared like other
   // interfaces.
   return std::regex_match(name, pattern);
}

// Empty parts are skipped because numeric OIDs from snmpwalk start with a dot, and stoul throws on
// an empty string.
std::vector<uint32_t> Elements(const std::string &dotted)
{
   std::vector<uint32_t> elements;
   std::stringstream in(dotted);
   std::string part;
   while (std::getline(in, part, '.'))
      if (!part.empty())
         elements.push_back(static_cast<uint32_t>(std::stoul(part)));
   return elements;
}

// Builds the same form as AddressesOf in the fixture, so the expected and the read sets can be
// compared directly.
std::string AddressText(const InetAddress &address, int bits)
{
   return Narrow(address.toString().cstr()) + "/" + std::to_string(bits);
}

int MaskBits(const std::string &mask)
{
   int bits = 0;
   for (uint32_t byte : Elements(mask))
      bits += __builtin_popcount(byte);
   return bits;
}

// ipAddressTable index: type, length, address bytes.
InetAddress AddressOfIndex(const std::vector<uint32_t> &index)
{
   uint8_t bytes[16] = {};
   // Type 1 is IPv4 with four bytes. The address starts at element 2, after type and length, so
   // 1.4.192.0.2.1 gives 192.0.2.1.
   size_t count = (index[0] == 1) ? 4 : 16;
   for (size_t i = 0; i < count; i++)
      bytes[i] = static_cast<uint8_t>(index[2 + i]);
   if (count == 4)
      return InetAddress(static_cast<uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]);
   return InetAddress(bytes);
}

// Addresses per ifIndex as snmpwalk shows ipAddrTable, then the unicast rows
// of ipAddressTable that ipAddrTable did not already give.
std::map<uint32_t, std::set<std::string>> ExpectedAddresses(bool withIpAddressTable)
{
   std::map<uint32_t, std::set<std::string>> expected;
   // Holds the addresses without their prefix length, so that a row of the second table is
   // recognised as a repeat by address alone.
   std::map<uint32_t, std::set<std::string>> plain;
   auto ifIndexes = Snmpwalk("1.3.6.1.2.1.4.20.1.2");
   auto masks = Snmpwalk("1.3.6.1.2.1.4.20.1.3");
   for (const auto &[address, ifIndex] : ifIndexes)
   {
      // Both columns have the address as their index suffix, which is why the mask can be looked
      // up with the key of the ifIndex row.
      expected[std::stoul(ifIndex)].insert(address + "/" + std::to_string(MaskBits(masks[address])));
      plain[std::stoul(ifIndex)].insert(address);
   }
   if (!withIpAddressTable)
      return expected;

   auto types = Snmpwalk("1.3.6.1.2.1.4.34.1.4");
   auto prefixes = Snmpwalk("1.3.6.1.2.1.4.34.1.5");
   for (const auto &[index, ifIndex] : Snmpwalk("1.3.6.1.2.1.4.34.1.3"))
   {
      InetAddress address = AddressOfIndex(Elements(index));
      uint32_t i = std::stoul(ifIndex);
      if (types[index] != "1" || plain[i].count(Narrow(address.toString().cstr())) != 0)
         continue;
      const std::string &prefix = prefixes[index];
      // The prefix column points to a row of the prefix table, whose index ends with the prefix
      // length: a pointer ending in .192.0.2.0.24 gives 24. The 19 characters compared are that
      // table's OID; a pointer to anywhere else means no known prefix and counts as 0.
      int bits = (prefix.compare(0, 19, ".1.3.6.1.2.1.4.32.1") == 0) ? static_cast<int>(Elements(prefix).back()) : 0;
      expected[i].insert(AddressText(address, bits));
   }
   return expected;
}

// Gives the form of snmpwalk's hex output. An all-zero address becomes empty text, to match an
// interface that shows no hardware address, such as the loopback.
std::string MacText(const uint8_t *mac)
{
   char text[32] = "";
   if (std::any_of(mac, mac + 6, [](uint8_t b) { return b != 0; }))
      snprintf(text, sizeof(text), "%02X %02X %02X %02X %02X %02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
   return text;
}

uint64_t ExpectedSpeed(const std::string &ifIndex)
{
   // ifHighSpeed counts in Mbit/s and ifSpeed in bit/s. The 32-bit ifSpeed cannot go above
   // 4294967295, so fast links need the other column: 10000 gives 10000000000, while 1000 is below
   // the limit of 2000 and ifSpeed is used.
   uint64_t highSpeed = std::stoull(Snmpwalk("1.3.6.1.2.1.31.1.1.1.15")[ifIndex]);
   return (highSpeed >= 2000) ? highSpeed * 1000000 : std::stoull(Snmpwalk("1.3.6.1.2.1.2.2.1.5")[ifIndex]);
}
} // namespace

using InterfacesTest = GenericDriverTest;

TEST_F(InterfacesTest, InterfacesMatchWhatSnmpwalkShows)
{
   for (bool useIfXTable : {true, false})
   {
      SCOPED_TRACE(useIfXTable ? "useIfXTable" : "ifTable only");
      std::unique_ptr<InterfaceList> ifList(driver.getInterfaces(context.get(), node.get(), nullptr, useIfXTable));
      ASSERT_NE(nullptr, ifList);

      auto descriptions = Snmpwalk("1.3.6.1.2.1.2.2.1.2");
      auto names = Snmpwalk("1.3.6.1.2.1.31.1.1.1.1");
      auto types = Snmpwalk("1.3.6.1.2.1.2.2.1.3");
      auto mtus = Snmpwalk("1.3.6.1.2.1.2.2.1.4");
      auto macs = Snmpwalk("1.3.6.1.2.1.2.2.1.6", "-Ox");
      auto addresses = ExpectedAddresses(true);
      // The loop over ifList cannot notice an interface that the driver left out. Counting the
      // lasting ones in the walk and comparing the totals at the end does.
      size_t lasting = 0;
      for (const auto &[index, description] : descriptions)
         lasting += IsPassingTestLink(description) ? 0 : 1;
      size_t compared = 0;
      for (int i = 0; i < ifList->size(); i++)
      {
         const InterfaceInfo *iface = ifList->get(i);
         if (IsPassingTestLink(Narrow(iface->description)))
            continue;
         compared++;
         std::string index = std::to_string(iface->index);
         SCOPED_TRACE(index);
         EXPECT_EQ(descriptions[index], Narrow(iface->description));
         // With ifXTable the name comes from ifName; without it the description serves as the
         // name.
         EXPECT_EQ(useIfXTable ? names[index] : descriptions[index], Narrow(iface->name));
         EXPECT_EQ(types[index], std::to_string(iface->type));
         EXPECT_EQ(mtus[index], std::to_string(iface->mtu));
         EXPECT_EQ(macs[index], MacText(iface->macAddr));
         EXPECT_EQ(ExpectedSpeed(index), iface->speed);
         EXPECT_EQ(addresses[iface->index], AddressesOf(*iface));
      }
      EXPECT_EQ(lasting, compared);
   }
}

TEST_F(InterfacesTest, IgnoredIpAddressTableLeavesOnlyIpAddrTableAddresses)
{
   // The node belongs to this test's fixture, so the attribute does not carry over to other tests.
   node->setCustomAttribute(L"snmp.ignore.ipAddressTable", SharedString(L"true"), 0, StateChange::IGNORE);
   std::unique_ptr<InterfaceList> ifList(driver.getInterfaces(context.get(), node.get(), nullptr, true));
   ASSERT_NE(nullptr, ifList);
   auto addresses = ExpectedAddresses(false);
   for (int i = 0; i < ifList->size(); i++)
   {
      if (!IsPassingTestLink(Narrow(ifList->get(i)->description)))
         EXPECT_EQ(addresses[ifList->get(i)->index], AddressesOf(*ifList->get(i))) << ifList->get(i)->index;
   }
}

TEST_F(InterfacesTest, InterfaceStateFollowsIfTable)
{
   auto admin = Snmpwalk("1.3.6.1.2.1.2.2.1.7");
   auto oper = Snmpwalk("1.3.6.1.2.1.2.2.1.8");
   auto descriptions = Snmpwalk("1.3.6.1.2.1.2.2.1.2");
   ASSERT_FALSE(admin.empty());
   for (const auto &[index, adminStatus] : admin)
   {
      if (IsPassingTestLink(descriptions[index]))
         continue;
      SCOPED_TRACE(index);
      InterfaceAdminState adminState;
      InterfaceOperState operState;
      uint64_t speed = 0;
      driver.getInterfaceState(context.get(), node.get(), nullptr, std::stoul(index), nullptr, 0, 0, nullptr, &adminState, &operState,
                               &speed);
      EXPECT_EQ(std::stoi(adminStatus), static_cast<int>(adminState));
      // An interface that is administratively down (2) is expected to be operationally down,
      // whatever ifOperStatus says.
      int expectedOper = (adminStatus == "2") ? 2 : std::stoi(oper[index]);
      // Status 7, lowerLayerDown, is reported as plain down (2).
      EXPECT_EQ(expectedOper == 7 ? 2 : expectedOper, static_cast<int>(operState));
      // Speed is reported only for an interface that is up; otherwise it keeps the 0 it was set to
      // above.
      EXPECT_EQ(operState == IF_OPER_STATE_UP ? ExpectedSpeed(index) : 0, speed);
   }
}

TEST_F(InterfacesTest, StateOfUnknownInterfaceIsUnknown)
{
   // Both states start as up, so the test passes only if the driver really writes the unknown
   // values.
   InterfaceAdminState adminState = IF_ADMIN_STATE_UP;
   InterfaceOperState operState = IF_OPER_STATE_UP;
   uint64_t speed = 0;
   driver.getInterfaceState(context.get(), node.get(), nullptr, 99999, nullptr, 0, 0, nullptr, &adminState, &operState, &speed);
   EXPECT_EQ(IF_ADMIN_STATE_UNKNOWN, adminState);
   EXPECT_EQ(IF_OPER_STATE_UNKNOWN, operState);
}

TEST_F(InterfacesTest, SpeedUsesSuffixInsteadOfIndex)
{
   uint32_t suffix[] = {1};
   uint64_t bySuffix = 0, byIndex = 0;
   // No interface has index 99999, so success here proves that the row was chosen by the suffix
   // {1} and that the index was ignored.
   ASSERT_TRUE(NetworkDeviceDriver::getInterfaceSpeed(transport.get(), 99999, 1, suffix, &bySuffix));
   ASSERT_TRUE(NetworkDeviceDriver::getInterfaceSpeed(transport.get(), 1, 0, nullptr, &byIndex));
   EXPECT_EQ(ExpectedSpeed("1"), bySuffix);
   EXPECT_EQ(byIndex, bySuffix);
   // A marker value: a failed read has to leave the caller's variable as it was.
   uint64_t untouched = 77;
   EXPECT_FALSE(NetworkDeviceDriver::getInterfaceSpeed(transport.get(), 99999, 0, nullptr, &untouched));
   EXPECT_EQ(77u, untouched);
}

TEST_F(InterfacesTest, DeviceThatDoesNotAnswerGivesNoList)
{
   // An agent does not answer an unknown community, so the read ends by timeout. A short timeout
   // without retries keeps that wait small.
   SnmpSetDefaultTimeout(200);
   SnmpSetDefaultRetryCount(0);
   auto silent = SnmpPeer::get().community(SNMP_VERSION_2C, "not-a-community");
   SnmpDeviceContext silentContext(silent.get());
   EXPECT_EQ(nullptr, driver.getInterfaces(&silentContext, node.get(), nullptr, true));
   // The defaults are shared by the whole process and have to be put back for later tests. The
   // check above is an EXPECT, which does not return early, so these lines run even when it fails.
   SnmpSetDefaultTimeout(SNMP_DEFAULT_TIMEOUT);
   SnmpSetDefaultRetryCount(SNMP_DEFAULT_RETRY_COUNT);
}
