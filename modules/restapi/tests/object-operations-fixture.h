// The object store of the object operation tests: the built-in roots, the
// client pool that runs deletions, the maintenance task handlers (an exit
// asks for one right more than an entry, so a user can be refused the exit
// alone) and the helpers to insert objects and find their scheduled tasks.
#pragma once

#include "audit-rows.h"
#include "restapi-server-fixture.h"

#include <ovcore-kernel-scheduler.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-classes-roots.h>
#include <ovcore-objects.h>
#include <ovcore-security-object-access.h>
#include <ovcore-nodes-node.h>
#include <ovcore-sessions.h>

#include <ovtext.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

class ObjectOperationsTest : public RestApiServerTest
{
 protected:
   static constexpr uint64_t ALL_OBJECT_RIGHTS = 0xFFFFFFFF;
   static constexpr uint64_t MAINTENANCE_TASK_RIGHT = UINT64_C(0x800000000);
   static constexpr uint64_t EXIT_TASK_RIGHT = UINT64_C(0x1000000000);
   static constexpr uint64_t TASK_RIGHTS = SYSTEM_ACCESS_OWN_TASKS | MAINTENANCE_TASK_RIGHT | EXIT_TASK_RIGHT;

   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      // Audit records reach their table through the background writer,
      // whose queues must be empty and threads gone when the process
      // exits, so each suite runs its own.
      StartDBWriter();
      static bool ready = false;
      if (ready)
         return;
      ready = true;
      if (g_entireNetwork == nullptr)
         InitObjects();
      if (g_clientThreadPool == nullptr)
         g_clientThreadPool = ThreadPoolCreate(L"CLIENT", 1, 4);
      InstallMaintenanceAccessCheck();
      RegisterSchedulerTaskHandler(L"Maintenance.Enter", [](const std::shared_ptr<ScheduledTaskParameters> &) {}, MAINTENANCE_TASK_RIGHT);
      RegisterSchedulerTaskHandler(L"Maintenance.Leave", [](const std::shared_ptr<ScheduledTaskParameters> &) {},
                                   MAINTENANCE_TASK_RIGHT | EXIT_TASK_RIGHT);
   }

   static void TearDownTestSuite() { StopDBWriter(); }

   template <typename T> static std::shared_ptr<T> insert(std::shared_ptr<T> object, const std::shared_ptr<NetObj> &parent)
   {
      NetObjInsert(object, true, false);
      EXPECT_TRUE(NetObj::linkObjects(parent, object));
      return object;
   }

   static std::string path(const NetObj &object, const char *tail = "")
   {
      return "/v1/objects/" + std::to_string(object.getId()) + tail;
   }

   // Polls for at most 30 s.
   static bool waitFor(const std::function<bool()> &condition)
   {
      for (int i = 0; i < 3000; i++)
      {
         if (condition())
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return condition();
   }

   struct TaskView
   {
      std::wstring handler;
      time_t executionTime;
      std::wstring schedule;
      std::wstring persistentData;
      std::wstring comments;
      uint32_t owner;
   };

   // The object's scheduled tasks.
   static std::vector<TaskView> tasksOf(const NetObj &object)
   {
      struct Collection
      {
         uint32_t objectId;
         std::vector<TaskView> tasks;
      } collection{object.getId(), {}};
      auto collect = [](const ScheduledTask *task, void *context) {
         auto *c = static_cast<Collection *>(context);
         std::shared_ptr<ScheduledTaskParameters> p = task->getParameters();
         if (task->getObjectId() == c->objectId)
            c->tasks.push_back(TaskView{task->getTaskHandlerId().cstr(), task->getScheduledExecutionTime(), task->getSchedule().cstr(),
                                        (p->m_persistentData != nullptr) ? p->m_persistentData : L"",
                                        (p->m_comments != nullptr) ? p->m_comments : L"", task->getOwner()});
         return false;
      };
      json_decref(GetScheduledTasks(0, SYSTEM_ACCESS_FULL, collect, &collection));
      return collection.tasks;
   }

   static std::vector<std::wstring> auditMessages(int32_t mark)
   {
      std::vector<std::wstring> messages;
      for (const AuditRow &row : ReadAuditRowsAfter(mark))
         messages.push_back(row.message);
      return messages;
   }
};
