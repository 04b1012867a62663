// What the action and rule processing tests share: the main pool and the
// scheduler on a test clock, the system event templates, a source object,
// actions written as rows and loaded into the registry, and the execution
// log and posted events read back.
#pragma once

#include "core-db-environment.h"
#include "netobj-test-object.h"
#include "scheduler-test-support.h"

#include <ovcore-events-action-execution.h>
#include <ovcore-events-actions.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-event.h>
#include <ovcore-events-templates.h>
#include <ovcore-events.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects.h>
#include <ovcore-server.h>

#include <ovdb.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t ACTION_SOURCE_ID = 7101;
constexpr uint32_t ACTION_EVENT_CODE = 100400;

inline void IgnoreTask(const std::shared_ptr<ScheduledTaskParameters> &) {}

// Gives an event of severity 2, minor, from the shared source object, with one parameter named
// "first" whose value is "p1". The template exists just for this call and is never registered.
inline std::unique_ptr<Event> MakeActionEvent(uint64_t id)
{
   json_t *definition = json_pack("{s:s,s:i}", "name", "ACTION_TEST", "severity", 2);
   EventTemplate t(ACTION_EVENT_CODE, definition);
   json_decref(definition);
   auto event = std::make_unique<Event>();
   event->initFromTemplate(t, id);
   event->setSource(ACTION_SOURCE_ID);
   event->addParameter(L"first", L"p1");
   return event;
}

// Each row of server_action_execution_log by action ID: the success flag
// and the expanded data.
struct LoggedExecution
{
   std::wstring success;
   std::wstring data;
   uint64_t eventId;
};

// A multimap, because one action may have run several times. The log is flushed before the select
// so that the rows include what has been logged so far. A failed select gives an empty map, which
// looks the same as no executions.
inline std::multimap<uint32_t, LoggedExecution> ExecutionLog()
{
   FlushActionExecutionLog();
   std::multimap<uint32_t, LoggedExecution> rows;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT action_id,success,action_data,event_id FROM server_action_execution_log");
   for (int i = 0; (result != nullptr) && (i < DBGetNumRows(result)); i++)
      rows.emplace(DBGetFieldUInt32(result, i, 0),
                   LoggedExecution{DBGetFieldAsString(result, i, 1).cstr(), DBGetFieldAsString(result, i, 2).cstr(),
                                   DBGetFieldUInt64(result, i, 3)});
   if (result != nullptr)
      DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
   return rows;
}

// Where a delayed action finds its event after a restart.
inline void StoreInEventLog(const Event &event)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // The identifier, code, source and JSON text come from the event; the other columns get fixed
   // values.
   db_statement_t *stmt = DBPrepare(hdb, L"INSERT INTO event_log (event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,"
                                         L"zone_uin,dci_id,event_severity,event_message,root_event_id,event_tags,raw_data) "
                                         L"VALUES (?,?,0,0,0,?,0,0,2,'',0,'',?)");
   // A fatal assertion needs a function that returns void, and it leaves just this helper: the
   // calling test goes on.
   ASSERT_NE(stmt, nullptr);
   DBBind(stmt, 1, DB_SQLTYPE_BIGINT, event.getId());
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, event.getCode());
   DBBind(stmt, 3, DB_SQLTYPE_INTEGER, event.getSourceId());
   // The String is a temporary that is gone before DBExecute runs, so it is bound as transient.
   DBBind(stmt, 4, DB_SQLTYPE_TEXT, String(event.toJsonText().c_str()), DB_BIND_TRANSIENT);
   EXPECT_TRUE(DBExecute(stmt));
   DBFreeStatement(stmt);
   DBConnectionPoolReleaseConnection(hdb);
}

// Each poll flushes and reads the whole log again. More rows than asked for also end the wait, so
// a test that needs an exact number must check the size itself.
inline bool WaitForExecutions(size_t count)
{
   return WaitFor([count] { return ExecutionLog().size() >= count; });
}

// The codes and the first parameter value of what was posted, in order.
inline std::vector<std::unique_ptr<Event>> TakePostedEvents()
{
   std::vector<std::unique_ptr<Event>> events;
   // The queue hands out raw pointers; the vector takes them over, so ignoring the result also
   // deletes the events.
   for (Event *event = g_eventQueue.get(); event != nullptr; event = g_eventQueue.get())
      events.emplace_back(event);
   return events;
}

// The pool, scheduler and templates last for the whole suite, while the source object, tables and
// registry are set up and emptied around each test.
class ActionTestBase : public testing::Test
{
 public:
   static void SetUpTestSuite()
   {
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 2, 4);
      StartTestScheduler();
      RegisterSchedulerTaskHandler(L"Execute.Action", ExecuteActionTask, UINT64_C(0x200000000));
      // Gives tests a task type that can be scheduled and run without any effect.
      RegisterSchedulerTaskHandler(L"Dummy", IgnoreTask, 0);
      ASSERT_TRUE(LoadEventTemplates());
   }
   static void TearDownTestSuite()
   {
      // The scheduler stops before the pool is destroyed, in reverse order of their start.
      StopTestScheduler();
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
   }

 protected:
   void SetUp() override
   {
      m_source = std::make_shared<TestObject>(ACTION_SOURCE_ID, L"source");
      g_idxObjectById.put(ACTION_SOURCE_ID, m_source);
      g_dwMgmtNode = ACTION_SOURCE_ID;
      // Drops events that were posted before the test, so that it sees just its own.
      TakePostedEvents();
   }
   void TearDown() override
   {
      // Waiting comes first: a task or action still running could use the registry while it is
      // shut down, or write a log row after the tables were cleared.
      EXPECT_TRUE(WaitFor(AllTasksIdle));
      ThreadPoolWaitForIdle();
      UnloadScheduledTasks();
      ClearTables({L"scheduled_tasks", L"actions", L"server_action_execution_log", L"event_log"});
      ShutdownActions();
      TakePostedEvents();
      g_dwMgmtNode = 0;
      g_idxObjectById.clear();
   }

   // Written as a row, then the registry is loaded again.
   void addAction(uint32_t id, int type, const wchar_t *recipient, const wchar_t *data, const wchar_t *channel = L"", bool disabled = false)
   {
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      // The subject, markdown and geolocation columns are fixed in the statement; the eight
      // placeholders are bound in order below.
      db_statement_t *stmt =
          DBPrepare(hdb, L"INSERT INTO actions (action_id,guid,action_name,action_type,is_disabled,rcpt_addr,email_subject,action_data,"
                         L"channel_name,is_markdown,send_geolocation) VALUES (?,?,?,?,?,?,'',?,?,0,0)");
      ASSERT_NE(stmt, nullptr);
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, id);
      DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, uuid::generate());
      // The formatted name dies with this statement, so it is bound as transient; the caller's
      // texts outlive DBExecute and are bound as static.
      DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, String::format(L"action %u", id), DB_BIND_TRANSIENT);
      DBBind(stmt, 4, DB_SQLTYPE_INTEGER, static_cast<int32_t>(type));
      DBBind(stmt, 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(disabled ? 1 : 0));
      DBBind(stmt, 6, DB_SQLTYPE_VARCHAR, recipient, DB_BIND_STATIC);
      DBBind(stmt, 7, DB_SQLTYPE_TEXT, data, DB_BIND_STATIC);
      DBBind(stmt, 8, DB_SQLTYPE_VARCHAR, channel, DB_BIND_STATIC);
      EXPECT_TRUE(DBExecute(stmt));
      DBFreeStatement(stmt);
      DBConnectionPoolReleaseConnection(hdb);
      // Loads from the table, so actions added earlier in the same test are registered again along
      // with the new one.
      ASSERT_TRUE(InitActions());
   }

   // Waits until the main pool has nothing queued or running.
   static void ThreadPoolWaitForIdle()
   {
      WaitFor(
          []
          {
             ThreadPoolInfo info;
             ThreadPoolGetInfo(g_mainThreadPool, &info);
             return info.activeRequests == 0;
          });
   }

   std::shared_ptr<TestObject> m_source;
};
