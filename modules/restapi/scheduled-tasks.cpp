// The scheduler's tasks and task handlers as web clients read them, and
// the deletion of a task: each user sees and deletes what the scheduled
// task rights allow, their own tasks, all but the system's or all.
#include "result-answers.h"
#include "scheduled-task-requests.h"
#include "storage-and-tasks.h"

#include <ovrcc.h>

#include <cwchar>

uint64_t GetScheduledTaskId(Context *context)
{
   const wchar_t *text = context->getPlaceholderValue(L"task-id");
   if ((text == nullptr) || (*text < L'0') || (*text > L'9'))
      return 0;
   wchar_t *end;
   unsigned long long id = wcstoull(text, &end, 0);
   return (*end == 0) ? id : 0;
}

int AnswerScheduledTaskResult(Context *context, uint32_t rcc)
{
   static const ResultAnswer answers[] = {
       {RCC_ACCESS_DENIED, ANY_OPERATION, 403, nullptr},
       {RCC_INVALID_OBJECT_ID, ANY_OPERATION, 404, nullptr},
   };
   return AnswerResult(context, answers, ANY_OPERATION, rcc);
}

bool MatchScheduledTaskId(const ScheduledTask *task, void *context)
{
   return task->getId() == *static_cast<const uint64_t *>(context);
}

json_t *GetVisibleScheduledTask(Context *context, uint64_t taskId)
{
   json_t *tasks = GetScheduledTasks(context->getUserId(), context->getSystemAccessRights(), MatchScheduledTaskId, &taskId);
   json_t *task = json_array_get(tasks, 0);
   json_incref(task);
   json_decref(tasks);
   return task;
}

int H_ScheduledTaskHandlerList(Context *context)
{
   if (!context->checkSystemAccessRights(SCHEDULED_TASK_RIGHTS))
      return 403;
   return AnswerWithDocument(context, GetSchedulerTaskHandlersAsJson(context->getSystemAccessRights()), 200);
}

int H_ScheduledTaskList(Context *context)
{
   if (!context->checkSystemAccessRights(SCHEDULED_TASK_RIGHTS))
      return 403;
   return AnswerWithDocument(context, GetScheduledTasks(context->getUserId(), context->getSystemAccessRights(), nullptr, nullptr), 200);
}

int H_ScheduledTaskDetails(Context *context)
{
   if (!context->checkSystemAccessRights(SCHEDULED_TASK_RIGHTS))
      return 403;
   uint64_t taskId = GetScheduledTaskId(context);
   if (taskId == 0)
      return 400;
   json_t *task = GetVisibleScheduledTask(context, taskId);
   return (task != nullptr) ? AnswerWithDocument(context, task, 200) : 404;
}

int H_ScheduledTaskDelete(Context *context)
{
   if (!context->checkSystemAccessRights(SCHEDULED_TASK_RIGHTS))
      return 403;
   uint64_t taskId = GetScheduledTaskId(context);
   if (taskId == 0)
      return 400;
   SharedString handlerId;
   uint32_t objectId = 0;
   uint32_t rcc = DeleteScheduledTask(taskId, context->getUserId(), context->getSystemAccessRights(), &handlerId, &objectId);
   if (rcc == RCC_SUCCESS)
      context->writeAuditLog(L"SYSCFG", true, objectId, L"Deleted scheduled task [%llu] with handler %ls",
                             static_cast<unsigned long long>(taskId), handlerId.cstr());
   else if (rcc == RCC_ACCESS_DENIED)
      context->writeAuditLog(L"SYSCFG", false, objectId, L"Access denied on deleting scheduled task [%llu] with handler %ls",
                             static_cast<unsigned long long>(taskId), handlerId.cstr());
   return (rcc == RCC_SUCCESS) ? 204 : AnswerScheduledTaskResult(context, rcc);
}
