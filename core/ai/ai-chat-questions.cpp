// A chat's questions to its user and its asynchronous requests. The asker
// waits outside the question lock, so an answer never needs the chat lock
// that the running request holds.
#include "ai-debug-tags.h"
#include "ovcore-ai-chats.h"
#include "ovcore-ai.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovstrlist.h>
#include <ovthreadpool.h>
#include <ovunicode.h>

#include <cstring>
#include <strings.h>

namespace
{
// One counter serves the questions of all chats, so an ID is not reused by another chat while the
// server runs. It is incremented before use, which makes the first ID 1.
std::atomic<uint64_t> s_lastQuestionId{0};

// The result is in UTC, as the trailing Z says: time 0 gives "1970-01-01T00:00:00Z". gmtime_r
// fills a local structure, so threads do not share a buffer.
std::string IsoTimestamp(time_t t)
{
   struct tm utc;
   gmtime_r(&t, &utc);
   char text[32];
   strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &utc);
   return text;
}

// Everything a queued request needs after startAsyncRequest has returned. The pool task frees both
// strings and deletes the structure.
struct AsyncRequest
{
   // Holds the chat alive until the task ends, even if its other owners let go of it meanwhile.
   std::shared_ptr<Chat> chat;
   // A copy made with strdup, or null, which the task sends as an empty prompt.
   char *prompt;
   char *context;
};
} // namespace

void SendQuestionToUser(uint32_t userId, uint32_t chatId, const PendingQuestion *question)
{
   OVCPMessage message(CMD_AI_ASSISTANT_QUESTION, 0);
   message.setField(VID_CHAT_ID, static_cast<int32_t>(chatId));
   message.setField(VID_QUESTION_ID, question->id);
   message.setField(VID_IS_MULTIPLE_CHOICE, static_cast<int16_t>(question->multipleChoice ? 1 : 0));
   message.setField(VID_CONFIRMATION_TYPE, static_cast<int16_t>(question->confirmationType));
   message.setFieldFromUtf8String(VID_QUESTION_TEXT, question->text.c_str());
   message.setFieldFromUtf8String(VID_AI_MESSAGE_TEXT, question->context.c_str());
   // The client gets the seconds left and not the end time, so its clock need not agree with the
   // server's. With a timeout of 300 this is 300, or 299 if the second has just changed.
   message.setField(VID_QUESTION_TIMEOUT, static_cast<int32_t>(question->expiresAt - time(nullptr)));
   if (question->multipleChoice)
   {
      StringList options;
      // The order of the options must be kept, because the answer comes back as an index into this
      // list.
      for (const std::string &option : question->options)
      {
         wchar_t *wide = WideStringFromUTF8String(option.c_str());
         options.add(wide);
         MemFree(wide);
      }
      message.setField(VID_QUESTION_OPTIONS, options);
   }
   // With no progress sink set the message is dropped. The question stays pending until its
   // timeout and can still be read with getPendingQuestion.
   DeliverAIChatMessage(userId, message);
}

// A new pending question, or null when one is pending already; the caller
// holds the question lock.
PendingQuestion *Chat::openQuestion(bool multipleChoice, int type, const char *text, const char *context, uint32_t timeout)
{
   // A chat has room for one question. Replacing a pending one would leave its asker waiting on an
   // object the chat no longer points to.
   if (m_pendingQuestion != nullptr)
      return nullptr;
   auto question = new PendingQuestion();
   question->id = ++s_lastQuestionId;
   question->multipleChoice = multipleChoice;
   question->confirmationType = type;
   // The text must not be null, unlike the context, for which null becomes an empty string.
   question->text = text;
   question->context = (context != nullptr) ? context : "";
   question->expiresAt = time(nullptr) + timeout;
   // From here the chat points at the question, but the asker owns it: it clears the pointer and
   // deletes the object after the wait.
   m_pendingQuestion = question;
   return question;
}

// Sends the question, waits and takes it down; true when it was answered.
bool Chat::waitForAnswer(PendingQuestion *question, uint32_t timeout)
{
   // The question is sent with the lock still held. An answer arriving from another thread at once
   // waits in handleQuestionResponse until the unlock below.
   SendQuestionToUser(m_userId, m_id, question);
   if (m_questionCallback)
      m_questionCallback(*question);
   // The caller's guard took this lock and will release it, so it must be held again on return.
   // Waiting with the lock held would keep the answer out until the timeout.
   m_questionLock.unlock();
   // The timeout is in seconds and the wait in milliseconds: 300 becomes 300000.
   bool signalled = question->answerSignal.wait(timeout * 1000);
   m_questionLock.lock();
   return signalled && question->answered;
}

// Blocks the calling thread until an answer or the timeout. False stands for a refusal, a timeout,
// a chat without a user and a question already pending, so a caller can take just true as consent.
bool Chat::askConfirmation(const char *text, const char *context, ConfirmationType type, uint32_t timeout)
{
   if (!m_interactive)
   {
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 4, L"Chat [%u]: confirmation question rejected in non-interactive chat: %hs", m_id, text);
      return false;
   }
   LockGuardT<Mutex> guard(m_questionLock);
   PendingQuestion *question = openQuestion(false, type, text, context, timeout);
   if (question == nullptr)
   {
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 4, L"Chat [%u]: cannot ask confirmation, another question is pending", m_id);
      return false;
   }
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 5, L"Chat [%u]: asking confirmation question [%llu] to user [%u]: %hs", m_id,
                   static_cast<unsigned long long>(question->id), m_userId, text);
   bool result = false;
   if (waitForAnswer(question, timeout))
   {
      result = question->positive;
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 5, L"Chat [%u]: confirmation question [%llu] answered: %hs", m_id,
                      static_cast<unsigned long long>(question->id), result ? "positive" : "negative");
   }
   else
   {
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 5, L"Chat [%u]: confirmation question [%llu] timed out", m_id,
                      static_cast<unsigned long long>(question->id));
   }
   // The pointer is cleared under the same lock that handleQuestionResponse takes, so a late
   // answer finds no question instead of a deleted one.
   m_pendingQuestion = nullptr;
   delete question;
   return result;
}

// Returns the zero-based index of the chosen option, or -1 when there was no answer or the
// question could not be asked.
int Chat::askMultipleChoice(const char *text, const char *context, const std::vector<std::string> &options, uint32_t timeout)
{
   if (!m_interactive)
   {
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 4, L"Chat [%u]: multiple choice question rejected in non-interactive chat: %hs", m_id, text);
      return -1;
   }
   LockGuardT<Mutex> guard(m_questionLock);
   PendingQuestion *question = openQuestion(true, CONFIRMATION_YES_NO, text, context, timeout);
   if (question == nullptr)
   {
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 4, L"Chat [%u]: cannot ask multiple choice, another question is pending", m_id);
      return -1;
   }
   // The options are filled in after openQuestion but before the lock is first released, so
   // getPendingQuestion cannot show the question without them.
   question->options = options;
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 5, L"Chat [%u]: asking multiple choice question [%llu] to user [%u]: %hs", m_id,
                   static_cast<unsigned long long>(question->id), m_userId, text);
   int result = -1;
   if (waitForAnswer(question, timeout))
   {
      // The index is passed on as the client sent it; askChoiceFunction checks it against the
      // number of options.
      result = question->selectedOption;
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 5, L"Chat [%u]: multiple choice question [%llu] answered: option %d", m_id,
                      static_cast<unsigned long long>(question->id), result);
   }
   else
   {
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 5, L"Chat [%u]: multiple choice question [%llu] timed out", m_id,
                      static_cast<unsigned long long>(question->id));
   }
   m_pendingQuestion = nullptr;
   delete question;
   return result;
}

void Chat::handleQuestionResponse(uint64_t questionId, bool positive, int selectedOption)
{
   LockGuardT<Mutex> guard(m_questionLock);
   if (m_pendingQuestion == nullptr)
   {
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 4, L"Chat [%u]: received response for question [%llu] but no question is pending", m_id,
                      static_cast<unsigned long long>(questionId));
      return;
   }
   // Guards against an answer to an earlier question. If question 7 timed out and question 8 is
   // now pending, an answer for 7 must not settle 8.
   if (m_pendingQuestion->id != questionId)
   {
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 4, L"Chat [%u]: received response for question [%llu] but pending question is [%llu]", m_id,
                      static_cast<unsigned long long>(questionId), static_cast<unsigned long long>(m_pendingQuestion->id));
      return;
   }
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 5, L"Chat [%u]: setting response for question [%llu]: positive=%ls, selectedOption=%d", m_id,
                   static_cast<unsigned long long>(questionId), positive ? L"true" : L"false", selectedOption);
   // The answer is stored before the signal is set. The woken asker must then take the lock this
   // method holds, so it reads all three fields complete.
   m_pendingQuestion->answered = true;
   m_pendingQuestion->positive = positive;
   m_pendingQuestion->selectedOption = selectedOption;
   m_pendingQuestion->answerSignal.set();
}

// Returns a new JSON object that the caller must release, or null when nothing is pending.
json_t *Chat::getPendingQuestion() const
{
   LockGuardT<Mutex> guard(m_questionLock);
   if (m_pendingQuestion == nullptr)
      return nullptr;
   // The reference is valid only while the lock is held, since the asker deletes the question
   // after taking the same lock.
   const PendingQuestion &question = *m_pendingQuestion;
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(static_cast<json_int_t>(question.id)));
   json_object_set_new(json, "type", json_string(question.multipleChoice ? "multipleChoice" : "confirmation"));
   json_object_set_new(json, "confirmationType", json_integer(question.confirmationType));
   json_object_set_new(json, "text", json_string(question.text.c_str()));
   json_object_set_new(json, "context", json_string(question.context.c_str()));
   json_object_set_new(json, "expiresAt", (question.expiresAt != 0) ? json_string(IsoTimestamp(question.expiresAt).c_str()) : json_null());
   if (question.multipleChoice)
   {
      json_t *options = json_array();
      for (const std::string &option : question.options)
         json_array_append_new(options, json_string(option.c_str()));
      json_object_set_new(json, "options", options);
   }
   return json;
}

// True means that the request was queued, not that it succeeded. The caller later collects the
// outcome with takeAsyncResult or takeAsyncErrorMessage.
bool Chat::startAsyncRequest(const char *prompt, const char *context)
{
   ThreadPool *pool = GetAITaskThreadPool();
   if (pool == nullptr)
   {
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 4, L"Chat [%u]: cannot start async request, AI task thread pool not initialized", m_id);
      return false;
   }
   uint32_t rcc;
   // The task needs shared ownership, which this pointer alone cannot give, so the chat looks
   // itself up by its ID and user. If the lookup fails, nothing is started.
   std::shared_ptr<Chat> self = GetAIAssistantChat(m_id, m_userId, &rcc);
   if (self == nullptr)
      return false;
   {
      LockGuardT<Mutex> guard(m_usageLock);
      // Testing and setting the state under one lock lets just one of two simultaneous callers
      // start. An outcome nobody collected does not block a new request; it is discarded.
      if (m_asyncState == AI_ASYNC_PROCESSING)
      {
         ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 4, L"Chat [%u]: cannot start async request, another request is already processing", m_id);
         return false;
      }
      m_asyncState = AI_ASYNC_PROCESSING;
      free(m_asyncResult);
      free(m_asyncError);
      m_asyncResult = nullptr;
      m_asyncError = nullptr;
   }
   // The strings are copied because the caller's buffers may be gone before a pool thread gets to
   // the task.
   auto request = new AsyncRequest{self, (prompt != nullptr) ? strdup(prompt) : nullptr, (context != nullptr) ? strdup(context) : nullptr};
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 5, L"Chat [%u]: starting async request processing", m_id);
   ThreadPoolExecuteTask(pool,
                     [request]()
                     {
                        Chat *chat = request->chat.get();
                        // The request runs without the usage lock. sendRequest takes that lock
                        // itself to store token counts, and a caller polling for the outcome must
                        // not wait for the whole request.
                        char *answer = chat->sendRequest((request->prompt != nullptr) ? request->prompt : "", request->context);
                        {
                           LockGuardT<Mutex> guard(chat->m_usageLock);
                           if (answer != nullptr)
                           {
                              // The answer's buffer is handed over without a copy; from now on the
                              // chat or whoever takes the result must free it.
                              chat->m_asyncResult = answer;
                              chat->m_asyncState = AI_ASYNC_COMPLETED;
                           }
                           else
                           {
                              // Copied with strdup because the stored error is later released with
                              // free.
                              chat->m_asyncError = strdup(chat->m_lastError.c_str());
                              chat->m_asyncState = AI_ASYNC_FAILED;
                           }
                        }
                        ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 5, L"Chat [%u]: async request processing completed", chat->getId());
                        free(request->prompt);
                        free(request->context);
                        // This may drop the last reference and destroy the chat, so it comes after
                        // the last use of the chat and after the usage lock is released.
                        delete request;
                     });
   return true;
}

// Hands over the outcome only if the request ended in the given state. In another state it changes
// nothing, so asking for a result after a failure leaves the error message to be fetched.
char *Chat::takeAsyncOutcome(int state, char **outcome)
{
   LockGuardT<Mutex> guard(m_usageLock);
   if (m_asyncState != state)
      return nullptr;
   // The caller becomes the owner and must free the text. The stored pointer is cleared and the
   // state returns to idle, so a second call gets null and the destructor does not free the text
   // again.
   char *text = *outcome;
   *outcome = nullptr;
   m_asyncState = AI_ASYNC_IDLE;
   return text;
}

char *Chat::takeAsyncResult()
{
   return takeAsyncOutcome(AI_ASYNC_COMPLETED, &m_asyncResult);
}

char *Chat::takeAsyncErrorMessage()
{
   return takeAsyncOutcome(AI_ASYNC_FAILED, &m_asyncError);
}
