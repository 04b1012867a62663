// The MAC address database: registration through object insertion, an
// address change and deletion; the order of objects under one address;
// the duplicate event across nodes, posted once the lock is free; the
// addresses never stored.
#include "lookup-tree.h"
#include "wait-for-events.h"

#include <ovcore-classes-interface.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-duplicate-mac.h>
#include <ovcore-events-event.h>
#include <ovcore-objects.h>
#include <ovcore-classes-macdb.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
MacAddress Mac(std::vector<uint8_t> bytes)
{
   return MacAddress(bytes.data(), bytes.size());
}

const MacAddress SHARED = Mac({0x02, 0x10, 0x00, 0x00, 0x00, 0x01});

class MacDatabase : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      Insert(std::make_shared<Zone>(0, L"default"));
      SetMacDbDuplicateReporter(PostDuplicateMacEvent);
      DropQueuedEvents();
   }
   void TearDown() override
   {
      ClearServerFlag(AF_SERVER_INITIALIZED);
      ResetObjectStore();
   }

   std::shared_ptr<Node> node(const wchar_t *name)
   {
      return Insert(std::make_shared<Node>(name, InetAddress(), 0));
   }

   // The interface is linked to its node before it is inserted, as the
   // configuration poll does, so that its registration knows the node.
   std::shared_ptr<Interface> addInterface(const std::shared_ptr<Node> &owner, const wchar_t *name, const MacAddress &mac)
   {
      auto iface = std::make_shared<Interface>(name, name, name, 1, InetAddressList(), 6, 0);
      iface->setMacAddress(mac, false);
      NetObj::linkObjects(owner, iface);
      return Insert(iface);
   }
};

TEST_F(MacDatabase, FollowsInsertionAddressChangeAndDeletion)
{
   std::shared_ptr<Interface> iface = addInterface(node(L"a"), L"eth0", SHARED);
   EXPECT_EQ(MacDbFind(SHARED), iface);
   EXPECT_EQ(MacDbFind(SHARED.value()), iface);

   MacAddress moved = Mac({0x02, 0x10, 0x00, 0x00, 0x00, 0x02});
   iface->setMacAddress(moved, true);
   EXPECT_EQ(MacDbFind(SHARED), nullptr) << "the old address is left";
   EXPECT_EQ(MacDbFind(moved), iface);

   MacDbAddInterface(iface);
   NetObjDeleteFromIndexes(*iface);
   EXPECT_EQ(MacDbFind(moved), nullptr) << "registered twice, kept once, so one removal clears it";
}

TEST_F(MacDatabase, TheLastRegisteredObjectAnswersUntilItIsRemoved)
{
   auto first = Insert(std::make_shared<Interface>(L"first", L"first", L"first", 1, InetAddressList(), 6, 0));
   auto second = Insert(std::make_shared<Interface>(L"second", L"second", L"second", 2, InetAddressList(), 6, 0));
   MacDbAddObject(SHARED, first);
   MacDbAddObject(SHARED, second);
   EXPECT_EQ(MacDbFind(SHARED), second);
   MacDbRemoveObject(SHARED, 12345678);
   EXPECT_EQ(MacDbFind(SHARED), second) << "an object not in the list changes nothing";
   MacDbRemoveObject(SHARED, second->getId());
   EXPECT_EQ(MacDbFind(SHARED), first);
   MacDbRemoveObject(SHARED, first->getId());
   EXPECT_EQ(MacDbFind(SHARED), nullptr);
}

TEST_F(MacDatabase, AnAddressOnAnotherNodePostsOneEventNamingEveryInterface)
{
   SetServerFlag(AF_SERVER_INITIALIZED);
   std::shared_ptr<Node> a = node(L"a");
   addInterface(a, L"eth0", SHARED);
   addInterface(a, L"eth1", SHARED);
   EXPECT_TRUE(WaitForEvents(1, 200).empty()) << "interfaces of one node may share an address";

   std::shared_ptr<Node> b = node(L"b");
   std::shared_ptr<Interface> third = addInterface(b, L"eth9", SHARED);
   std::vector<std::unique_ptr<Event>> events = WaitForEvents(1);
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(events[0]->getCode(), static_cast<uint32_t>(SYS_DUPLICATE_MAC_ADDRESS));
   EXPECT_EQ(events[0]->getSourceId(), b->getId());
   EXPECT_EQ(EventParameter(*events[0], L"macAddress"), L"02:10:00:00:00:01");
   EXPECT_EQ(EventParameter(*events[0], L"listOfInterfaces"), L"a/eth0, a/eth1, b/eth9");
   EXPECT_EQ(MacDbFind(SHARED), third);
}

// A reporter that looks the address up again would wait for ever on a lock
// still held for the addition.
std::shared_ptr<NetObj> s_seenByReporter;
void LookUpAgain(uint32_t, const MacAddress &address, const wchar_t *)
{
   s_seenByReporter = MacDbFind(address);
}

TEST_F(MacDatabase, TheDuplicateIsReportedAfterTheLockIsReleased)
{
   SetServerFlag(AF_SERVER_INITIALIZED);
   SetMacDbDuplicateReporter(LookUpAgain);
   addInterface(node(L"a"), L"eth0", SHARED);
   std::shared_ptr<Interface> other = addInterface(node(L"b"), L"eth0", SHARED);
   EXPECT_EQ(s_seenByReporter, other);
   s_seenByReporter.reset();
}

TEST_F(MacDatabase, NoEventBeforeTheServerIsActive)
{
   addInterface(node(L"a"), L"eth0", SHARED);
   addInterface(node(L"b"), L"eth0", SHARED);
   EXPECT_TRUE(WaitForEvents(1, 200).empty());
}

TEST_F(MacDatabase, VirtualRouterGroupAndMalformedAddressesAreNeverStored)
{
   struct Case
   {
      const char *what;
      MacAddress address;
      bool stored;
   };
   const Case cases[] = {
       {"VRRP", Mac({0x00, 0x00, 0x5E, 0x00, 0x01, 0x0A}), false},
       {"HSRP version 1", Mac({0x00, 0x00, 0x0C, 0x07, 0xAC, 0x01}), false},
       {"HSRP version 2, first", Mac({0x00, 0x00, 0x0C, 0x9F, 0xF0, 0x00}), false},
       {"HSRP version 2, last", Mac({0x00, 0x00, 0x0C, 0x9F, 0xFF, 0xFF}), false},
       {"GLBP, first", Mac({0x00, 0x05, 0x73, 0xA0, 0x00, 0x00}), false},
       {"GLBP, last", Mac({0x00, 0x05, 0x73, 0xA0, 0x0F, 0xFF}), false},
       {"group", Mac({0x01, 0x00, 0x5E, 0x00, 0x00, 0x01}), false},
       {"broadcast", Mac({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), false},
       {"all zero", Mac({0, 0, 0, 0, 0, 0}), false},
       {"8 bytes", Mac({0x02, 0, 0, 0, 0, 1, 2, 3}), false},
       {"just below HSRP version 2", Mac({0x00, 0x00, 0x0C, 0x9F, 0xEF, 0xFF}), true},
       {"just above GLBP", Mac({0x00, 0x05, 0x73, 0xA0, 0x10, 0x00}), true},
       {"VRRP for IPv6", Mac({0x00, 0x00, 0x5E, 0x00, 0x02, 0x0A}), true},
   };
   auto object = Insert(std::make_shared<Interface>(L"x", L"x", L"x", 1, InetAddressList(), 6, 0));
   for (const Case &c : cases)
   {
      MacDbAddObject(c.address, object);
      EXPECT_EQ(MacDbFind(c.address) != nullptr, c.stored) << c.what;
      MacDbRemoveObject(c.address, object->getId());
   }
}
} // namespace
