// Lock order under load: statuses recalculated up through two containers while leaves are linked,
// moved and deleted below them; a lock order violation hangs.
#include "status-test-object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
const int ROUNDS = 2000;

// Leaves keep changing their status, so recalculations keep climbing
// through both containers to the top, while other leaves are linked under
// both containers and deleted, and one leaf moves between them: deletion
// and linking hold parent and child lists while the calculation reads child
// lists and climbs parent lists. A lock order violation hangs here.
TEST(StatusConcurrency, RecalculatingWhileChildrenAreRelinkedAndDeleted)
{
   auto top = MakeStatusObject(1, L"top");
   auto left = MakeStatusObject(2, L"left");
   auto right = MakeStatusObject(3, L"right");
   NetObj::linkObjects(top, left);
   NetObj::linkObjects(top, right);
   std::vector<std::shared_ptr<StatusObject>> leaves;
   for (uint32_t id = 10; id < 14; id++)
   {
      leaves.push_back(MakeStatusObject(id, L"leaf"));
      NetObj::linkObjects((id % 2 == 0) ? left : right, leaves.back());
   }
   std::atomic<bool> running{true};

   std::vector<std::thread> reporters;
   for (const auto &leaf : leaves)
      reporters.emplace_back([leaf, &running]() {
         for (int i = 0; running; i++)
            leaf->reportStatus(i % 5);
      });
   std::thread mover([&]() {
      const auto &moving = leaves[0];
      while (running)
      {
         NetObj::unlinkObjects(left, moving);
         NetObj::linkObjects(right, moving);
         NetObj::unlinkObjects(right, moving);
         NetObj::linkObjects(left, moving);
      }
   });

   for (uint32_t round = 0; round < ROUNDS; round++)
   {
      auto child = MakeStatusObject(1000 + round, L"child", STATUS_CRITICAL);
      NetObj::linkObjects(left, child);
      NetObj::linkObjects(right, child);
      child->deleteObject();
   }
   running = false;
   for (std::thread &thread : reporters)
      thread.join();
   mover.join();

   // Concurrent recalculations may leave a parent behind a child; forced
   // ones from the bottom up settle the tree.
   for (const auto &leaf : leaves)
      leaf->additionalStatus = STATUS_MINOR;
   leaves[3]->additionalStatus = STATUS_MAJOR;
   for (const auto &object : {leaves[0], leaves[1], leaves[2], leaves[3], left, right})
      object->postModify();
   EXPECT_EQ(left->status(), STATUS_MINOR);
   EXPECT_EQ(right->status(), STATUS_MAJOR);
   EXPECT_EQ(top->status(), STATUS_MAJOR);
}
}
