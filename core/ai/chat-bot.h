// One chat bot: its settings, the driver instance it runs, and the
// sessions of the peers who talk to the assistant through it. The bot is
// the sink its driver reports to; sink calls only change the tables and
// hand the slow work (assistant requests, replies) to the "MAIN" pool.
//
// Locks: the settings lock guards the settings and the error message; the
// driver lock the driver pointer and every call into the driver; the
// sessions lock the mappings and the sessions with all their fields. The
// driver and sessions locks are never held together.
#pragma once

#include "ovcore-ai-chat-bots.h"
#include "ovcore-ai-chats.h"

#include <ovgeolocation.h>
#include <ovmutex.h>
#include <ovsrv-nc.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class OVCPMessage;

inline constexpr wchar_t CHAT_BOT_DEBUG_TAG[] = L"chatbot";
inline constexpr size_t CHAT_BOT_NAME_LENGTH = 63;
// What an idle time-out of 0 becomes, in seconds.
inline constexpr uint32_t CHAT_BOT_DEFAULT_IDLE_TIMEOUT = 1800;

const ChatBotLinks &GetChatBotLinks();
// Null for a name no driver library registered.
ChatBotDriverFactory FindChatBotDriver(const wchar_t *name);

// One peer's conversation; every field is guarded by the bot's sessions lock.
struct ChatBotSession
{
   std::string peerId;
   uint32_t userId = 0;
   std::shared_ptr<Chat> chat;
   time_t lastActivity = 0;
   bool processing = false;
   std::string pendingMessages; // arrived while processing, joined with "\n"
   uint64_t pendingQuestionId = 0;
   bool questionIsMultipleChoice = false;
   int questionOptionCount = 0;
};

// A copy of one question of a session's chat, to be relayed to its peer.
struct QuestionDelivery
{
   std::string peerId;
   uint64_t questionId;
   std::string text;
   bool multipleChoice;
   int confirmationType;
   std::vector<std::string> options;
};

// What the client and JSON forms show of a bot, read at one moment.
struct ChatBotState
{
   std::wstring name;
   ChatBotSettings settings;
   bool running = false;
   bool healthy = false;
   size_t sessions = 0;
   time_t lastInboundMessage = 0;
   std::wstring errorMessage;
};

class ChatBot : public ChatBotMessageSink
{
 public:
   // Idle time-out 0 becomes 1800 seconds; the driver is not started yet.
   static std::shared_ptr<ChatBot> create(const wchar_t *name, const ChatBotSettings &settings);
   ~ChatBot() override;

   // The caller makes sure no driver runs; false with the error message set.
   bool start();
   void stop();
   // Stops the driver and closes every session.
   void shutdown();
   // New settings; the driver restarts when its name or configuration changed.
   void update(const ChatBotSettings &settings);
   void rename(const wchar_t *newName);
   void checkHealth();
   bool isHealthy() const { return m_healthy; }

   std::wstring getName() const;
   std::wstring getDescription() const;
   // A snapshot of the settings, mappings included.
   ChatBotSettings getSettings() const;
   ChatBotState getState() const;
   void fillMessage(OVCPMessage *msg, uint32_t base) const;
   json_t *toJson(bool withConfiguration) const;

   // Under the driver lock; false without a running driver.
   bool send(const char *recipient, const char *text, bool isMarkdown, const GeoLocation &location);

   void onMessage(const char *peerId, const char *peerName, const char *text) override;
   void onChoiceResponse(const char *peerId, uint64_t questionId, int option) override;

   // Replaces the mappings and closes the sessions whose peer lost its user.
   void setUserMappings(const std::vector<ChatBotUserMapping> &mappings);
   void checkIdleSessions(time_t now);

 private:
   ChatBot(const wchar_t *name, const ChatBotSettings &settings);

   void setError(const wchar_t *message);
   void replyAsync(const std::string &peerId, const char *text);
   // True, with the peer's session closed and the peer told so, when the
   // peer is mapped to a user now disabled or deleted.
   bool refusedForItsUser(const char *peerId);
   void processCommand(const std::shared_ptr<ChatBotSession> &session, const std::string &command);
   void processRequest(const std::shared_ptr<ChatBotSession> &session, std::string message);
   // Null when no chat can be created or the session closed meanwhile.
   std::shared_ptr<Chat> acquireChat(const std::shared_ptr<ChatBotSession> &session);
   // Whether the session is still the one its peer has in the table.
   bool isOpen(const std::shared_ptr<ChatBotSession> &session) const;
   void deliverQuestion(const QuestionDelivery &delivery);
   // Under the sessions lock: true when the text answered the pending question.
   bool processQuestionReply(const std::shared_ptr<ChatBotSession> &session, const std::string &text);
   void answerQuestion(const std::shared_ptr<ChatBotSession> &session, uint64_t questionId, int option);
   // The sessions ends picks (called under the sessions lock) leave the
   // table and are closed after it.
   void closeSessionsWhere(const std::function<bool(const ChatBotSession &session)> &ends, const char *reason);
   void closeSession(ChatBotSession &session, const char *reason);
   void queue(std::function<void(ChatBot &bot)> task);
   void audit(uint32_t userId, const wchar_t *format, ...);

   std::weak_ptr<ChatBot> m_self;

   mutable Mutex m_settingsLock;
   std::wstring m_name;
   std::wstring m_description;
   std::wstring m_driverName;
   std::string m_configuration;
   uint32_t m_idleTimeout;
   std::string m_providerSlot;
   std::wstring m_errorMessage;

   mutable Mutex m_driverLock;
   ChatBotDriver *m_driver = nullptr;
   NCDriverStorageManager *m_storage;
   std::atomic<bool> m_healthy{false};
   std::atomic<time_t> m_lastInboundMessage{0};

   mutable Mutex m_sessionsLock;
   std::map<std::string, uint32_t> m_userMappings;
   std::unordered_map<std::string, std::shared_ptr<ChatBotSession>> m_sessions;
};

// The JSON input of create and update: strings as UTF-8, missing members
// empty or 0, mappings without a peer identifier skipped.
ChatBotSettings ReadChatBotSettings(json_t *json);
// The member's text, empty when it is not a string.
std::wstring ReadChatBotName(json_t *json, const char *member);

// The notification channel a bot provides under its name; the recipient is a
// peer identifier.
NCDriver *CreateChatBotChannelDriver(const std::shared_ptr<ChatBot> &bot);
