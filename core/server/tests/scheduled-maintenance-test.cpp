// Scheduled maintenance of a node in the store: "Maintenance.Enter" and
// "Maintenance.Leave" tasks run by the real handlers on the pool
// "SCHEDULER", on a clock the tests set, with the node's events seen through
// the event observer; and the events regenerated after a reset of the
// monitoring state.
#include "../server-internal.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "managed-test-objects.h"
#include "netobj-test-observers.h"
#include "scheduler-test-support.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-insert.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

namespace
{
// Drives one node through scheduled maintenance and checks its mode, its "scheduled" flag, its log
// lines and its events. The fixture shares one scheduler across the suite and gives each test its
// own node with id 700. A test moves s_now and calls RunOneTimeSchedulerPass to start due tasks;
// their handlers finish on pool threads, so outcomes are awaited with WaitFor before they are
// checked. Task lists, object indexes and configuration are shared by the whole process, which is
// why TearDown has to empty what a test put there.
size_t PendingTaskCount()
{
   // Pool threads take tasks off this list while a test polls its size, so the size is read under
   // the lock.
   LockGuardT<Mutex> guard(g_oneTimeTasksLock);
   return g_oneTimeTasks.size();
}

class ScheduledMaintenance : public testing::Test
{
 public:
   // Runs once for the suite. Whatever belongs to a single test is set up and removed in SetUp and
   // TearDown instead.
   static void SetUpTestSuite()
   {
      StartTestScheduler();
      RegisterTaskHandlers();
   }

   static void TearDownTestSuite() { StopTestScheduler(); }

 protected:
   // Tasks carry only an object id, so the node must be in the indexes before any handler can find
   // it.
   void SetUp() override { NetObjInsert(node, false, false); }

   void TearDown() override
   {
      // A handler may still be using its task or the node, so the pool must be idle before either
      // is dropped. EXPECT rather than ASSERT lets the cleanup below go on after a timeout.
      EXPECT_TRUE(WaitFor(AllTasksIdle));
      UnloadScheduledTasks();
      // The rows go as well as the loaded tasks, so nothing is left in the table for a later test.
      ExecuteSQL(L"DELETE FROM scheduled_tasks");
      NetObjDeleteFromIndexes(*node);
      // Frees id 700, which the next test's node will use again.
      g_idxObjectById.remove(node->getId());
   }

   // Adds the entry task due now, runs the due tasks and waits until the
   // entry task has completed.
   void runEnterTask(uint32_t userId, const wchar_t *duration)
   {
      // Due at s_now, the task is picked up by the very next pass. Tests look for the comment
      // "firmware" again in the exit task and in the entry event. A failed ASSERT here leaves only
      // this helper, and the calling test carries on.
      ASSERT_EQ(AddOneTimeScheduledTask(L"Maintenance.Enter", s_now, duration, nullptr, userId, node->getId(), SYSTEM_ACCESS_FULL,
                                        L"firmware", nullptr, true),
                RCC_SUCCESS);
      // The flag is already set by adding the task, before anything has run.
      EXPECT_TRUE(node->isMaintenanceScheduled());
      RunOneTimeSchedulerPass();
      ASSERT_TRUE(WaitFor([] { return FindScheduledTaskByHandlerId(L"Maintenance.Enter", false) == nullptr; }));
      // The flag gets its own wait, because this thread need not see it cleared at the moment the
      // task leaves the list.
      ASSERT_TRUE(WaitFor([this] { return !node->isMaintenanceScheduled(); }));
   }

   std::shared_ptr<TestNode> node = std::make_shared<TestNode>(700, L"switch");
};

TEST_F(ScheduledMaintenance, EnteringWithADurationSchedulesTheExit)
{
   // Created before the entry task runs, so that the entry event is recorded too.
   EventRecorder recorder;
   time_t enteredAt = s_now;
   runEnterTask(0, L"30");
   EXPECT_TRUE(node->isInMaintenanceMode());

   ScheduledTask *exit = FindScheduledTaskByHandlerId(L"Maintenance.Leave", false);
   ASSERT_NE(exit, nullptr);
   // The duration is in minutes: "30" gives 30 * 60 = 1800 seconds after the entry.
   EXPECT_EQ(exit->getScheduledExecutionTime(), enteredAt + 1800);
   EXPECT_EQ(exit->getObjectId(), 700u);
   EXPECT_TRUE(exit->isSystem());
   EXPECT_EQ(std::wstring(exit->getParameters()->m_comments), L"firmware");

   // Moves the clock exactly to the due time, so a task whose time equals the clock must already
   // count as due.
   s_now += 1800;
   RunOneTimeSchedulerPass();
   ASSERT_TRUE(WaitFor([this] { return !node->isInMaintenanceMode(); }));
   ASSERT_TRUE(WaitFor([] { return PendingTaskCount() == 0; }));

   std::vector<PostedEvent> events = recorder.events();
   // One event for entering (78) and one for leaving (79), in that order and with no extras.
   ASSERT_EQ(events.size(), 2u);
   EXPECT_EQ(events[0].code, 78u);
   EXPECT_EQ(std::wstring(events[0].parameterValues[0].cstr()), L"firmware");
   EXPECT_EQ(events[1].code, 79u);
}

TEST_F(ScheduledMaintenance, DurationMustBeWholeMinutesAlone)
{
   // A unit suffix, zero, a negative number and a leading blank. A plain wcstol would read 30 from
   // both "30m" and " 30", so these cases need a stricter check.
   for (const wchar_t *duration : {L"30m", L"0", L"-5", L" 30"})
   {
      // A new capture for each duration, so a message from an earlier round cannot satisfy the
      // check.
      LogCapture log(4);
      runEnterTask(0, duration);
      // A bad duration does not stop the entry. The node goes into maintenance with no exit
      // scheduled and stays there until something else ends it.
      EXPECT_TRUE(node->isInMaintenanceMode()) << duration;
      EXPECT_EQ(FindScheduledTaskByHandlerId(L"Maintenance.Leave", false), nullptr) << duration;
      EXPECT_TRUE(
          log.contains(std::wstring(L"ScheduledMaintenance: invalid maintenance duration \"") + duration + L"\" for object switch [700]"))
          << log.dump();
      // Without this the next round's entry would be ignored, as the node would already be in
      // maintenance mode.
      node->leaveMaintenanceMode(0);
   }
}

TEST_F(ScheduledMaintenance, RefusedOrIgnoredTasksChangeNothing)
{
   LogCapture log(4);
   // User 5 holds no right on the node.
   runEnterTask(5, nullptr);
   EXPECT_FALSE(node->isInMaintenanceMode());
   EXPECT_TRUE(log.contains(L"ScheduledMaintenance: Access to object switch [700] denied")) << log.dump();

   node->enterMaintenanceMode(0, nullptr);
   uint64_t eventId = node->getMaintenanceEventId();
   runEnterTask(0, nullptr);
   // An unchanged event id shows that the ignored task did not enter the mode a second time.
   EXPECT_EQ(node->getMaintenanceEventId(), eventId);
   EXPECT_TRUE(
       log.contains(L"ScheduledMaintenance: object switch [700] is already in maintenance mode, scheduled maintenance entry ignored"))
       << log.dump();

   // Called directly on this thread, so the log can be checked at once. No object with id 701 was
   // inserted.
   ScheduledMaintenanceHandler(std::make_shared<ScheduledTaskParameters>(nullptr, 0, 701, nullptr, nullptr, nullptr), true);
   EXPECT_TRUE(log.contains(L"ScheduledMaintenance: object [701] not found")) << log.dump();
}

TEST_F(ScheduledMaintenance, FlagFollowsTheEnabledEntryTasks)
{
   ASSERT_EQ(
       AddRecurrentScheduledTask(L"Maintenance.Enter", L"0 3 * * *", nullptr, nullptr, 0, 700, SYSTEM_ACCESS_FULL, nullptr, nullptr, false),
       RCC_SUCCESS);
   EXPECT_TRUE(node->isMaintenanceScheduled());
   uint64_t id = FindScheduledTaskByHandlerId(L"Maintenance.Enter", true)->getId();

   // The task starts out enabled, so the rounds turn the flag off, on and off again, covering both
   // directions.
   for (bool disabled : {true, false, true})
   {
      ASSERT_EQ(UpdateRecurrentScheduledTask(id, L"Maintenance.Enter", L"0 3 * * *", nullptr, nullptr, nullptr, 0, 700, SYSTEM_ACCESS_FULL,
                                             disabled, false),
                RCC_SUCCESS);
      EXPECT_EQ(node->isMaintenanceScheduled(), !disabled) << disabled;
   }
   // The same id is now updated as a one-time task. The loop left it disabled, so the flag has to
   // come back on here.
   ASSERT_EQ(UpdateOneTimeScheduledTask(id, L"Maintenance.Enter", s_now + 60, nullptr, nullptr, nullptr, 0, 700, SYSTEM_ACCESS_FULL, false,
                                        false),
             RCC_SUCCESS);
   EXPECT_TRUE(node->isMaintenanceScheduled());
   ASSERT_EQ(DeleteScheduledTask(id, 0, SYSTEM_ACCESS_FULL, nullptr, nullptr), RCC_SUCCESS);
   EXPECT_FALSE(node->isMaintenanceScheduled());

   // Only entry tasks count.
   ASSERT_EQ(
       AddOneTimeScheduledTask(L"Maintenance.Leave", s_now + 60, nullptr, nullptr, 0, 700, SYSTEM_ACCESS_FULL, nullptr, nullptr, false),
       RCC_SUCCESS);
   EXPECT_FALSE(node->isMaintenanceScheduled());
}

TEST_F(ScheduledMaintenance, ResetMonitoringStateRegeneratesTheEntryEvents)
{
   // Entered before the recorder exists, so the original entry event is not among the recorded
   // ones.
   node->enterMaintenanceMode(0, L"before reset");
   uint64_t oldEventId = node->getMaintenanceEventId();
   ASSERT_TRUE(ConfigWriteStr(L"Internal.MonitoringStateReset", L"1", true));

   EventRecorder recorder;
   RegenerateMaintenanceModeEvents();
   std::vector<PostedEvent> events = recorder.events();
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(events[0].code, 78u);
   EXPECT_EQ(events[0].sourceObjectId, 700u);
   // The regenerated event carries this fixed text, not the "before reset" comment given on entry.
   EXPECT_EQ(std::wstring(events[0].parameterValues[0].cstr()), L"Monitoring state reset - maintenance mode event regenerated");
   EXPECT_EQ(std::wstring(events[0].parameterValues[2].cstr()), L"system");
   // The node now refers to the new event instead of the one from before the reset.
   EXPECT_EQ(node->getMaintenanceEventId(), events[0].id);
   EXPECT_NE(node->getMaintenanceEventId(), oldEventId);
   // Regeneration clears the mark itself, which is what makes the second call below do nothing.
   EXPECT_FALSE(ConfigReadBoolean(L"Internal.MonitoringStateReset", false));

   // Without the mark nothing is posted.
   RegenerateMaintenanceModeEvents();
   EXPECT_EQ(recorder.events().size(), 1u);
}
} // namespace
