// Background AI tasks: work the assistant carries out on its own over as
// many executions as it needs, each one a background chat whose JSON report
// says whether the task is done or when it runs next, with what
// instructions and what memento. Tasks live in table ai_tasks until they
// finish; every execution is written to ai_task_execution_log. A scheduler
// thread hands due tasks to the pool "AI-TASKS" every 30 seconds.
//
// Thread-safety: any thread. The registry lock guards the map and each
// task's queued flag, which keeps a task to one execution at a time; each
// task's own lock guards its fields. No lock is held while the model is
// asked.
#pragma once

#include <ovjson.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class OVCPMessage;

enum AITaskState : int16_t
{
   AI_TASK_SCHEDULED = 0,
   AI_TASK_RUNNING = 1,
   AI_TASK_COMPLETED = 2,
   AI_TASK_FAILED = 3
};

struct AITask
{
   uint32_t id;
   uint32_t userId;
   std::wstring description;
   std::string prompt;
   std::string memento;
   std::wstring explanation;
   int64_t lastExecutionTime = 0;
   int64_t nextExecutionTime = 0;
   AITaskState state = AI_TASK_SCHEDULED;
   uint32_t iteration = 0;
   bool queued = false;
   mutable std::mutex lock;
};

// A first execution time of 0 or less makes the task due at once.
uint32_t RegisterAITask(const wchar_t *description, uint32_t userId, const wchar_t *prompt, int64_t firstExecutionTime);
// RCC_ACCESS_DENIED unless the user owns the task or may manage AI tasks;
// RCC_NO_SUCH_AI_INSTANCE for no such task.
uint32_t DeleteAITask(uint32_t taskId, uint32_t userId);
std::shared_ptr<AITask> FindAITask(uint32_t taskId);
// The tasks the user may see: task i at 0x10000000 + 20i, the count in
// VID_NUM_ELEMENTS.
void FillAIAgentTaskListMessage(OVCPMessage *message, uint32_t userId);
// The model functions "ai-task-list" and "delete-ai-task".
std::string F_AITaskList(json_t *arguments, uint32_t userId);
std::string F_DeleteAITask(json_t *arguments, uint32_t userId);
void ExecuteAITask(const std::shared_ptr<AITask> &task);
// One pass of the scheduler: due tasks handed to the pool; their number.
int ScheduleDueAITasks();
const char *AITaskStateName(AITaskState state);
