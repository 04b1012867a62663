// A chat: one conversation with a language model. Its system prompt, its
// history and the functions the model may call in it; a request sends the
// prompt through the provider of the chat's slot, runs the function calls
// the model asks for and returns the final answer. Users' chats are kept by
// the chat registry (until it is built, a plain map for the server's run).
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

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class NetObj;
class OVCPMessage;
struct AssistantFunction;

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
   void setMemorySource(char type, uint32_t id)
   {
      m_memorySourceType = type;
      m_memorySourceId = id;
   }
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

   // Until questions are built no user is asked: every confirmation is
   // refused and every answer dropped.
   bool askConfirmation(const char *question, const char *context, int timeoutSeconds);
   void handleQuestionResponse(uint64_t, bool, int32_t) {}
   // Until skills are built no skill exists.
   std::string loadSkill(const char *name);
   std::string delegateToSkill(const char *name, const char *task);

 private:
   void addFunction(const std::shared_ptr<AssistantFunction> &function);
   void addBuiltInFunctions();
   void rebuildToolSchema();
   void appendToolResult(json_t *call, const char *name, const std::string &result);
   void runToolCalls(json_t *calls);
   std::string buildRequestSystemPrompt() const;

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
   bool m_interactive;
   char m_providerSlot[32];
   char m_memorySourceType = 'C';
   uint32_t m_memorySourceId;
};

// The chat whose request runs on the calling thread, or null.
Chat *GetCurrentAIChat();

// Delivers a chat's progress message to the sessions of its user; the
// session layer sets it.
typedef void (*AIChatProgressSink)(uint32_t userId, const OVCPMessage &message);
void SetAIChatProgressSink(AIChatProgressSink sink);
// The incident's JSON and its source object id; false when there is no such
// incident. The event layer sets it.
typedef bool (*AIIncidentContextLoader)(uint32_t incidentId, std::string *incidentJson, uint32_t *sourceObjectId);
void SetAIIncidentContextLoader(AIIncidentContextLoader loader);

std::shared_ptr<Chat> CreateAIAssistantChat(uint32_t userId, uint32_t incidentId, uint32_t *rcc);
// Another user's chat is not found, so chat ids tell nothing of others' chats.
std::shared_ptr<Chat> GetAIAssistantChat(uint32_t chatId, uint32_t userId, uint32_t *rcc);
uint32_t ClearAIAssistantChat(uint32_t chatId, uint32_t userId);
uint32_t DeleteAIAssistantChat(uint32_t chatId, uint32_t userId);
