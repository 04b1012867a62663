// The assistant's skills and functions, read with the assistant or AI
// configuration right, and their disabled list, changed with the AI
// configuration right.
#include "ai-skill-requests.h"

#include "ovcore-ai-functions.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

namespace
{
constexpr size_t AI_ITEM_NAME_SIZE = 128;
} // namespace

void HandleGetAiSkillsAndFunctions(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_AI_ASSISTANT) && !session.hasSystemAccessRights(SYSTEM_ACCESS_AI_CONFIGURATION))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   FillAISkillsAndFunctionsMessage(&response);
   response.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(response);
}

void HandleModifyAiDisabledList(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_AI_CONFIGURATION))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   wchar_t type[2] = L"";
   request.getFieldAsString(VID_AI_ITEM_TYPE, type, 2);
   char utf8Name[AI_ITEM_NAME_SIZE];
   request.getFieldAsUtf8String(VID_NAME, utf8Name, AI_ITEM_NAME_SIZE);
   bool remove = request.getFieldAsBoolean(VID_IS_DELETED);
   char itemType = static_cast<char>(type[0]);
   bool done = remove ? RemoveAIDisabledItem(itemType, utf8Name) : AddAIDisabledItem(itemType, utf8Name);
   if (!done)
   {
      session.sendResult(request.getId(), RCC_DB_FAILURE);
      return;
   }
   session.writeAuditLog(L"SYSCFG", true, 0, L"AI %ls \"%hs\" %ls disabled list", (type[0] == L'S') ? L"skill" : L"function", utf8Name,
                         remove ? L"removed from" : L"added to");
   session.sendResult(request.getId(), RCC_SUCCESS);
}
