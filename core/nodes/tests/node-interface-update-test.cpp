// The interface update against the lists a device driver reports, one
// scenario per row: the node's children and the events afterwards.
#include "lookup-tree.h"
#include "snmp-peer.h"
#include "test-agent.h"
#include "wait-for-events.h"

#include <ovcore-classes-interface.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-event.h>
#include <ovcore-objects.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>
#include <ovsl-library.h>
#include <ovsrvflags.h>
#include <ovsnmp.h>
#include <ovsrv-component.h>
#include <ovsrvndd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// What a device reports of one interface.
struct Reported
{
   uint32_t index;
   const wchar_t *name;
   const wchar_t *address;  // with its mask bits after the slash; null none
   uint8_t lastMacByte = 0; // 0: the device reports no MAC address
   uint32_t parentIndex = 0;
};

class ScriptedDriver : public NetworkDeviceDriver
{
 public:
   // Null: the device gives no list.
   std::unique_ptr<std::vector<Reported>> reported;

   InterfaceList *getInterfaces(DeviceContext *, NObject *, DriverData *, bool) override
   {
      if (reported == nullptr)
         return nullptr;
      auto list = new InterfaceList();
      for (const Reported &r : *reported)
      {
         auto info = new InterfaceInfo(r.index);
         wcscpy(info->name, r.name);
         wcscpy(info->description, r.name);
         info->type = 6;
         if (r.address != nullptr)
            info->ipAddrList.add(ParseWithMask(r.address));
         if (r.lastMacByte != 0)
         {
            const uint8_t mac[6] = {0x02, 0, 0, 0, 0, r.lastMacByte};
            memcpy(info->macAddr, mac, 6);
         }
         info->parentIndex = r.parentIndex;
         list->add(info);
      }
      return list;
   }

   static InetAddress ParseWithMask(const wchar_t *text)
   {
      std::wstring s(text);
      size_t slash = s.find(L'/');
      return Address(s.substr(0, slash).c_str(), std::stoi(s.substr(slash + 1)));
   }
};

class InterfaceUpdate : public testing::Test
{
 public:
   // The update makes an SNMP transport before it asks the driver. Through
   // the test agent on loopback as the node's SNMP proxy it needs no route
   // to the node's address, which the machine may lack; the scripted driver
   // sends nothing over it.
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      InitObjects();
      ASSERT_TRUE(agent.start());
      auto proxy = Insert(std::make_shared<Node>(L"proxy", InetAddress::LOOPBACK, 0));
      proxy->setCapabilities(NC_IS_NATIVE_AGENT);
      proxy->setAgentPort(agent.port());
      node = Insert(std::make_shared<Node>(L"host", Address(L"10.5.0.9"), 0));
      node->setCapabilities(NC_IS_SNMP);
      node->setProxy(ProxyKind::SNMP, proxy->getId());
      node->setDriver(&driver);
   }
   void TearDown() override
   {
      node.reset();
      ResetObjectStore();
      agent.stop();
   }

   std::shared_ptr<Interface> child(uint32_t index, const wchar_t *name, const wchar_t *address = nullptr, bool manual = false,
                                    uint8_t lastMacByte = 0)
   {
      InterfaceInfo info(index);
      wcscpy(info.name, name);
      info.type = 6;
      if (address != nullptr)
         info.ipAddrList.add(ScriptedDriver::ParseWithMask(address));
      if (lastMacByte != 0)
      {
         const uint8_t mac[6] = {0x02, 0, 0, 0, 0, lastMacByte};
         memcpy(info.macAddr, mac, 6);
      }
      return node->createNewInterface(&info, manual, false);
   }

   std::multiset<std::wstring> children() const
   {
      std::multiset<std::wstring> result;
      std::unique_ptr<SharedObjectArray<NetObj>> list(node->getChildren(OBJECT_INTERFACE));
      for (int i = 0; i < list->size(); i++)
         result.insert(std::to_wstring(static_cast<Interface *>(list->get(i))->getIfIndex()) + L":" + list->get(i)->getName());
      return result;
   }

   static std::multiset<uint32_t> queuedEventCodes()
   {
      std::multiset<uint32_t> codes;
      for (Event *event = g_eventQueue.get(); event != nullptr; event = g_eventQueue.get())
      {
         codes.insert(event->getCode());
         delete event;
      }
      return codes;
   }

   TestAgent agent;
   ScriptedDriver driver;
   std::shared_ptr<Node> node;
};

TEST_F(InterfaceUpdate, EachScenarioLeavesItsChildrenAndEvents)
{
   using Setup = std::function<void(InterfaceUpdate &)>;
   struct Case
   {
      const char *what;
      Setup setup;
      std::unique_ptr<std::vector<Reported>> reported;
      std::multiset<std::wstring> children;
      std::multiset<uint32_t> events;
      bool result;
   };
   auto list = [](std::vector<Reported> entries) { return std::make_unique<std::vector<Reported>>(std::move(entries)); };
   Case cases[] = {
       {"no entry matches: all go, all come",
        [](InterfaceUpdate &t)
        {
           t.child(1, L"eth1");
           t.child(2, L"eth2");
        },
        list({{5, L"eth5", nullptr}, {6, L"eth6", nullptr}}),
        {L"5:eth5", L"6:eth6"},
        {SYS_IF_DELETED, SYS_IF_DELETED, SYS_IF_ADDED, SYS_IF_ADDED},
        true},
       {"a manual interface stays",
        [](InterfaceUpdate &t)
        {
           t.child(1, L"eth1");
           t.child(3, L"mine", nullptr, true);
        },
        list({{7, L"eth7", nullptr}}),
        {L"3:mine", L"7:eth7"},
        {SYS_IF_DELETED, SYS_IF_ADDED},
        true},
       {"two entries with one index update one interface",
        [](InterfaceUpdate &t) { t.child(1, L"eth1"); },
        list({{1, L"first", nullptr}, {1, L"second", nullptr}}),
        {L"1:second"},
        {},
        false},
       {"a zero MAC keeps the stored one, another one changes it",
        [](InterfaceUpdate &t)
        {
           t.child(1, L"eth1", nullptr, false, 0x11);
           t.child(2, L"eth2", nullptr, false, 0x22);
        },
        list({{1, L"eth1", nullptr, 0}, {2, L"eth2", nullptr, 0x23}}),
        {L"1:eth1", L"2:eth2"},
        {SYS_IF_MAC_CHANGED},
        false},
       {"addresses: a mask 0 takes its subnet's, a new one without subnet keeps 0",
        [](InterfaceUpdate &t) { t.child(1, L"eth1", L"10.5.0.20/24"); },
        list({{1, L"eth1", L"10.5.0.20/0"}, {1, L"eth1", L"10.6.0.1/0"}}),
        {L"1:eth1"},
        // The second entry drops 10.5.0.20 again.
        {SYS_IF_IPADDR_ADDED, SYS_IF_IPADDR_DELETED},
        false},
       {"the fake interface goes when a list comes, also for index 1",
        [](InterfaceUpdate &t) { t.node->createNewInterface(Address(L"10.5.0.9", 0), MacAddress(static_cast<size_t>(6)), true); },
        list({{1, L"eth1", nullptr}}),
        {L"1:eth1"},
        {SYS_IF_DELETED, SYS_IF_ADDED},
        true},
       {"no list and no interfaces: the fake interface", [](InterfaceUpdate &) {}, nullptr, {L"1:unknown"}, {SYS_IF_ADDED}, false},
       {"three children with one index: the first stays, silently",
        [](InterfaceUpdate &t)
        {
           t.child(4, L"a");
           t.child(4, L"b");
           t.child(4, L"c");
        },
        list({{4, L"a", nullptr}}),
        {L"4:a"},
        {},
        true},
   };
   for (Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      TearDown();
      SetUp();
      c.setup(*this);
      queuedEventCodes();
      driver.reported = std::move(c.reported);
      EXPECT_EQ(node->updateInterfaceConfiguration(0), c.result);
      EXPECT_EQ(children(), c.children);
      std::multiset<uint32_t> events = queuedEventCodes();
      events.erase(SYS_NODE_NORMAL);
      events.erase(SYS_NODE_UNKNOWN);
      EXPECT_EQ(events, c.events);
   }
}

// A reply per poll: "-" no list, "0" an empty one, "1" eth1 alone.
TEST_F(InterfaceUpdate, OnlyAnEmptyListTwiceInARowClearsTheReportedInterfaces)
{
   struct Case
   {
      const char *replies;
      bool recheck;
      std::multiset<std::wstring> children;
   };
   const std::multiset<std::wstring> kept = {L"1:eth1", L"2:eth2", L"3:mine"};
   const Case cases[] = {
       {"-", false, kept},
       {"-", true, kept},
       {"0", false, kept},
       {"0", true, kept},
       {"--", true, kept},
       {"-0", false, kept},
       {"0-0", false, kept},
       {"010", false, {L"1:eth1", L"3:mine"}},
       {"00", false, {L"3:mine"}},
       {"00", true, {L"3:mine"}},
       {"000", false, {L"3:mine"}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(std::string(c.replies) + (c.recheck ? " during a capability recheck" : ""));
      TearDown();
      SetUp();
      child(1, L"eth1");
      child(2, L"eth2");
      child(3, L"mine", nullptr, true);
      if (c.recheck)
         node->setRuntimeFlags(NDF_RECHECK_CAPABILITIES);
      for (const char *reply = c.replies; *reply != 0; reply++)
      {
         if (*reply == '-')
            driver.reported.reset();
         else
            driver.reported = std::make_unique<std::vector<Reported>>(
                (*reply == '1') ? std::vector<Reported>{{1, L"eth1", nullptr}} : std::vector<Reported>{});
         node->updateInterfaceConfiguration(0);
      }
      EXPECT_EQ(children(), c.children);
   }
}

TEST_F(InterfaceUpdate, AConfirmedEmptyListThatLeavesNothingMakesTheFakeInterface)
{
   child(1, L"eth1");
   driver.reported = std::make_unique<std::vector<Reported>>();
   EXPECT_FALSE(node->updateInterfaceConfiguration(0));
   queuedEventCodes();
   EXPECT_TRUE(node->updateInterfaceConfiguration(0));
   EXPECT_EQ(children(), (std::multiset<std::wstring>{L"1:unknown"}));
   std::multiset<uint32_t> events = queuedEventCodes();
   EXPECT_EQ(events.count(SYS_IF_DELETED), 1u);
   EXPECT_EQ(events.count(SYS_IF_ADDED), 1u);
}

TEST_F(InterfaceUpdate, NoFakeInterfaceForAnUnusablePrimaryAddress)
{
   for (const wchar_t *primary : {L"127.0.0.1", L"0.0.0.0", L"169.254.1.1"})
   {
      node->setPrimaryIPAddress(Address(primary));
      node->updateInterfaceConfiguration(0);
      EXPECT_TRUE(children().empty()) << primary;
   }
}

TEST_F(InterfaceUpdate, SubInterfacesPointAtTheirParentAndLoseIt)
{
   driver.reported = std::make_unique<std::vector<Reported>>(std::vector<Reported>{{1, L"eth1", nullptr}, {2, L"eth1.7", nullptr, 0, 1}});
   node->updateInterfaceConfiguration(0);
   std::shared_ptr<Interface> parent = node->findInterfaceByIndex(1);
   std::shared_ptr<Interface> sub = node->findInterfaceByIndex(2);
   ASSERT_NE(sub, nullptr);
   EXPECT_EQ(sub->getParentInterfaceId(), parent->getId());
   driver.reported = std::make_unique<std::vector<Reported>>(std::vector<Reported>{{1, L"eth1", nullptr}, {2, L"eth1.7", nullptr}});
   node->updateInterfaceConfiguration(0);
   EXPECT_EQ(sub->getParentInterfaceId(), 0u);
}
TEST_F(InterfaceUpdate, TheUpdateHookRunsForAChangedInterfaceOnly)
{
   OVSL_ServerEnv env;
   // A hook that fails shows that it ran: the failure is a script error event.
   GetServerScriptLibrary()->addScript(
       new OVSL_LibraryScript(1, uuid::generate(), L"Hook::UpdateInterface", MemCopyStringW(L"return NoSuchFunction($interface);"), &env));
   g_dwMgmtNode = node->getId();
   child(1, L"eth1");
   queuedEventCodes();
   driver.reported = std::make_unique<std::vector<Reported>>(std::vector<Reported>{{1, L"eth1", nullptr}});
   node->updateInterfaceConfiguration(0);
   EXPECT_EQ(queuedEventCodes().count(SYS_SCRIPT_ERROR), 0u) << "nothing changed";
   driver.reported = std::make_unique<std::vector<Reported>>(std::vector<Reported>{{1, L"uplink", nullptr}});
   node->updateInterfaceConfiguration(0);
   EXPECT_EQ(queuedEventCodes().count(SYS_SCRIPT_ERROR), 1u);
   EXPECT_STREQ(node->findInterfaceByIndex(1)->getName(), L"uplink");
   GetServerScriptLibrary()->deleteScript(L"Hook::UpdateInterface");
   g_dwMgmtNode = 0;
}

TEST_F(InterfaceUpdate, TheEntityMibMarksPortsAndPlacesThoseWithoutALocation)
{
   REQUIRE_SNMP_PEER();
   std::shared_ptr<ComponentTree> tree = BuildComponentTree(SnmpPeer::get().community(SNMP_VERSION_2C).get(), L"fixture-switch");
   ASSERT_NE(tree, nullptr);
   std::shared_ptr<Interface> port1 = child(1001, L"ge-1");
   std::shared_ptr<Interface> port2 = child(1002, L"ge-2");
   InterfacePhysicalLocation kept;
   kept.port = 42;
   port2->setPhysicalLocation(kept);

   node->updateInterfacesFromEntityMib(tree->root);
   EXPECT_TRUE(port1->isPhysicalPort());
   EXPECT_TRUE(port2->isPhysicalPort());
   InterfacePhysicalLocation placed = port1->getPhysicalLocation();
   EXPECT_EQ(placed.port, InterfacePhysicalLocationFromEntityMib(tree->root->children.get(0)->children.get(0)).port);
   EXPECT_NE(placed.port, 0u);
   EXPECT_EQ(port2->getPhysicalLocation().port, 42u) << "a location the interface has stays";
}
} // namespace
