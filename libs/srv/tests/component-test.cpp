// Hardware component trees: children in position order with no self-parent linked, a port's
// physical location, the client message depth first, equality, and the console print.
#include <ovcp.h>
#include <ovsrv-component.h>
#include <ovsrvbufferconsole.h>

#include <gtest/gtest.h>

#include <string>

static Component *Entity(uint32_t index, uint32_t componentClass, uint32_t parentIndex, int32_t position, const wchar_t *name)
{
   return new Component(index, componentClass, parentIndex, position, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Links the components as the builder does and gives the root's tree.
static std::unique_ptr<ComponentTree> LinkedTree(std::initializer_list<Component *> components)
{
   ObjectArray<Component> all(0, 16, Ownership::False);
   for (Component *c : components)
      all.add(c);
   Component *root = all.get(0);
   root->buildTree(&all);
   for (int i = 1; i < all.size(); i++)
      if (all.get(i)->parent == nullptr)
         delete all.get(i);
   return std::make_unique<ComponentTree>(root);
}

static const Component *Find(const Component *c, uint32_t index)
{
   if (c->index == index)
      return c;
   for (int i = 0; i < c->children.size(); i++)
      if (const Component *found = Find(c->children.get(i), index))
         return found;
   return nullptr;
}

TEST(Component, ChildrenFollowPositionAndASelfParentIsNeverLinked)
{
   auto tree = LinkedTree({Entity(1, COMPONENT_CLASS_CHASSIS, 0, -1, L"chassis"), Entity(10, COMPONENT_CLASS_MODULE, 1, 3, L"slot 3"),
                     Entity(11, COMPONENT_CLASS_MODULE, 1, 1, L"slot 1"), Entity(12, COMPONENT_CLASS_MODULE, 1, 2, L"slot 2"),
                     Entity(20, COMPONENT_CLASS_PORT, 20, 1, L"loop"), Entity(21, COMPONENT_CLASS_PORT, 11, 1, L"port")});
   const Component *root = tree->root;
   ASSERT_EQ(3, root->children.size());
   EXPECT_STREQ(L"slot 1", root->children.get(0)->name);
   EXPECT_STREQ(L"slot 2", root->children.get(1)->name);
   EXPECT_STREQ(L"slot 3", root->children.get(2)->name);
   EXPECT_EQ(root, root->children.get(0)->parent);
   ASSERT_EQ(1, root->children.get(0)->children.size());
   EXPECT_EQ(21u, root->children.get(0)->children.get(0)->index);
}

TEST(Component, PortLocationComesFromChassisModuleAndPicPositions)
{
   auto tree = LinkedTree({Entity(1, COMPONENT_CLASS_STACK, 0, 1, L"stack"), Entity(2, COMPONENT_CLASS_CHASSIS, 1, 2, L"chassis"),
                     Entity(3, 5, 2, 7, L"container"), Entity(4, COMPONENT_CLASS_MODULE, 3, 4, L"module"),
                     Entity(5, COMPONENT_CLASS_MODULE, 4, 0, L"unplaced module"), Entity(6, COMPONENT_CLASS_MODULE, 5, 3, L"pic"),
                     Entity(7, COMPONENT_CLASS_PORT, 6, 9, L"port"), Entity(8, COMPONENT_CLASS_PORT, 2, 0, L"unplaced port")});
   const Component *port = Find(tree->root, 7);
   ASSERT_NE(nullptr, port);
   EXPECT_TRUE(InterfacePhysicalLocationFromEntityMib(port).equals({1, 4, 3, 9}));

   const Component *unplaced = Find(tree->root, 8);
   ASSERT_NE(nullptr, unplaced);
   EXPECT_TRUE(InterfacePhysicalLocationFromEntityMib(unplaced).equals({1, 0, 0, 0}));
}

TEST(Component, TreeFillsTwentyFieldsPerComponentDepthFirst)
{
   auto tree = LinkedTree({new Component(1, COMPONENT_CLASS_CHASSIS, 0, -1, 0, L"chassis", L"Main chassis", nullptr, L"SN1", nullptr, nullptr),
                     Entity(2, COMPONENT_CLASS_MODULE, 1, 1, L"module"), Entity(3, COMPONENT_CLASS_PORT, 2, 1, L"port")});
   OVCPMessage msg;
   EXPECT_EQ(100u + 3 * 20, tree->root->fillMessage(&msg, 100));

   EXPECT_EQ(1u, msg.getFieldAsUInt32(100));
   EXPECT_EQ(-1, msg.getFieldAsInt32(102));
   EXPECT_EQ(3u, msg.getFieldAsUInt32(103));
   wchar_t text[64];
   EXPECT_STREQ(L"Main chassis", msg.getFieldAsString(106, text, 64));
   EXPECT_FALSE(msg.isFieldExist(107));
   EXPECT_STREQ(L"SN1", msg.getFieldAsString(108, text, 64));
   EXPECT_EQ(1u, msg.getFieldAsUInt32(119));
   EXPECT_EQ(2u, msg.getFieldAsUInt32(120));
   EXPECT_EQ(1u, msg.getFieldAsUInt32(121));
   EXPECT_EQ(3u, msg.getFieldAsUInt32(140));
   EXPECT_EQ(0u, msg.getFieldAsUInt32(159));
}

TEST(Component, EqualityTreatsMissingTextAsEmptyAndComparesChildrenInOrder)
{
   auto a = LinkedTree({new Component(1, 3, 0, -1, 0, L"chassis", nullptr, L"", nullptr, nullptr, nullptr), Entity(2, 9, 1, 1, L"m")});
   auto b = LinkedTree({new Component(1, 3, 0, -1, 0, L"chassis", L"", nullptr, L"", nullptr, L""), Entity(2, 9, 1, 1, L"m")});
   auto otherChild = LinkedTree({Entity(1, 3, 0, -1, L"chassis"), Entity(2, 9, 1, 2, L"m")});
   auto noChild = LinkedTree({Entity(1, 3, 0, -1, L"chassis")});
   EXPECT_TRUE(a->equals(b.get()));
   EXPECT_FALSE(a->equals(otherChild.get()));
   EXPECT_FALSE(a->equals(noChild.get()));

   ComponentTree empty(nullptr), alsoEmpty(nullptr);
   EXPECT_TRUE(empty.equals(&alsoEmpty));
   EXPECT_FALSE(empty.equals(a.get()));
   EXPECT_FALSE(a->equals(&empty));
}

TEST(Component, PrintIndentsChildrenAndMarksPortsWithTheirIfIndex)
{
   auto tree = LinkedTree({new Component(1, 3, 0, -1, 0, L"chassis", L"Main", nullptr, nullptr, nullptr, nullptr),
                     new Component(5, 10, 1, 1, 12, L"Gi0/1", nullptr, nullptr, nullptr, nullptr, nullptr)});
   StringBufferConsole console;
   tree->root->print(&console, 0);
   // This console drops the colour sequences.
   EXPECT_EQ(std::wstring(L"1 chassis                          Main\n"
                          L"    5 Gi0/1                             [ifIndex=12]\n"),
             console.getOutput().cstr());
}
