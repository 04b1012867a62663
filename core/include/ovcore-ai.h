// The AI assistant: its start-up, one-shot queries (the analyses of events
// and incidents that use them stand with the events,
// ovcore-events-ai-analysis.h), global prompts, the scheduled prompt task, and the chat bots and
// message manager, which keep no driver and stop nothing yet.
//
// Thread-safety: start-up and shutdown threads only; queries from any thread.
#pragma once

#include <ovsrv-nc.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NetObj;
class ThreadPool;
struct ScheduledTaskParameters;

// Registers the functions, reads the providers and, only when a default
// provider exists, starts the rest of the assistant; true when enabled.
bool InitAIAssistant();
// The configuration-change handler of the two tool-call iteration limits.
void UpdateAIIterationLimits(const wchar_t *name, const wchar_t *value);
// The current limit of an interactive or a background request (at least 1).
int GetAIIterationLimit(bool interactive);
// The pool "AI-TASKS"; null while the assistant is disabled.
ThreadPool *GetAITaskThreadPool();
// Texts every new chat adds to its system prompt, in order; filled during
// start-up. A file is read from "prompts" below the shared data folder; a
// name holding ".." or starting with "/" is refused (false).
void AddAIAssistantPrompt(const char *text);
bool AddAIAssistantPromptFromFile(const wchar_t *fileName);
const std::vector<std::string> &GetAIAssistantPrompts();
// The parts that need a model. InitAIOperators loads the operators and
// starts their pool and scheduler thread (once; a second call reloads).
void InitAIMemory();
void InitAITasks();
void InitAIMessageManager();
void InitAIOperators();
// Joins the AI operator scheduler thread (it ends when the shutdown is
// signalled); iterations already queued finish on their pool.
void StopAIOperatorScheduler();
bool LoadChatBots();
void ShutdownChatBots();
void ShutdownAIMessageManager();
// The AI task scheduler thread: started once with the assistant, joined
// at shutdown (it ends when the shutdown is signalled).
void StartAITaskScheduler();
void StopAITaskScheduler();

// One request through a temporary background chat on the slot (null:
// "background"): a new UTF-8 answer the caller frees (MemFree), or null.
// object may be null.
char *QueryAIAssistant(const char *prompt, const std::shared_ptr<NetObj> &object, const char *providerSlot, bool withFunctions,
                       uint32_t userId);
// The user the last one-shot query was made for.
uint32_t GetLastAIAssistantQueryUser();
// A chat bot driver factory under its notification driver's name.
void RegisterChatBotDriver(const wchar_t *name, ChatBotDriverFactory factory);
// The scheduled task "Execute.AIAgentTask": the task's prompt as one
// background request about the task's object.
void ExecuteAIAgentTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
