// SHOW PARENTS: every path from a root down to the object, with shared
// steps printed once.
#include "dump-tree.h"

#include <gtest/gtest.h>

namespace
{
// Places a small tree in the store, with two routes from the root to the same interface, and
// compares the text ShowParents prints for objects in it. Place gives each object its identifier,
// linkObjects joins parent and child, and the printout then runs from the root down to the
// requested object. The loop test adds its own branch below the shared root.
class DumpParentsTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      network = Place(std::make_shared<TestNetwork>(), 1);
      auto servers = Place(std::make_shared<Container>(L"Servers"), 16);
      auto routers = Place(std::make_shared<Container>(L"Routers"), 17);
      auto node = Place(std::make_shared<Node>(L"core-router", Address(L"10.0.0.1"), 0), 20);
      auto iface = Place(std::make_shared<Interface>(L"eth0", 20, 0), 21);
      NetObj::linkObjects(network, servers);
      NetObj::linkObjects(network, routers);
      NetObj::linkObjects(servers, node);
      // The second parent of the same node is what gives the node and its interface two paths.
      NetObj::linkObjects(routers, node);
      NetObj::linkObjects(node, iface);
   }

   void TearDown() override { ResetObjectStore(); }

   std::shared_ptr<TestNetwork> network;
};
} // namespace

TEST_F(DumpParentsTest, PathsThroughTwoContainersShareTheirRoot)
{
   // The node and interface are printed under both containers, as the paths have just the root in
   // common. The bar below Servers is there because Routers follows at that level; below Routers,
   // the last entry, there are blanks. An empty line ends the output.
   const wchar_t *tree = L"Entire Network [1]\n"
                         L" +- Servers [16]\n"
                         L" |   +- core-router [20]\n"
                         L" |       +- eth0 [21]\n"
                         L" +- Routers [17]\n"
                         L"     +- core-router [20]\n"
                         L"         +- eth0 [21]\n"
                         L"\n";
   EXPECT_EQ(ShowParents(L"21"), tree);
   // 0x15 is 1*16+5 = 21, the same interface.
   EXPECT_EQ(ShowParents(L"0x15"), tree);
   EXPECT_EQ(ShowParents(L"eth0"), tree);
   // An object without parents is its own root, printed on a single line.
   EXPECT_EQ(ShowParents(L"1"), L"Entire Network [1]\n\n");
}

TEST_F(DumpParentsTest, ParentLoopIsCutWhereAnObjectWouldRepeat)
{
   auto first = Place(std::make_shared<Container>(L"first"), 70);
   auto second = Place(std::make_shared<Container>(L"second"), 71);
   NetObj::linkObjects(network, first);
   NetObj::linkObjects(first, second);
   // Joined directly, as a stored tree may hold the loop: linking would walk
   // it to clear the access caches below.
   second->addChildReference(first);
   // A link has two halves, and this one gives first two parents: the network and second. Going up
   // from 71 leads to 70 and then to 1 or back to 71; the latter is dropped, leaving one path.
   first->addParentReference(second);
   EXPECT_EQ(ShowParents(L"71"), L"Entire Network [1]\n"
                                 L" +- first [70]\n"
                                 L"     +- second [71]\n"
                                 L"\n");
}

TEST_F(DumpParentsTest, UnknownObjectIsNamedInTheAnswer)
{
   // Text that reads as a number is reported as an identifier, other text as a name.
   EXPECT_EQ(ShowParents(L"99"), L"Object with ID 99 not found\n");
   EXPECT_EQ(ShowParents(L"nosuch"), L"Object with name \"nosuch\" not found\n");
}
