// Background AI agent tasks: users list and delete what the task service
// lets them see, and add tasks with the assistant or task management right.
#include "ai-task-requests.h"

#include "ovcore-ai-tasks.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

void HandleGetAiAgentTasks(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   FillAIAgentTaskListMessage(&response, session.getUserId());
   response.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(response);
}

void HandleAddAiAgentTask(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_AI_ASSISTANT) && !session.hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_AI_TASKS))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on adding AI agent task");
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   wchar_t *description = request.getFieldAsString(VID_DESCRIPTION);
   wchar_t *prompt = request.getFieldAsString(VID_PROMPT);
   if ((description == nullptr) || (*description == 0) || (prompt == nullptr) || (*prompt == 0))
   {
      MemFree(description);
      MemFree(prompt);
      session.sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   uint32_t taskId = RegisterAITask(description, session.getUserId(), prompt, 0);
   MemFree(description);
   MemFree(prompt);
   session.writeAuditLog(L"SYSCFG", true, 0, L"AI agent task %u added", taskId);
   session.sendResult(request.getId(), RCC_SUCCESS, VID_TASK_ID, taskId);
}

void HandleDeleteAiAgentTask(ClientSession &session, const OVCPMessage &request)
{
   uint32_t taskId = request.getFieldAsUInt32(VID_TASK_ID);
   uint32_t rcc = DeleteAITask(taskId, session.getUserId());
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SYSCFG", true, 0, L"AI agent task %u deleted", taskId);
   else if (rcc == RCC_ACCESS_DENIED)
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on deleting AI agent task %u", taskId);
   session.sendResult(request.getId(), rcc);
}
