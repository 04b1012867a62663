// A user's effective rights: from entries, groups and inheritance, cached until a change above, a
// membership change or a move clears them, a looping parent path walked once; every bit required.
#include "netobj-test-object.h"

#include <ovcore-objects-indexes.h>
#include <ovcore-security-users.h>

#include <ovrcc.h>

#include <gtest/gtest.h>

namespace
{
// Grants rights at chosen points of a small diamond-shaped tree and checks what comes out two
// levels further down. Each test starts with its own tree through the fixture's base, and the
// table-driven tests build a further one for each row, since entries and cached answers would
// otherwise carry over. Most tests follow one path: setUserAccess on an object above,
// getUserRights or checkAccessRights on the leaf, then a change and the same question again. The
// loading flag and the object index are global, so what a test changes there is undone before the
// next one runs.
constexpr uint32_t USER = 5;
constexpr uint64_t EVERYTHING = UINT64_MAX;

// A test object whose access list and inheritance the test may reach past
// the operations that clear the caches.
class RightsObject : public TestObject
{
 public:
   using TestObject::TestObject;
   AccessList &accessList() { return m_accessList; }
   void setInheritance(bool inherit) { m_inheritAccessRights = inherit; }
};

// left and right under root, shared under both, leaf under shared.
struct Tree
{
   // The objects are declared further down but already exist when this body runs. Because shared
   // hangs under two parents, a right granted at root reaches it by two paths, and a right granted
   // at left by only one.
   Tree()
   {
      NetObj::linkObjects(root, left);
      NetObj::linkObjects(root, right);
      NetObj::linkObjects(left, shared);
      NetObj::linkObjects(right, shared);
      NetObj::linkObjects(shared, leaf);
   }
   ~Tree() { root->destroy(); }

   std::shared_ptr<RightsObject> root = std::make_shared<RightsObject>(1, L"root");
   std::shared_ptr<RightsObject> left = std::make_shared<RightsObject>(2, L"left");
   std::shared_ptr<RightsObject> right = std::make_shared<RightsObject>(3, L"right");
   std::shared_ptr<RightsObject> shared = std::make_shared<RightsObject>(4, L"shared");
   std::shared_ptr<RightsObject> leaf = std::make_shared<RightsObject>(5, L"leaf");
};

class AccessRights : public ::testing::Test, protected Tree
{
 protected:
   void TearDown() override { g_objectsLoading = false; }
};

TEST_F(AccessRights, EffectiveRightsFollowEntriesGroupsAndInheritance)
{
   struct Case
   {
      const char *name;
      void (*setUp)(Tree &tree);
      uint32_t userId;
      uint64_t leafRights;
   };
   // USER is never created in this table, yet entries for GROUP_EVERYONE apply to it.
   const Case cases[] = {
       {"nothing granted anywhere", [](Tree &) {}, USER, 0},
       {"the system user holds everything", [](Tree &) {}, 0, EVERYTHING},
       {"granted at the root", [](Tree &t) { t.root->setUserAccess(USER, ACCESS_READ); }, USER, ACCESS_READ},
       {"two parents unite their rights",
        [](Tree &t)
        {
           t.left->setUserAccess(USER, ACCESS_READ);
           t.right->setUserAccess(USER, ACCESS_MODIFY);
        },
        USER, ACCESS_READ | ACCESS_MODIFY},
       {"an entry of 0 on the way down takes everything away",
        [](Tree &t)
        {
           // An entry of 0 is still an entry: it ends the search at shared, so the full rights at
           // root never get to leaf.
           t.root->setUserAccess(USER, EVERYTHING);
           t.shared->setUserAccess(USER, 0);
        },
        USER, 0},
       {"a removed entry lets the parents' rights apply again",
        [](Tree &t)
        {
           // The entry of 0 would hide root's ACCESS_DELETE from the user. Dropping it, unlike
           // setting it to 0, leaves leaf without an entry and sends the search upwards again.
           t.root->setUserAccess(USER, ACCESS_DELETE);
           t.leaf->setUserAccess(USER, 0);
           t.leaf->dropUserAccess(USER);
        },
        USER, ACCESS_DELETE},
       {"without inheritance the parents grant nothing",
        [](Tree &t)
        {
           // setInheritance changes the flag without clearing a cache, which is enough here
           // because nobody has asked this tree for rights yet.
           t.root->setUserAccess(USER, EVERYTHING);
           t.leaf->setInheritance(false);
        },
        USER, 0},
       {"a group entry applies to its members", [](Tree &t) { t.leaf->setUserAccess(GROUP_EVERYONE, ACCESS_READ_ALARMS); }, USER,
        ACCESS_READ_ALARMS},
       {"the user's own entry outweighs its groups'",
        [](Tree &t)
        {
           // Three sources compete and they are not united: the result is ACCESS_MODIFY alone,
           // without ACCESS_READ from the group or ACCESS_CONTROL from root.
           t.root->setUserAccess(USER, ACCESS_CONTROL);
           t.leaf->setUserAccess(GROUP_EVERYONE, ACCESS_READ);
           t.leaf->setUserAccess(USER, ACCESS_MODIFY);
        },
        USER, ACCESS_MODIFY},
       {"a group entry outweighs what the parents grant",
        [](Tree &t)
        {
           t.root->setUserAccess(USER, ACCESS_CONTROL);
           t.shared->setUserAccess(GROUP_EVERYONE, ACCESS_READ);
        },
        USER, ACCESS_READ},
   };
   for (const Case &c : cases)
   {
      Tree tree;
      c.setUp(tree);
      EXPECT_EQ(tree.leaf->getUserRights(c.userId), c.leafRights) << c.name;
   }
}

TEST_F(AccessRights, InheritedRightsComeFromTheCacheUntilAChangeAboveClearsIt)
{
   // The first question fills the caches below root, which the next steps depend on.
   root->setUserAccess(USER, ACCESS_READ);
   EXPECT_EQ(leaf->getUserRights(USER), ACCESS_READ);

   // Changed behind the object's back: the subtree still answers from its caches.
   root->accessList().addElement(USER, ACCESS_MODIFY, false);
   EXPECT_EQ(leaf->getUserRights(USER), ACCESS_READ);
   root->clearInheritedAccessCache();
   EXPECT_EQ(leaf->getUserRights(USER), ACCESS_MODIFY);

   // Through the object the grandchildren see it at once.
   left->setUserAccess(USER, ACCESS_CREATE);
   // left now has an entry of its own and no longer passes on root's ACCESS_MODIFY, but right
   // still does. shared unites ACCESS_CREATE from one parent with ACCESS_MODIFY from the other.
   EXPECT_EQ(leaf->getUserRights(USER), ACCESS_MODIFY | ACCESS_CREATE);
   root->dropUserAccess(USER);
   EXPECT_EQ(leaf->getUserRights(USER), ACCESS_CREATE);
}

TEST_F(AccessRights, AMembershipChangeClearsTheInheritedRights)
{
   // The grant is reached through two levels of groups: USER is in inner, inner is in outer, and
   // only outer has an entry at root.
   uint32_t outer = 0, inner = 0;
   ASSERT_EQ(CreateNewUser(L"rights-outer", true, &outer), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(CreateNewUser(L"rights-inner", true, &inner), static_cast<uint32_t>(RCC_SUCCESS));
   UpdateUserGroupMembership(inner, 1, &outer);
   UpdateUserGroupMembership(USER, 1, &inner);
   root->setUserAccess(outer, ACCESS_READ);
   EXPECT_TRUE(leaf->checkAccessRights(USER, ACCESS_READ));

   // The caches are cleared through the store, which must hold the objects.
   for (const std::shared_ptr<RightsObject> &object : {root, left, right, shared, leaf})
      g_idxObjectById.put(object->getId(), object);
   // A count of 0 takes USER out of inner, so nothing links it to outer's entry any more. The READ
   // cached by the check above must go with it.
   UpdateUserGroupMembership(USER, 0, nullptr);
   EXPECT_FALSE(leaf->checkAccessRights(USER, ACCESS_READ));
   // The index is global, so ids 1 to 5 must not stay in it for later tests to find.
   for (const std::shared_ptr<RightsObject> &object : {root, left, right, shared, leaf})
      g_idxObjectById.remove(object->getId());
}

TEST_F(AccessRights, ALinkChangeClearsTheCachesOfTheMovedSubtree)
{
   left->setUserAccess(USER, ACCESS_READ);
   EXPECT_EQ(leaf->getUserRights(USER), ACCESS_READ);
   // shared stays under right, which grants nothing, so the answer drops to 0. leaf itself is not
   // unlinked; its cache has to be cleared because it lies below the object that was.
   NetObj::unlinkObjects(left, shared);
   EXPECT_EQ(leaf->getUserRights(USER), 0u);
}

// A stored tree may hold a loop of parents: each object asked must answer,
// whichever object of the loop is asked first, and what one answer caches
// must hold for the others.
TEST_F(AccessRights, APathOfParentsThatLoopsIsWalkedOnce)
{
   struct Case
   {
      const char *name;
      uint64_t aboveRights;
      uint64_t expected;
   };
   const Case cases[] = {
       {"no entry anywhere", 0, 0},
       {"an entry above the loop", ACCESS_READ, ACCESS_READ},
   };
   for (const Case &c : cases)
   {
      Tree tree;
      auto above = std::make_shared<RightsObject>(6, L"above");
      NetObj::linkObjects(above, tree.root);
      // With 0 no entry is made at all, since an entry of 0 would be a different case from having
      // none.
      if (c.aboveRights != 0)
         above->setUserAccess(USER, c.aboveRights);
      // Makes leaf a parent of root, which closes the loop root, left, shared, leaf and back to
      // root, while above stays outside it.
      NetObj::linkObjects(tree.leaf, tree.root);
      // Asking left first leads up to root and from there through leaf to shared, whose parents
      // lead back to objects already being walked. What shared gets on that walk can be 0; if it
      // were cached, shared's own answer would be 0 instead of ACCESS_READ.
      for (const std::shared_ptr<RightsObject> &object : {tree.left, tree.shared, tree.leaf, tree.right, tree.root})
         EXPECT_EQ(object->getUserRights(USER), c.expected) << c.name << ", object " << object->getId();
      // The loop is opened before the tree's destructor destroys root. above is not part of Tree
      // and has to be destroyed here.
      NetObj::unlinkObjects(tree.leaf, tree.root);
      above->destroy();
   }
}

TEST_F(AccessRights, CheckNeedsEveryRequiredBit)
{
   root->setUserAccess(USER, ACCESS_READ | ACCESS_MODIFY);
   EXPECT_TRUE(leaf->checkAccessRights(USER, ACCESS_READ));
   EXPECT_TRUE(leaf->checkAccessRights(USER, ACCESS_READ | ACCESS_MODIFY));
   // One matching bit is not enough: ACCESS_READ is held, ACCESS_DELETE is not, so the combination
   // fails.
   EXPECT_FALSE(leaf->checkAccessRights(USER, ACCESS_READ | ACCESS_DELETE));
   EXPECT_TRUE(leaf->checkAccessRights(0, ACCESS_EXECUTE_SCRIPT));
}

TEST_F(AccessRights, OnlyARealChangeMarksTheAccessList)
{
   leaf->setUserAccess(USER, ACCESS_READ);
   // CHANGE_RELATIONS comes from linking the tree, not from the entry. The unlinked object below
   // starts at 0 and shows the access list's mark alone.
   EXPECT_EQ(leaf->getModified(), CHANGE_RELATIONS | CHANGE_ACCESS_LIST);

   auto fresh = std::make_shared<RightsObject>(20, L"fresh");
   fresh->dropUserAccess(USER);
   EXPECT_EQ(fresh->getModified(), 0u);
   fresh->setUserAccess(USER, ACCESS_READ);
   EXPECT_EQ(fresh->getModified(), CHANGE_ACCESS_LIST);
}

TEST_F(AccessRights, WhileLoadingEntriesChangeUnmarked)
{
   auto loaded = std::make_shared<RightsObject>(20, L"loaded");
   g_objectsLoading = true;
   loaded->setUserAccess(USER, ACCESS_READ);
   g_objectsLoading = false;
   EXPECT_EQ(loaded->getModified(), 0u);
   // The entry takes effect although it left no mark.
   EXPECT_EQ(loaded->getUserRights(USER), ACCESS_READ);
}
} // namespace
