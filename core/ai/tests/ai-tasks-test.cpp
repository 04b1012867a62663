// AI tasks against the tests' language-model service: a report that
// reschedules with a memento the next request carries, reports that fail
// the task, a task due at once run by the next scheduler pass, an owner
// without the assistant right, deletion rights, and the counters after a
// restart.
#include "ai-agent-world.h"
#include "core-db-environment.h"
#include "log-capture.h"

#include <ovcore-ai-task-counter.h>
#include <ovcore-ai-tasks.h>
#include <ovcore-ai.h>
#include <ovcore-kernel-configvars.h>

#include <ovrcc.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace
{
// Runs tasks through their life: a task is registered, a model answer is queued, ExecuteAITask
// runs it in the calling thread, and the test then compares the task object, its table rows and
// the request the service recorded. The answer must be queued before the run that uses it. Calling
// InitAITasks again plays a server restart, after which tasks have to be looked up by id again.
// One test goes through ScheduleDueAITasks instead and has to wait, since the work is then done in
// the background.
class AITaskTest : public testing::Test
{
 protected:
   // The tables are emptied before InitAITasks, because it loads the tasks it finds there; in the
   // other order rows of an earlier test would come back.
   void SetUp() override
   {
      GetAIAgentWorld().service.clear();
      ClearTables({L"ai_tasks", L"ai_task_execution_log"});
      InitAITasks();
   }

   // The returned pointer keeps the task readable after it has finished and its row is gone, which
   // most tests here depend on.
   static std::shared_ptr<AITask> NewTask(uint32_t owner, int64_t due)
   {
      return FindAITask(RegisterAITask(L"Port walk", owner, L"Check every port", due));
   }
   // A day ahead, so the task does not come due by itself while a test runs it by hand.
   static int64_t Later() { return time(nullptr) + 86400; }
   // The text of the last request's user message.
   static std::string LastRequestText()
   {
      std::vector<FakeLLMRequest> requests = GetAIAgentWorld().service.requests();
      if (requests.empty())
         return "";
      json_t *body = json_loads(requests.back().body.c_str(), 0, nullptr);
      json_t *messages = json_object_get(body, "messages");
      std::string text;
      // The loop does not stop at the first match, so the last user message wins. The text is
      // copied into the string before the body that owns it is released.
      for (size_t i = 0; i < json_array_size(messages); i++)
         if (strcmp(json_string_value(json_object_get(json_array_get(messages, i), "role")), "user") == 0)
            text = json_string_value(json_object_get(json_array_get(messages, i), "content"));
      json_decref(body);
      return text;
   }
   static std::wstring RowCount(uint32_t id)
   {
      return QueryValue((L"SELECT count(*) FROM ai_tasks WHERE id=" + std::to_wstring(id)).c_str());
   }
};

TEST_F(AITaskTest, ReportReschedulesWithItsMementoUntilCompleted)
{
   std::shared_ptr<AITask> task = NewTask(GetAIAgentWorld().plainUser, Later());
   ASSERT_NE(task, nullptr);
   // The report stands between other words, so the JSON object has to be found inside the answer.
   // Its delay is counted in seconds from the reply.
   QueueAIAnswers(
       {R"(Report follows: {"completed": false, "next_execution_time": 3600, "memento": {"done": [1, 2]}, "instructions": "Check the rest", "explanation": "half done"} trailing words)"});
   // The clock is read on both sides of the run because the exact moment of the reply is unknown.
   // With readings of 1000 and 1002 the next time must lie from 4600 to 4602.
   int64_t before = time(nullptr);
   ExecuteAITask(task);
   int64_t after = time(nullptr);
   EXPECT_EQ(task->state, AI_TASK_SCHEDULED);
   EXPECT_GE(task->nextExecutionTime, before + 3600);
   EXPECT_LE(task->nextExecutionTime, after + 3600);
   // The memento is stored as compact JSON, so the spaces the model wrote are gone.
   EXPECT_EQ(task->memento, R"({"done":[1,2]})");
   EXPECT_EQ(task->prompt, "Check the rest");
   EXPECT_EQ(task->explanation, L"half done");
   EXPECT_NE(LastRequestText().find("<instructions>Check every port</instructions>\n<current_time>"), std::string::npos);
   EXPECT_EQ(QueryValue((L"SELECT memento FROM ai_tasks WHERE id=" + std::to_wstring(task->id)).c_str()), LR"({"done":[1,2]})");

   QueueAIAnswers({R"({"completed": true, "explanation": "all done"})"});
   // The task is due only in an hour, but a direct call runs it regardless of its time.
   ExecuteAITask(task);
   std::string request = LastRequestText();
   EXPECT_NE(request.find("<iteration>2</iteration>\n<memento>{\"done\":[1,2]}</memento>\n"), std::string::npos) << request;
   EXPECT_EQ(task->state, AI_TASK_COMPLETED);
   EXPECT_EQ(task->nextExecutionTime, 0);
   // A finished task loses its row in ai_tasks, while the log keeps one row for each of the two
   // runs.
   EXPECT_EQ(RowCount(task->id), L"0");
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM ai_task_execution_log WHERE task_id=" + std::to_wstring(task->id)).c_str()), L"2");
   EXPECT_EQ(
       QueryValue((L"SELECT status FROM ai_task_execution_log WHERE task_id=" + std::to_wstring(task->id) + L" AND iteration=2").c_str()),
       L"C");
   // The list still shows the completed task although its row was deleted, so it is answered from
   // memory and not from the table.
   EXPECT_NE(F_AITaskList(nullptr, GetAIAgentWorld().plainUser).find("\"status\":\"COMPLETED\""), std::string::npos);
}

TEST_F(AITaskTest, TimesPast2038AndTheModelsDelaysAreKeptWholeAcrossARestart)
{
   // Above 2147483647, the largest signed 32-bit value, so a narrower variable or column on the
   // way would change it.
   constexpr int64_t AFTER_2038 = INT64_C(2200000000);
   std::shared_ptr<AITask> due = NewTask(GetAIAgentWorld().plainUser, AFTER_2038);
   ASSERT_NE(due, nullptr);
   EXPECT_EQ(QueryValue((L"SELECT next_execution_time FROM ai_tasks WHERE id=" + std::to_wstring(due->id)).c_str()), L"2200000000");

   // Delays beyond the limit are cut to about ten years: the bounds are 315360000 and 316224000
   // seconds, that is ten years of 365 and of 366 days, so leap days do not matter. A negative
   // delay counts as zero. The last value is the largest 64-bit integer, which would overflow if
   // it were added to the clock before being cut.
   struct
   {
      const char *delay;
      int64_t least, most; // from the time of the reply
   } cases[] = {
       {"2147483648", INT64_C(10) * 365 * 86400, INT64_C(10) * 366 * 86400},
       {"-2000000000", 0, 0},
       {"9223372036854775807", INT64_C(10) * 365 * 86400, INT64_C(10) * 366 * 86400},
   };
   std::vector<std::pair<uint32_t, int64_t>> scheduled;
   for (const auto &c : cases)
   {
      std::shared_ptr<AITask> task = NewTask(GetAIAgentWorld().plainUser, Later());
      std::string answer = std::string(R"({"completed": false, "next_execution_time": )") + c.delay + R"(, "explanation": "later"})";
      QueueAIAnswers({answer.c_str()});
      int64_t before = time(nullptr);
      ExecuteAITask(task);
      int64_t after = time(nullptr);
      EXPECT_EQ(task->state, AI_TASK_SCHEDULED) << c.delay;
      EXPECT_GE(task->nextExecutionTime, before + c.least) << c.delay;
      EXPECT_LE(task->nextExecutionTime, after + c.most) << c.delay;
      // The exact time is remembered, since after the restart it must be equal and not just within
      // the bounds.
      scheduled.emplace_back(task->id, task->nextExecutionTime);
   }

   InitAITasks();
   EXPECT_EQ(FindAITask(due->id)->nextExecutionTime, AFTER_2038);
   for (const auto &[id, next] : scheduled)
   {
      std::shared_ptr<AITask> reloaded = FindAITask(id);
      ASSERT_NE(reloaded, nullptr) << id;
      EXPECT_EQ(reloaded->state, AI_TASK_SCHEDULED) << id;
      EXPECT_EQ(reloaded->nextExecutionTime, next) << id;
   }
}

TEST_F(AITaskTest, UnusableReportsFailTheTask)
{
   struct Case
   {
      const char *what;
      const char *answer;
      int status;
      const wchar_t *log;
   };
   const Case cases[] = {
       {"completed as a string", R"({"completed": "false"})", 200, L"execution failed (cannot parse JSON response)"},
       {"no object", "I am done.", 200, L"execution failed (cannot parse JSON response)"},
       {"no answer", "{}", 503, L"execution failed (no response from assistant)"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      std::shared_ptr<AITask> task = NewTask(GetAIAgentWorld().plainUser, Later());
      // A 200 answer is wrapped as a model reply so that its text reaches the report parser; with
      // another status the body goes out as it is.
      GetAIAgentWorld().service.queue({c.status, (c.status == 200) ? FakeLLMServer::openAIText(c.answer) : c.answer});
      // A new capture for each case, because two cases expect the same message and an old one
      // would satisfy the check.
      LogCapture log;
      ExecuteAITask(task);
      EXPECT_EQ(task->state, AI_TASK_FAILED);
      EXPECT_TRUE(log.contains(c.log));
      EXPECT_EQ(RowCount(task->id), L"0");
   }
}

TEST_F(AITaskTest, TaskDueAtOnceRunsAtTheNextPass)
{
   // A due time of 0 means at once.
   std::shared_ptr<AITask> task = NewTask(GetAIAgentWorld().plainUser, 0);
   QueueAIAnswers({R"({"completed": true})"});
   EXPECT_EQ(ScheduleDueAITasks(), 1);
   EXPECT_EQ(ScheduleDueAITasks(), 0) << "a queued task is not handed out twice";
   // The task runs on another thread, so its state is polled for up to 20 seconds. The check after
   // the loop is what reports a timeout.
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
   while ((std::chrono::steady_clock::now() < deadline) && (task->state != AI_TASK_COMPLETED))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
   EXPECT_EQ(task->state, AI_TASK_COMPLETED);
}

TEST_F(AITaskTest, OwnerWithoutTheAssistantRightFailsWithoutAModel)
{
   // Registration accepts this owner; the right is checked when the task is run.
   std::shared_ptr<AITask> task = NewTask(GetAIAgentWorld().withoutRight, Later());
   LogCapture log;
   ExecuteAITask(task);
   EXPECT_EQ(task->state, AI_TASK_FAILED);
   EXPECT_TRUE(log.contains(L"is disabled, deleted, or lost AI access rights"));
   EXPECT_TRUE(GetAIAgentWorld().service.requests().empty());
   EXPECT_EQ(RowCount(task->id), L"0");
}

TEST_F(AITaskTest, OnlyTheOwnerOrATaskManagerDeletes)
{
   AIAgentWorld &world = GetAIAgentWorld();
   std::shared_ptr<AITask> managers = NewTask(world.manager, Later());
   std::shared_ptr<AITask> plains = NewTask(world.plainUser, Later());
   EXPECT_EQ(DeleteAITask(managers->id, world.plainUser), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   // The id is sent as a string here and as a number below, and both forms must be understood.
   // This one has to get as far as the access check.
   EXPECT_EQ(CallAIFunctionAs("delete-ai-task", ("{\"task_id\": \"" + std::to_string(managers->id) + "\"}").c_str(), world.plainUser),
             "Error: access denied");
   EXPECT_EQ(CallAIFunctionAs("delete-ai-task", "{}", world.plainUser), "Error: task_id parameter is required");
   EXPECT_EQ(CallAIFunctionAs("delete-ai-task", ("{\"task_id\": " + std::to_string(plains->id) + "}").c_str(), world.manager), "OK");
   EXPECT_EQ(DeleteAITask(plains->id, world.manager), static_cast<uint32_t>(RCC_NO_SUCH_AI_INSTANCE));
   EXPECT_EQ(CallAIFunctionAs("delete-ai-task", ("{\"task_id\": " + std::to_string(plains->id) + "}").c_str(), world.manager),
             "Error: AI task not found");
   EXPECT_EQ(RowCount(plains->id), L"0");
   // The manager's task still exists at this point, so the empty list also shows that a plain user
   // does not see it.
   EXPECT_EQ(F_AITaskList(nullptr, world.plainUser), "[]");
}

TEST_F(AITaskTest, CountersContinueAboveTheTablesAfterARestart)
{
   ExecuteSQL(L"INSERT INTO ai_tasks (id,description,prompt,memento,last_execution_time,next_execution_time,iteration,user_id) "
              L"VALUES (5000,'Kept','Go on','',0,2000000000,3,0)");
   ExecuteSQL(
       L"INSERT INTO ai_task_execution_log (record_id,execution_timestamp,task_id,task_description,user_id,status,iteration,explanation) "
       L"VALUES (9000,0,5000,'Kept',0,'S',3,'')");
   // The saved counter is deliberately behind the table. The next id must follow the larger of the
   // two: 3 is saved, 5000 is in use, so the new task gets 5001 and does not collide with a row.
   ConfigWriteUInt32(L"AITask.LastTaskId", 3, true, false, true);
   InitAITasks();
   std::shared_ptr<AITask> kept = FindAITask(5000);
   ASSERT_NE(kept, nullptr);
   EXPECT_EQ(kept->state, AI_TASK_SCHEDULED);
   EXPECT_EQ(kept->iteration, 3u);
   EXPECT_GE(GetLastAITaskLogRecordId(), 9000);
   EXPECT_EQ(RegisterAITask(L"Next", 0, L"p", Later()), 5001u);
}
} // namespace
