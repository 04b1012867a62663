// Background tasks: the outcome, progress and failure reason of plain and serialised tasks stay
// in the registry, found by id, and a task without a pool is refused.
#include <gtest/gtest.h>
#include "ovbgtask.h"
#include "ovthreadpool.h"

TEST(BackgroundTask, OutcomeProgressAndReasonAreKeptInTheRegistry)
{
   ThreadPool *pool = ThreadPoolCreate(L"TEST-BGTASK", 1, 2);
   auto ok = CreateBackgroundTask(pool, [](BackgroundTask *task) {
      task->markProgress(150);
      return true;
   }, L"succeeds");
   auto failed = CreateSerializedBackgroundTask(pool, L"bg", [](BackgroundTask *task) {
      task->markProgress(40);
      return task->failure(L"disk %ls is full", L"/data");
   }, L"fails", 3600);
   ThreadPoolDestroy(pool); // runs both

   EXPECT_EQ(ok->getState(), BackgroundTaskState::COMPLETED);
   EXPECT_EQ(ok->getProgress(), 100);
   EXPECT_EQ(failed->getState(), BackgroundTaskState::FAILED);
   EXPECT_EQ(failed->getProgress(), 40);
   EXPECT_STREQ(failed->getFailureReason().cstr(), L"disk /data is full");
   EXPECT_STREQ(failed->getDescription().cstr(), L"fails");
   EXPECT_LT(ok->getId(), failed->getId());

   EXPECT_EQ(GetBackgroundTask(failed->getId()), failed);
   EXPECT_EQ(GetBackgroundTask(0), nullptr);
   auto all = GetBackgroundTasks();
   ASSERT_GE(all.size(), 2u);
   EXPECT_EQ(std::count(all.begin(), all.end(), ok), 1);
   EXPECT_EQ(CreateBackgroundTask(nullptr, [](BackgroundTask *) { return true; }, L"no pool"), nullptr);
}
