// A chat: one conversation with a language model. Its system prompt, its
// history and the functions the model may call in it; a request sends the
// prompt through the provider of the chat's slot, runs the function calls
// the model asks for and returns the final answer. Users' chats are kept by
// the chat registry for the server's run.
//
// Questions reach the user while the request waits; an asynchronous request
// runs on the pool "AI-TASKS" and is polled for its outcome.
//
// Chats the server starts on its own (user 0) offer only functions marked
// safe for background work, and text that came from outside (event data)
// reaches the model only inside a block the system prompt declares
// untrusted.
//
// Thread-safety: requests of one chat are serialised by its recursive chat
// lock, held across provider calls and function handlers; different chats
// run in parallel. Context usage is guarded by its own lock.
#pragma once

#include <ovjson.h>
#include <ovmutex.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <ctime>
#include <functional>

class NetObj;
class OVCPMessage;
struct AssistantFunction;

enum ConfirmationType
{
   CONFIRMATION_APPROVE_REJECT = 0,
   CONFIRMATION_YES_NO = 1,
   CONFIRMATION_CONFIRM_CANCEL = 2
};

enum AIAsyncState
{
   AI_ASYNC_IDLE = 0,
   AI_ASYNC_PROCESSING = 1,
   AI_ASYNC_COMPLETED = 2,
   AI_ASYNC_FAILED = 3
};

// A chat's open question to its user; the asking call owns it.
struct PendingQuestion
{
   uint64_t id;
   bool multipleChoice;
   int confirmationType;
   std::string text;
   std::string context;
   std::vector<std::string> options;
   time_t expiresAt;
   Condition answerSignal{false};
   bool answered = false;
   bool positive = false;
   int selectedOption = -1;
};

struct AIContextUsage
{
   int64_t tokensUsed = 0;
   int32_t contextWindow = 0;
};

class Chat
{
 public:
   // context and eventData may be null (the event data stays the caller's);
   // a null system prompt selects the default one.
   Chat(NetObj *context, json_t *eventData, uint32_t userId, const char *systemPrompt, bool interactive, bool withFunctions);
   Chat(const Chat &) = delete;
   Chat &operator=(const Chat &) = delete;
   ~Chat();

   uint32_t getId() const { return m_id; }
   uint32_t getUserId() const { return m_userId; }
   bool isInteractive() const { return m_interactive; }
   uint32_t getBoundIncidentId() const { return m_boundIncident; }
   void setProviderSlot(const char *slot);
   // What memory entries written in this chat name as their source:
   // 'C' the chat itself, 'T' an AI task, 'O' an AI operator.
   void setMemorySource(char type, uint32_t id)
   {
      m_memorySourceType = type;
      m_memorySourceId = id;
   }
   char getMemorySourceType() const { return m_memorySourceType; }
   uint32_t getMemorySourceId() const { return m_memorySourceId; }
   AIContextUsage getContextUsage() const;
   const char *getCurrentFunction() const { return m_currentFunction; }
   const std::string &getLastError() const { return m_lastError; }
   const std::string &getSystemPrompt() const { return m_systemPrompt; }
   // A copy of the history, under the chat lock.
   json_t *getMessages() const;

   // role "system" joins the system prompt; any other role enters the history.
   void addMessage(const char *role, const char *content);
   // The final answer (malloc; the caller frees it) or null with the reason
   // in getLastError(); context (may be null) applies to later requests too.
   char *sendRequest(const char *prompt, const char *context);
   std::string callFunction(const char *name, json_t *arguments);
   void initializeFunctions();
   void bindToIncident(uint32_t incidentId);
   void enableVisualizationOutput();
   // A new conversation: the history and the function table anew; the
   // system prompt, incident and slot stay.
   void clear();

   // Questions to the user of an interactive chat, waited for at most
   // timeout seconds; a background chat is never asked. True only for a
   // positive answer; the index of the chosen option or -1.
   bool askConfirmation(const char *text, const char *context, ConfirmationType type, uint32_t timeout);
   int askMultipleChoice(const char *text, const char *context, const std::vector<std::string> &options, uint32_t timeout);
   // An answer for a question no longer pending is logged and dropped.
   void handleQuestionResponse(uint64_t questionId, bool positive, int selectedOption);
   // The pending question as JSON, or null.
   json_t *getPendingQuestion() const;
   // Called under the question lock with every new question; must not block.
   void setQuestionCallback(std::function<void(const PendingQuestion &)> callback) { m_questionCallback = std::move(callback); }

   // A request on the pool "AI-TASKS"; false without the pool, while another
   // runs, or for a chat the registry does not hold.
   bool startAsyncRequest(const char *prompt, const char *context);
   int getAsyncState() const { return m_asyncState; }
   // The outcome once (malloc; the caller frees it), or null.
   char *takeAsyncResult();
   char *takeAsyncErrorMessage();
   // The skill's prompt with its functions added to this chat; or the
   // final answer of a background chat the skill ran the task in. Failures
   // come back as text beginning with "Error:".
   std::string loadSkill(const char *name);
   std::string delegateToSkill(const char *name, const char *task);

 private:
   void addFunction(const std::shared_ptr<AssistantFunction> &function);
   void addBuiltInFunctions();
   std::string askConfirmationFunction(json_t *arguments);
   std::string askChoiceFunction(json_t *arguments);
   void rebuildToolSchema();
   void appendToolResult(json_t *call, const char *name, const std::string &result);
   void runToolCalls(json_t *calls);
   std::string buildRequestSystemPrompt() const;
   PendingQuestion *openQuestion(bool multipleChoice, int type, const char *text, const char *context, uint32_t timeout);
   bool waitForAnswer(PendingQuestion *question, uint32_t timeout);
   char *takeAsyncOutcome(int state, char **outcome);

   uint32_t m_id;
   uint32_t m_userId;
   uint32_t m_boundIncident = 0;
   mutable Mutex m_lock;
   json_t *m_messages;
   std::string m_systemPrompt;
   std::map<std::string, std::shared_ptr<AssistantFunction>> m_functions;
   json_t *m_tools = nullptr;
   const char *m_currentFunction = nullptr;
   AIContextUsage m_contextUsage;
   mutable Mutex m_usageLock;
   std::string m_lastError;
   PendingQuestion *m_pendingQuestion = nullptr;
   mutable Mutex m_questionLock;
   std::function<void(const PendingQuestion &)> m_questionCallback;
   std::atomic<int> m_asyncState{AI_ASYNC_IDLE};
   char *m_asyncResult = nullptr;
   char *m_asyncError = nullptr;
   bool m_interactive;
   char m_providerSlot[32];
   char m_memorySourceType = 'C';
   uint32_t m_memorySourceId;
};

// The chat whose request runs on the calling thread, or null.
Chat *GetCurrentAIChat();

// Delivers a chat's progress and question messages to the sessions of its
// user; the session layer sets it.
typedef void (*AIChatProgressSink)(uint32_t userId, const OVCPMessage &message);
void DeliverAIChatMessage(uint32_t userId, const OVCPMessage &message);
// The question notification to every session of the user.
void SendQuestionToUser(uint32_t userId, uint32_t chatId, const PendingQuestion *question);
void SetAIChatProgressSink(AIChatProgressSink sink);
// The incident's JSON and its source object id; false when there is no such
// incident. The event layer sets it.
typedef bool (*AIIncidentContextLoader)(uint32_t incidentId, std::string *incidentJson, uint32_t *sourceObjectId);
void SetAIIncidentContextLoader(AIIncidentContextLoader loader);

// The system prompt of the assistant's autonomous work.
const char *GetAIAutonomousSystemPrompt();
// Outside text wrapped in the block the system prompt declares untrusted,
// after a title line.
std::string BuildAIUntrustedDataBlock(const char *title, const char *data);

// Whether an incident exists, closed ones included; the event layer sets it.
typedef bool (*AIIncidentExists)(uint32_t incidentId);
void SetAIIncidentExistenceCheck(AIIncidentExists check);

// RCC_AI_ASSISTANT_UNAVAILABLE while the assistant is off,
// RCC_INVALID_INCIDENT_ID for an incident that does not exist.
std::shared_ptr<Chat> CreateAIAssistantChat(uint32_t userId, uint32_t incidentId, uint32_t *rcc);
// RCC_INVALID_CHAT_ID for no such chat, RCC_ACCESS_DENIED for another
// user's; user 0 skips the owner check.
std::shared_ptr<Chat> GetAIAssistantChat(uint32_t chatId, uint32_t userId, uint32_t *rcc);
uint32_t ClearAIAssistantChat(uint32_t chatId, uint32_t userId);
uint32_t DeleteAIAssistantChat(uint32_t chatId, uint32_t userId);
