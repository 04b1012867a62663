// A node's interfaces: the list read from the test snmpd compared with
// snmpwalk, the fall-through from an unreachable agent and the server
// host's own list; interface objects with the subnets their addresses make
// and bind, the creation hook, and the unlink from a subnet with the last
// interface in it.
#include "lookup-tree.h"
#include "ndd-test-fixture.h"
#include "ovcore-topology-vrrp.h"
#include "snmp-peer-node.h"

#include <ovcore-classes-interface.h>
#include <ovcore-classes-roots.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>
#include <ovcore-topology-local.h>
#include <ovsl-library.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace
{
using NodeInterfaceList = SnmpPeerNodeTest;

TEST_F(NodeInterfaceList, SnmpInterfacesAreThoseSnmpwalkShows)
{
   node->setCapabilities(NC_IS_SNMP);
   std::unique_ptr<InterfaceList> list(node->getInterfaceList());
   ASSERT_NE(list, nullptr);
   auto descriptions = Snmpwalk("1.3.6.1.2.1.2.2.1.2");
   auto names = Snmpwalk("1.3.6.1.2.1.31.1.1.1.1");
   ASSERT_EQ(descriptions.size(), static_cast<size_t>(list->size()));
   for (int i = 0; i < list->size(); i++)
   {
      const InterfaceInfo &info = *list->get(i);
      std::string index = std::to_string(info.index);
      EXPECT_EQ(Narrow(info.name), names[index]) << index;
      EXPECT_EQ(Narrow(info.description), descriptions[index]) << index;
   }
}

TEST_F(NodeInterfaceList, AnUnreachableAgentFallsThroughToSnmp)
{
   node->setCapabilities(NC_IS_NATIVE_AGENT | NC_IS_SNMP);
   node->setAgentPort(1); // nothing listens there
   std::unique_ptr<InterfaceList> list(node->getInterfaceList());
   ASSERT_NE(list, nullptr);
   EXPECT_EQ(static_cast<size_t>(list->size()), Snmpwalk("1.3.6.1.2.1.2.2.1.2").size());
}

TEST_F(NodeInterfaceList, NoListWithoutAReachableSource)
{
   node->setCapabilities(NC_IS_SNMP);
   node->setFlags(NF_DISABLE_SNMP);
   EXPECT_EQ(node->getInterfaceList(), nullptr);
   node->setFlags(0);
   node->setDriver(nullptr);
   EXPECT_EQ(node->getInterfaceList(), nullptr);
}

TEST_F(NodeInterfaceList, TheManagementNodeReadsTheServerHost)
{
   node->setCapabilities(NC_IS_LOCAL_MGMT);
   std::unique_ptr<InterfaceList> list(node->getInterfaceList());
   std::unique_ptr<InterfaceList> local(GetLocalInterfaceList());
   ASSERT_NE(list, nullptr);
   ASSERT_EQ(list->size(), local->size());
   EXPECT_NE(list->findByIfIndex(local->get(0)->index), nullptr);
}

TEST(NodeInterfaceNames, AreCutTo63CharactersAndAnEmptyOneIsTheIndex)
{
   InterfaceList list;
   auto unnamed = new InterfaceInfo(17);
   list.add(unnamed);
   auto longName = new InterfaceInfo(2);
   wmemset(longName->name, L'x', 100);
   list.add(longName);
   Node(L"n", InetAddress::LOOPBACK, 0).checkInterfaceNames(&list);
   EXPECT_STREQ(unnamed->name, L"17");
   EXPECT_EQ(wcslen(longName->name), 63u);
}

TEST(NodeVrrpInterfaces, OnlyAMastersNewVirtualAddressesAreAdded)
{
   const uint8_t vmac[6] = {0x00, 0x00, 0x5E, 0x00, 0x01, 0x07};
   struct Case
   {
      const char *what;
      int state;
      const wchar_t *virtualAddress;
      const wchar_t *added; // name of the added entry, null for none
   } cases[] = {
       {"master, new address", VRRP_STATE_MASTER, L"10.0.0.254", L"vrrp.7.3.0"},
       {"master, address on a real interface", VRRP_STATE_MASTER, L"10.0.0.1", nullptr},
       {"backup", 2, L"10.0.0.254", nullptr},
       {"master, 0.0.0.0", VRRP_STATE_MASTER, L"0.0.0.0", nullptr},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      InterfaceList list;
      auto eth = new InterfaceInfo(3);
      wcscpy(eth->name, L"eth3");
      eth->ipAddrList.add(Address(L"10.0.0.1", 24));
      list.add(eth);
      auto info = std::make_shared<VrrpInfo>();
      info->routers.emplace_back(7, 3, c.state, MacAddress(vmac, 6));
      info->routers.back().virtualAddresses.push_back(Address(c.virtualAddress));
      Node node(L"router", Address(L"10.0.0.1"), 0);
      node.setVrrpInfo(info);
      node.addVrrpInterfaces(&list);
      ASSERT_EQ(list.size(), (c.added != nullptr) ? 2 : 1);
      if (c.added == nullptr)
         continue;
      const InterfaceInfo &added = *list.get(1);
      EXPECT_STREQ(added.name, c.added);
      EXPECT_EQ(added.index, 0u);
      EXPECT_EQ(memcmp(added.macAddr, vmac, 6), 0);
      EXPECT_EQ(added.ipAddrList.get(0).getMaskBits(), 24);
   }
}

class NodeInterfaceObjects : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ClearServerFlag(AF_ENABLE_ZONING);
      InitObjects();
      node = Insert(std::make_shared<Node>(L"host", Address(L"10.1.1.5"), 0));
   }
   void TearDown() override
   {
      GetServerScriptLibrary()->deleteScript(L"Hook::CreateInterface");
      node.reset();
      ResetObjectStore();
   }

   std::shared_ptr<Interface> create(uint32_t ifIndex, const wchar_t *address, uint32_t type = 6)
   {
      InterfaceInfo info(ifIndex);
      swprintf(info.name, 64, L"eth%u", ifIndex);
      info.type = type;
      info.ipAddrList.add(Address(address));
      info.ipAddrList.replace(Address(address, 0));
      return node->createNewInterface(&info, false, false);
   }

   std::set<std::wstring> subnetsOfNode() const
   {
      std::set<std::wstring> subnets;
      std::unique_ptr<SharedObjectArray<NetObj>> parents(node->getParents(OBJECT_SUBNET));
      for (int i = 0; i < parents->size(); i++)
         subnets.insert(parents->get(i)->getName());
      return subnets;
   }

   std::shared_ptr<Node> node;
   OVSL_ServerEnv env;
};

TEST_F(NodeInterfaceObjects, AnAddressWithoutMaskCreatesAndBindsASyntheticSubnet)
{
   std::shared_ptr<Interface> eth = create(1, L"10.1.1.5");
   ASSERT_NE(eth, nullptr);
   EXPECT_EQ(eth->getIpAddressList().get(0).getMaskBits(), 24);
   EXPECT_TRUE(eth->getFlags() & IF_SYNTHETIC_MASK);
   std::shared_ptr<Subnet> subnet = FindSubnetByIP(0, Address(L"10.1.1.0", 24));
   ASSERT_NE(subnet, nullptr);
   EXPECT_TRUE(subnet->isSyntheticMask());
   EXPECT_EQ(subnetsOfNode(), std::set<std::wstring>{L"10.1.1.0/24"});
   EXPECT_EQ(node->findInterfaceByIndex(1), eth);
}

TEST_F(NodeInterfaceObjects, ASecondAddressInTheSubnetTakesItsMaskAndTheLastOneUnlinks)
{
   std::shared_ptr<Interface> first = create(1, L"10.1.1.5");
   std::shared_ptr<Interface> second = create(2, L"10.1.1.6");
   ASSERT_NE(second, nullptr);
   EXPECT_EQ(second->getIpAddressList().get(0).getMaskBits(), 24);
   EXPECT_EQ(subnetsOfNode(), std::set<std::wstring>{L"10.1.1.0/24"});

   node->deleteInterface(first.get());
   EXPECT_EQ(subnetsOfNode(), std::set<std::wstring>{L"10.1.1.0/24"}) << "another interface is still in it";
   node->deleteInterface(second.get());
   EXPECT_TRUE(subnetsOfNode().empty());
   EXPECT_EQ(node->findInterfaceByIndex(2), nullptr);
}

TEST_F(NodeInterfaceObjects, LoopbacksAndUnusableAddressesBindNoSubnet)
{
   ASSERT_NE(create(1, L"10.7.7.7", IFTYPE_SOFTWARE_LOOPBACK), nullptr);
   ASSERT_NE(create(2, L"127.0.0.1"), nullptr);
   ASSERT_NE(create(3, L"169.254.3.3"), nullptr);
   EXPECT_TRUE(subnetsOfNode().empty());
   EXPECT_EQ(FindSubnetByIP(0, Address(L"10.7.7.0", 24)), nullptr);
}

TEST_F(NodeInterfaceObjects, TheCreationHookDecides)
{
   GetServerScriptLibrary()->addScript(
       new OVSL_LibraryScript(1, uuid::generate(), L"Hook::CreateInterface", MemCopyStringW(L"return !$1->isPhysicalPort;"), &env));
   EXPECT_NE(create(1, L"10.1.1.5"), nullptr);
   InterfaceInfo port(2);
   wcscpy(port.name, L"port2");
   port.isPhysicalPort = true;
   EXPECT_EQ(node->createNewInterface(&port, false, false), nullptr);
   EXPECT_EQ(node->findInterfaceByIndex(2), nullptr);
   EXPECT_NE(node->createNewInterface(&port, true, false), nullptr) << "a manually created one is not offered";
   GetServerScriptLibrary()->deleteScript(L"Hook::CreateInterface");
   GetServerScriptLibrary()->addScript(
       new OVSL_LibraryScript(2, uuid::generate(), L"Hook::CreateInterface", MemCopyStringW(L"return NoSuchFunction();"), &env));
   EXPECT_EQ(create(3, L"10.1.1.7"), nullptr) << "a failed hook rejects";
}

TEST_F(NodeInterfaceObjects, LookupsFindTheFirstMatchByEveryKey)
{
   InterfaceInfo info(5);
   wcscpy(info.name, L"ge-0/0/5");
   wcscpy(info.description, L"Uplink port");
   wcscpy(info.alias, L"to-core");
   info.bridgePort = 12;
   info.isPhysicalPort = true;
   info.location.module = 1;
   info.location.port = 5;
   const uint8_t mac[6] = {0x02, 0, 0, 0, 0, 0x05};
   memcpy(info.macAddr, mac, 6);
   info.ipAddrList.add(Address(L"10.1.1.5", 24));
   std::shared_ptr<Interface> eth = node->createNewInterface(&info, false, false);
   ASSERT_NE(eth, nullptr);
   InterfaceInfo other(6);
   wcscpy(other.name, L"ge-0/0/6");
   wcscpy(other.description, L"Uplink port");
   ASSERT_NE(node->createNewInterface(&other, false, false), nullptr);

   EXPECT_EQ(node->findInterfaceByName(L"GE-0/0/5"), eth);
   EXPECT_EQ(node->findInterfaceByName(L"uplink PORT"), eth) << "the first of two descriptions";
   EXPECT_EQ(node->findInterfaceByName(L""), nullptr);
   EXPECT_EQ(node->findInterfaceByAlias(L"TO-CORE"), eth);
   EXPECT_EQ(node->findInterfaceByMAC(MacAddress(mac, 6)), eth);
   EXPECT_EQ(node->findInterfaceByIP(Address(L"10.1.1.5")), eth);
   EXPECT_EQ(node->findInterfaceByIP(InetAddress()), nullptr);
   EXPECT_EQ(node->findInterfaceBySubnet(Address(L"10.1.1.0", 24)), eth);
   EXPECT_EQ(node->findInterfaceInSameSubnet(Address(L"10.1.1.200")), eth);
   EXPECT_EQ(node->findBridgePort(12), eth);
   EXPECT_EQ(node->findInterfaceByLocation(info.location), eth);
   EXPECT_TRUE(node->isMyIP(Address(L"10.1.1.5")));
   EXPECT_FALSE(node->isMyIP(Address(L"10.1.1.6")));
}
} // namespace
