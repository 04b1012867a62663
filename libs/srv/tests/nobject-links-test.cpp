#include "test-object.h"

#include <gtest/gtest.h>

static std::string Ids(const StringBuffer &ids)
{
   return std::string(ids.cstr(), ids.cstr() + ids.length());
}

// Two roots share a child, which has two children of its own; one of them
// also hangs directly under the second root.
class ObjectTree : public testing::Test
{
 protected:
   std::shared_ptr<TestObject> rootA = TestObject::create(1);
   std::shared_ptr<TestObject> rootB = TestObject::create(2);
   std::shared_ptr<TestObject> middle = TestObject::create(3);
   std::shared_ptr<TestObject> leafA = TestObject::create(4);
   std::shared_ptr<TestObject> leafB = TestObject::create(5);

   void SetUp() override
   {
      Link(rootA, middle);
      Link(rootB, middle);
      Link(middle, leafA);
      Link(middle, leafB);
      Link(rootB, leafB);
   }
};

TEST_F(ObjectTree, ListsKeepOrderAndAnswerAcrossLevels)
{
   EXPECT_EQ(Ids(middle->dbgGetParentList()), "1 2");
   EXPECT_EQ(Ids(middle->dbgGetChildList()), "4 5");
   EXPECT_EQ(Ids(rootB->dbgGetChildList()), "3 5");
   EXPECT_EQ(Ids(leafB->dbgGetParentList()), "3 2");

   EXPECT_TRUE(rootA->isDirectChild(3));
   EXPECT_FALSE(rootA->isDirectChild(4));
   EXPECT_TRUE(rootA->isChild(4));
   EXPECT_TRUE(rootA->isChild(5));
   EXPECT_FALSE(rootA->isChild(2));
   EXPECT_TRUE(leafA->isParent(2));
   EXPECT_FALSE(leafA->isDirectParent(2));
   EXPECT_FALSE(leafA->isParent(5));
   EXPECT_FALSE(middle->isChild(3));
}

TEST_F(ObjectTree, SelfAndDuplicateLinksChangeNothing)
{
   rootA->setCustomAttribute(L"site", L"north", 0, StateChange::SET);
   middle->takeChanges();

   Link(rootA, middle);
   middle->addChildReference(middle);
   middle->addParentReference(middle);

   EXPECT_EQ(Ids(rootA->dbgGetChildList()), "3");
   EXPECT_EQ(Ids(middle->dbgGetParentList()), "1 2");
   EXPECT_EQ(Ids(middle->dbgGetChildList()), "4 5");
   EXPECT_TRUE(middle->takeChanges().empty()) << "a link already present hands nothing down";
}

TEST_F(ObjectTree, UnlinkingRemovesOnlyThatLink)
{
   Unlink(rootB, leafB);
   EXPECT_EQ(Ids(leafB->dbgGetParentList()), "3");
   EXPECT_EQ(Ids(rootB->dbgGetChildList()), "3");
   EXPECT_TRUE(rootB->isChild(5)) << "still below through the shared child";

   Unlink(middle, leafB);
   EXPECT_FALSE(rootB->isChild(5));
   EXPECT_EQ(Ids(leafB->dbgGetParentList()), "");

   middle->deleteChildReference(99);
   EXPECT_EQ(Ids(middle->dbgGetChildList()), "4");
}

TEST_F(ObjectTree, UnlinkedObjectIsReleased)
{
   std::weak_ptr<TestObject> watched = leafA;
   Unlink(middle, leafA);
   leafA.reset();
   EXPECT_TRUE(watched.expired());
}
