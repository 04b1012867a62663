// A switch's forwarding-table snapshot: read from the test snmpd's BRIDGE-MIB and Q-BRIDGE-MIB
// tables (sorted, one entry per address, VLANs, owner nodes, port names, the reply and table
// forms), and built from driver entries whose ports must be resolved or whose addresses repeat;
// a table of 10 000 addresses recorded for snmpsim.
#include "fdb-snapshot.h"
#include "topology-fixture.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovtable.h>

#include <string>
#include <vector>

namespace
{
// Builds an entry as a driver would deliver it. An ifIndex of 0 leaves the port for the snapshot
// to resolve, and type 3 is displayed as Dynamic.
ForwardingDatabaseEntry DriverEntry(const MacAddress &mac, uint32_t port, uint32_t ifIndex, uint16_t vlanId)
{
   ForwardingDatabaseEntry entry{};
   entry.bridgePort = port;
   entry.ifIndex = ifIndex;
   entry.macAddr = mac;
   entry.vlanId = vlanId;
   entry.type = 3;
   return entry;
}

// A cell without a value reads as empty text, so the tests can compare it directly, as with the
// NODE_NAME of an address that no node owns.
std::wstring CellOf(const Table &table, int row, const wchar_t *name)
{
   const wchar_t *value = table.getAsString(row, table.getColumnIndex(name));
   return (value != nullptr) ? value : L"";
}

using ForwardingDatabaseTest = SnmpSwitchTest;
} // namespace

TEST_F(ForwardingDatabaseTest, TheSwitchTableIsSortedWithVlansOwnersAndPortNames)
{
   auto host = snmpNode(L"host", NC_IS_SNMP, nullptr);
   // This interface carries the second address in sorted order, which is why element 2 of the
   // message and row 1 of the table name the host as owner.
   addInterface(host, 1, 1)->setMacAddress(Mac(1, 2), true);
   topologyPoll(sw);
   std::shared_ptr<ForwardingDatabase> fdb = sw->getSwitchForwardingDatabase();
   ASSERT_NE(nullptr, fdb);

   // The driver delivers the Q-BRIDGE rows first; the snapshot orders by address.
   std::vector<std::wstring> order;
   for (int i = 0; i < fdb->entries().size(); i++)
      order.push_back(fdb->entries().get(i)->macAddr.toString().cstr());
   EXPECT_EQ(order, (std::vector<std::wstring>{L"02:00:00:00:01:01", L"02:00:00:00:01:02", L"02:00:00:00:01:05", L"02:00:00:00:02:01",
                                               L"02:00:00:00:02:03", L"02:00:00:00:02:06"}));
   bool isStatic = false;
   EXPECT_EQ(2u, fdb->findMacAddress(Mac(1, 2), &isStatic));
   EXPECT_TRUE(isStatic);
   EXPECT_EQ(16u, fdb->findMacAddress(Mac(2, 6), &isStatic));
   EXPECT_TRUE(isStatic);
   // isStatic still holds true from the lookup before, so reading false afterwards proves that the
   // call wrote it.
   EXPECT_EQ(3u, fdb->findMacAddress(Mac(2, 3), &isStatic));
   EXPECT_FALSE(isStatic) << "secure entries are learned, not configured";

   OVCPMessage msg;
   fdb->fillMessage(&msg);
   ASSERT_EQ(6u, msg.getFieldAsUInt32(VID_NUM_ELEMENTS));
   // Each element takes ten field ids, so the second starts at VID_LIST_BASE + 10 and the fifth at
   // VID_LIST_BASE + 40. Within an element, offset 0 is the address, 3 the owner's id, 4 the VLAN,
   // 5 the entry type and 6 the port name.
   const uint32_t second = VID_LIST_BASE + 10;
   EXPECT_EQ(Mac(1, 2), msg.getFieldAsMacAddress(second));
   EXPECT_EQ(2u, msg.getFieldAsUInt32(second + 1));
   EXPECT_EQ(2u, msg.getFieldAsUInt32(second + 2));
   EXPECT_EQ(host->getId(), msg.getFieldAsUInt32(second + 3));
   EXPECT_EQ(1, msg.getFieldAsUInt16(second + 4));
   EXPECT_EQ(5, msg.getFieldAsUInt16(second + 5));
   EXPECT_EQ(std::wstring(L"switch-if2"), std::wstring(msg.getFieldAsString(second + 6, nullptr, 0)));
   const uint32_t fifth = VID_LIST_BASE + 40;
   EXPECT_EQ(10, msg.getFieldAsUInt16(fifth + 4)) << "the Q-BRIDGE filtering database is the VLAN";
   EXPECT_FALSE(msg.isFieldExist(fifth + 7));

   std::shared_ptr<Table> table = fdb->getAsTable();
   ASSERT_EQ(6, table->getNumRows());
   // Table rows follow the same order as the entries, counted from 0: row 4 is 02:00:00:00:02:03,
   // the secure entry, and row 5 is 02:00:00:00:02:06 on interface 16.
   EXPECT_EQ(L"host", CellOf(*table, 1, L"NODE_NAME"));
   EXPECT_EQ(L"", CellOf(*table, 0, L"NODE_NAME"));
   EXPECT_EQ(L"Secure", CellOf(*table, 4, L"TYPE"));
   EXPECT_EQ(L"Other", CellOf(*table, 2, L"TYPE"));
   EXPECT_EQ(L"20", CellOf(*table, 5, L"VLAN"));
   EXPECT_EQ(L"switch-if16", CellOf(*table, 5, L"IF_NAME"));
}

// The first entry of an address wins whatever its VLAN; a port is resolved by the bridge-port
// list when it names the port, else by the switch's own interfaces.
TEST_F(ForwardingDatabaseTest, RepeatedAddressesKeepTheFirstEntryAndPortsAreResolved)
{
   // The list sends bridge port 3 to ifIndex 16, while the switch's own interfaces give 3, so the
   // result tells which of the two was used.
   BridgePort mapped[] = {{3, 16}};
   struct Case
   {
      const char *name;
      std::unique_ptr<StructArray<BridgePort>> bridgePorts;
      uint32_t ifIndexOfPort3;
   };
   // An empty list must act like no list: it does not name the port, so the switch's interfaces
   // decide.
   Case cases[] = {{"no list", nullptr, 3},
                   {"an empty list", std::make_unique<StructArray<BridgePort>>(), 3},
                   {"a list naming the port", std::make_unique<StructArray<BridgePort>>(mapped, 1), 16}};
   for (const Case &c : cases)
   {
      StructArray<ForwardingDatabaseEntry> entries;
      // Five entries give four, because Mac(9, 9) comes twice. Sorted, they are (9, 1), (9, 2),
      // (9, 3) and (9, 9), so index 3 is the repeated address. It must keep VLAN 10 and port 3;
      // had the second entry won, it would show VLAN 20 and port 1.
      entries.add(DriverEntry(Mac(9, 9), 3, 0, 10));
      entries.add(DriverEntry(Mac(9, 9), 1, 0, 20));
      entries.add(DriverEntry(Mac(9, 1), 0, 0, 1));
      entries.add(DriverEntry(Mac(9, 2), 99, 0, 1));
      // The ifIndex is already set here, so port 2 must not be resolved again: the answer stays 7.
      entries.add(DriverEntry(Mac(9, 3), 2, 7, 1));
      ForwardingDatabase fdb(sw->getId(), entries, c.bridgePorts.get());
      ASSERT_EQ(4, fdb.entries().size()) << c.name;
      EXPECT_EQ(c.ifIndexOfPort3, fdb.findMacAddress(Mac(9, 9), nullptr)) << c.name;
      EXPECT_EQ(10, fdb.entries().get(3)->vlanId) << c.name << ": the first VLAN's entry stays";
      EXPECT_EQ(0u, fdb.findMacAddress(Mac(9, 1), nullptr)) << c.name << ": no port";
      EXPECT_EQ(0u, fdb.findMacAddress(Mac(9, 2), nullptr)) << c.name << ": a port nobody knows";
      EXPECT_EQ(7u, fdb.findMacAddress(Mac(9, 3), nullptr)) << c.name << ": the driver's ifIndex stays";
   }
}

TEST_F(ForwardingDatabaseTest, PortQueriesCountTheAddressesLearnedThere)
{
   // Port 2 holds two addresses, ports 1 and 3 one each, and port 16 none, which covers the
   // outcomes of the single-address query.
   std::shared_ptr<ForwardingDatabase> fdb =
       FdbSnapshot(sw->getId(), {{Mac(5, 1), 1, 3}, {Mac(5, 2), 2, 3}, {Mac(6, 5), 2, 3}, {Mac(7, 7), 3, 3}});
   // A marker value that is not in the table. A failed query must leave it alone, and the
   // successful one on port 3 replaces it.
   MacAddress untouched = Mac(0xEE, 0xEE);
   EXPECT_FALSE(fdb->isSingleMacOnPort(2, &untouched));
   EXPECT_EQ(Mac(0xEE, 0xEE), untouched);
   EXPECT_EQ(2, fdb->getMacCountOnPort(2));
   EXPECT_TRUE(fdb->isSingleMacOnPort(3, &untouched));
   EXPECT_EQ(Mac(7, 7), untouched);
   // The address output is optional. A port without addresses gives false, just like a port with
   // several.
   EXPECT_FALSE(fdb->isSingleMacOnPort(16, nullptr));
   EXPECT_EQ(0, fdb->getMacCountOnPort(16));

   // Starts as true so that a stray write of false for the absent address would be noticed.
   bool isStatic = true;
   EXPECT_EQ(0u, fdb->findMacAddress(Mac(8, 8), &isStatic));
   EXPECT_TRUE(isStatic) << "left as it was for an absent address";

   // Mac(5, 1) is 02:00:00:00:05:01 and contains 00 05 in sequence. Mac(6, 5) ends in 00:06:05,
   // where both bytes occur but are separated, so it must not match.
   const uint8_t pattern[] = {0x00, 0x05};
   HashSet<MacAddress> found;
   fdb->findMacAddressByPattern(pattern, sizeof(pattern), &found);
   EXPECT_TRUE(found.contains(Mac(5, 1)));
   EXPECT_TRUE(found.contains(Mac(5, 2)));
   EXPECT_FALSE(found.contains(Mac(6, 5))) << "the bytes must follow each other";
   EXPECT_FALSE(found.contains(Mac(7, 7)));
}

TEST_F(ForwardingDatabaseTest, AMemberPortIsNamedAfterItsEthernetOrAggregatedParent)
{
   struct Case
   {
      uint32_t parentType;
      const wchar_t *name;
   };
   // Only the parent's type changes. With 161 or 6 the member port 3 is shown under the name of
   // its parent, port 16; with 24 it keeps its own name.
   for (const Case &c : {Case{161, L"switch-if16"}, Case{6, L"switch-if16"}, Case{24, L"switch-if3"}})
   {
      ports[16]->setIfType(c.parentType);
      ports[3]->setParentInterfaceId(ports[16]->getId());
      EXPECT_EQ(std::wstring(c.name), ForwardingDatabase::interfaceIndexToName(sw, 3).cstr()) << c.parentType;
   }
   // An index that no interface has, or a call without a node, falls back to the number in
   // brackets.
   EXPECT_EQ(std::wstring(L"[42]"), ForwardingDatabase::interfaceIndexToName(sw, 42).cstr());
   EXPECT_EQ(std::wstring(L"[3]"), ForwardingDatabase::interfaceIndexToName(nullptr, 3).cstr());
}

TEST_F(ForwardingDatabaseTest, EntryTypesOutsideTheBridgeMibDisplayAsUnknown)
{
   // The position in the list is the type number, so 0, 2, 4 and 7 are the values expected to have
   // no name of their own.
   const std::vector<std::wstring> names = {L"Unknown", L"Other", L"Unknown", L"Dynamic", L"Unknown", L"Static", L"Secure", L"Unknown"};
   for (uint16_t type = 0; type < names.size(); type++)
      EXPECT_EQ(names[type], ForwardingDatabaseEntryTypeName(type)) << type;
}

TEST_F(ForwardingDatabaseTest, AnEmptySnapshotHasNoElementsRowsOrLines)
{
   std::shared_ptr<ForwardingDatabase> fdb = FdbSnapshot(sw->getId(), {});
   OVCPMessage msg;
   fdb->fillMessage(&msg);
   // The count must be sent even when it is zero, so that a receiver can tell an empty table from
   // a missing answer.
   EXPECT_TRUE(msg.isFieldExist(VID_NUM_ELEMENTS));
   EXPECT_EQ(0u, msg.getFieldAsUInt32(VID_NUM_ELEMENTS));
   EXPECT_FALSE(msg.isFieldExist(VID_LIST_BASE));
   std::shared_ptr<Table> table = fdb->getAsTable();
   // The columns are defined although there are no rows.
   EXPECT_EQ(10, table->getNumColumns());
   EXPECT_EQ(0, table->getNumRows());
   // The show command reads the snapshot held by the switch, so the empty one is installed there
   // first.
   sw->setSwitchForwardingDatabase(fdb);
   std::wstring shown = Show(L"show fdb " + std::to_wstring(sw->getId()));
   EXPECT_EQ(shown, L"\x1b[1mMAC address\x1b[0m       | \x1b[1mIfIndex\x1b[0m | \x1b[1mInterface\x1b[0m            | \x1b[1mPort\x1b[0m | "
                    L"\x1b[1mType\x1b[0m    | \x1b[1mNode\x1b[0m  | \x1b[1mNode name\x1b[0m\n"
                    L"------------------+---------+----------------------+------+-------+-----------------------------\n"
                    L"\n0 entries\n\n");
}

TEST_F(ForwardingDatabaseTest, ATenThousandEntryTableIsReadWholeAndSorted)
{
   NetworkDeviceDriver generic;
   auto big = snmpNode(L"big-switch", NC_IS_SNMP | NC_IS_BRIDGE, &generic);
   big->setSnmpPort(SnmpPeer::get().recordingsPort());
   // The context name selects the recorded table that the simulator on the recordings port
   // replays.
   big->setSnmpSecurityContext(SNMP_SecurityContext("fdb-10000"));
   // Interface indexes are the port number plus 1000, so a port number mistaken for an ifIndex
   // cannot pass the checks below.
   for (uint32_t port = 1; port <= 48; port++)
      addInterface(big, 1000 + port, static_cast<uint8_t>(port))->setBridgePortNumber(port);
   topologyPoll(big);
   std::shared_ptr<ForwardingDatabase> fdb = big->getSwitchForwardingDatabase();
   ASSERT_NE(nullptr, fdb);
   ASSERT_EQ(10000, fdb->entries().size());
   for (int i = 0; i < fdb->entries().size(); i++)
   {
      const ForwardingDatabaseEntry *entry = fdb->entries().get(i);
      // The recorded addresses carry their position in the last three bytes, so matching each
      // index proves order and completeness together. For i = 9999, which is 0x270F, the address
      // is 02:f0:00:00:27:0f, the port is 9999 % 48 + 1 = 16 and the ifIndex is 1016.
      uint8_t expected[6] = {0x02, 0xf0, 0, static_cast<uint8_t>(i >> 16), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
      ASSERT_EQ(MacAddress(expected, 6), entry->macAddr) << i;
      ASSERT_EQ(static_cast<uint32_t>(i % 48 + 1), entry->bridgePort) << i;
      ASSERT_EQ(1000 + entry->bridgePort, entry->ifIndex) << i;
   }
}
