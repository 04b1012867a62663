// AI messages addressed to the user: listed, marked read, approved (which
// starts the task a message proposes), rejected and deleted as the message
// service allows.
#include "ai-message-requests.h"

#include "ovcore-ai-messages.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

namespace
{
// Each message owns a block of 20 field IDs, and fillMessage must stay within it or it would run
// into the next message's fields. The client has to step by the same number.
constexpr uint32_t MESSAGE_FIELD_STRIDE = 20;
// These three numbers are the values a client sends as the status, so changing them breaks the
// protocol.
constexpr uint32_t AI_MESSAGE_READ = 1;
constexpr uint32_t AI_MESSAGE_APPROVED = 2;
constexpr uint32_t AI_MESSAGE_REJECTED = 3;
} // namespace

void HandleGetAIMessages(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   std::vector<std::shared_ptr<AIMessage>> messages = GetAIMessagesForUser(session.getUserId());
   response.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(messages.size()));
   // The first message starts at VID_LIST_BASE, the second at base + 20 and the third at base +
   // 40. An empty list sends a count of 0 and no blocks.
   uint32_t fieldId = VID_LIST_BASE;
   for (const std::shared_ptr<AIMessage> &message : messages)
   {
      message->fillMessage(&response, fieldId, session.getUserId());
      fieldId += MESSAGE_FIELD_STRIDE;
   }
   response.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(response);
}

void HandleSetAIMessageStatus(ClientSession &session, const OVCPMessage &request)
{
   uint32_t messageId = request.getFieldAsUInt32(VID_AI_MESSAGE_ID);
   // The handler makes no rights check of its own; it passes the user's ID on and returns the
   // service's code. Any other status, including the 0 of an unset value, is refused before a
   // service is called.
   switch (request.getFieldAsUInt32(VID_AI_MESSAGE_STATUS))
   {
      case AI_MESSAGE_READ:
         session.sendResult(request.getId(), MarkAIMessageAsRead(messageId, session.getUserId()));
         break;
      case AI_MESSAGE_APPROVED:
         session.sendResult(request.getId(), ApproveAIMessage(messageId, session.getUserId()));
         break;
      case AI_MESSAGE_REJECTED:
         session.sendResult(request.getId(), RejectAIMessage(messageId, session.getUserId()));
         break;
      default:
         session.sendResult(request.getId(), RCC_INVALID_ARGUMENT);
         break;
   }
}

void HandleDeleteAIMessage(ClientSession &session, const OVCPMessage &request)
{
   session.sendResult(request.getId(), DeleteAIMessage(request.getFieldAsUInt32(VID_AI_MESSAGE_ID), session.getUserId()));
}
