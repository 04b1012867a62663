// The messages the AI assistant's background work leaves for users, each
// shown as its recipient sees it: read, approved or rejected, and deleted
// by whoever started it or may delete any. A message past its expiration
// counts as gone even while the cleanup has not removed it yet.
#include "ai-management.h"
#include "result-answers.h"

#include <ovcore-ai-messages.h>

#include <ovrcc.h>

#include <cstring>
#include <ctime>
#include <memory>

namespace
{
// Maps result codes of the message calls to HTTP answers. None of the rows depends on the
// operation, so AnswerMessageResult can look up a code for approving, rejecting, marking as read
// and deleting alike. The null reason of the 403 row leaves that answer without a text, as
// GetAIMessageFromRequest does for a user who is no recipient.
constexpr ResultAnswer MESSAGE_ANSWERS[] = {
    {RCC_ACCESS_DENIED, ANY_OPERATION, 403, nullptr},
    {RCC_INVALID_ARGUMENT, ANY_OPERATION, 400, "Invalid request"},
    {RCC_INCOMPATIBLE_OPERATION, ANY_OPERATION, 409, "Operation is not applicable to this message"},
    {RCC_INVALID_AI_MESSAGE_ID, ANY_OPERATION, 404, "Message not found"},
};

int AnswerMessageResult(Context *context, uint32_t rcc)
{
   return AnswerResult(context, MESSAGE_ANSWERS, ANY_OPERATION, rcc, "Internal server error");
}

// The unexpired message of ":message-id"; null with the status to answer,
// its reason set.
std::shared_ptr<AIMessage> FindMessage(Context *context, int *status)
{
   // A missing or unreadable placeholder falls back to 0, so 0 stands for a bad identifier and is
   // answered with 400 before any lookup.
   uint32_t messageId = context->getPlaceholderValueAsUInt32(L"message-id", 0);
   if (messageId == 0)
   {
      context->setErrorResponse("Invalid message ID");
      *status = 400;
      return nullptr;
   }
   std::shared_ptr<AIMessage> message = GetAIMessage(messageId);
   // The comparison is strict: a message expiring at 1000 is still found when the clock reads 1000
   // and is gone at 1001. Expired and unknown messages share one answer, so a client cannot tell
   // whether the cleanup has run.
   if ((message == nullptr) || (message->getExpirationTime() < static_cast<int64_t>(time(nullptr))))
   {
      context->setErrorResponse("Message not found");
      *status = 404;
      return nullptr;
   }
   return message;
}

// As above, and only for one of its recipients (403 without body).
std::shared_ptr<AIMessage> GetAIMessageFromRequest(Context *context, int *status)
{
   std::shared_ptr<AIMessage> message = FindMessage(context, status);
   // The null test comes first because FindMessage has then already set the status and reason,
   // which must pass through unchanged. Only a message that exists and has not expired can lead to
   // the 403.
   if ((message != nullptr) && !message->isRecipient(context->getUserId()))
   {
      *status = 403;
      return nullptr;
   }
   return message;
}

bool IsOneOf(const char *value, std::initializer_list<const char *> names)
{
   for (const char *name : names)
   {
      if (strcmp(value, name) == 0)
         return true;
   }
   return false;
}

// A filter of the list: absent (null) or one of the names.
bool IsValidFilter(const char *value, std::initializer_list<const char *> names)
{
   return (value == nullptr) || IsOneOf(value, names);
}

// Compares the serialized member, not a field of the message, so the filter uses the very names
// the client receives. A member that is missing or no string gives a null value, which matches
// only when no filter is set.
bool MatchesFilter(json_t *message, const char *member, const char *filter)
{
   const char *value = json_string_value(json_object_get(message, member));
   return (filter == nullptr) || ((value != nullptr) && (strcmp(value, filter) == 0));
}
} // namespace

int H_AIMessageList(Context *context)
{
   const char *type = context->getQueryParameter("type");
   // Names are compared exactly, so "Alert" is refused. Refusing unknown names here keeps a
   // misspelt filter from looking like an empty list.
   if (!IsValidFilter(type, {"informational", "alert", "approvalRequest"}))
   {
      context->setErrorResponse("Invalid \"type\" parameter (must be \"informational\", \"alert\", or \"approvalRequest\")");
      return 400;
   }
   const char *status = context->getQueryParameter("status");
   if (!IsValidFilter(status, {"pending", "read", "approved", "rejected"}))
   {
      context->setErrorResponse("Invalid \"status\" parameter (must be \"pending\", \"read\", \"approved\", or \"rejected\")");
      return 400;
   }
   uint32_t userId = context->getUserId();
   json_t *messages = json_array();
   for (const std::shared_ptr<AIMessage> &message : GetAIMessagesForUser(userId))
   {
      // The document is built for this user before filtering, because both filters read it. It is
      // owned here until the array takes the reference over; a document that does not match has to
      // be released, or it would leak.
      json_t *json = message->toJson(userId);
      if (MatchesFilter(json, "type", type) && MatchesFilter(json, "status", status))
         json_array_append_new(messages, json);
      else
         json_decref(json);
   }
   return AnswerWithDocument(context, messages, 200);
}

int H_AIMessageDetails(Context *context)
{
   int status;
   std::shared_ptr<AIMessage> message = GetAIMessageFromRequest(context, &status);
   if (message == nullptr)
      return status;
   return AnswerWithDocument(context, message->toJson(context->getUserId()), 200);
}

int H_AIMessageSetStatus(Context *context)
{
   // The body is checked before the message is looked up, so a bad body is answered with 400 even
   // when the message does not exist.
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
   {
      context->setErrorResponse("Request body is required");
      return 400;
   }
   const char *newStatus = json_string_value(json_object_get(request, "status"));
   if ((newStatus == nullptr) || !IsOneOf(newStatus, {"read", "approved", "rejected"}))
   {
      context->setErrorResponse("Invalid or missing \"status\" field (must be \"read\", \"approved\", or \"rejected\")");
      return 400;
   }
   int status;
   std::shared_ptr<AIMessage> message = GetAIMessageFromRequest(context, &status);
   if (message == nullptr)
      return status;
   uint32_t userId = context->getUserId();
   // Only an approval passes this on to be filled. It stays 0 for the other two changes, and 0
   // keeps "spawnedTaskId" out of the answer below.
   uint32_t taskId = 0;
   uint32_t rcc;
   // The chain needs no branch for other names: the check above let through just three, so the
   // last branch can only mean "rejected".
   if (strcmp(newStatus, "read") == 0)
      rcc = MarkAIMessageAsRead(message->getId(), userId);
   else if (strcmp(newStatus, "approved") == 0)
      rcc = ApproveAIMessage(message->getId(), userId, &taskId);
   else
      rcc = RejectAIMessage(message->getId(), userId);
   if (rcc != RCC_SUCCESS)
      return AnswerMessageResult(context, rcc);
   // Decisions on a request go to the audit log, while marking as read does not. This runs after
   // the result check, so a failed decision leaves no success record.
   if (strcmp(newStatus, "read") != 0)
      context->writeAuditLog(L"AI", true, message->getRelatedObjectId(), L"AI approval request [%u] \"%ls\" %hs", message->getId(),
                             message->getTitle().c_str(), newStatus);
   json_t *answer = message->toJson(userId);
   if (taskId != 0)
      json_object_set_new(answer, "spawnedTaskId", json_integer(taskId));
   return AnswerWithDocument(context, answer, 200);
}

int H_AIMessageDelete(Context *context)
{
   int status;
   // Uses FindMessage and not GetAIMessageFromRequest, since whoever may delete a message need not
   // be one of its recipients. The right to delete is judged by DeleteAIMessage, which gets the
   // user's id.
   std::shared_ptr<AIMessage> message = FindMessage(context, &status);
   if (message == nullptr)
      return status;
   uint32_t rcc = DeleteAIMessage(message->getId(), context->getUserId());
   if (rcc == RCC_SUCCESS)
   {
      // The shared pointer taken before the deletion keeps the message object alive, so its title
      // and related object can still be read for the record.
      context->writeAuditLog(L"AI", true, message->getRelatedObjectId(), L"AI message [%u] \"%ls\" deleted", message->getId(),
                             message->getTitle().c_str());
      return 204;
   }
   // Only a refusal for lack of rights is recorded as a failed attempt; other failures are just
   // answered through the table.
   if (rcc == RCC_ACCESS_DENIED)
      context->writeAuditLog(L"AI", false, message->getRelatedObjectId(), L"Access denied on deleting AI message [%u]", message->getId());
   return AnswerMessageResult(context, rcc);
}
