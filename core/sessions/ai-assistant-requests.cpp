// Users with the AI assistant right talk to the assistant: chats of their
// own, optionally bound to an incident whose object they may read, and
// one-shot comments on alarms they may see. The exchange with the assistant
// runs in the handler's thread.
#include "ai-assistant-requests.h"

#include "ovcore-ai-chats.h"
#include "ovcore-events-alarms.h"
#include "ovcore-events-incidents.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <memory>

namespace
{
// A missing object gives the same false as a refused right, and both callers answer either case
// with RCC_ACCESS_DENIED. The access argument is a mask and may combine several rights.
bool MayReadObject(uint32_t objectId, uint32_t userId, uint32_t access)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   return (object != nullptr) && object->checkAccessRights(userId, access);
}
} // namespace

void HandleQueryAiAssistant(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_AI_ASSISTANT))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t rcc;
   // The lookup takes the user's ID along with the chat ID. When it returns null, rcc holds the
   // reason and is sent as the reply, so the lookup must set it in that case.
   std::shared_ptr<Chat> chat = GetAIAssistantChat(request.getFieldAsUInt32(VID_CHAT_ID), session.getUserId(), &rcc);
   if (chat == nullptr)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }
   char *prompt = request.getFieldAsUtf8String(VID_MESSAGE);
   char *context = request.getFieldAsUtf8String(VID_AI_MESSAGE_TEXT);
   // A request without a prompt is sent as an empty string, while a missing context is passed on
   // as null, so sendRequest has to accept a null context.
   char *answer = chat->sendRequest((prompt != nullptr) ? prompt : "", context);
   // Both strings belong to this handler. Freeing them before the answer is tested means the
   // failure return below has nothing left to release.
   MemFree(prompt);
   MemFree(context);
   if (answer == nullptr)
   {
      session.sendResult(request.getId(), RCC_AI_REQUEST_FAILED);
      return;
   }
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_RCC, RCC_SUCCESS);
   response.setFieldFromUtf8String(VID_MESSAGE, answer);
   // The answer is also owned here and is released once the response has been filled from it.
   MemFree(answer);
   AIContextUsage usage = chat->getContextUsage();
   // Without a positive token count both usage fields are left out, so a client has to treat them
   // as optional. With 1200 tokens used, for example, the reply carries 1200 and the context
   // window size.
   if (usage.tokensUsed > 0)
   {
      response.setField(VID_TOKENS_USED, static_cast<uint64_t>(usage.tokensUsed));
      response.setField(VID_AI_STATUS, static_cast<uint32_t>(usage.contextWindow));
   }
   session.sendMessage(response);
}

void HandleCreateAiAssistantChat(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_AI_ASSISTANT))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t incidentId = request.getFieldAsUInt32(VID_INCIDENT_ID);
   // Zero means a chat without an incident: the checks are skipped, 0 is passed to the chat
   // service, and the reply has no incident field.
   if (incidentId != 0)
   {
      std::shared_ptr<Incident> incident = LoadIncidentById(incidentId);
      if (incident == nullptr)
      {
         session.sendResult(request.getId(), RCC_INVALID_INCIDENT_ID);
         return;
      }
      // The right is tested on the object the incident came from, and before the chat is created,
      // so a refused request leaves no chat behind.
      if (!MayReadObject(incident->getSourceObjectId(), session.getUserId(), OBJECT_ACCESS_READ))
      {
         session.sendResult(request.getId(), RCC_ACCESS_DENIED);
         return;
      }
   }
   uint32_t rcc;
   std::shared_ptr<Chat> chat = CreateAIAssistantChat(session.getUserId(), incidentId, &rcc);
   if (chat == nullptr)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_RCC, RCC_SUCCESS);
   response.setField(VID_CHAT_ID, chat->getId());
   if (incidentId != 0)
      response.setField(VID_INCIDENT_ID, incidentId);
   session.sendMessage(response);
}

// The service gets the chat ID together with the user's ID, and its result code is the whole
// reply. Deleting a chat works the same way.
void HandleClearAiAssistantChat(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_AI_ASSISTANT))
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
   else
      session.sendResult(request.getId(), ClearAIAssistantChat(request.getFieldAsUInt32(VID_CHAT_ID), session.getUserId()));
}

void HandleDeleteAiAssistantChat(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_AI_ASSISTANT))
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
   else
      session.sendResult(request.getId(), DeleteAIAssistantChat(request.getFieldAsUInt32(VID_CHAT_ID), session.getUserId()));
}

void HandleAiQuestionResponse(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_AI_ASSISTANT))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t rcc;
   std::shared_ptr<Chat> chat = GetAIAssistantChat(request.getFieldAsUInt32(VID_CHAT_ID), session.getUserId(), &rcc);
   // An unknown chat skips the call, and the lookup's code becomes the reply. When the chat is
   // found the same rcc is sent, so the lookup has to set it on success too;
   // handleQuestionResponse has no influence on the result.
   if (chat != nullptr)
      chat->handleQuestionResponse(request.getFieldAsUInt64(VID_QUESTION_ID), request.getFieldAsBoolean(VID_POSITIVE_RESPONSE),
                                   request.getFieldAsInt32(VID_SELECTED_OPTION));
   session.sendResult(request.getId(), rcc);
}

void HandleRequestAiAssistantComment(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_AI_ASSISTANT))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   // The unique_ptr takes over the returned alarm, so each return below deletes it.
   std::unique_ptr<Alarm> alarm(FindAlarmById(request.getFieldAsUInt32(VID_ALARM_ID)));
   if (alarm == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_ALARM_ID);
      return;
   }
   // The user needs both rights on the source object and access to the alarm's category. The
   // object is tested first, and the category check does not run when that fails. An alarm whose
   // source object no longer exists is refused here as well.
   if (!MayReadObject(alarm->getSourceObject(), session.getUserId(), OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_ALARMS) ||
       !alarm->checkCategoryAccess(&session))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   String comment = alarm->requestAIAssistantComment(session.getUserId());
   // An empty comment is treated as no result and reported as an error, so a successful reply
   // always has text in it.
   if (comment.isEmpty())
   {
      session.sendResult(request.getId(), RCC_RESOURCE_NOT_AVAILABLE);
      return;
   }
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_RCC, RCC_SUCCESS);
   response.setField(VID_MESSAGE, comment.cstr());
   session.sendMessage(response);
}
