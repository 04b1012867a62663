// Scheduled tasks in client messages: the task list, the handler list and
// the requests that add or change a task.
#include "scheduler-internal.h"

#include <ovcp-fields.h>
#include <ovcp.h>

static constexpr uint32_t LIST_BASE_ID = 0x10000000;
static constexpr uint32_t TASK_FIELD_SPAN = 100;

void ScheduledTask::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   Fields f = getFields();
   const ScheduledTaskParameters &p = *f.parameters;
   msg->setField(baseId, m_id);
   msg->setField(baseId + 1, f.handlerId.cstr());
   msg->setField(baseId + 2, f.schedule.cstr());
   if (p.m_persistentData != nullptr)
      msg->setField(baseId + 3, p.m_persistentData);
   msg->setField(baseId + 4, static_cast<int64_t>(f.scheduledExecutionTime));
   msg->setField(baseId + 5, static_cast<int64_t>(f.lastExecutionTime));
   msg->setField(baseId + 6, f.flags);
   msg->setField(baseId + 7, p.m_userId);
   msg->setField(baseId + 8, p.m_objectId);
   if (p.m_comments != nullptr)
      msg->setField(baseId + 9, p.m_comments);
   if (p.m_taskKey != nullptr)
      msg->setField(baseId + 10, p.m_taskKey);
}

static void AddVisibleTasks(OVCPMessage *msg, const ObjectArray<ScheduledTask> &list, uint32_t userId, uint64_t systemRights,
                            ScheduledTaskFilter filter, void *context, uint32_t *count)
{
   for (const ScheduledTask *task : list)
   {
      if (!task->canAccess(userId, systemRights) || ((filter != nullptr) && !filter(task, context)))
         continue;
      task->fillMessage(msg, LIST_BASE_ID + *count * TASK_FIELD_SPAN);
      (*count)++;
   }
}

void GetScheduledTasks(OVCPMessage *msg, uint32_t userId, uint64_t systemRights, ScheduledTaskFilter filter, void *context)
{
   uint32_t count = 0;
   {
      LockGuardT<Mutex> guard(g_oneTimeTasksLock);
      AddVisibleTasks(msg, g_oneTimeTasks, userId, systemRights, filter, context, &count);
      AddVisibleTasks(msg, g_completedOneTimeTasks, userId, systemRights, filter, context, &count);
   }
   {
      LockGuardT<Mutex> guard(g_recurrentTasksLock);
      AddVisibleTasks(msg, g_recurrentTasks, userId, systemRights, filter, context, &count);
   }
   msg->setField(VID_SCHEDULED_TASK_COUNT, count);
}

namespace
{
// A text field of a request, owned for the length of the call; null when
// the request lacks it.
class RequestText
{
 public:
   RequestText(const OVCPMessage &msg, uint32_t fieldId) : m_text(msg.getFieldAsString(fieldId)) {}
   ~RequestText() { MemFree(m_text); }
   RequestText(const RequestText &) = delete;
   RequestText &operator=(const RequestText &) = delete;
   const wchar_t *get() const { return m_text; }

 private:
   wchar_t *m_text;
};
} // namespace

uint32_t CreateScheduledTaskFromMessage(const OVCPMessage &msg, uint32_t userId, uint64_t systemRights)
{
   RequestText handlerId(msg, VID_TASK_HANDLER);
   RequestText persistentData(msg, VID_PARAMETER);
   RequestText comments(msg, VID_COMMENTS);
   RequestText taskKey(msg, VID_TASK_KEY);
   uint32_t objectId = msg.getFieldAsUInt32(VID_OBJECT_ID);
   if (msg.isFieldExist(VID_SCHEDULE))
   {
      RequestText schedule(msg, VID_SCHEDULE);
      return AddRecurrentScheduledTask(handlerId.get(), schedule.get(), persistentData.get(), nullptr, userId, objectId, systemRights,
                                       comments.get(), taskKey.get(), false);
   }
   return AddOneTimeScheduledTask(handlerId.get(), msg.getFieldAsTime(VID_EXECUTION_TIME), persistentData.get(), nullptr, userId, objectId,
                                  systemRights, comments.get(), taskKey.get(), false);
}

uint32_t UpdateScheduledTaskFromMessage(const OVCPMessage &msg, uint32_t userId, uint64_t systemRights)
{
   uint64_t taskId = msg.getFieldAsUInt64(VID_SCHEDULED_TASK_ID);
   RequestText handlerId(msg, VID_TASK_HANDLER);
   RequestText persistentData(msg, VID_PARAMETER);
   RequestText comments(msg, VID_COMMENTS);
   uint32_t objectId = msg.getFieldAsUInt32(VID_OBJECT_ID);
   bool disabled = msg.getFieldAsBoolean(VID_TASK_IS_DISABLED);
   if (msg.isFieldExist(VID_SCHEDULE))
   {
      RequestText schedule(msg, VID_SCHEDULE);
      return UpdateRecurrentScheduledTask(taskId, handlerId.get(), schedule.get(), persistentData.get(), nullptr, comments.get(), userId,
                                          objectId, systemRights, disabled, false);
   }
   return UpdateOneTimeScheduledTask(taskId, handlerId.get(), msg.getFieldAsTime(VID_EXECUTION_TIME), persistentData.get(), nullptr,
                                     comments.get(), userId, objectId, systemRights, disabled, false);
}
