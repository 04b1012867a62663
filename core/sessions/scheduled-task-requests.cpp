// The client's requests on the server scheduler: the handlers it may bind
// tasks to, the tasks it may see, and adding, changing and removing tasks.
// The scheduler decides the rights; the session audits what it allowed or
// refused.
#include "scheduled-task-description.h"

#include "ovcore-kernel-scheduler.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovstring.h>

void ClientSession::getSchedulerTaskHandlers(const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   GetSchedulerTaskHandlers(&reply, getSystemAccessRights());
   reply.setField(VID_RCC, RCC_SUCCESS);
   sendMessage(reply);
}

void ClientSession::getScheduledTasks(const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   ::GetScheduledTasks(&reply, getUserId(), getSystemAccessRights(), nullptr, nullptr);
   reply.setField(VID_RCC, RCC_SUCCESS);
   sendMessage(reply);
}

void ClientSession::addScheduledTask(const OVCPMessage &request)
{
   uint32_t rcc = CreateScheduledTaskFromMessage(request, getUserId(), getSystemAccessRights());
   if ((rcc == RCC_SUCCESS) || (rcc == RCC_ACCESS_DENIED))
   {
      std::wstring description = BuildScheduledTaskDescription(request);
      writeAuditLog(L"SYSCFG", rcc == RCC_SUCCESS, request.getFieldAsUInt32(VID_OBJECT_ID),
                    (rcc == RCC_SUCCESS) ? L"Created scheduled task %ls" : L"Access denied on creating scheduled task %ls", description.c_str());
   }
   sendResult(request.getId(), rcc);
}

void ClientSession::updateScheduledTask(const OVCPMessage &request)
{
   uint32_t rcc = UpdateScheduledTaskFromMessage(request, getUserId(), getSystemAccessRights());
   if ((rcc == RCC_SUCCESS) || (rcc == RCC_ACCESS_DENIED))
   {
      std::wstring description = BuildScheduledTaskDescription(request);
      writeAuditLog(L"SYSCFG", rcc == RCC_SUCCESS, request.getFieldAsUInt32(VID_OBJECT_ID),
                    (rcc == RCC_SUCCESS) ? L"Updated scheduled task [%llu] %ls" : L"Access denied on updating scheduled task [%llu] %ls",
                    static_cast<unsigned long long>(request.getFieldAsUInt64(VID_SCHEDULED_TASK_ID)), description.c_str());
   }
   sendResult(request.getId(), rcc);
}

void ClientSession::removeScheduledTask(const OVCPMessage &request)
{
   uint64_t taskId = request.getFieldAsUInt64(VID_SCHEDULED_TASK_ID);
   SharedString handlerId;
   uint32_t objectId = 0;
   uint32_t rcc = DeleteScheduledTask(taskId, getUserId(), getSystemAccessRights(), &handlerId, &objectId);
   if ((rcc == RCC_SUCCESS) || (rcc == RCC_ACCESS_DENIED))
   {
      std::wstring description = BuildScheduledTaskDescription(handlerId.cstr(), objectId);
      writeAuditLog(L"SYSCFG", rcc == RCC_SUCCESS, objectId,
                    (rcc == RCC_SUCCESS) ? L"Deleted scheduled task [%llu] %ls" : L"Access denied on deleting scheduled task [%llu] %ls",
                    static_cast<unsigned long long>(taskId), description.c_str());
   }
   sendResult(request.getId(), rcc);
}
