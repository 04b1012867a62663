// Background AI agent tasks in memory, listed and deleted for their owners
// and for users who manage AI tasks.
#include "ovcore-ai.h"
#include "ovcore-ai-tasks.h"
#include "ovcore-ai-rights.h"
#include "ovcore-security-system-rights.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <map>
#include <mutex>
#include <string>

namespace
{
struct AITask
{
   std::wstring description;
   uint32_t userId;
   std::wstring prompt;
   time_t nextRun;
};

constexpr uint32_t TASK_FIELD_STRIDE = 10;

std::mutex s_tasksLock;
std::map<uint32_t, AITask> s_tasks;
uint32_t s_lastTaskId = 0;

bool MayManageAllTasks(uint32_t userId)
{
   return AIUserHasSystemRight(userId, SYSTEM_ACCESS_MANAGE_AI_TASKS);
}
} // namespace

uint32_t RegisterAITask(const wchar_t *description, uint32_t userId, const wchar_t *prompt, time_t nextRun)
{
   std::lock_guard<std::mutex> lock(s_tasksLock);
   s_tasks.emplace(++s_lastTaskId, AITask{description, userId, prompt, nextRun});
   return s_lastTaskId;
}

void FillAIAgentTaskListMessage(OVCPMessage *message, uint32_t userId)
{
   bool all = MayManageAllTasks(userId);
   std::lock_guard<std::mutex> lock(s_tasksLock);
   uint32_t count = 0;
   for (const auto &[id, task] : s_tasks)
   {
      if (!all && (task.userId != userId))
         continue;
      uint32_t fieldId = VID_LIST_BASE + count * TASK_FIELD_STRIDE;
      message->setField(fieldId, id);
      message->setField(fieldId + 1, task.description.c_str());
      message->setField(fieldId + 2, task.userId);
      message->setField(fieldId + 3, task.prompt.c_str());
      message->setFieldFromTime(fieldId + 4, task.nextRun);
      count++;
   }
   message->setField(VID_NUM_ELEMENTS, count);
}

uint32_t DeleteAITask(uint32_t taskId, uint32_t userId)
{
   bool all = MayManageAllTasks(userId);
   std::lock_guard<std::mutex> lock(s_tasksLock);
   auto it = s_tasks.find(taskId);
   if (it == s_tasks.end())
      return RCC_INVALID_TASK_ID;
   if (!all && (it->second.userId != userId))
      return RCC_ACCESS_DENIED;
   s_tasks.erase(it);
   return RCC_SUCCESS;
}

// Nothing to start until this part of the assistant is stored and run.
void InitAITasks() {}
