// The AI task registry and its table, and the listing and deletion of
// tasks for their owners and for users who manage AI tasks.
#include "ai-record-ids.h"
#include "ai-tasks-internal.h"
#include "ovcore-ai-providers.h"
#include "ovcore-ai-rights.h"
#include "ovcore-ai-tasks.h"
#include "ovcore-ai.h"
#include "ovcore-ai-task-counter.h"
#include "ovcore-kernel-db-merge.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-security-system-rights.h"
#include "../kernel/pooled-connection.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t TASK_FIELD_STRIDE = 20;

std::mutex s_tasksLock;
std::map<uint32_t, std::shared_ptr<AITask>> s_tasks;
std::atomic<uint32_t> s_lastTaskId{0};
std::atomic<int64_t> s_lastLogRecordId{0};

bool MayManageAllTasks(uint32_t userId)
{
   return AIUserHasSystemRight(userId, SYSTEM_ACCESS_MANAGE_AI_TASKS);
}

std::vector<std::shared_ptr<AITask>> VisibleAITasks(uint32_t userId)
{
   bool all = MayManageAllTasks(userId);
   std::vector<std::shared_ptr<AITask>> tasks;
   std::lock_guard<std::mutex> guard(s_tasksLock);
   for (const auto &[id, task] : s_tasks)
      if (all || (task->userId == userId))
         tasks.push_back(task);
   return tasks;
}

json_t *TaskTimeOrNever(int64_t seconds)
{
   return json_string((seconds < 1) ? "never" : FormatISO8601Timestamp(seconds).c_str());
}

void LoadAITasks()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(
       hdb, L"SELECT id,description,prompt,memento,last_execution_time,next_execution_time,iteration,user_id FROM ai_tasks ORDER BY id");
   if (result != nullptr)
   {
      int count = DBGetNumRows(result);
      std::lock_guard<std::mutex> guard(s_tasksLock);
      s_tasks.clear();
      for (int i = 0; i < count; i++)
      {
         auto task = std::make_shared<AITask>();
         task->id = DBGetFieldUInt32(result, i, 0);
         task->description = DBGetFieldAsString(result, i, 1).cstr();
         char *text = DBGetFieldUTF8(result, i, 2, nullptr, 0);
         task->prompt = (text != nullptr) ? text : "";
         MemFree(text);
         text = DBGetFieldUTF8(result, i, 3, nullptr, 0);
         task->memento = (text != nullptr) ? text : "";
         MemFree(text);
         task->lastExecutionTime = DBGetFieldInt64(result, i, 4);
         task->nextExecutionTime = DBGetFieldInt64(result, i, 5);
         task->iteration = DBGetFieldUInt32(result, i, 6);
         task->userId = DBGetFieldUInt32(result, i, 7);
         task->state = (task->nextExecutionTime == 0) ? AI_TASK_COMPLETED : AI_TASK_SCHEDULED;
         if (task->id > s_lastTaskId)
            s_lastTaskId = task->id;
         s_tasks[task->id] = task;
      }
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
}

AICounterLoader s_taskCounters;

// The counters start above the stored values and the tables' largest ids.
void LoadAITaskCounters()
{
   uint32_t lastTask = ConfigReadULong(L"AITask.LastTaskId", 0);
   s_lastTaskId = std::max(lastTask, static_cast<uint32_t>(ReadLargestAIRecordId(L"SELECT max(id) FROM ai_tasks")));
   int64_t lastRecord =
       std::max(ConfigReadInt64(L"AITask.LastLogRecordId", 0), ReadLargestAIRecordId(L"SELECT max(record_id) FROM ai_task_execution_log"));
   s_lastLogRecordId = lastRecord + HAGetRecordIdGap();
}
} // namespace

bool WriteAITaskRow(const AITask &task)
{
   static const wchar_t *const columns[] = {
       L"user_id", L"description", L"prompt", L"memento", L"last_execution_time", L"next_execution_time", L"iteration", nullptr};
   PooledConnection hdb;
   DBStatementOwner statement = DBPrepareMerge(hdb, L"ai_tasks", L"id", task.id, columns);
   bool success = false;
   if (statement != nullptr)
   {
      DBBind(statement.get(), 1, DB_SQLTYPE_INTEGER, task.userId);
      DBBind(statement.get(), 2, DB_SQLTYPE_VARCHAR, task.description.c_str(), DB_BIND_STATIC, 255);
      DBBind(statement.get(), 3, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>(task.prompt.c_str()), DB_BIND_STATIC);
      DBBind(statement.get(), 4, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>(task.memento.c_str()), DB_BIND_STATIC);
      DBBind(statement.get(), 5, DB_SQLTYPE_BIGINT, static_cast<int64_t>(task.lastExecutionTime));
      DBBind(statement.get(), 6, DB_SQLTYPE_BIGINT, static_cast<int64_t>(task.nextExecutionTime));
      DBBind(statement.get(), 7, DB_SQLTYPE_INTEGER, task.iteration);
      DBBind(statement.get(), 8, DB_SQLTYPE_INTEGER, task.id);
      success = DBExecute(statement.get());
   }
   return success;
}

void DeleteAITaskRow(uint32_t taskId)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, L"DELETE FROM ai_tasks WHERE id=?");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, taskId);
      DBExecute(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
}

int64_t NextAITaskLogRecordId()
{
   s_taskCounters.ensure(LoadAITaskCounters);
   return ++s_lastLogRecordId;
}

int64_t GetLastAITaskLogRecordId()
{
   s_taskCounters.ensure(LoadAITaskCounters);
   return s_lastLogRecordId;
}

void RegisterAITaskLogIdCounter()
{
   RegisterSavedIdCounter(L"AITask.LastLogRecordId", [] { return std::to_wstring(GetLastAITaskLogRecordId()); });
}

std::vector<std::shared_ptr<AITask>> CollectDueAITasks(int64_t now)
{
   std::vector<std::shared_ptr<AITask>> due;
   std::lock_guard<std::mutex> guard(s_tasksLock);
   for (const auto &[id, task] : s_tasks)
   {
      if (task->queued)
         continue;
      std::lock_guard<std::mutex> taskGuard(task->lock);
      if ((task->state == AI_TASK_SCHEDULED) && (task->nextExecutionTime <= now))
      {
         task->queued = true;
         due.push_back(task);
      }
   }
   return due;
}

// True when the task is still registered.
bool ReleaseQueuedAITask(const std::shared_ptr<AITask> &task)
{
   std::lock_guard<std::mutex> guard(s_tasksLock);
   task->queued = false;
   auto it = s_tasks.find(task->id);
   return (it != s_tasks.end()) && (it->second == task);
}

bool IsAITaskRegistered(const std::shared_ptr<AITask> &task)
{
   std::lock_guard<std::mutex> guard(s_tasksLock);
   auto it = s_tasks.find(task->id);
   return (it != s_tasks.end()) && (it->second == task);
}

const char *AITaskStateName(AITaskState state)
{
   switch (state)
   {
   case AI_TASK_SCHEDULED:
      return "SCHEDULED";
   case AI_TASK_RUNNING:
      return "RUNNING";
   case AI_TASK_COMPLETED:
      return "COMPLETED";
   case AI_TASK_FAILED:
      return "FAILED";
   default:
      return "UNKNOWN";
   }
}

uint32_t RegisterAITask(const wchar_t *description, uint32_t userId, const wchar_t *prompt, int64_t firstExecutionTime)
{
   s_taskCounters.ensure(LoadAITaskCounters);
   auto task = std::make_shared<AITask>();
   task->id = ++s_lastTaskId;
   task->userId = userId;
   task->description = (description != nullptr) ? description : L"";
   char *utf8 = UTF8StringFromWideString((prompt != nullptr) ? prompt : L"");
   task->prompt = utf8;
   MemFree(utf8);
   task->nextExecutionTime = (firstExecutionTime > 0) ? firstExecutionTime : time(nullptr);
   {
      std::lock_guard<std::mutex> taskGuard(task->lock);
      WriteAITaskRow(*task);
   }
   {
      std::lock_guard<std::mutex> guard(s_tasksLock);
      s_tasks[task->id] = task;
   }
   ovlog_debug_tag(AI_TASKS_DEBUG_TAG, 4, L"Registered AI task [%u] \"%ls\"", task->id, task->description.c_str());
   ConfigWriteUInt32(L"AITask.LastTaskId", s_lastTaskId, true, false, true);
   return task->id;
}

std::shared_ptr<AITask> FindAITask(uint32_t taskId)
{
   std::lock_guard<std::mutex> guard(s_tasksLock);
   auto it = s_tasks.find(taskId);
   return (it != s_tasks.end()) ? it->second : nullptr;
}

uint32_t DeleteAITask(uint32_t taskId, uint32_t userId)
{
   bool all = MayManageAllTasks(userId);
   std::shared_ptr<AITask> task;
   {
      std::lock_guard<std::mutex> guard(s_tasksLock);
      auto it = s_tasks.find(taskId);
      if (it == s_tasks.end())
         return RCC_NO_SUCH_AI_INSTANCE;
      if (!all && (it->second->userId != userId))
         return RCC_ACCESS_DENIED;
      task = it->second;
      s_tasks.erase(it);
   }
   DeleteAITaskRow(taskId);
   ovlog_debug_tag(AI_TASKS_DEBUG_TAG, 4, L"Deleted AI task [%u] \"%ls\"", taskId, task->description.c_str());
   return RCC_SUCCESS;
}

void FillAIAgentTaskListMessage(OVCPMessage *message, uint32_t userId)
{
   std::vector<std::shared_ptr<AITask>> tasks = VisibleAITasks(userId);
   uint32_t fieldId = VID_LIST_BASE;
   for (const auto &task : tasks)
   {
      std::lock_guard<std::mutex> taskGuard(task->lock);
      message->setField(fieldId, task->id);
      message->setField(fieldId + 1, task->userId);
      if (!task->description.empty())
         message->setField(fieldId + 2, task->description.c_str());
      message->setFieldFromUtf8String(fieldId + 3, task->prompt.c_str());
      message->setField(fieldId + 4, static_cast<int16_t>(task->state));
      message->setField(fieldId + 5, task->lastExecutionTime);
      message->setField(fieldId + 6, task->nextExecutionTime);
      message->setField(fieldId + 7, task->iteration);
      message->setField(fieldId + 8, task->explanation.c_str());
      fieldId += TASK_FIELD_STRIDE;
   }
   message->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(tasks.size()));
}

std::string F_AITaskList(json_t *, uint32_t userId)
{
   json_t *list = json_array();
   for (const auto &task : VisibleAITasks(userId))
   {
      std::lock_guard<std::mutex> taskGuard(task->lock);
      json_t *entry = json_object();
      json_object_set_new(entry, "id", json_integer(task->id));
      char *description = task->description.empty() ? nullptr : UTF8StringFromWideString(task->description.c_str());
      json_object_set_new(entry, "description", (description != nullptr) ? json_string(description) : json_null());
      MemFree(description);
      json_object_set_new(entry, "status", json_string(AITaskStateName(task->state)));
      json_object_set_new(entry, "lastExecutionTime", TaskTimeOrNever(task->lastExecutionTime));
      json_object_set_new(entry, "nextExecutionTime", TaskTimeOrNever(task->nextExecutionTime));
      json_object_set_new(entry, "iteration", json_integer(task->iteration));
      json_object_set_new(entry, "userId", json_integer(task->userId));
      json_array_append_new(list, entry);
   }
   char *text = json_dumps(list, JSON_COMPACT);
   std::string result = text;
   free(text);
   json_decref(list);
   return result;
}

std::string F_DeleteAITask(json_t *arguments, uint32_t userId)
{
   int64_t id = LLMJsonInteger(json_object_get(arguments, "task_id"));
   if (id == 0)
      return "Error: task_id parameter is required";
   switch (DeleteAITask(static_cast<uint32_t>(id), userId))
   {
   case RCC_SUCCESS:
      return "OK";
   case RCC_ACCESS_DENIED:
      return "Error: access denied";
   default:
      return "Error: AI task not found";
   }
}

void InitAITasks()
{
   s_taskCounters.reload(LoadAITaskCounters);
   LoadAITasks();
   BuildAITaskSystemPrompt();
   ovlog_debug_tag(AI_TASKS_DEBUG_TAG, 2, L"Last AI task ID=%u,last AI task log record ID=%lld", s_lastTaskId.load(),
                   static_cast<long long>(s_lastLogRecordId.load()));
}
