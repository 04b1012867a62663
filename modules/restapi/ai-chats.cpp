// Chats with the AI assistant over plain requests: a message starts the work
// on the assistant's own pool and the client polls the chat until the answer
// or the failure is there, answering the questions the assistant asks on the
// way. The outcome is handed over once, so a second poll sees the chat idle.
#include "ai-chat.h"

#include <ovcore-ai-chats.h>
#include <ovcore-kernel-components.h>
#include <ovcore-security-system-rights.h>

#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace
{
// The ":chat-id"; 0 with the 400 answer left in the context.
uint32_t ReadChatId(Context *context)
{
   uint32_t chatId = context->getPlaceholderValueAsUInt32(L"chat-id", 0);
   if (chatId == 0)
      context->setErrorResponse("Invalid chat ID");
   return chatId;
}

// The session user's chat; null with the status to answer, its reason set.
// A chat of another user is refused as such, not hidden.
std::shared_ptr<Chat> FindUserChat(Context *context, uint32_t chatId, const char *handlerName, int *status)
{
   uint32_t rcc;
   std::shared_ptr<Chat> chat = GetAIAssistantChat(chatId, context->getUserId(), &rcc);
   if (chat != nullptr)
      return chat;
   ovlog_debug_tag(AI_DEBUG_TAG, 6, L"%hs: chat %u not found or access denied (rcc=%u)", handlerName, chatId, rcc);
   if (rcc == RCC_ACCESS_DENIED)
   {
      context->setErrorResponse("Access denied");
      *status = 403;
   }
   else
   {
      context->setErrorResponse("Chat not found");
      *status = 404;
   }
   return nullptr;
}

// The chat of ":chat-id" for a handler that needs nothing else first.
std::shared_ptr<Chat> GetChatForRequest(Context *context, const char *handlerName, int *status)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_AI_ASSISTANT))
   {
      *status = 403;
      return nullptr;
   }
   *status = 400;
   uint32_t chatId = ReadChatId(context);
   return (chatId != 0) ? FindUserChat(context, chatId, handlerName, status) : nullptr;
}

// The ":chat-id" and the request document of a handler that needs both;
// null with the 400 answer left in the context.
json_t *ReadChatIdAndDocument(Context *context, uint32_t *chatId)
{
   *chatId = ReadChatId(context);
   if (*chatId == 0)
      return nullptr;
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
      context->setErrorResponse("Request body is required");
   return request;
}

json_t *ContextUsageToJson(const Chat &chat)
{
   AIContextUsage usage = chat.getContextUsage();
   if (usage.tokensUsed == 0)
      return json_null();
   return json_pack("{s:I,s:o}", "tokens", static_cast<json_int_t>(usage.tokensUsed), "window",
                    (usage.contextWindow < 1) ? json_null() : json_integer(usage.contextWindow));
}

// The chat's state as a poll sees it, taking a finished outcome. An outcome
// another poll took first leaves this one seeing the chat idle.
json_t *TakeChatStatus(Chat &chat)
{
   json_t *status = json_object();
   int state = chat.getAsyncState();
   char *outcome = nullptr;
   if (state == AI_ASYNC_FAILED)
   {
      outcome = chat.takeAsyncErrorMessage();
      if (outcome != nullptr)
      {
         json_object_set_new(status, "status", json_string("error"));
         if (*outcome != 0)
            json_object_set_new(status, "errorMessage", json_string(outcome));
      }
   }
   else if (state == AI_ASYNC_COMPLETED)
   {
      outcome = chat.takeAsyncResult();
      if (outcome != nullptr)
      {
         json_object_set_new(status, "status", json_string("completed"));
         json_object_set_new(status, "response", json_string(outcome));
      }
   }
   else if (state == AI_ASYNC_PROCESSING)
   {
      json_t *question = chat.getPendingQuestion();
      const char *function = chat.getCurrentFunction();
      json_object_set_new(status, "status", json_string("processing"));
      json_object_set_new(status, "pendingQuestion", (question != nullptr) ? question : json_null());
      json_object_set_new(status, "currentFunction", (function != nullptr) ? json_string(function) : json_null());
   }
   free(outcome);
   if (json_object_get(status, "status") == nullptr)
      json_object_set_new(status, "status", json_string("idle"));
   json_object_set_new(status, "contextUsage", ContextUsageToJson(chat));
   return status;
}

// The optional "context" member as compact JSON text: only an object or
// an array gives one.
std::string MessageContext(json_t *request)
{
   json_t *value = json_object_get(request, "context");
   if (!json_is_object(value) && !json_is_array(value))
      return std::string();
   char *text = json_dumps(value, JSON_COMPACT);
   std::string result = (text != nullptr) ? text : "";
   free(text);
   return result;
}

bool WantsVisualizations(json_t *request)
{
   json_t *capabilities = json_object_get(request, "capabilities");
   size_t index;
   json_t *element;
   json_array_foreach(capabilities, index, element)
   {
      if (json_is_string(element) && (strcmp(json_string_value(element), "visualizations") == 0))
         return true;
   }
   return false;
}

// An unsigned number from an integer, a numeric string in any base or a
// boolean; 0 for anything else.
uint64_t ReadQuestionId(json_t *request)
{
   json_t *value = json_object_get(request, "questionId");
   if (json_is_integer(value))
      return static_cast<uint64_t>(json_integer_value(value));
   if (json_is_string(value))
      return strtoull(json_string_value(value), nullptr, 0);
   return json_is_true(value) ? 1 : 0;
}

// -1 when absent or of a type that holds no number.
int ReadSelectedOption(json_t *request)
{
   json_t *value = json_object_get(request, "selectedOption");
   if (!json_is_integer(value) && !json_is_string(value) && !json_is_boolean(value))
      return -1;
   return static_cast<int>(GetJsonInteger(request, "selectedOption"));
}

// Clearing and deleting answer alike; only the operation differs.
int ChangeChat(Context *context, uint32_t (*operation)(uint32_t, uint32_t), const char *handlerName, const wchar_t *verb,
               const wchar_t *done)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_AI_ASSISTANT))
      return 403;
   uint32_t chatId = ReadChatId(context);
   if (chatId == 0)
      return 400;
   uint32_t rcc = operation(chatId, context->getUserId());
   if (rcc == RCC_SUCCESS)
   {
      ovlog_debug_tag(AI_DEBUG_TAG, 6, L"%hs: %ls chat %u", handlerName, done, chatId);
      return 204;
   }
   ovlog_debug_tag(AI_DEBUG_TAG, 6, L"%hs: failed to %ls chat %u (rcc=%u)", handlerName, verb, chatId, rcc);
   if (rcc == RCC_ACCESS_DENIED)
   {
      context->setErrorResponse("Access denied");
      return 403;
   }
   context->setErrorResponse("Chat not found");
   return 404;
}
} // namespace

int H_CreateChat(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_AI_ASSISTANT))
      return 403;
   json_t *request = context->getRequestDocument();
   auto incidentId = static_cast<uint32_t>(GetJsonInteger(request, "incidentId"));
   uint32_t rcc;
   std::shared_ptr<Chat> chat = CreateAIAssistantChat(context->getUserId(), incidentId, &rcc);
   if (chat == nullptr)
   {
      ovlog_debug_tag(AI_DEBUG_TAG, 6, L"H_CreateChat: failed to create chat (rcc=%u)", rcc);
      if (rcc == RCC_AI_ASSISTANT_UNAVAILABLE)
      {
         context->setErrorResponse("AI assistant is not available");
         return 503;
      }
      if (rcc == RCC_INVALID_INCIDENT_ID)
      {
         context->setErrorResponse("Invalid incident ID");
         return 400;
      }
      context->setErrorResponse("Failed to create chat");
      return 500;
   }
   // Once is enough: each call would add the same prompt again.
   if (WantsVisualizations(request))
   {
      chat->enableVisualizationOutput();
      ovlog_debug_tag(AI_DEBUG_TAG, 6, L"H_CreateChat: visualization output enabled for chat %u", chat->getId());
   }
   ovlog_debug_tag(AI_DEBUG_TAG, 6, L"H_CreateChat: created chat %u for user %u", chat->getId(), context->getUserId());
   json_t *answer = json_pack("{s:I,s:o}", "chatId", static_cast<json_int_t>(chat->getId()), "created",
                              json_timestamp_or_null(static_cast<int64_t>(time(nullptr))));
   return AnswerWithDocument(context, answer, 201);
}

int H_SendMessage(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_AI_ASSISTANT))
      return 403;
   if (!IsComponentRegistered(L"AI-ASSISTANT"))
   {
      context->setErrorResponse("AI assistant is not available");
      return 503;
   }
   uint32_t chatId;
   json_t *request = ReadChatIdAndDocument(context, &chatId);
   if (request == nullptr)
      return 400;
   const char *message = json_string_value(json_object_get(request, "message"));
   if ((message == nullptr) || (*message == 0))
   {
      context->setErrorResponse("Message is required");
      return 400;
   }
   int status;
   std::shared_ptr<Chat> chat = FindUserChat(context, chatId, "H_SendMessage", &status);
   if (chat == nullptr)
      return status;
   std::string messageContext = MessageContext(request);
   ovlog_debug_tag(AI_DEBUG_TAG, 6, L"H_SendMessage: starting async message processing for chat %u", chatId);
   if (!chat->startAsyncRequest(message, messageContext.empty() ? nullptr : messageContext.c_str()))
   {
      context->setErrorResponse("Request already in progress");
      return 409;
   }
   return AnswerWithDocument(context, json_pack("{s:s}", "status", "processing"), 202);
}

int H_GetStatus(Context *context)
{
   int status;
   std::shared_ptr<Chat> chat = GetChatForRequest(context, "H_GetStatus", &status);
   if (chat == nullptr)
      return status;
   return AnswerWithDocument(context, TakeChatStatus(*chat), 200);
}

int H_GetPendingQuestion(Context *context)
{
   int status;
   std::shared_ptr<Chat> chat = GetChatForRequest(context, "H_GetPendingQuestion", &status);
   if (chat == nullptr)
      return status;
   json_t *question = chat->getPendingQuestion();
   return AnswerWithDocument(context, json_pack("{s:o}", "question", (question != nullptr) ? question : json_null()), 200);
}

int H_AnswerQuestion(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_AI_ASSISTANT))
      return 403;
   uint32_t chatId;
   json_t *request = ReadChatIdAndDocument(context, &chatId);
   if (request == nullptr)
      return 400;
   uint64_t questionId = ReadQuestionId(request);
   if (questionId == 0)
   {
      context->setErrorResponse("Question ID is required");
      return 400;
   }
   bool positive = GetJsonBoolean(request, "positive");
   int selectedOption = ReadSelectedOption(request);
   int status;
   std::shared_ptr<Chat> chat = FindUserChat(context, chatId, "H_AnswerQuestion", &status);
   if (chat == nullptr)
      return status;
   ovlog_debug_tag(AI_DEBUG_TAG, 6, L"H_AnswerQuestion: answering question %llu in chat %u (positive=%ls, option=%d)",
                   static_cast<unsigned long long>(questionId), chatId, positive ? L"true" : L"false", selectedOption);
   chat->handleQuestionResponse(questionId, positive, selectedOption);
   return AnswerWithDocument(context, json_pack("{s:b}", "success", 1), 200);
}

int H_ClearChat(Context *context)
{
   return ChangeChat(context, ClearAIAssistantChat, "H_ClearChat", L"clear", L"cleared");
}

int H_DeleteChat(Context *context)
{
   return ChangeChat(context, DeleteAIAssistantChat, "H_DeleteChat", L"delete", L"deleted");
}
