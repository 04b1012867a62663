// The subnet binding check on interfaces linked below a node by hand, so
// that only the check makes and binds subnets.
#include "lookup-tree.h"

#include <ovcore-classes-interface.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-event.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace
{
class SubnetBinding : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      InitObjects();
      node = Insert(std::make_shared<Node>(L"host", Address(L"10.200.0.1"), 0));
      dropEvents();
   }
   void TearDown() override
   {
      node.reset();
      ResetObjectStore();
   }

   std::shared_ptr<Interface> linkInterface(uint32_t index, const InetAddress &address)
   {
      InetAddressList addresses;
      addresses.add(address);
      auto iface = Insert(std::make_shared<Interface>(L"eth", L"eth", L"eth", index, addresses, 6, 0));
      NetObj::linkObjects(node, iface);
      return iface;
   }

   std::set<std::wstring> subnetsOfNode() const
   {
      std::set<std::wstring> names;
      std::unique_ptr<SharedObjectArray<NetObj>> parents(node->getParents(OBJECT_SUBNET));
      for (int i = 0; i < parents->size(); i++)
         names.insert(parents->get(i)->getName());
      return names;
   }

   static void dropEvents()
   {
      for (Event *event = g_eventQueue.get(); event != nullptr; event = g_eventQueue.get())
         delete event;
   }

   static int countEvents(uint32_t code)
   {
      int count = 0;
      for (Event *event = g_eventQueue.get(); event != nullptr; event = g_eventQueue.get())
      {
         count += (event->getCode() == code) ? 1 : 0;
         delete event;
      }
      return count;
   }

   std::shared_ptr<Node> node;
};

TEST_F(SubnetBinding, EachAddressGetsTheSubnetItNeeds)
{
   struct Case
   {
      const wchar_t *address;
      int maskBits;
      const wchar_t *subnet; // the subnet bound afterwards; null: only the primary address's
      bool synthetic;
   } cases[] = {
       {L"10.0.0.5", 32, nullptr, false},      {L"2001:db8::5", 127, nullptr, false},           {L"2001:db8::6", 128, nullptr, false},
       {L"10.1.2.3", 0, L"10.1.2.0/24", true}, {L"2001:db8:1::3", 0, L"2001:db8:1::/64", true}, {L"10.3.0.9", 16, L"10.3.0.0/16", false},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(std::wstring(c.address));
      TearDown();
      SetUp();
      linkInterface(2, Address(c.address, c.maskBits));
      node->checkSubnetBinding();
      EXPECT_EQ(subnetsOfNode(), std::set<std::wstring>{(c.subnet != nullptr) ? c.subnet : L"10.200.0.0/24"});
      if (c.subnet == nullptr)
         continue;
      std::shared_ptr<Subnet> subnet = FindSubnetForNode(0, Address(c.address));
      ASSERT_NE(subnet, nullptr);
      EXPECT_EQ(subnet->isSyntheticMask(), c.synthetic);
   }
}

TEST_F(SubnetBinding, TheCheckCorrectsASyntheticSubnetToTheReal31OrDeletesIt)
{
   // One parent: the mask is corrected.
   auto subnet = Insert(std::make_shared<Subnet>(Address(L"10.9.9.0", 24), 0, true));
   subnet->addNode(node);
   linkInterface(2, Address(L"10.9.9.1", 31));
   node->checkSubnetBinding();
   EXPECT_EQ(subnet->getIpAddress().getMaskBits(), 31);
   EXPECT_FALSE(subnet->isSyntheticMask());

   // Two parents: the synthetic subnet goes.
   TearDown();
   SetUp();
   auto other = Insert(std::make_shared<Subnet>(Address(L"10.200.0.0", 24), 0, false));
   other->addNode(node);
   subnet = Insert(std::make_shared<Subnet>(Address(L"10.9.9.0", 24), 0, true));
   subnet->addNode(node);
   linkInterface(2, Address(L"10.9.9.1", 31));
   node->checkSubnetBinding();
   EXPECT_TRUE(subnet->isDeleted());
}

TEST_F(SubnetBinding, AWrongMaskIsReportedOnEveryCheckButTheWidestNever)
{
   auto subnet = Insert(std::make_shared<Subnet>(Address(L"10.4.0.0", 16), 0, false));
   linkInterface(2, Address(L"10.4.1.1", 24));
   linkInterface(3, Address(L"10.4.2.2", 32));
   dropEvents();
   node->checkSubnetBinding();
   EXPECT_EQ(countEvents(SYS_IF_INVALID_NETMASK), 1);
   node->checkSubnetBinding();
   EXPECT_EQ(countEvents(SYS_IF_INVALID_NETMASK), 1);
}

TEST_F(SubnetBinding, SubnetsWithoutAnAddressOfTheNodeAreLeft)
{
   auto stale = Insert(std::make_shared<Subnet>(Address(L"10.44.0.0", 24), 0, false));
   stale->addNode(node);
   node->checkSubnetBinding();
   EXPECT_TRUE(subnetsOfNode().empty()) << "a node with a parent subnet gets no other one in the same check";
   node->checkSubnetBinding();
   EXPECT_EQ(subnetsOfNode(), std::set<std::wstring>{L"10.200.0.0/24"});

   node->setExternalGateway(true);
   node->checkSubnetBinding();
   EXPECT_TRUE(subnetsOfNode().empty()) << "an external gateway keeps no subnet for its primary address";
}
} // namespace
