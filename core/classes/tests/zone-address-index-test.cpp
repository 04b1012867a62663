// A zone's own address indexes with zoning on, filled as the store inserts
// and removes objects: what is never indexed, an address that moved to
// another interface, the same address in two zones, the exchange of the
// indexes and the console's dump of them.
#include "capturing-console.h"
#include "lookup-tree.h"

#include <ovcore-classes-interface.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-classes-zone.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-server-console.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

namespace
{
class ZoneAddressIndexTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // The flag comes before the insertions and the zone before the node, because an address is
      // indexed as its object is inserted, in the zone with the object's UIN.
      SetServerFlag(AF_ENABLE_ZONING);
      zone = Insert(std::make_shared<Zone>(3, L"plant"));
      node = Insert(std::make_shared<Node>(L"plc", Address(L"10.3.0.1"), 3));
   }
   void TearDown() override { ResetObjectStore(); }

   // The addresses are added before the insertion, so it is the insertion that indexes them. An
   // empty list gives an interface without an index entry.
   std::shared_ptr<Interface> interfaceWith(const wchar_t *name, std::initializer_list<const wchar_t *> addresses)
   {
      auto iface = std::make_shared<Interface>(name, node->getId(), 3);
      for (const wchar_t *address : addresses)
         iface->addIpAddress(Address(address));
      return Insert(iface);
   }

   std::shared_ptr<Zone> zone;
   std::shared_ptr<Node> node;
};

// Builds a line as the console prints it: the address padded to 40 characters, the object id
// right-aligned in 7, then the name.
std::wstring IndexLine(const wchar_t *address, const NetObj &object)
{
   wchar_t line[256];
   swprintf(line, 256, L"%-40ls [%7u] %ls", address, object.getId(), object.getName());
   return line;
}
} // namespace

TEST_F(ZoneAddressIndexTest, LoopbackLinkLocalAndMulticastAddressesAreNeverIndexed)
{
   const wchar_t *unusable[] = {L"127.0.0.5", L"169.254.7.1", L"224.0.0.9", L"239.1.1.1", L"::1", L"fe80::1", L"ff02::1", L"0.0.0.0"};
   for (const wchar_t *address : unusable)
   {
      // The second, ordinary address shows that the interface itself was indexed, so a missing
      // entry for the first is due to that address alone.
      auto iface = interfaceWith(L"odd", {address, L"10.3.0.7"});
      EXPECT_EQ(zone->getInterfaceByAddr(Address(address)), nullptr) << address;
      EXPECT_EQ(zone->getInterfaceByAddr(Address(L"10.3.0.7")), iface) << address;
      NetObjDeleteFromIndexes(*iface);
      EXPECT_EQ(zone->getInterfaceByAddr(Address(L"10.3.0.7")), nullptr) << address;
   }
   auto loopbackNode = Insert(std::make_shared<Node>(L"lo", Address(L"127.0.0.1"), 3));
   EXPECT_EQ(zone->getNodeByAddr(Address(L"127.0.0.1")), nullptr);
}

TEST_F(ZoneAddressIndexTest, AnAddressMovedToAnotherInterfaceStaysWhenTheFirstLeaves)
{
   auto first = interfaceWith(L"eth0", {L"10.3.0.20", L"10.3.0.21"});
   auto second = interfaceWith(L"eth1", {});
   // This interface is already in the store, so adding the address has to update the index at once
   // and take the entry over from the first interface.
   second->addIpAddress(Address(L"10.3.0.20"));
   NetObjDeleteFromIndexes(*first);
   EXPECT_EQ(zone->getInterfaceByAddr(Address(L"10.3.0.20")), second);
   // The first interface still held this address alone, so its entry leaves with it.
   EXPECT_EQ(zone->getInterfaceByAddr(Address(L"10.3.0.21")), nullptr);
}

TEST_F(ZoneAddressIndexTest, OneAddressInTwoZonesIsFoundInEach)
{
   Insert(std::make_shared<Zone>(4, L"office"));
   // The same address as the fixture's node in zone 3.
   auto other = Insert(std::make_shared<Node>(L"printer", Address(L"10.3.0.1"), 4));
   EXPECT_EQ(FindNodeByIP(3, Address(L"10.3.0.1")), node);
   EXPECT_EQ(FindNodeByIP(4, Address(L"10.3.0.1")), other);
}

TEST_F(ZoneAddressIndexTest, AReplacingZoneTakesOverTheIndexes)
{
   auto subnet = Insert(std::make_shared<Subnet>(L"lan", Address(L"10.3.0.0", 24), 3));
   // Never inserted in the store, so whatever it finds can only come from the indexes it takes
   // over.
   Zone replacement(3, L"plant");
   replacement.takeAddressIndexes(zone.get());
   EXPECT_EQ(replacement.getNodeByAddr(Address(L"10.3.0.1")), node);
   EXPECT_EQ(replacement.getSubnetByAddr(Address(L"10.3.0.0")), subnet);
   // The indexes are moved, not copied: the old zone finds nothing afterwards.
   EXPECT_EQ(zone->getNodeByAddr(Address(L"10.3.0.1")), nullptr);
}

TEST_F(ZoneAddressIndexTest, TheConsoleListsTheIndexOfTheZoneAskedFor)
{
   auto iface = interfaceWith(L"eth0", {L"10.3.0.30"});
   struct Case
   {
      const wchar_t *command;
      std::wstring expected;
   };
   const Case cases[] = {
       {L"show index nodeaddr zone 3", IndexLine(L"10.3.0.1", *node)},
       {L"show index interface zone 3", IndexLine(L"10.3.0.30", *iface)},
       {L"show index nodeaddr zone 77", L"ERROR: Invalid zone UIN"},
   };
   for (const Case &each : cases)
   {
      // A new console for each case, so output of an earlier command cannot satisfy the search.
      CapturingConsole console;
      ProcessConsoleCommand(each.command, &console);
      EXPECT_NE(console.output.find(each.expected), std::wstring::npos) << testing::PrintToString(console.output);
   }
}

// Two objects held one address; the one that leaves it takes only its own
// entry, in a zone's index and in the global one alike.
TEST_F(ZoneAddressIndexTest, AnObjectLeavingAnAddressKeepsTheOneThatHoldsItNow)
{
   // Both ways of leaving an address, removal and re-addressing, are tried with zoning on and off.
   struct
   {
      const char *name;
      bool zoning;
      bool readdress;
   } cases[] = {
       {"removed, zoning on", true, false},
       {"re-addressed, zoning on", true, true},
       {"removed, zoning off", false, false},
       {"re-addressed, zoning off", false, true},
   };
   int n = 0;
   for (const auto &c : cases)
   {
      SetServerFlag(AF_ENABLE_ZONING, c.zoning);
      std::wstring shared = L"10.3.1." + std::to_wstring(++n);
      std::wstring moved = L"10.3.2." + std::to_wstring(n);
      auto earlier = Insert(std::make_shared<Node>(L"earlier", Address(shared.c_str()), 3));
      auto later = Insert(std::make_shared<Node>(L"later", Address(shared.c_str()), 3));
      // The object inserted last holds the entry, while the earlier one still has the address
      // among its own data.
      ASSERT_EQ(FindNodeByIP(3, Address(shared.c_str())), later) << c.name;
      auto oldInterface = interfaceWith(L"old", {shared.c_str()});
      auto newInterface = interfaceWith(L"new", {shared.c_str()});
      if (c.readdress)
      {
         // Leaving the shared address must not erase an entry that now points to the later object,
         // and the new address must be indexed.
         earlier->setPrimaryIPAddress(Address(moved.c_str()));
         oldInterface->setIpAddress(Address(moved.c_str()));
         EXPECT_EQ(FindNodeByIP(3, Address(moved.c_str())), earlier) << c.name;
      }
      else
      {
         NetObjDeleteFromIndexes(*earlier);
         NetObjDeleteFromIndexes(*oldInterface);
      }
      // An entry may be removed only while it still points to the object that leaves. Removing by
      // address alone would lose the later node and the new interface here.
      EXPECT_EQ(FindNodeByIP(3, Address(shared.c_str())), later) << c.name;
      EXPECT_EQ(FindInterfaceByIP(3, Address(shared.c_str())), newInterface) << c.name;
   }
}
