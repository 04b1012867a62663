// What the store does to every object at once: the scheduled tasks, the
// clean-up at shutdown and what user management asks for.
#include "log-capture.h"
#include "lookup-tree.h"

#include <ovcore-classes-container.h>
#include <ovcore-objects-pollable.h>
#include <ovcore-objects.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

namespace
{
// A container that is polled, counts its clean-ups and can be given a
// computed right for a user, as one computed before a group change.
class WalkedObject : public Container
{
 public:
   explicit WalkedObject(bool polled) : Container(L"walked")
   {
      // Without this the object is not pollable, so the walks meet both kinds.
      if (polled)
         m_pollable = new Pollable(this, POLL_TYPE_STATUS);
   }
   ~WalkedObject() override { delete m_pollable; }

   // Replaces the container's own clean-up, so the count shows just that the walk called it.
   void cleanup() override { cleanups++; }
   // The last argument marks the entry as computed, unlike one set by setUserAccess, so that
   // clearing the cache drops it.
   void cacheRights(uint32_t userId, uint64_t rights) { m_accessList.addElement(userId, rights, true); }

   int cleanups = 0;
};

class ObjectWalks : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      parent = Insert(std::make_shared<WalkedObject>(true));
      child = Insert(std::make_shared<WalkedObject>(false));
      // The link lets the child take the attribute and the rights it lacks from the parent.
      NetObj::linkObjects(parent, child);
   }
   void TearDown() override { ResetObjectStore(); }

   std::shared_ptr<WalkedObject> parent;
   std::shared_ptr<WalkedObject> child;
};

TEST_F(ObjectWalks, ScheduledTasksReachEveryObject)
{
   // The child has no "site" attribute itself; the macro is filled from the parent's, giving "Site
   // Oslo".
   child->setComments(L"Site %{site}");
   parent->setCustomAttribute(L"site", L"Oslo", 0, StateChange::SET);
   LogCapture log(5);
   ExpandCommentMacrosTask(nullptr);
   EXPECT_EQ(std::wstring(child->getComments().cstr()), L"Site Oslo");
   // The whole list is compared, so an extra message under this tag would fail the test.
   EXPECT_EQ(log.messagesStartingWith(L"D [obj.comments] "),
             (std::vector<std::wstring>{L"D [obj.comments] Updating all objects comments macros",
                                        L"D [obj.comments] Objects comments macros update complete"}));

   ResetPollTimersTask(nullptr);
   EXPECT_TRUE(log.contains(L"Resetting object poll timers"));

   CleanupObjects();
   EXPECT_EQ(parent->cleanups + child->cleanups, 2);
}

TEST_F(ObjectWalks, ADeletedUserLosesItsEntriesAndResponsibilitiesEverywhere)
{
   const uint32_t USER = 42;
   const uint32_t OTHER = 43;
   for (const std::shared_ptr<WalkedObject> &object : {parent, child})
   {
      // Both objects get entries of their own, so clearing the parent alone would leave the
      // child's behind.
      object->setUserAccess(USER, ACCESS_READ);
      object->setUserAccess(OTHER, ACCESS_READ);
      object->updateResponsibleUser(USER, L"owner", nullptr);
      object->updateResponsibleUser(OTHER, L"", nullptr);
   }

   DeleteUserFromAllObjects(USER);
   for (const std::shared_ptr<WalkedObject> &object : {parent, child})
   {
      EXPECT_EQ(object->getUserRights(USER), 0u) << object->getId();
      // The other user's entries must survive, which shows that the removal goes by user id.
      EXPECT_EQ(object->getUserRights(OTHER), ACCESS_READ) << object->getId();
      std::unique_ptr<StructArray<ResponsibleUser>> users(object->getResponsibleUsers());
      // Asserted, because the next line reads the first element.
      ASSERT_EQ(users->size(), 1) << object->getId();
      EXPECT_EQ(users->get(0)->userId, OTHER);
   }
}

TEST_F(ObjectWalks, RightsComputedBeforeAGroupChangeAreForgottenEverywhere)
{
   const uint32_t USER = 42;
   parent->setUserAccess(USER, ACCESS_READ);
   // More than the parent grants, so a cached answer and a newly computed one can be told apart.
   child->cacheRights(USER, ACCESS_ALL);
   // Makes sure the cached entry is in use before it is cleared; otherwise the last check would
   // prove nothing.
   ASSERT_EQ(child->getUserRights(USER), ACCESS_ALL);

   ClearAllObjectsInheritedAccessCache();
   EXPECT_EQ(child->getUserRights(USER), ACCESS_READ) << "computed again from the parent";
}
} // namespace
