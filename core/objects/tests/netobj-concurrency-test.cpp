// Lock order under load: children created, deleted and relinked while their parents keep
// propagating an inheritable attribute; a lock order violation hangs.
#include "netobj-test-object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
const int ROUNDS = 3000;

// Two parents keep changing an inheritable attribute while children below
// them are created, deleted and relinked: deletion and unlinking reach into
// the parents' child lists while propagation reaches into the children's
// attributes and parent lists. A lock order violation hangs here.
TEST(NetObjConcurrency, DeletingAndRelinkingChildrenWhileParentsPropagateAttributes)
{
   auto left = std::make_shared<TestObject>(1, L"left");
   auto right = std::make_shared<TestObject>(2, L"right");
   auto relinked = std::make_shared<TestObject>(3, L"relinked");
   NetObj::linkObjects(left, relinked);
   std::atomic<bool> running{true};

   std::vector<std::thread> propagators;
   for (const auto &parent : {left, right})
      propagators.emplace_back([parent, &running]() {
         for (int i = 0; running; i++)
            parent->setCustomAttribute(L"site", SharedString(String::format(L"%d-%u", i, parent->getId())), 0, StateChange::SET);
      });

   std::thread relinker([&]() {
      for (int i = 0; running; i++)
      {
         NetObj::unlinkObjects(left, relinked);
         NetObj::linkObjects((i % 2 == 0) ? right : left, relinked);
         NetObj::unlinkObjects(right, relinked);
         NetObj::linkObjects(left, relinked);
      }
   });

   for (uint32_t round = 0; round < ROUNDS; round++)
   {
      auto child = std::make_shared<TestObject>(1000 + round * 2, L"child");
      auto grandchild = std::make_shared<TestObject>(1001 + round * 2, L"grandchild");
      NetObj::linkObjects(left, child);
      NetObj::linkObjects(right, child);
      NetObj::linkObjects(child, grandchild);
      child->deleteObject();
      ASSERT_TRUE(grandchild->isDeleted());
   }
   running = false;
   for (std::thread &thread : propagators)
      thread.join();
   relinker.join();

   EXPECT_EQ(left->dbgGetChildList().cstr(), std::wstring(L"3"));
   EXPECT_EQ(right->dbgGetChildList().cstr(), std::wstring(L""));
   // Changes reach a child in the order they were made and not after its
   // link is gone: the child ends with its one parent's last value.
   EXPECT_EQ(std::wstring(relinked->getCustomAttribute(L"site").cstr()), std::wstring(left->getCustomAttribute(L"site").cstr()));
}
} // namespace
