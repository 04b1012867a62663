// The template updater: what owners queue is carried out in queue order on
// its thread, tasks it cannot carry out are logged and dropped, and its stop
// waits for the task at hand.
#include "log-capture.h"
#include "lookup-tree.h"

#include <ovcore-datacoll-target.h>
#include <ovcore-datacoll-template-updates.h>
#include <ovcore-objects.h>

#include <ovsrvflags.h>
#include <ovtext.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// What the updater did, in order.
struct Journal
{
   std::mutex lock;
   std::vector<std::wstring> entries;

   void add(std::wstring entry)
   {
      std::lock_guard<std::mutex> guard(lock);
      entries.push_back(std::move(entry));
   }
};

class RecordingOwner : public DataCollectionOwner
{
 public:
   RecordingOwner(const wchar_t *ownerName, Journal *journal) : m_journal(journal) { wcslcpy(name, ownerName, NAME_SIZE); }
   int getObjectClass() const override { return OBJECT_TEMPLATE; }

   bool applyToTarget(const std::shared_ptr<DataCollectionTarget> &target) override
   {
      m_journal->add(std::wstring(L"apply ") + name + L" to " + target->getName());
      return DataCollectionOwner::applyToTarget(target);
   }

 private:
   Journal *m_journal;
};

class RecordingTarget : public DataCollectionTarget
{
 public:
   RecordingTarget(const wchar_t *targetName, Journal *journal) : DataCollectionTarget(targetName, 0), m_journal(journal) {}

   void onTemplateRemove(const std::shared_ptr<DataCollectionOwner> &source, bool removeDCI) override
   {
      m_journal->add(std::wstring(L"remove ") + source->getName() + L" from " + name + (removeDCI ? L" with items" : L""));
   }
   void applyDCIChanges(bool forcedChange) override { m_journal->add(std::wstring(L"commit ") + name + (forcedChange ? L" forced" : L"")); }

 private:
   Journal *m_journal;
};

class TemplateUpdates : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override { ResetObjectStore(); }

   Journal journal;
};

TEST_F(TemplateUpdates, TasksRunInQueueOrderAndTheOnesThatCannotRunAreLoggedAndDropped)
{
   auto owner = Insert(std::make_shared<RecordingOwner>(L"Linux", &journal));
   auto web = Insert(std::make_shared<RecordingTarget>(L"web", &journal));
   auto db = Insert(std::make_shared<RecordingTarget>(L"db", &journal));
   auto mail = Insert(std::make_shared<RecordingTarget>(L"mail", &journal));
   auto folder = Insert(std::make_shared<TestTemplate>(L"folder"));
   for (const std::shared_ptr<NetObj> &child : std::initializer_list<std::shared_ptr<NetObj>>{web, folder, db})
      NetObj::linkObjects(owner, child);
   long ownerReferences = owner.use_count();

   owner->queueUpdate();
   owner->queueRemoveFromTarget(db->getId(), true);
   g_templateUpdateQueue.put(new TemplateUpdateTask{owner, web->getId(), 2, false});
   owner->queueRemoveFromTarget(99999, false);
   owner->queueRemoveFromTarget(folder->getId(), false);
   g_templateUpdateQueue.put(new TemplateUpdateTask{owner, mail->getId(), TEMPLATE_UPDATE_APPLY, false});
   owner->queueRemoveFromTarget(web->getId(), false);
   EXPECT_EQ(g_templateUpdateQueue.size(), 8u);

   LogCapture log(6);
   StartTemplateUpdateThread();
   StopTemplateUpdateThread();

   EXPECT_EQ(journal.entries, (std::vector<std::wstring>{L"apply Linux to web", L"commit web", L"apply Linux to db", L"commit db",
                                                         L"remove Linux from db with items", L"commit db", L"apply Linux to mail",
                                                         L"commit mail", L"remove Linux from web", L"commit web"}));
   EXPECT_TRUE(owner->isDirectChild(mail->getId())) << "applying binds the target below the owner";
   EXPECT_EQ(owner.use_count(), ownerReferences + 1) << "every task was deleted; mail now holds the owner as its parent";
   EXPECT_EQ(g_templateUpdateQueue.size(), 0u);

   std::wstring ownerId = std::to_wstring(owner->getId());
   EXPECT_TRUE(log.contains(L"Processing template update task for template \"Linux\" [" + ownerId + L"] (type=1 target=" +
                            std::to_wstring(db->getId()) + L" removeDci=true)"));
   EXPECT_TRUE(log.contains(L"Invalid template update type 2"));
   EXPECT_TRUE(log.contains(L"Invalid template update target (null) [99999]"));
   EXPECT_TRUE(log.contains(L"Invalid template update target folder [" + std::to_wstring(folder->getId()) + L"]"));
   EXPECT_EQ(log.messagesStartingWith(L"D [dc.templates] Background template apply thread"),
             (std::vector<std::wstring>{L"D [dc.templates] Background template apply thread started",
                                        L"D [dc.templates] Background template apply thread stopped"}));
}

// A removal that waits inside the target until the test lets it go on.
class BlockingTarget : public DataCollectionTarget
{
 public:
   BlockingTarget() : DataCollectionTarget(0) {}
   void onTemplateRemove(const std::shared_ptr<DataCollectionOwner> &, bool) override
   {
      std::unique_lock<std::mutex> guard(lock);
      entered = true;
      changed.notify_all();
      changed.wait(guard, [this] { return released; });
      finished = true;
   }

   std::mutex lock;
   std::condition_variable changed;
   bool entered = false;
   bool released = false;
   bool finished = false;
};

TEST_F(TemplateUpdates, StopReturnsOnlyAfterTheTaskAtHandHasFinished)
{
   auto owner = Insert(std::make_shared<RecordingOwner>(L"Linux", &journal));
   auto target = Insert(std::make_shared<BlockingTarget>());
   StartTemplateUpdateThread();
   owner->queueRemoveFromTarget(target->getId(), false);
   {
      std::unique_lock<std::mutex> guard(target->lock);
      target->changed.wait(guard, [&] { return target->entered; });
   }

   std::future<void> stop = std::async(std::launch::async, StopTemplateUpdateThread);
   EXPECT_EQ(stop.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
   {
      std::lock_guard<std::mutex> guard(target->lock);
      target->released = true;
   }
   target->changed.notify_all();
   stop.get();
   std::lock_guard<std::mutex> guard(target->lock);
   EXPECT_TRUE(target->finished);
}
} // namespace
