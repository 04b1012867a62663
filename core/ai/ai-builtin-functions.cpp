// The global functions of the assistant itself: the skill list, AI tasks
// (registration, list, deletion), AI messages and approval requests, the
// server's version, provider statistics and the server log; and the
// scheduled task that runs a prompt.
#include "ai-debug-tags.h"
#include "ai-prompts.h"
#include "ovcore-ai-chats.h"
#include "ovcore-ai-functions.h"
#include "ovcore-ai-messages.h"
#include "ovcore-ai-providers.h"
#include "ovcore-ai-skills.h"
#include "ovcore-ai-tasks.h"
#include "ovcore-ai.h"
#include "ovcore-kernel-scheduler.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"

#include <ovlog.h>
#include <ovunicode.h>
#include <ovversion.h>

#include <ctime>

namespace
{
constexpr size_t LOG_MESSAGE_LIMIT = 1024;

// A missing key, a value that is not a string and null arguments all come back as an empty text,
// because the JSON getters return null for each of them. Callers therefore need just one test,
// empty(), to refuse a required argument.
std::string TextArgument(json_t *arguments, const char *key)
{
   const char *value = json_string_value(json_object_get(arguments, key));
   return (value != nullptr) ? value : "";
}

std::wstring WideText(const std::string &text)
{
   // The converted buffer is allocated for the caller, so its text is copied into result before
   // MemFree releases it.
   wchar_t *wide = WideStringFromUTF8String(text.c_str());
   std::wstring result = wide;
   MemFree(wide);
   return result;
}

// Errors go back as ordinary text, since the return value is what the model gets as the function's
// result. On success that text is the task's number in decimal.
std::string RegisterTaskFunction(json_t *arguments, uint32_t userId)
{
   std::string description = TextArgument(arguments, "description");
   if (description.empty())
      return "Error: task description must be provided";
   std::string prompt = TextArgument(arguments, "prompt");
   if (prompt.empty())
      return "Error: task prompt must be provided";
   int64_t delay = LLMJsonInteger(json_object_get(arguments, "delay"));
   // The delay is relative and becomes an absolute time here: with a clock of 1000 and a delay of
   // 60, firstRun is 1060. A delay of zero passes 0 and not the current time.
   time_t firstRun = (delay != 0) ? time(nullptr) + delay : 0;
   // The temporary wide strings live until the end of this statement, so their pointers are valid
   // for the whole call and no longer.
   uint32_t id = RegisterAITask(WideText(description).c_str(), userId, WideText(prompt).c_str(), firstRun);
   return std::to_string(id);
}

// Control characters and line breaks become spaces and the text is cut, so
// a model cannot forge lines of the log.
std::string WriteLogFunction(json_t *arguments, uint32_t)
{
   std::string message = TextArgument(arguments, "message");
   if (message.empty())
      return "Log message must be provided";
   if (message.size() > LOG_MESSAGE_LIMIT)
   {
      // The cut must not split a UTF-8 character, so it moves back over continuation bytes
      // (10xxxxxx). If a three-byte character fills bytes 1023 to 1025, byte 1024 is a
      // continuation, the cut steps to 1023, finds the lead byte there and the whole character is
      // dropped.
      size_t cut = LOG_MESSAGE_LIMIT;
      while ((cut > 0) && ((static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80))
         cut--;
      message.resize(cut);
   }
   // The cast to unsigned matters: where char is signed, the bytes of non-ASCII characters are
   // negative and would pass the test for being below 0x20, turning them into spaces.
   for (char &c : message)
      if ((static_cast<unsigned char>(c) < 0x20) || (c == 0x7F))
         c = ' ';
   // The message is passed as an argument and not as the format, so percent signs in the model's
   // text are printed as they are.
   ovlog_write_tag(OVLOG_INFO, AI_ASSISTANT_DEBUG_TAG, L"AI Assistant: %hs", message.c_str());
   return "Log message written";
}
} // namespace

void RegisterAIBuiltInFunctions()
{
   // The lambda without captures adapts a getter that takes no arguments to the handler signature
   // of arguments and user ID.
   RegisterAIAssistantFunction(
       "get-available-skills",
       "Get list of available AI assistant skills that can be loaded to extend capabilities. Each skill provides specialized functions for "
       "specific domains like data collection, event processing, inventory management, etc.",
       {}, [](json_t *, uint32_t) { return GetAISkillsListForModel(); }, true);
   // The parameter names must match the keys that RegisterTaskFunction reads. A name changed on
   // one side only would make that argument look absent, and for the first two the function would
   // then refuse the call.
   RegisterAIAssistantFunction(
       "register-ai-task",
       "Register new AI task for autonomous background execution. Use AI tasks when: (1) work should continue without user interaction, (2) "
       "task needs multiple iterations to complete (e.g., processing many items, investigation requiring multiple passes), (3) task needs "
       "to preserve state/context between iterations, (4) user indicates 'take your time', 'work through this', 'multiple passes', or 'let "
       "me know when done'. Do NOT use AI tasks for time-based recurring operations (daily, weekly) - use scheduled tasks for those instead.",
       {{"description", "Task description"}, {"prompt", "Initial prompt for the task"},
        {"delay", "Optional delay in seconds before first execution", "integer"}},
       RegisterTaskFunction);
   // The version macro is joined to the text as adjacent string literals, so it must stay a narrow
   // literal and cannot become a variable.
   RegisterAIAssistantFunction(
       "orvane-version", "Get running version of Orvane server.", {},
       [](json_t *, uint32_t) { return std::string("Running Orvane server version is " ORVANE_VERSION_STRING_A); }, true);
   RegisterAIAssistantFunction(
       "get-ai-provider-stats",
       "Get list of configured AI/LLM providers with their context window size and real-time usage statistics (requests, input/output "
       "tokens, failures). Counters are cumulative since server start and change with every API call. Always call this function again when "
       "the user asks for current or updated numbers - never reuse previous results.",
       {}, [](json_t *, uint32_t) { return GetLLMProviderStatsAsJson(); }, true);
   RegisterAIAssistantFunction("write-log-message", "Write message to Orvane server log.", {{"message", "log message text"}},
                               WriteLogFunction);
   RegisterAIAssistantFunction("ai-task-list", "Get list of registered AI tasks.", {}, F_AITaskList, true);
   RegisterAIAssistantFunction("delete-ai-task", "Delete AI task.", {{"task_id", "ID of the task to delete", "integer"}}, F_DeleteAITask);
   // The seven days in this text, like the 24 hours of the approval request below, are just
   // wording for the model. Nothing here applies them, so a changed default in the handler needs
   // the same change here.
   RegisterAIAssistantFunction(
       "create-ai-message",
       "Create an informational message or alert for the user to review later. Use this when you want to communicate findings, reports, or "
       "analysis results to the user without blocking the current task execution.",
       {{"title", "Short title for the message (max 255 chars)"},
        {"text", "Full message content"},
        {"type", "Message type: 'informational' or 'alert'"},
        {"relatedObjectId", "Optional: ID of related Orvane object", "integer"},
        {"expirationMinutes", "Optional: minutes until message expires (default 7 days)", "integer"}},
       F_CreateAIMessage, true);
   RegisterAIAssistantFunction(
       "create-approval-request",
       "Create an approval request that, when approved by the user, spawns a new AI task. Use this when you identify an action that requires "
       "user authorization before execution, such as service restarts, configuration changes, or potentially disruptive operations.",
       {{"title", "Short title describing what needs approval (max 255 chars)"},
        {"text", "Full description of what will happen on approval"},
        {"taskPrompt", "The prompt for the AI task to execute when approved"},
        {"relatedObjectId", "Optional: ID of related Orvane object", "integer"},
        {"expirationMinutes", "Optional: minutes until request expires (default 24 hours)", "integer"}},
       F_CreateApprovalRequest, true);
}

void ExecuteAIAgentTask(const std::shared_ptr<ScheduledTaskParameters> &parameters)
{
   // Missing persistent data becomes an empty prompt, which is still sent, so the pointer given to
   // sendRequest comes from a real string in both cases.
   char *prompt = UTF8StringFromWideString((parameters->m_persistentData != nullptr) ? parameters->m_persistentData : L"");
   // The shared pointer keeps the object alive while the chat is built from its raw pointer. If
   // the lookup finds nothing, the chat simply gets no object context.
   std::shared_ptr<NetObj> object = FindObjectById(parameters->m_objectId);
   // The chat is not interactive, so the functions that ask the user are not offered and a tool
   // call limit leads straight to the final answer request. It runs with the task's user ID; with
   // ID 0 it offers just the functions marked as safe for background use.
   Chat chat(object.get(), nullptr, parameters->m_userId, g_aiAutonomousSystemPrompt, false, true);
   char *answer = chat.sendRequest(prompt, nullptr);
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 4, L"AI assistant response for scheduled task on object [%u]: %hs", parameters->m_objectId,
                   (answer != nullptr) ? answer : "no response");
   // The two strings come from different allocators: the answer is released with free, the
   // converted prompt with MemFree. The answer may be null, which free accepts.
   free(answer);
   MemFree(prompt);
}
