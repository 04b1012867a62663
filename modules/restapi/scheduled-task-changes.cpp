// Scheduled tasks created and changed by web clients: a task with a
// schedule recurs, one with an execution time runs once, and an update
// turns one kind into the other. The scheduler checks the user's right to
// the handler and to the task; each outcome that rights decide is audited.
#include "request-texts.h"
#include "request-timestamps.h"
#include "result-answers.h"
#include "scheduled-task-requests.h"
#include "storage-and-tasks.h"

#include <ovrcc.h>

namespace
{
// The longest texts the scheduler keeps.
constexpr size_t MAX_TASK_TEXT_LENGTH = 255;
constexpr size_t MAX_PARAMETERS_LENGTH = 4095;

// The fields both creation and update take.
struct TaskRequest
{
   String handlerId;
   bool recurrent = false;
   String schedule;
   time_t executionTime = 0;
   String parameters;
   uint32_t objectId = 0;
   String comments;
};

// False with the 400 body for a request the scheduler cannot take.
bool ReadTaskRequest(Context *context, json_t *request, TaskRequest *task)
{
   if (!json_is_string(json_object_get(request, "taskHandlerId")))
   {
      context->setErrorResponse("Missing or invalid taskHandlerId field");
      return false;
   }
   task->handlerId = GetJsonText(request, "taskHandlerId", String(), MAX_TASK_TEXT_LENGTH);
   task->recurrent = json_is_string(json_object_get(request, "schedule"));
   if (task->recurrent)
   {
      task->schedule = GetJsonText(request, "schedule", String(), MAX_TASK_TEXT_LENGTH);
   }
   else
   {
      json_t *executionTime = json_object_get(request, "executionTime");
      if (executionTime == nullptr)
      {
         context->setErrorResponse("Either schedule or executionTime must be provided");
         return false;
      }
      int64_t seconds = 0;
      ReadJsonTimestamp(executionTime, &seconds);
      if (seconds == 0)
      {
         context->setErrorResponse("Invalid executionTime format");
         return false;
      }
      task->executionTime = static_cast<time_t>(seconds);
   }
   task->parameters = GetJsonText(request, "parameters", String(), MAX_PARAMETERS_LENGTH);
   task->objectId = static_cast<uint32_t>(GetJsonInteger(request, "objectId"));
   task->comments = GetJsonText(request, "comments", String(), MAX_TASK_TEXT_LENGTH);
   return true;
}

// The request document with its fields read; null with the 400 answer.
json_t *ReadTaskDocument(Context *context, TaskRequest *task)
{
   json_t *request = context->getRequestDocument();
   return ((request != nullptr) && ReadTaskRequest(context, request, task)) ? request : nullptr;
}

uint32_t AddTask(Context *context, const TaskRequest &task, const String &taskKey)
{
   const wchar_t *key = taskKey.isEmpty() ? nullptr : taskKey.cstr();
   if (task.recurrent)
      return AddRecurrentScheduledTask(task.handlerId.cstr(), task.schedule.cstr(), task.parameters.cstr(), nullptr, context->getUserId(),
                                       task.objectId, context->getSystemAccessRights(), task.comments.cstr(), key, false);
   return AddOneTimeScheduledTask(task.handlerId.cstr(), task.executionTime, task.parameters.cstr(), nullptr, context->getUserId(),
                                  task.objectId, context->getSystemAccessRights(), task.comments.cstr(), key, false);
}

uint32_t UpdateTask(Context *context, uint64_t taskId, const TaskRequest &task, bool disabled)
{
   if (task.recurrent)
      return UpdateRecurrentScheduledTask(taskId, task.handlerId.cstr(), task.schedule.cstr(), task.parameters.cstr(), nullptr,
                                          task.comments.cstr(), context->getUserId(), task.objectId, context->getSystemAccessRights(),
                                          disabled, false);
   return UpdateOneTimeScheduledTask(taskId, task.handlerId.cstr(), task.executionTime, task.parameters.cstr(), nullptr,
                                     task.comments.cstr(), context->getUserId(), task.objectId, context->getSystemAccessRights(), disabled,
                                     false);
}
} // namespace

int H_ScheduledTaskCreate(Context *context)
{
   if (!context->checkSystemAccessRights(SCHEDULED_TASK_RIGHTS))
      return 403;
   TaskRequest task;
   json_t *request = ReadTaskDocument(context, &task);
   if (request == nullptr)
      return 400;
   uint32_t rcc = AddTask(context, task, GetJsonText(request, "taskKey", String(), MAX_TASK_TEXT_LENGTH));
   if (rcc == RCC_SUCCESS)
      context->writeAuditLog(L"SYSCFG", true, task.objectId, L"Created scheduled task with handler %ls", task.handlerId.cstr());
   else if (rcc == RCC_ACCESS_DENIED)
      context->writeAuditLog(L"SYSCFG", false, task.objectId, L"Access denied on creating scheduled task with handler %ls",
                             task.handlerId.cstr());
   return (rcc == RCC_SUCCESS) ? 201 : AnswerScheduledTaskResult(context, rcc);
}

int H_ScheduledTaskUpdate(Context *context)
{
   if (!context->checkSystemAccessRights(SCHEDULED_TASK_RIGHTS))
      return 403;
   uint64_t taskId = GetScheduledTaskId(context);
   if (taskId == 0)
      return 400;
   TaskRequest task;
   json_t *request = ReadTaskDocument(context, &task);
   if (request == nullptr)
      return 400;
   uint32_t rcc = UpdateTask(context, taskId, task, json_is_true(json_object_get(request, "disabled")));
   if (rcc == RCC_ACCESS_DENIED)
      context->writeAuditLog(L"SYSCFG", false, task.objectId, L"Access denied on updating scheduled task [%llu] with handler %ls",
                             static_cast<unsigned long long>(taskId), task.handlerId.cstr());
   if (rcc != RCC_SUCCESS)
      return AnswerScheduledTaskResult(context, rcc);
   context->writeAuditLog(L"SYSCFG", true, task.objectId, L"Updated scheduled task [%llu] with handler %ls",
                          static_cast<unsigned long long>(taskId), task.handlerId.cstr());
   json_t *updated = GetVisibleScheduledTask(context, taskId);
   return (updated != nullptr) ? AnswerWithDocument(context, updated, 200) : 200;
}
