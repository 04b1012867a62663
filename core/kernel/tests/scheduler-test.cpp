// Scheduled tasks on the real table (SQLite file or PostgreSQL test server)
// and the real pool "SCHEDULER". The scheduler passes run on a clock the
// tests set; handlers run on the pool and the tests await their effects.
#include "capturing-console.h"
#include "../scheduler-internal.h"
#include "scheduler-test-support.h"
#include "../../server/server-internal.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "refused-writes.h"

#include <ovcore-server-console.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-insert.h>
#include <ovtext.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovshutdown.h>
#include <ovsrvflags.h>
#include <ovsrvconsole.h>
#include <ovthread.h>
#include <ovthreadpool.h>

#include <jansson.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Two different single bits, so a caller can hold one handler's right without the other. Both lie
// above the low 32 bits, so rights cut to 32 bits anywhere on the way would lose them.
constexpr uint64_t RECORD_RIGHT = UINT64_C(0x200000000);
constexpr uint64_t MAINTENANCE_RIGHT = UINT64_C(0x800000000);

// What a handler was given, with the strings copied so that they outlast the task. The transient
// data stays a bare pointer, to be compared by address and not followed, since the task may be
// gone by then.
struct HandlerCall
{
   std::wstring taskKey;
   uint32_t userId;
   uint32_t objectId;
   std::wstring persistentData;
   std::wstring comments;
   ScheduledTaskTransientData *transientData;
};

// Guards the recorded calls: handlers append on pool threads while the test's thread reads and
// clears.
Mutex s_callsLock;
std::vector<HandlerCall> s_calls;

// A null string gets a visible form, because a std::wstring cannot be built from a null pointer.
std::wstring Text(const wchar_t *s)
{
   return (s != nullptr) ? s : L"<null>";
}

void RecordTask(const std::shared_ptr<ScheduledTaskParameters> &p)
{
   LockGuardT<Mutex> guard(s_callsLock);
   s_calls.push_back({Text(p->m_taskKey), p->m_userId, p->m_objectId, Text(p->m_persistentData), Text(p->m_comments), p->m_transientData});
}

// SetUp resets it and TearDown sets it, so a blocked task stays running for just as long as a test
// wants.
Condition s_releaseBlockedTasks(true);
std::atomic<int> s_blockedTasksStarted{0};

// Counts itself before it waits, so a test that sees the count rise knows that the task is
// running. The wait ends after 30 seconds at the latest.
void BlockingTask(const std::shared_ptr<ScheduledTaskParameters> &)
{
   s_blockedTasksStarted++;
   s_releaseBlockedTasks.wait(30000);
}

size_t CallCount()
{
   LockGuardT<Mutex> guard(s_callsLock);
   return s_calls.size();
}

// Returns a copy, so the caller needs no lock afterwards. An index without a call throws instead
// of reading past the end.
HandlerCall Call(size_t index)
{
   LockGuardT<Mutex> guard(s_callsLock);
   return s_calls.at(index);
}

// Finds a task by id under the list's own lock. The lock is gone when the pointer is returned, so
// the pointer is good only while nothing deletes the task: the tests use it on tasks that are idle
// or held in BlockingTask.
ScheduledTask *FindIn(ObjectArray<ScheduledTask> &list, Mutex &lock, uint64_t id)
{
   LockGuardT<Mutex> guard(lock);
   return list.findElement([id](ScheduledTask *t) { return t->getId() == id; });
}

ScheduledTask *Pending(uint64_t id)
{
   return FindIn(g_oneTimeTasks, g_oneTimeTasksLock, id);
}

// The completed list has no lock of its own and shares that of the pending one-time tasks.
ScheduledTask *Completed(uint64_t id)
{
   return FindIn(g_completedOneTimeTasks, g_oneTimeTasksLock, id);
}

ScheduledTask *Recurrent(uint64_t id)
{
   return FindIn(g_recurrentTasks, g_recurrentTasksLock, id);
}

// The lock is released between the lookups, so their order counts: a one-time task goes from
// pending to completed, and the reverse order could miss it in both lists while it moves.
ScheduledTask *AnyList(uint64_t id)
{
   ScheduledTask *task = Pending(id);
   if (task == nullptr)
      task = Completed(id);
   return (task != nullptr) ? task : Recurrent(id);
}

// The highest id in the three lists, or 0 when they are empty. New tasks get higher ids than the
// tasks before them, so straight after an addition this is the new task's id, which the adding
// functions do not return.
uint64_t NewestTaskId()
{
   uint64_t newest = 0;
   auto scan = [&newest](ObjectArray<ScheduledTask> &list, Mutex &lock)
   {
      LockGuardT<Mutex> guard(lock);
      for (ScheduledTask *t : list)
         newest = std::max(newest, t->getId());
   };
   scan(g_oneTimeTasks, g_oneTimeTasksLock);
   scan(g_completedOneTimeTasks, g_oneTimeTasksLock);
   scan(g_recurrentTasks, g_recurrentTasksLock);
   return newest;
}

// Reads one column of the task's stored row, so a test can compare the table with the task in
// memory.
std::wstring Row(uint64_t id, const wchar_t *column)
{
   return QueryValue((std::wstring(L"SELECT ") + column + L" FROM scheduled_tasks WHERE id=" + std::to_wstring(id)).c_str());
}

std::wstring RowCount()
{
   return QueryValue(L"SELECT count(*) FROM scheduled_tasks");
}

// Adds a one-time task as the system user and returns its id.
uint64_t AddOneTime(const wchar_t *handlerId, time_t executionTime, bool systemTask = false, const wchar_t *taskKey = nullptr)
{
   // A failed addition is reported here but does not end the test; the id returned would then
   // belong to an older task, or be 0.
   EXPECT_EQ(AddOneTimeScheduledTask(handlerId, executionTime, L"data", nullptr, 0, 0, SYSTEM_ACCESS_FULL, nullptr, taskKey, systemTask),
             RCC_SUCCESS);
   return NewestTaskId();
}

// The recurrent counterpart, whose user and rights can be chosen for the tests about ownership.
// The defaults add the task as user 0 with full access.
uint64_t AddRecurrent(const wchar_t *handlerId, const wchar_t *schedule, uint32_t userId = 0, uint64_t rights = SYSTEM_ACCESS_FULL,
                      const wchar_t *taskKey = nullptr)
{
   EXPECT_EQ(AddRecurrentScheduledTask(handlerId, schedule, L"data", nullptr, userId, 0, rights, nullptr, taskKey, false), RCC_SUCCESS);
   return NewestTaskId();
}

// That time of day on 4 July 2026 in the machine's own zone, because schedules are matched against
// local time: years count from 1900 and months from 0.
time_t LocalTime(int hour, int minute)
{
   struct tm t = {};
   t.tm_year = 126;
   t.tm_mon = 6;
   t.tm_mday = 4;
   t.tm_hour = hour;
   t.tm_min = minute;
   // Lets mktime decide whether daylight saving time applies; with a fixed 0 the result could be
   // an hour off in summer.
   t.tm_isdst = -1;
   return mktime(&t);
}

// Has no content: it gives a test an address to recognise, or an object to hand over.
class TransientMarker : public ScheduledTaskTransientData
{
};

// One pool and one set of handlers serve the whole suite, while clock, recorded calls, task lists
// and table start afresh for each test. The tests run the scheduler's passes themselves, so a task
// starts when a test makes a pass and not by the passing of real time.
class Scheduler : public testing::Test
{
 public:
   static void SetUpTestSuite()
   {
      StartTestScheduler();
      RegisterSchedulerTaskHandler(L"Test.Record", RecordTask, RECORD_RIGHT);
      RegisterSchedulerTaskHandler(L"Test.Block", BlockingTask, RECORD_RIGHT);
      // A handler registered without a right is one that users may not schedule, whatever rights
      // they hold; only system calls may.
      RegisterSchedulerTaskHandler(L"Test.ServerOnly", RecordTask, 0);
      RegisterSchedulerTaskHandler(L"Maintenance.Enter", RecordTask, MAINTENANCE_RIGHT);
      RegisterSchedulerTaskHandler(L"Execute.Script", RecordTask, RECORD_RIGHT);
   }

   static void TearDownTestSuite() { StopTestScheduler(); }

 protected:
   void SetUp() override
   {
      s_now = LocalTime(13, 0);
      s_releaseBlockedTasks.reset();
      s_blockedTasksStarted = 0;
      LockGuardT<Mutex> guard(s_callsLock);
      s_calls.clear();
   }

   void TearDown() override
   {
      // Must come before the wait below. WaitFor gives up after about 20 seconds (4000 rounds of 5
      // ms), while a blocked task left alone would hold on for 30.
      s_releaseBlockedTasks.set();
      EXPECT_TRUE(WaitFor(AllTasksIdle));
      // Only once all tasks are idle, because a pool thread still working on a task would lose it.
      // The rows go too, or a later load would bring them back.
      UnloadScheduledTasks();
      ExecuteSQL(L"DELETE FROM scheduled_tasks");
   }
};

// The times are long past by the test's clock, but no pass is made, so the tasks stay in the list
// to be looked at.
TEST_F(Scheduler, OneTimeTasksKeepExecutionTimeOrder)
{
   uint64_t t100 = AddOneTime(L"Test.Record", 100);
   uint64_t t300 = AddOneTime(L"Test.Record", 300);
   uint64_t t200 = AddOneTime(L"Test.Record", 200);
   uint64_t t300b = AddOneTime(L"Test.Record", 300);
   uint64_t t200b = AddOneTime(L"Test.Record", 200);
   std::vector<uint64_t> order;
   for (ScheduledTask *t : g_oneTimeTasks)
      order.push_back(t->getId());
   // Only the order of the times is a rule to build on. Among equal times the order of adding does
   // not decide: the second task for 200 stands before the first, the second for 300 after it.
   EXPECT_EQ(order, (std::vector<uint64_t>{t100, t200b, t200, t300, t300b}));
}

TEST_F(Scheduler, OneTimeTaskRunsWhenTheClockReachesItsTime)
{
   // Handed over to the scheduler with the task, so the test does not delete it.
   TransientMarker *marker = new TransientMarker();
   ASSERT_EQ(AddOneTimeScheduledTask(L"Test.Record", s_now + 60, L"payload", marker, 0, 42, SYSTEM_ACCESS_FULL, L"note", L"Key.1", false),
             RCC_SUCCESS);
   uint64_t id = NewestTaskId();

   // A pass returns how many seconds the scheduler may sleep: 60 until the task is due, then 1
   // after the clock has moved on by 59.
   EXPECT_EQ(RunOneTimeSchedulerPass(), 60u);
   s_now += 59;
   EXPECT_EQ(RunOneTimeSchedulerPass(), 1u);
   EXPECT_EQ(CallCount(), 0u);

   s_now += 1;
   time_t ranAt = s_now;
   RunOneTimeSchedulerPass();
   // Waits for the move to the completed list and not just for the handler's call, because the
   // flags, the time and the row checked below are settled after the handler returns.
   ASSERT_TRUE(WaitFor([id] { return Completed(id) != nullptr; }));
   ASSERT_EQ(CallCount(), 1u);
   HandlerCall call = Call(0);
   EXPECT_EQ(call.taskKey, L"Key.1");
   EXPECT_EQ(call.objectId, 42u);
   EXPECT_EQ(call.persistentData, L"payload");
   EXPECT_EQ(call.comments, L"note");
   EXPECT_EQ(call.transientData, marker);

   ScheduledTask *task = Completed(id);
   EXPECT_EQ(task->getFlags(), static_cast<uint32_t>(SCHEDULED_TASK_COMPLETED));
   EXPECT_EQ(task->getLastExecutionTime(), ranAt);
   EXPECT_EQ(Row(id, L"flags"), std::to_wstring(SCHEDULED_TASK_COMPLETED));
   EXPECT_EQ(Row(id, L"last_execution_time"), std::to_wstring(ranAt));
   EXPECT_EQ(Pending(id), nullptr);

   // Nothing is left to run: the scheduler sleeps its longest.
   EXPECT_EQ(RunOneTimeSchedulerPass(), 3600u);
   // A task a day ahead does not lengthen the sleep: the result is capped at 3600 seconds.
   AddOneTime(L"Test.Record", s_now + 86400);
   EXPECT_EQ(RunOneTimeSchedulerPass(), 3600u);
}

// A user's one-time task stays in the completed list, but a system one leaves both the lists and
// the table once it has run.
TEST_F(Scheduler, SystemOneTimeTaskIsDeletedAfterItRan)
{
   uint64_t id = AddOneTime(L"Test.Record", s_now - 5, true);
   RunOneTimeSchedulerPass();
   ASSERT_TRUE(WaitFor([id] { return AnyList(id) == nullptr; }));
   EXPECT_EQ(CallCount(), 1u);
   EXPECT_EQ(RowCount(), L"0");
}

TEST_F(Scheduler, OneTimeTaskWithoutRegisteredHandlerStaysPending)
{
   uint64_t id = AddOneTime(L"Module.NotLoaded", s_now - 5, true);
   LogCapture log(6);
   RunOneTimeSchedulerPass();
   EXPECT_TRUE(log.contains(L"AdHocScheduler: task handler \"Module.NotLoaded\" not registered")) << log.dump();
   ScheduledTask *task = Pending(id);
   ASSERT_NE(task, nullptr);
   // Exactly the system flag: the failed attempt has marked the task neither running nor
   // completed, in memory or in the table, so a later pass can still take it.
   EXPECT_EQ(task->getFlags(), static_cast<uint32_t>(SCHEDULED_TASK_SYSTEM));
   EXPECT_EQ(Row(id, L"flags"), std::to_wstring(SCHEDULED_TASK_SYSTEM));

   // Once the handler exists the task runs.
   RegisterSchedulerTaskHandler(L"Module.NotLoaded", RecordTask, 0);
   RunOneTimeSchedulerPass();
   EXPECT_TRUE(WaitFor([id] { return AnyList(id) == nullptr; }));
   EXPECT_EQ(CallCount(), 1u);
}

TEST_F(Scheduler, RecurrentTaskRunsAtMatchingMinutesAndNotWhileRunning)
{
   uint64_t id = AddRecurrent(L"Test.Block", L"*/5 * * * *");
   // Minute 11 is no multiple of 5, so this pass must not start the task.
   s_now = LocalTime(13, 11);
   RunRecurrentSchedulerPass();
   EXPECT_FALSE(IsScheduledTaskRunning(id));

   s_now = LocalTime(13, 10);
   RunRecurrentSchedulerPass();
   ASSERT_TRUE(WaitFor([] { return s_blockedTasksStarted == 1; }));
   EXPECT_TRUE(IsScheduledTaskRunning(id));
   // Minute 15 matches again while the run begun at 13:10 is still blocked. The pass must skip the
   // task, which the count of 1 below confirms.
   s_now = LocalTime(13, 15);
   RunRecurrentSchedulerPass();

   s_releaseBlockedTasks.set();
   ASSERT_TRUE(WaitFor([id] { return !IsScheduledTaskRunning(id); }));
   EXPECT_EQ(s_blockedTasksStarted, 1);
   EXPECT_TRUE(Recurrent(id)->isCompleted());
   // The clock stands at 13:15 when the handler returns, so that is the time recorded, not the
   // 13:10 at which the run began.
   EXPECT_EQ(Recurrent(id)->getLastExecutionTime(), s_now);
}

TEST_F(Scheduler, CompletedOneTimeTasksExpireAfterTheRetentionTime)
{
   uint64_t id = AddOneTime(L"Test.Record", s_now);
   time_t ranAt = s_now;
   RunOneTimeSchedulerPass();
   ASSERT_TRUE(WaitFor([id] { return Completed(id) != nullptr; }));

   // Tasks are kept for 86400 seconds after their run. At 7200 seconds before the end nothing is
   // scheduled yet; at 1800 before it the deletion is scheduled, but the task is still there.
   struct Case
   {
      time_t now;
      bool scheduled;
   } cases[] = {{ranAt + 86400 - 7200, false}, {ranAt + 86400 - 1800, true}};
   for (const Case &c : cases)
   {
      s_now = c.now;
      LogCapture log(6);
      ScheduleExpiredTaskDeletion();
      EXPECT_EQ(log.contains(L"DeleteExpiredTasks: scheduling delete for task [" + std::to_wstring(id) + L"]"), c.scheduled)
          << c.now - ranAt;
      EXPECT_NE(Completed(id), nullptr);
   }

   // One second past the retention time, the deletion takes place without further delay and
   // removes the row as well.
   s_now = ranAt + 86400 + 1;
   ScheduleExpiredTaskDeletion();
   EXPECT_TRUE(WaitFor([id] { return Completed(id) == nullptr; }));
   EXPECT_EQ(RowCount(), L"0");
}

TEST_F(Scheduler, TaskVisibilityFollowsTheCallersRights)
{
   AddRecurrent(L"Test.Record", L"* * * * *", 7, SYSTEM_ACCESS_OWN_TASKS | RECORD_RIGHT);
   AddRecurrent(L"Test.Record", L"* * * * *", 8, SYSTEM_ACCESS_OWN_TASKS | RECORD_RIGHT);
   ASSERT_EQ(
       AddRecurrentScheduledTask(L"Test.ServerOnly", L"* * * * *", nullptr, nullptr, 0, 0, SYSTEM_ACCESS_FULL, nullptr, nullptr, true),
       RCC_SUCCESS);
   // There are two user tasks, of users 7 and 8, and one system task. The right to own tasks shows
   // a user's own, the right to others' tasks shows both user tasks, and only the right to all
   // tasks adds the system one. User 0 sees all 3 without any right, and a handler's right alone
   // shows nothing.
   struct Case
   {
      uint32_t userId;
      uint64_t rights;
      size_t visible;
   } cases[] = {
       {7, SYSTEM_ACCESS_OWN_TASKS, 1},
       {9, SYSTEM_ACCESS_OWN_TASKS, 0},
       {9, SYSTEM_ACCESS_OTHER_USERS_TASKS, 2},
       {9, SYSTEM_ACCESS_ALL_TASKS, 3},
       {0, 0, 3},
       {7, RECORD_RIGHT, 0},
   };
   for (const Case &c : cases)
   {
      json_t *list = GetScheduledTasks(c.userId, c.rights, nullptr, nullptr);
      EXPECT_EQ(json_array_size(list), c.visible) << c.userId << " " << c.rights;
      json_decref(list);
   }
}

// An object in the store on which users may or may not hold the
// maintenance right; it leaves the store with the test.
class StoredObject : public NetObj
{
 public:
   // The id is set by hand, so the test can name the object in its table of cases without taking
   // an id from the server's tables.
   explicit StoredObject(uint32_t objectId)
   {
      id = objectId;
      wcslcpy(name, L"maintained", NAME_SIZE);
   }
};

// Keeps the object alive and in the store for the length of a scope, and takes it out even when an
// assertion leaves the test early. The index by id is cleared separately from the others.
class StoredObjectScope
{
 public:
   explicit StoredObjectScope(const std::shared_ptr<NetObj> &object) : m_object(object) { NetObjInsert(object, false, false); }
   ~StoredObjectScope()
   {
      NetObjDeleteFromIndexes(*m_object);
      g_idxObjectById.remove(m_object->getId());
   }

 private:
   std::shared_ptr<NetObj> m_object;
};

TEST_F(Scheduler, SchedulingNeedsTheHandlersRights)
{
   auto object = std::make_shared<StoredObject>(9);
   StoredObjectScope stored(object);
   // User 6 gets the object's maintenance right and user 5 does not, so these two differ in
   // nothing else in the cases below. User 0 needs no such entry.
   object->setUserAccess(6, ACCESS_MAINTENANCE);

   // A user needs both a scheduling right and the handler's own right, and for the maintenance
   // handler also the right on the object. Object 0 with that handler is refused as an invalid
   // object, even for user 0.
   struct Case
   {
      const wchar_t *handlerId;
      uint32_t userId;
      uint32_t objectId;
      uint64_t rights;
      uint32_t rcc;
   } cases[] = {
       {L"Test.Record", 5, 0, SYSTEM_ACCESS_OWN_TASKS | RECORD_RIGHT, RCC_SUCCESS},
       {L"Test.Record", 5, 0, SYSTEM_ACCESS_OWN_TASKS, RCC_ACCESS_DENIED},
       {L"Test.Record", 5, 0, RECORD_RIGHT, RCC_ACCESS_DENIED},
       {L"Test.ServerOnly", 0, 0, SYSTEM_ACCESS_FULL, RCC_ACCESS_DENIED},
       {L"No.Such.Handler", 0, 0, SYSTEM_ACCESS_FULL, RCC_ACCESS_DENIED},
       {nullptr, 0, 0, SYSTEM_ACCESS_FULL, RCC_ACCESS_DENIED},
       {L"Maintenance.Enter", 0, 9, SYSTEM_ACCESS_FULL, RCC_SUCCESS},
       {L"Maintenance.Enter", 5, 9, SYSTEM_ACCESS_ALL_TASKS | MAINTENANCE_RIGHT, RCC_ACCESS_DENIED},
       {L"Maintenance.Enter", 6, 9, SYSTEM_ACCESS_ALL_TASKS | MAINTENANCE_RIGHT, RCC_SUCCESS},
       {L"Maintenance.Enter", 0, 0, SYSTEM_ACCESS_FULL, RCC_INVALID_OBJECT_ID},
   };
   // Each call gets its own marker, which the test never deletes, so the scheduler has to take it
   // over on a refusal too.
   for (const Case &c : cases)
      EXPECT_EQ(AddRecurrentScheduledTask(c.handlerId, L"* * * * *", nullptr, new TransientMarker(), c.userId, c.objectId, c.rights,
                                          nullptr, nullptr, false),
                c.rcc)
          << Text(c.handlerId) << " user " << c.userId;
   // One row for each case that expects success, so a refused call has stored nothing.
   EXPECT_EQ(RowCount(), L"3");
   // The server itself may schedule what users may not.
   EXPECT_EQ(AddOneTimeScheduledTask(L"Test.ServerOnly", s_now, nullptr, nullptr, 0, 0, SYSTEM_ACCESS_FULL, nullptr, nullptr, true),
             RCC_SUCCESS);
}

TEST_F(Scheduler, UpdatesAreCheckedAgainstTheCallersRights)
{
   const uint64_t owner = SYSTEM_ACCESS_OWN_TASKS | RECORD_RIGHT;
   uint64_t id = AddRecurrent(L"Test.Record", L"0 * * * *", 7, owner);
   // Keeps the id, the handler and the comment fixed, so the calls below differ only in schedule,
   // data, user and rights.
   auto update = [id](const wchar_t *schedule, const wchar_t *data, uint32_t userId, uint64_t rights)
   { return UpdateRecurrentScheduledTask(id, L"Test.Record", schedule, data, nullptr, L"c", userId, 0, rights, false, false); };
   // Unchanged handler, data and object are no pass without the handler's right.
   EXPECT_EQ(update(L"0 * * * *", L"data", 7, SYSTEM_ACCESS_OWN_TASKS), RCC_ACCESS_DENIED);
   EXPECT_EQ(update(L"0 * * * *", L"data", 7, owner), RCC_SUCCESS);
   // Only the owner or a manager of all tasks moves a task in time.
   EXPECT_EQ(update(L"5 * * * *", L"data", 9, SYSTEM_ACCESS_OTHER_USERS_TASKS | RECORD_RIGHT), RCC_ACCESS_DENIED);
   // The refused update must leave the task as it was, not half changed.
   EXPECT_EQ(Recurrent(id)->getSchedule().str(), String(L"0 * * * *"));
   EXPECT_EQ(update(L"5 * * * *", L"data", 7, owner), RCC_SUCCESS);
   EXPECT_EQ(update(L"10 * * * *", L"data", 9, SYSTEM_ACCESS_ALL_TASKS | RECORD_RIGHT), RCC_SUCCESS);
   EXPECT_EQ(Row(id, L"schedule"), L"10 * * * *");
   // An update also makes its caller the owner: the task was user 7's, and user 9 has just changed
   // it.
   EXPECT_EQ(Row(id, L"owner"), L"9");
   // The system call skips the checks.
   EXPECT_EQ(UpdateRecurrentScheduledTask(id, L"Test.ServerOnly", L"1 * * * *", nullptr, nullptr, nullptr, 0, 0, 0, false, true),
             RCC_SUCCESS);

   EXPECT_EQ(update(L"0 * * * *", L"data", 0, SYSTEM_ACCESS_FULL), RCC_SUCCESS);
   // An unknown id is reported as such even with full access, and the marker passed along is again
   // left to the scheduler.
   EXPECT_EQ(UpdateRecurrentScheduledTask(id + 100, L"Test.Record", L"* * * * *", nullptr, new TransientMarker(), nullptr, 0, 0,
                                          SYSTEM_ACCESS_FULL, false, false),
             RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(UpdateOneTimeScheduledTask(id + 100, L"Test.Record", s_now, nullptr, nullptr, nullptr, 0, 0, SYSTEM_ACCESS_FULL, false, false),
             RCC_INVALID_OBJECT_ID);
}

// An update of the other kind moves the task to the other list under the same id, and its row
// follows: the schedule is cleared on the way to a one-time task and written again on the way
// back.
TEST_F(Scheduler, UpdatesConvertBetweenKinds)
{
   uint64_t id = AddRecurrent(L"Test.Record", L"0 * * * *");
   ASSERT_EQ(UpdateOneTimeScheduledTask(id, L"Test.Record", s_now + 30, L"new", nullptr, nullptr, 0, 0, SYSTEM_ACCESS_FULL, true, false),
             RCC_SUCCESS);
   ScheduledTask *task = Pending(id);
   ASSERT_NE(task, nullptr);
   EXPECT_EQ(Recurrent(id), nullptr);
   EXPECT_TRUE(task->isDisabled());
   EXPECT_EQ(Row(id, L"schedule"), L"");
   EXPECT_EQ(Row(id, L"execution_time"), std::to_wstring(s_now + 30));

   ASSERT_EQ(
       UpdateRecurrentScheduledTask(id, L"Test.Record", L"*/2 * * * *", L"new", nullptr, nullptr, 0, 0, SYSTEM_ACCESS_FULL, false, false),
       RCC_SUCCESS);
   EXPECT_EQ(Pending(id), nullptr);
   ASSERT_NE(Recurrent(id), nullptr);
   EXPECT_EQ(Row(id, L"schedule"), L"*/2 * * * *");
}

// Takes the tasks' table away for a scope, so that every statement the scheduler sends to it
// fails.
class MissingTable : public TableAway
{
 public:
   MissingTable() : TableAway(L"scheduled_tasks") {}
};

TEST_F(Scheduler, DatabaseErrorsReachTheCaller)
{
   uint64_t recurrent = AddRecurrent(L"Test.Record", L"0 * * * *");
   // Added last, so it has the highest id. The check after the scope relies on this: a higher id
   // would mean that a failed addition had left a task in the lists.
   uint64_t oneTime = AddOneTime(L"Test.Record", s_now + 100);
   {
      MissingTable away;
      LogCapture log(0);
      EXPECT_EQ(
          AddRecurrentScheduledTask(L"Test.Record", L"* * * * *", nullptr, nullptr, 0, 0, SYSTEM_ACCESS_FULL, nullptr, nullptr, false),
          RCC_DB_FAILURE);
      EXPECT_EQ(AddOneTimeScheduledTask(L"Test.Record", s_now, nullptr, nullptr, 0, 0, SYSTEM_ACCESS_FULL, nullptr, nullptr, false),
                RCC_DB_FAILURE);
      // Asks for a new schedule and for the task to be disabled; both are checked afterwards, to
      // show that the task in memory changes only if the database accepted the change.
      EXPECT_EQ(UpdateRecurrentScheduledTask(recurrent, L"Test.Record", L"5 * * * *", L"x", nullptr, nullptr, 0, 0, SYSTEM_ACCESS_FULL,
                                             true, false),
                RCC_DB_FAILURE);
      EXPECT_EQ(
          UpdateOneTimeScheduledTask(oneTime, L"Test.Record", s_now + 5, L"x", nullptr, nullptr, 0, 0, SYSTEM_ACCESS_FULL, false, false),
          RCC_DB_FAILURE);
      EXPECT_EQ(DeleteScheduledTask(oneTime, 0, SYSTEM_ACCESS_FULL, nullptr, nullptr), RCC_DB_FAILURE);
      EXPECT_FALSE(DeleteScheduledTaskByHandlerId(L"Test.Record"));
      EXPECT_GE(log.errorLines(), 5u);
   }
   // The table is back by now. Schedule, state and execution time are the old ones and both rows
   // are still there, so memory and table agree after the failures.
   EXPECT_EQ(NewestTaskId(), oneTime);
   EXPECT_EQ(Recurrent(recurrent)->getSchedule().str(), String(L"0 * * * *"));
   EXPECT_FALSE(Recurrent(recurrent)->isDisabled());
   EXPECT_EQ(Pending(oneTime)->getScheduledExecutionTime(), s_now + 100);
   EXPECT_EQ(RowCount(), L"2");
}

TEST_F(Scheduler, RunningTaskIsDeletedOnlyWhenIdle)
{
   uint64_t id = AddOneTime(L"Test.Block", s_now, false, L"Group.A");
   // Shares the key with the blocked task but is not due for 1000 seconds, so the group holds one
   // running and one idle task.
   AddOneTime(L"Test.Record", s_now + 1000, false, L"Group.A");
   RunOneTimeSchedulerPass();
   ASSERT_TRUE(WaitFor([] { return s_blockedTasksStarted == 1; }));

   SharedString handlerId;
   // Starts at a value the task does not have, so the 0 found below proves that the call fills in
   // handler and object even when it refuses the deletion.
   uint32_t objectId = 99;
   EXPECT_EQ(DeleteScheduledTask(id, 0, SYSTEM_ACCESS_FULL, &handlerId, &objectId), RCC_TASK_RUNNING);
   EXPECT_EQ(handlerId.str(), String(L"Test.Block"));
   EXPECT_EQ(objectId, 0u);

   // Counts only the idle task as deleted. The running one is disabled, still counts under its
   // key, and is removed when its handler returns.
   EXPECT_EQ(DeleteScheduledTasksByKey(L"Group.A"), 1);
   EXPECT_TRUE(Pending(id)->isDisabled());
   EXPECT_EQ(CountScheduledTasksByKey(L"Group.A"), 1);
   s_releaseBlockedTasks.set();
   EXPECT_TRUE(WaitFor([id] { return AnyList(id) == nullptr; }));
   EXPECT_EQ(RowCount(), L"0");
}

TEST_F(Scheduler, DeletionChecksAccessAndNamesUnknownIds)
{
   uint64_t id = AddRecurrent(L"Test.Record", L"0 * * * *", 7, SYSTEM_ACCESS_OWN_TASKS | RECORD_RIGHT);
   // User 8 may delete own tasks only, and this one belongs to user 7.
   EXPECT_EQ(DeleteScheduledTask(id, 8, SYSTEM_ACCESS_OWN_TASKS, nullptr, nullptr), RCC_ACCESS_DENIED);
   {
      LogCapture log(5);
      EXPECT_EQ(DeleteScheduledTask(id + 50, 0, SYSTEM_ACCESS_FULL, nullptr, nullptr), RCC_INVALID_OBJECT_ID);
      EXPECT_TRUE(log.contains(L"DeleteScheduledTask: task [" + std::to_wstring(id + 50) + L"] cannot be removed (RCC=7)")) << log.dump();
   }
   EXPECT_EQ(DeleteScheduledTask(id, 7, SYSTEM_ACCESS_OWN_TASKS, nullptr, nullptr), RCC_SUCCESS);
   EXPECT_EQ(RowCount(), L"0");

   AddRecurrent(L"Test.Record", L"0 * * * *");
   ASSERT_EQ(AddOneTimeScheduledTask(L"Test.Record", s_now, nullptr, nullptr, 0, 12, SYSTEM_ACCESS_FULL, nullptr, nullptr, true),
             RCC_SUCCESS);
   ASSERT_EQ(AddOneTimeScheduledTask(L"Test.Record", s_now, nullptr, nullptr, 0, 12, SYSTEM_ACCESS_FULL, nullptr, nullptr, false),
             RCC_SUCCESS);
   // The flag says whether system tasks are included. The first call deletes the user's task and
   // passes over the system one, which the second call then takes.
   EXPECT_EQ(DeleteScheduledTasksByObjectId(12, false), 1);
   EXPECT_EQ(DeleteScheduledTasksByObjectId(12, true), 1);
   EXPECT_TRUE(DeleteScheduledTaskByHandlerId(L"Test.Record"));
   EXPECT_EQ(RowCount(), L"0");
}

TEST_F(Scheduler, TasksSurviveARestartWithTheirIds)
{
   uint64_t recurrent = AddRecurrent(L"Test.Record", L"0 12 * * *");
   uint64_t pending = AddOneTime(L"Test.Record", s_now + 100);
   uint64_t completed = AddOneTime(L"Test.Record", s_now);
   RunOneTimeSchedulerPass();
   ASSERT_TRUE(WaitFor([completed] { return Completed(completed) != nullptr; }));

   // Frees every task in memory, so from here on the tests look them up again by id and use no
   // earlier pointer.
   UnloadScheduledTasks();
   ASSERT_TRUE(LoadScheduledTasks());
   ASSERT_NE(Recurrent(recurrent), nullptr);
   EXPECT_EQ(Recurrent(recurrent)->getSchedule().str(), String(L"0 12 * * *"));
   ASSERT_NE(Pending(pending), nullptr);
   EXPECT_EQ(Pending(pending)->getScheduledExecutionTime(), s_now + 100);
   EXPECT_EQ(Pending(pending)->getParameters()->m_persistentData, String(L"data"));
   EXPECT_NE(Completed(completed), nullptr);

   // The built-in way of adding keeps what is stored.
   EXPECT_EQ(
       AddUniqueRecurrentScheduledTask(L"Test.Record", L"* * * * *", nullptr, nullptr, 0, 0, SYSTEM_ACCESS_FULL, nullptr, nullptr, true),
       RCC_SUCCESS);
   // The stored schedule wins over the "* * * * *" just passed in, so a changed schedule outlives
   // restarts. The task does take over the system flag, and no fourth row appears.
   EXPECT_EQ(Recurrent(recurrent)->getSchedule().str(), String(L"0 12 * * *"));
   EXPECT_TRUE(Recurrent(recurrent)->isSystem());
   EXPECT_EQ(Row(recurrent, L"flags"), std::to_wstring(SCHEDULED_TASK_SYSTEM));
   EXPECT_EQ(RowCount(), L"3");

   // After a load, numbering goes on from the highest id found in the lists, completed tasks
   // included, so an id in use is not given out twice.
   EXPECT_EQ(AddOneTime(L"Test.Record", s_now), std::max({recurrent, pending, completed}) + 1);
}

// What a failed load leaves: lists without the stored tasks. A built-in task
// stands once all the same, and a table that cannot be read adds none.
TEST_F(Scheduler, ABuiltInTaskIsAddedOnlyWhereTheTableHoldsNone)
{
   auto addBuiltIn = [](const wchar_t *handlerId)
   { return AddUniqueRecurrentScheduledTask(handlerId, L"0 * * * *", L"", nullptr, 0, 0, SYSTEM_ACCESS_FULL, nullptr, nullptr, true); };
   ASSERT_EQ(addBuiltIn(L"Test.Record"), RCC_SUCCESS);
   AddOneTime(L"Test.ServerOnly", s_now + 100, true);
   // Empties the lists but not the table, as if the load had failed.
   UnloadScheduledTasks();

   EXPECT_EQ(addBuiltIn(L"Test.Record"), RCC_SUCCESS);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM scheduled_tasks WHERE taskId='Test.Record'"), L"1");
   // The stored task was found in the table alone: the call succeeds without adding a second row
   // or bringing the task back into memory.
   EXPECT_EQ(NewestTaskId(), 0u) << "nothing was added to the lists";
   {
      MissingTable away;
      LogCapture log(0);
      // If the table cannot be read, the call cannot know whether the task exists. It reports a
      // failure rather than risk a duplicate.
      EXPECT_EQ(addBuiltIn(L"Test.Block"), RCC_DB_FAILURE);
   }
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM scheduled_tasks WHERE taskId='Test.Block'"), L"0");
   // A one-time task of the handler is no recurrent one.
   EXPECT_EQ(addBuiltIn(L"Test.ServerOnly"), RCC_SUCCESS);
   // The one-time task added at the start and the recurrent one just added.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM scheduled_tasks WHERE taskId='Test.ServerOnly'"), L"2");
}

TEST_F(Scheduler, HandlersAreListedForMatchingRights)
{
   // Three handlers were registered with the record right and one with the maintenance right.
   // Those registered with no right are not listed even for full access, so the counts stay the
   // same when another test has registered one more.
   struct Case
   {
      uint64_t rights;
      size_t count;
   } cases[] = {{0, 0}, {RECORD_RIGHT, 3}, {MAINTENANCE_RIGHT, 1}, {SYSTEM_ACCESS_FULL, 4}};
   for (const Case &c : cases)
   {
      json_t *list = GetSchedulerTaskHandlersAsJson(c.rights);
      EXPECT_EQ(json_array_size(list), c.count) << c.rights;
      json_decref(list);
   }
}

TEST_F(Scheduler, ClientRequestsAddChangeAndListTasks)
{
   const uint64_t rights = SYSTEM_ACCESS_OWN_TASKS | RECORD_RIGHT;
   OVCPMessage add;
   add.setField(VID_TASK_HANDLER, L"Test.Record");
   add.setField(VID_SCHEDULE, L"0 * * * *");
   add.setField(VID_PARAMETER, L"p");
   add.setField(VID_TASK_KEY, L"K");
   ASSERT_EQ(CreateScheduledTaskFromMessage(add, 7, rights), RCC_SUCCESS);
   uint64_t id = NewestTaskId();

   // Carries an execution time and no schedule, which turns the recurrent task into a one-time
   // one. It names no key either, yet the list below still shows "K".
   OVCPMessage update;
   update.setField(VID_SCHEDULED_TASK_ID, id);
   update.setField(VID_TASK_HANDLER, L"Test.Record");
   update.setField(VID_EXECUTION_TIME, static_cast<int64_t>(s_now + 60));
   update.setField(VID_TASK_IS_DISABLED, true);
   ASSERT_EQ(UpdateScheduledTaskFromMessage(update, 7, rights), RCC_SUCCESS);

   OVCPMessage list;
   GetScheduledTasks(&list, 7, rights, nullptr, nullptr);
   ASSERT_EQ(list.getFieldAsUInt32(VID_SCHEDULED_TASK_COUNT), 1u);
   // The first task's fields start at 0x10000000: the id at offset 0, the data at 3, the execution
   // time at 4, the flags at 6 and the key at 10. Clients read by these numbers, so they must not
   // shift.
   EXPECT_EQ(list.getFieldAsUInt64(0x10000000), id);
   EXPECT_EQ(list.getFieldAsInt64(0x10000004), static_cast<int64_t>(s_now + 60));
   EXPECT_EQ(list.getFieldAsUInt32(0x10000006), static_cast<uint32_t>(SCHEDULED_TASK_DISABLED));
   EXPECT_FALSE(list.isFieldExist(0x10000003)) << "the update sent no data";
   wchar_t key[16];
   EXPECT_STREQ(list.getFieldAsString(0x1000000A, key, 16), L"K");

   OVCPMessage handlers;
   GetSchedulerTaskHandlers(&handlers, MAINTENANCE_RIGHT);
   ASSERT_EQ(handlers.getFieldAsUInt32(VID_TASK_HANDLER_COUNT), 1u);
   wchar_t name[32];
   EXPECT_STREQ(handlers.getFieldAsString(0x10000000, name, 32), L"Maintenance.Enter");
}

TEST_F(Scheduler, ConsoleAddsScriptTasks)
{
   CapturingConsole console;
   // "+10" means ten seconds from now by the test's clock. Everything after it, script name and
   // arguments, is kept as one string.
   ProcessConsoleCommand(L"at +10 cleanup now please", &console);
   // The quotes keep the five schedule fields together as one argument.
   ProcessConsoleCommand(L"at \"30 2 * * *\" nightly", &console);
   EXPECT_EQ(console.output, L"");
   json_t *list = GetScheduledTasks(0, SYSTEM_ACCESS_FULL, nullptr, nullptr);
   ASSERT_EQ(json_array_size(list), 2u);
   // One-time tasks come before recurrent ones in the list, so the positions 0 and 1 are fixed.
   json_t *oneTime = json_array_get(list, 0);
   EXPECT_STREQ(json_string_value(json_object_get(oneTime, "taskHandlerId")), "Execute.Script");
   EXPECT_STREQ(json_string_value(json_object_get(oneTime, "parameters")), "cleanup now please");
   EXPECT_TRUE(json_is_false(json_object_get(oneTime, "recurrent")));
   uint64_t oneTimeId = static_cast<uint64_t>(json_integer_value(json_object_get(oneTime, "id")));
   EXPECT_EQ(Pending(oneTimeId)->getScheduledExecutionTime(), s_now + 10);
   json_t *recurrent = json_array_get(list, 1);
   EXPECT_STREQ(json_string_value(json_object_get(recurrent, "schedule")), "30 2 * * *");
   EXPECT_STREQ(json_string_value(json_object_get(recurrent, "parameters")), "nightly");
   EXPECT_TRUE(json_is_null(json_object_get(recurrent, "lastExecutionTime")));
   json_decref(list);
}

// The handler runs the name later with the server's rights, so AT refuses
// what EXEC refuses.
TEST_F(Scheduler, ConsoleRefusesScriptNamesWithPathSeparators)
{
   // One line for each kind of separator and for each form of the command. The backslash counts as
   // a separator on every platform.
   for (const wchar_t *line : {L"at +1 /etc/shadow", L"at \"30 2 * * *\" ..\\x.ovsl now"})
   {
      CapturingConsole console;
      ProcessConsoleCommand(line, &console);
      EXPECT_EQ(console.output, L"ERROR: Script name must not contain path separators\n\n") << Narrow(line);
   }
   json_t *list = GetScheduledTasks(0, SYSTEM_ACCESS_FULL, nullptr, nullptr);
   EXPECT_EQ(json_array_size(list), 0u);
   json_decref(list);
}

// Every connection the pool can give, held to the end of the scope; a valve
// lets them go after a bound, so that a stop that waits for one ends the
// test rather than hanging it.
class AllPoolConnections
{
 public:
   AllPoolConnections()
   {
      // A wait of 0 returns null as soon as the pool has no connection left to give, which ends
      // the loop.
      for (db_handle_t *hdb; (hdb = DBConnectionPoolAcquireConnectionWithin(0)) != nullptr;)
         m_held.push_back(hdb);
      // Started only after the loop has filled the list, so the constructor and the valve thread
      // do not touch it at the same time.
      m_valve = std::thread(
          [this]
          {
             // The wait fails only when the time runs out; the end of the scope makes it succeed,
             // and the valve then has nothing to do.
             if (!m_scopeEnded.wait(VALVE_MS))
                letGo(true);
          });
   }

   ~AllPoolConnections()
   {
      // Wakes the valve at once; without it the join would last until the time limit.
      m_scopeEnded.set();
      m_valve.join();
      letGo(false);
   }

   size_t count() const { return m_held.size(); }
   bool letGoByTheValve() const { return m_letGoByTheValve; }

 private:
   // Three minutes, far longer than a stop that waits for no connection should need.
   static constexpr uint32_t VALVE_MS = 180000;

   void letGo(bool byTheValve)
   {
      std::lock_guard<std::mutex> guard(m_lock);
      // Whoever comes first returns the connections. The later call finds the list empty and
      // leaves the flag alone, so the destructor cannot wipe out the fact that the valve acted.
      if (m_held.empty())
         return;
      for (db_handle_t *hdb : m_held)
         DBConnectionPoolReleaseConnection(hdb);
      m_held.clear();
      m_letGoByTheValve = byTheValve;
   }

   std::mutex m_lock;
   std::vector<db_handle_t *> m_held;
   std::atomic<bool> m_letGoByTheValve{false};
   Condition m_scopeEnded{true};
   std::thread m_valve;
};

// The real threads on the real clock: nothing starts when the tasks cannot
// be loaded; a task already due runs as soon as it is added, and shutdown ends both threads and the pool, even when a task
// that ends meanwhile can get no connection to save its row (the database
// stopped answering). Shutdown is for the whole process, so this runs last.
TEST(SchedulerThreads, DueTaskRunsAtOnceAndShutdownStopsTheThreads)
{
   // Registered again, because this test does not use the fixture and must also work when it runs
   // alone.
   RegisterSchedulerTaskHandler(L"Test.Record", RecordTask, RECORD_RIGHT);
   RegisterSchedulerTaskHandler(L"Test.Block", BlockingTask, RECORD_RIGHT);
   SetServerStartupCompleted();
   {
      MissingTable away;
      LogCapture log(0);
      EXPECT_FALSE(InitializeTaskScheduler());
      EXPECT_TRUE(log.contains(L"Cannot load scheduled tasks from database"));
      EXPECT_EQ(g_schedulerThreadPool, nullptr) << "nothing starts on lists a failed load left empty";
   }
   ASSERT_TRUE(InitializeTaskScheduler());
   ASSERT_NE(g_schedulerThreadPool, nullptr);
   // Real time, as the scheduler's own threads run here. A task one second overdue must wake the
   // waiting thread rather than be left until its long sleep ends. As a system task it disappears
   // after its run.
   ASSERT_EQ(AddOneTimeScheduledTask(L"Test.Record", time(nullptr) - 1, nullptr, nullptr, 0, 0, SYSTEM_ACCESS_FULL, nullptr, nullptr, true),
             RCC_SUCCESS);
   uint64_t id = NewestTaskId();
   EXPECT_TRUE(WaitFor([id] { return AnyList(id) == nullptr; }));
   EXPECT_EQ(RowCount(), L"0");

   // The fixture's TearDown leaves the condition set, and the next task would then not block.
   s_releaseBlockedTasks.reset();
   ASSERT_EQ(AddOneTimeScheduledTask(L"Test.Block", time(nullptr) - 1, nullptr, nullptr, 0, 0, SYSTEM_ACCESS_FULL, nullptr, nullptr, true),
             RCC_SUCCESS);
   ASSERT_TRUE(WaitFor([] { return s_blockedTasksStarted > 0; }));
   // Taken only once the task is running, so that its start is not disturbed and only the saving
   // of its end finds the pool empty.
   AllPoolConnections taken;
   ASSERT_GT(taken.count(), 0u);
   // Lets the handler return while no connection can be had, so the task ends in the middle of the
   // shutdown begun next.
   s_releaseBlockedTasks.set();

   SetServerFlag(AF_SHUTDOWN);
   InitiateProcessShutdown();
   ShutdownTaskScheduler();
   EXPECT_EQ(g_schedulerThreadPool, nullptr);
   // If the valve had acted, the shutdown would have returned only because it got a connection
   // after all.
   EXPECT_FALSE(taken.letGoByTheValve()) << "the stop waited for a connection until the test gave its own back";
   UnloadScheduledTasks();
}
} // namespace
