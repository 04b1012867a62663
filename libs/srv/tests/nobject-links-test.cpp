// Object links: lists in link order answering across levels, self and duplicate links refused,
// unlinking one link only and releasing the object, and long link lists at every length.
#include "test-object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// One hub linked to many objects, on either side, through a list that
// grows long, shrinks to a few and grows again: a duplicate is refused at
// every length, an unlinked object may be linked again, and the list keeps
// the link order.
class LongLinkList : public testing::TestWithParam<bool>
{
 protected:
   std::shared_ptr<TestObject> hub = TestObject::create(1);
   std::vector<std::shared_ptr<TestObject>> others;
   std::vector<uint32_t> linked;

   LongLinkList()
   {
      for (uint32_t i = 0; i < 40; i++)
         others.push_back(TestObject::create(100 + i));
   }

   bool hubIsParent() const { return GetParam(); }

   void link(const std::shared_ptr<TestObject> &other)
   {
      if (hubIsParent())
         Link(hub, other);
      else
         Link(other, hub);
   }

   void unlink(const std::shared_ptr<TestObject> &other)
   {
      if (hubIsParent())
         Unlink(hub, other);
      else
         Unlink(other, hub);
   }

   // Each twice, the second link refused.
   void linkRange(size_t from, size_t to)
   {
      for (size_t i = from; i < to; i++)
      {
         link(others[i]);
         link(others[i]);
         linked.push_back(others[i]->getId());
      }
   }

   void unlinkRange(size_t from, size_t to)
   {
      for (size_t i = from; i < to; i++)
      {
         unlink(others[i]);
         linked.erase(std::find(linked.begin(), linked.end(), others[i]->getId()));
      }
   }

   void expectLinked(const char *step) const
   {
      std::string ids;
      for (uint32_t id : linked)
         ids += (ids.empty() ? "" : " ") + std::to_string(id);
      EXPECT_EQ(Ids(hubIsParent() ? hub->dbgGetChildList() : hub->dbgGetParentList()), ids) << step;
      for (const std::shared_ptr<TestObject> &other : others)
      {
         bool expected = std::find(linked.begin(), linked.end(), other->getId()) != linked.end();
         bool listed = hubIsParent() ? hub->isDirectChild(other->getId()) : hub->isDirectParent(other->getId());
         EXPECT_EQ(listed, expected) << step << ": object " << other->getId();
      }
   }
};

TEST_P(LongLinkList, RefusesDuplicatesAndKeepsOrderAtEveryLength)
{
   linkRange(0, 40);
   expectLinked("all linked");

   unlinkRange(0, 5);
   expectLinked("a few unlinked from a long list");
   linkRange(0, 5);
   expectLinked("linked again at the end");

   unlinkRange(5, 40);
   expectLinked("shrunk to five");
   linkRange(5, 40);
   expectLinked("grown again");
}

INSTANTIATE_TEST_SUITE_P(HubSide, LongLinkList, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "Parent" : "Child"; });
