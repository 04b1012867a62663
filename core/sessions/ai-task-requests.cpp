// Background AI agent tasks: users list and delete what the task service
// lets them see, and add tasks with the assistant or task management right.
#include "ovcore-ai-tasks.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

void ClientSession::getAiAgentTasks(const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   FillAIAgentTaskListMessage(&response, getUserId());
   response.setField(VID_RCC, RCC_SUCCESS);
   sendMessage(response);
}

void ClientSession::addAiAgentTask(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_AI_ASSISTANT) && !hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_AI_TASKS))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on adding AI agent task");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   wchar_t *description = request.getFieldAsString(VID_DESCRIPTION);
   wchar_t *prompt = request.getFieldAsString(VID_PROMPT);
   if ((description == nullptr) || (*description == 0) || (prompt == nullptr) || (*prompt == 0))
   {
      MemFree(description);
      MemFree(prompt);
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   uint32_t taskId = RegisterAITask(description, getUserId(), prompt, 0);
   MemFree(description);
   MemFree(prompt);
   writeAuditLog(L"SYSCFG", true, 0, L"AI agent task %u added", taskId);
   sendResult(request.getId(), RCC_SUCCESS, VID_TASK_ID, taskId);
}

void ClientSession::deleteAiAgentTask(const OVCPMessage &request)
{
   uint32_t taskId = request.getFieldAsUInt32(VID_TASK_ID);
   uint32_t rcc = DeleteAITask(taskId, getUserId());
   if (rcc == RCC_SUCCESS)
      writeAuditLog(L"SYSCFG", true, 0, L"AI agent task %u deleted", taskId);
   else if (rcc == RCC_ACCESS_DENIED)
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on deleting AI agent task %u", taskId);
   sendResult(request.getId(), rcc);
}
