// Reads of the tree on a small one: the entire network holds a subnet and
// two containers, both containers hold one node, the subnet holds a second
// node, and the first node has an interface.
#include "dump-tree.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-indexes.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class TraversalTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      network = Place(std::make_shared<TestNetwork>(), 1);
      servers = Place(std::make_shared<Container>(L"Servers"), 10);
      routers = Place(std::make_shared<Container>(L"Routers"), 11);
      InetAddress subnetAddress = Address(L"10.0.0.0");
      subnetAddress.setMaskBits(24);
      subnet = Place(std::make_shared<Subnet>(L"10.0.0.0", subnetAddress, 0), 12);
      router = Place(std::make_shared<Node>(L"Core-Router", Address(L"10.0.0.1"), 0), 20);
      host = Place(std::make_shared<Node>(L"host", Address(L"10.0.0.2"), 0), 21);
      iface = Place(std::make_shared<Interface>(L"eth0", 20, 0), 30);
      NetObj::linkObjects(network, subnet);
      NetObj::linkObjects(network, servers);
      NetObj::linkObjects(network, routers);
      NetObj::linkObjects(servers, router);
      NetObj::linkObjects(routers, router);
      // Gives the interface a second parent beside the router. Object 30 is now reached along
      // three paths, 1-10-30, 1-10-20-30 and 1-11-20-30, which the test of all children relies on.
      NetObj::linkObjects(servers, iface);
      NetObj::linkObjects(subnet, host);
      NetObj::linkObjects(router, iface);
   }

   void TearDown() override { ResetObjectStore(); }

   std::shared_ptr<TestNetwork> network;
   std::shared_ptr<Container> servers, routers;
   std::shared_ptr<Subnet> subnet;
   std::shared_ptr<Node> router, host;
   std::shared_ptr<Interface> iface;
};

// Takes over the array and deletes it, so it can be wrapped around a getter that returns a new
// list, and the list must not be used afterwards.
std::vector<uint32_t> Ids(SharedObjectArray<NetObj> *objects)
{
   std::vector<uint32_t> ids;
   for (int i = 0; i < objects->size(); i++)
      ids.push_back(objects->get(i)->getId());
   delete objects;
   return ids;
}

// For lists whose order a test does not want to fix; the argument is a copy, so the caller's list
// stays as it was.
std::vector<uint32_t> Sorted(std::vector<uint32_t> ids)
{
   std::sort(ids.begin(), ids.end());
   return ids;
}
} // namespace

TEST_F(TraversalTest, DirectListsAndCountsFollowTheClassFilter)
{
   using Ids_ = std::vector<uint32_t>;
   // A filter of -1 lets every class through. The expected order is that of the linkObjects calls,
   // not of the identifiers: the subnet, 12, was linked first.
   EXPECT_EQ(Ids(network->getChildren(-1)), (Ids_{12, 10, 11}));
   EXPECT_EQ(Ids(network->getChildren(OBJECT_CONTAINER)), (Ids_{10, 11}));
   EXPECT_EQ(Ids(servers->getChildren(OBJECT_NODE)), (Ids_{20}));
   EXPECT_EQ(Ids(iface->getChildren(-1)), Ids_{});
   // The container was linked to the interface before the router was, so 10 comes first.
   EXPECT_EQ(Ids(iface->getParents(-1)), (Ids_{10, 20}));
   EXPECT_EQ(Ids(router->getParents(OBJECT_CONTAINER)), (Ids_{10, 11}));
   EXPECT_EQ(Ids(network->getParents(-1)), Ids_{});

   EXPECT_EQ(servers->getChildrenCount(-1), 2);
   EXPECT_EQ(servers->getChildrenCount(OBJECT_NODE), 1);
   // A class without any match counts as zero and is no error.
   EXPECT_EQ(servers->getChildrenCount(OBJECT_ZONE), 0);
   EXPECT_EQ(iface->getParentsCount(-1), 2);
   EXPECT_EQ(iface->getParentsCount(OBJECT_NODE), 1);
   // The children are 12, 10 and 11; the predicate excludes 10, which leaves two.
   EXPECT_EQ(network->getChildrenCount([](const NetObj &child) { return child.getId() > 10; }), 2);
}

TEST_F(TraversalTest, ChildrenAreFoundByNameIgnoringCaseAndByAddress)
{
   EXPECT_EQ(servers->findChildObject(L"core-ROUTER", -1), router);
   EXPECT_EQ(servers->findChildObject(L"core-router", OBJECT_NODE), router);
   // The name matches but the class does not, and both are needed.
   EXPECT_EQ(servers->findChildObject(L"core-router", OBJECT_INTERFACE), nullptr);
   EXPECT_EQ(servers->findChildObject(L"eth0", OBJECT_INTERFACE), iface);
   EXPECT_EQ(subnet->findChildNode(Address(L"10.0.0.2")), host);
   // The router's address lies within the subnet's range, yet the router is not linked below it.
   // Links decide, not address ranges.
   EXPECT_EQ(subnet->findChildNode(Address(L"10.0.0.1")), nullptr);
   EXPECT_EQ(servers->findChildNode(Address(L"10.0.0.1")), router);
}

TEST_F(TraversalTest, AllChildrenHoldEachObjectOnceAndEventSourcesBelowOthers)
{
   // The starting object 1 is not part of the result. Node 20 is reached through two containers
   // and must still appear once.
   EXPECT_EQ(Sorted(Ids(network->getAllChildren(false))), (std::vector<uint32_t>{10, 11, 12, 20, 21, 30}));
   // The subnet and the interface are no event sources, the node below the
   // subnet is.
   EXPECT_EQ(Sorted(Ids(network->getAllChildren(true))), (std::vector<uint32_t>{10, 11, 20, 21}));
   EXPECT_EQ(Ids(iface->getAllChildren(false)), std::vector<uint32_t>{});
}

TEST_F(TraversalTest, AccessibleParentsNeedEveryRightOnOneParent)
{
   const uint32_t user = 5;
   // The rights are split on purpose: the network gives none, one container gives reading and the
   // other gives modifying.
   network->setUserAccess(user, 0);
   servers->setUserAccess(user, ACCESS_READ);
   routers->setUserAccess(user, ACCESS_MODIFY);
   EXPECT_TRUE(router->hasAccessibleParents(user, ACCESS_READ));
   EXPECT_TRUE(router->hasAccessibleParents(user, ACCESS_MODIFY));
   // Rights of different parents are not added up: each container has one of the two, and neither
   // has both.
   EXPECT_FALSE(router->hasAccessibleParents(user, ACCESS_READ | ACCESS_MODIFY));
   // The interface's parent node inherits both rights from its containers.
   EXPECT_TRUE(iface->hasAccessibleParents(user, ACCESS_READ | ACCESS_MODIFY));
   // The only parent of the host is the subnet, which has nothing but the network's empty rights
   // above it.
   EXPECT_FALSE(host->hasAccessibleParents(user, ACCESS_READ));
   // An object without parents has no accessible parent, even when no right is asked for.
   EXPECT_FALSE(network->hasAccessibleParents(user, 0));
}

TEST_F(TraversalTest, UpdatingIndexesPutsTheObjectAndItsChildrenBack)
{
   NetObjDeleteFromIndexes(*router);
   NetObjDeleteFromIndexes(*iface);
   // Both lookups must fail first, or the checks after the update would prove nothing.
   ASSERT_EQ(g_idxNodeById.get(20), nullptr);
   ASSERT_EQ(g_idxObjectByGUID.get(iface->getGuid().getValue()), nullptr);
   // Called on the router only; the interface returns to its index because it is a child of the
   // router.
   router->updateObjectIndexes();
   EXPECT_EQ(g_idxNodeById.get(20), router);
   EXPECT_EQ(g_idxObjectByGUID.get(iface->getGuid().getValue()), iface);
}
