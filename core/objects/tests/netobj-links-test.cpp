// Linking and unlinking: both lists change and both objects are marked, the child hears of the
// parent it lost, and an object being deleted takes no new links.
#include "netobj-test-object.h"

#include <gtest/gtest.h>

namespace
{
std::shared_ptr<TestObject> MakeObject(uint32_t id)
{
   return std::make_shared<TestObject>(id, L"object");
}

// Tries to link a new child to itself, or itself to a new parent, while its
// own deletion runs.
class LinkingWhileDeleted : public TestObject
{
 public:
   LinkingWhileDeleted(uint32_t id, bool asParent) : TestObject(id, L"deleting"), m_asParent(asParent) {}

   void prepareForDeletion() override
   {
      TestObject::prepareForDeletion();
      auto self = std::static_pointer_cast<NetObj>(shared_from_this());
      linkResult = m_asParent ? linkObjects(self, other) : linkObjects(other, self);
   }

   std::shared_ptr<TestObject> other = MakeObject(50);
   bool linkResult = true;

 private:
   bool m_asParent;
};

// Remembers the parent it lost.
class ParentWatcher : public TestObject
{
 public:
   ParentWatcher() : TestObject(3, L"child") {}
   void onParentRemove(const NetObj &parent) override { removedParent = parent.getId(); }
   uint32_t removedParent = 0;
};

TEST(NetObjLinks, LinkingJoinsBothListsAndMarksBothObjects)
{
   auto parent = MakeObject(1);
   auto child = MakeObject(2);
   parent->setCustomAttribute(L"site", SharedString(L"north"), 0, StateChange::SET);

   EXPECT_TRUE(NetObj::linkObjects(parent, child));
   EXPECT_TRUE(parent->isDirectChild(2));
   EXPECT_TRUE(child->isDirectParent(1));
   EXPECT_EQ(child->getCustomAttribute(L"site").str(), String(L"north"));
   EXPECT_EQ(parent->getModified() & CHANGE_RELATIONS, CHANGE_RELATIONS);
   EXPECT_EQ(child->getModified() & CHANGE_RELATIONS, CHANGE_RELATIONS);
}

TEST(NetObjLinks, UnlinkingLeavesBothListsAndTellsTheChild)
{
   auto parent = MakeObject(1);
   auto child = std::make_shared<ParentWatcher>();
   parent->setCustomAttribute(L"site", SharedString(L"north"), 0, StateChange::SET);
   NetObj::linkObjects(parent, child);

   NetObj::unlinkObjects(parent, child);
   EXPECT_FALSE(parent->isDirectChild(3));
   EXPECT_FALSE(child->isDirectParent(1));
   EXPECT_TRUE(child->getCustomAttribute(L"site").isNull());
   EXPECT_EQ(child->removedParent, 1u);
}

TEST(NetObjLinks, AnObjectBeingDeletedTakesNoNewLinks)
{
   for (bool asParent : {true, false})
   {
      auto deleting = std::make_shared<LinkingWhileDeleted>(40, asParent);
      deleting->setCustomAttribute(L"site", SharedString(L"north"), 0, StateChange::SET);
      deleting->deleteObject();

      EXPECT_FALSE(deleting->linkResult) << asParent;
      EXPECT_FALSE(deleting->isDirectChild(50)) << asParent;
      EXPECT_FALSE(deleting->isDirectParent(50)) << asParent;
      EXPECT_FALSE(deleting->other->isDirectChild(40)) << asParent;
      EXPECT_FALSE(deleting->other->isDirectParent(40)) << asParent;
      EXPECT_TRUE(deleting->other->getCustomAttribute(L"site").isNull()) << asParent;
   }
}
} // namespace
