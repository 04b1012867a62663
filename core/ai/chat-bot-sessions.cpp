// The conversation side of a chat bot: a mapped peer's messages become
// requests to an assistant chat of the peer's user, one at a time with the
// messages that arrive meanwhile joined into the next; the chat's questions
// go out as buttons or as a numbered list and come back by button or by
// number; three slash commands are answered by the bot itself; a peer whose
// user is disabled or deleted is refused; sessions end when idle, when their
// mapping changes or its user is refused, and when the bot shuts down.
#include "chat-bot.h"

#include "ovcore-security-audit.h"
#include "ovcore-security-users.h"

#include <ovlog.h>
#include <ovstrlist.h>
#include <ovthreadpool.h>
#include <ovunicode.h>

#include <cstdarg>
#include <cstring>

namespace
{
const char *const HELP_TEXT = "Available commands:\n/new - start a new conversation\n/whoami - show mapped Orvane user identity\n/help - show "
                              "this message\nAny other message is sent to the AI assistant.";
const char *const UNKNOWN_COMMAND_TEXT = "Unknown command. Send /help for the list of available commands.";
const char *const STILL_WORKING_TEXT = "Still working on your previous request. Your message will be processed next.";
const char *const CANNOT_CONNECT_TEXT = "Cannot connect to AI assistant. Please contact your Orvane administrator.";
const char *const REQUEST_FAILED_TEXT = "Request to AI assistant failed. Please try again later.";
const char *const USER_REFUSED_TEXT = "Your Orvane user is disabled or no longer exists. Please contact your Orvane administrator.";
constexpr size_t WHOAMI_LENGTH = 511;

// The options a question offers, the positive one of a confirmation first.
std::vector<std::string> QuestionOptions(const QuestionDelivery &delivery)
{
   // The order of the options matters: the peer's choice comes back as an index into this list,
   // and answerQuestion hands that index to the chat.
   if (delivery.multipleChoice)
      return delivery.options;
   switch (delivery.confirmationType)
   {
      case CONFIRMATION_YES_NO:
         return {"Yes", "No"};
      case CONFIRMATION_CONFIRM_CANCEL:
         return {"Confirm", "Cancel"};
      // Any other confirmation type is offered as approve or reject. The positive word must stay
      // at index 0 in each pair, because answerQuestion reads option 0 as consent and everything
      // else as refusal.
      default:
         return {"Approve", "Reject"};
   }
}

std::string NumberedQuestion(const std::string &text, const std::vector<std::string> &options)
{
   // "Deploy?" with Yes and No becomes "Deploy?", a blank line, "1. Yes", "2. No", another blank
   // line and the instruction. Numbers start at 1 here, while option indexes start at 0.
   std::string out = text + "\n";
   for (size_t i = 0; i < options.size(); i++)
      out += "\n" + std::to_string(i + 1) + ". " + options[i];
   return out + "\n\nReply with the option number.";
}

// The option number of a reply: decimal digits followed only by spaces; 0
// for anything else.
int OptionNumber(const std::string &text)
{
   size_t digits = 0;
   // The cast keeps bytes above 127, as UTF-8 text has, from reaching isdigit as negative values,
   // which it does not accept.
   while ((digits < text.size()) && isdigit(static_cast<unsigned char>(text[digits])))
      digits++;
   // Nine digits at most keep the value within an int, so stoi cannot throw. "2  " gives 2 and
   // "007" gives 7, while "2 b", "1234567890" and an empty text give 0, which no option has.
   if ((digits == 0) || (digits > 9) || (text.find_first_not_of(' ', digits) != std::string::npos))
      return 0;
   return std::stoi(text.substr(0, digits));
}

// A mapping names a user and grants nothing of its own: the user is looked
// up each time, as it may have been disabled or deleted since.
bool MappedUserIsActive(uint32_t userId)
{
   // The login and the rights are fetched because the call fills them in; only its result is used.
   wchar_t login[64];
   uint64_t rights;
   uint32_t rcc;
   return ValidateUserId(userId, login, &rights, &rcc);
}

ThreadPool *MainPool()
{
   return ThreadPoolGetByName(L"MAIN");
}
} // namespace

// Runs the task on the main pool with a shared pointer to the bot inside it, so the bot outlives
// the task even when the registry drops it meanwhile. Without a pool, or once the bot is being
// destroyed, the task is dropped silently.
void ChatBot::queue(std::function<void(ChatBot &bot)> task)
{
   std::shared_ptr<ChatBot> self = m_self.lock();
   ThreadPool *pool = MainPool();
   if ((self == nullptr) || (pool == nullptr))
      return;
   ThreadPoolExecuteTask(pool, [self, task = std::move(task)]() { task(*self); });
}

void ChatBot::audit(uint32_t userId, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   WriteAuditLog2(L"SECURITY", true, userId, nullptr, static_cast<uint32_t>(-1), 0, format, args);
   va_end(args);
}

// The text is copied into the task, since the caller's buffer may be gone when the task runs.
// Sending from the pool also lets sink calls reply without taking the driver lock themselves.
void ChatBot::replyAsync(const std::string &peerId, const char *text)
{
   queue([peerId, reply = std::string(text)](ChatBot &bot) { bot.send(peerId.c_str(), reply.c_str(), false, GeoLocation()); });
}

// Both sink calls run this before they take the sessions lock. An unmapped peer returns false
// here, because being ignored is onMessage's own case and not a refusal.
bool ChatBot::refusedForItsUser(const char *peerId)
{
   uint32_t userId;
   {
      // The user identifier is copied out so that the user lookup below runs without the sessions
      // lock.
      LockGuard lock(m_sessionsLock);
      auto mapping = m_userMappings.find(peerId);
      if (mapping == m_userMappings.end())
         return false;
      userId = mapping->second;
   }
   if (MappedUserIsActive(userId))
      return false;
   ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 4, L"Chat bot \"%ls\": peer %hs refused, its user [%u] is disabled or deleted", getName().c_str(), peerId,
                   userId);
   std::string peer(peerId);
   // The session goes first and the notice after it. A request still running for the peer then
   // finds its session closed and drops its answer.
   closeSessionsWhere([&peer](const ChatBotSession &session) { return session.peerId == peer; }, "mapped user disabled or deleted");
   replyAsync(peer, USER_REFUSED_TEXT);
   return true;
}

// Decides under the sessions lock what the message is, and acts on that decision after the lock is
// released. The order of the tests is the priority: command, answer to a question, addition to a
// running request, new request.
void ChatBot::onMessage(const char *peerId, const char *peerName, const char *text)
{
   if ((peerId == nullptr) || (text == nullptr))
      return;
   time_t now = time(nullptr);
   // Recorded before any check of the peer, so messages from unmapped or refused peers count too.
   m_lastInboundMessage = now;
   if (refusedForItsUser(peerId))
      return;
   std::wstring name = getName();

   enum class Next { Ignore, Command, Answered, Queued, NoticeQueued, Dispatch } next;
   std::shared_ptr<ChatBotSession> session;
   // Leading blanks are skipped so that " /new" is still a command and " 2" still an option
   // number. Trailing blanks stay.
   std::string message = text + strspn(text, " \t");
   {
      LockGuard lock(m_sessionsLock);
      auto mapping = m_userMappings.find(peerId);
      if (mapping == m_userMappings.end())
      {
         next = Next::Ignore;
      }
      else
      {
         // The lookup inserts an empty slot for a peer without a session, and the reference lets
         // the block below fill that slot in place.
         std::shared_ptr<ChatBotSession> &slot = m_sessions[peerId];
         if (slot == nullptr)
         {
            slot = std::make_shared<ChatBotSession>();
            slot->peerId = peerId;
            slot->userId = mapping->second;
            ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 4, L"Chat bot \"%ls\": new session for peer %hs (user [%u])", name.c_str(), peerId,
                            slot->userId);
         }
         // This copy keeps the session alive after the lock is released, even if another thread
         // removes it from the table.
         session = slot;
         session->lastActivity = now;
         // For an empty message, index 0 yields the terminating null character, so the test simply
         // fails. Commands come first and are therefore answered even while a request is running.
         if (message[0] == '/')
         {
            next = Next::Command;
         }
         else if (processQuestionReply(session, message))
         {
            next = Next::Answered;
         }
         else if (session->processing)
         {
            // The notice goes out with the first message queued behind a request and not with the
            // later ones. If "b" and "c" arrive while "a" is processed, "b" triggers the notice
            // and the text pending afterwards is "b\nc".
            next = session->pendingMessages.empty() ? Next::NoticeQueued : Next::Queued;
            if (next == Next::Queued)
               session->pendingMessages += "\n";
            session->pendingMessages += message;
         }
         else
         {
            // Set under the same lock as the test above, so of two messages arriving together one
            // starts the request and the other is queued.
            session->processing = true;
            next = Next::Dispatch;
         }
      }
   }

   switch (next)
   {
      case Next::Ignore:
         ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 5, L"Chat bot \"%ls\": message from unmapped peer %hs (%hs) ignored", name.c_str(), peerId,
                         (peerName != nullptr) ? peerName : "");
         break;
      case Next::Command:
         ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 6, L"Chat bot \"%ls\": command \"%hs\" from peer %hs", name.c_str(), message.c_str(), peerId);
         processCommand(session, message);
         break;
      case Next::NoticeQueued:
         replyAsync(session->peerId, STILL_WORKING_TEXT);
         break;
      case Next::Dispatch:
         ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 6, L"Chat bot \"%ls\": dispatching message from peer %hs to AI assistant", name.c_str(), peerId);
         // The request blocks until the assistant has answered, so it runs on the pool and the
         // driver's calling thread returns at once.
         queue([session, message](ChatBot &bot) { bot.processRequest(session, message); });
         break;
      default:
         break;
   }
}

// Commands must match exactly: "/new" is known, but "/new " and "/New" get the unknown command
// reply.
void ChatBot::processCommand(const std::shared_ptr<ChatBotSession> &session, const std::string &command)
{
   if (command == "/new")
   {
      std::shared_ptr<Chat> chat;
      {
         LockGuard lock(m_sessionsLock);
         chat = session->chat;
         // Forgetting the question makes a later button press stale. The chat itself is kept and
         // cleared below, outside the lock; a session that has sent no request yet has no chat to
         // clear.
         session->pendingQuestionId = 0;
      }
      if (chat != nullptr)
         chat->clear();
      replyAsync(session->peerId, "Started new conversation.");
   }
   else if (command == "/whoami")
   {
      wchar_t userName[64];
      ResolveUserId(session->userId, userName, true);
      char *utf8Name = UTF8StringFromWideString(userName);
      char text[WHOAMI_LENGTH + 1];
      // The buffer bounds the reply: a longer text is cut at WHOAMI_LENGTH bytes.
      snprintf(text, sizeof(text), "You are mapped to Orvane user \"%s\" (ID %u). Your peer ID is \"%s\".", utf8Name, session->userId,
               session->peerId.c_str());
      MemFree(utf8Name);
      replyAsync(session->peerId, text);
   }
   else if (command == "/help")
   {
      replyAsync(session->peerId, HELP_TEXT);
   }
   else
   {
      replyAsync(session->peerId, UNKNOWN_COMMAND_TEXT);
   }
}

// The worker of one session: it sends the message, then whatever was queued meanwhile, until
// nothing is left. The processing flag allows one such worker per session, and the worker clears
// it when it runs out of messages.
void ChatBot::processRequest(const std::shared_ptr<ChatBotSession> &session, std::string message)
{
   while (isOpen(session))
   {
      std::shared_ptr<Chat> chat = acquireChat(session);
      if (chat == nullptr)
      {
         // Sent before the sessions lock is taken, because send takes the driver lock and the two
         // must not be held together.
         send(session->peerId.c_str(), CANNOT_CONNECT_TEXT, false, GeoLocation());
         LockGuard lock(m_sessionsLock);
         session->processing = false;
         // The queued messages are dropped with the failed one, as no worker remains to take them.
         // The peer's next message starts a new attempt.
         session->pendingMessages.clear();
         return;
      }
      // No lock is held during this call, so the peer can still answer questions, send commands
      // and queue messages.
      char *answer = chat->sendRequest(message.c_str(), nullptr);
      // A session closed meanwhile, its user refused say, is told nothing more.
      if (!isOpen(session))
      {
         ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 5, L"Chat bot \"%ls\": answer for the closed session with peer %hs dropped", getName().c_str(),
                         session->peerId.c_str());
         free(answer);
         return;
      }
      if (answer != nullptr)
         send(session->peerId.c_str(), answer, true, GeoLocation());
      else
         send(session->peerId.c_str(), REQUEST_FAILED_TEXT, false, GeoLocation());
      free(answer);

      // The test for pending messages and the clearing of the flag share one lock. Otherwise a
      // message queued between the two would stay without a worker.
      LockGuard lock(m_sessionsLock);
      // Idle time counts from the end of the answer, not from the question, so a slow request does
      // not use up the time-out.
      session->lastActivity = time(nullptr);
      if (session->pendingMessages.empty())
      {
         session->processing = false;
         return;
      }
      // The joined texts become one request. The queue is left empty, so the next message to
      // arrive during that request triggers the notice again.
      message.swap(session->pendingMessages);
      session->pendingMessages.clear();
   }
}

bool ChatBot::isOpen(const std::shared_ptr<ChatBotSession> &session) const
{
   LockGuard lock(m_sessionsLock);
   // The pointers are compared, not just the peer: a peer whose session was closed may already
   // have a new one, and the old worker must not answer in its place.
   auto it = m_sessions.find(session->peerId);
   return (it != m_sessions.end()) && (it->second == session);
}

// Returns the session's chat, creating it on the first request. Creation happens outside the lock;
// the single worker per session is what keeps two chats from being made for it.
std::shared_ptr<Chat> ChatBot::acquireChat(const std::shared_ptr<ChatBotSession> &session)
{
   {
      LockGuard lock(m_sessionsLock);
      if (session->chat != nullptr)
         return session->chat;
   }
   std::wstring name = getName();
   uint32_t rcc;
   std::shared_ptr<Chat> chat = CreateAIAssistantChat(session->userId, 0, &rcc);
   if (chat == nullptr)
   {
      ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 4, L"Chat bot \"%ls\": cannot create AI assistant chat for user [%u] (RCC=%u)", name.c_str(),
                      session->userId, rcc);
      return nullptr;
   }
   std::string slot = getSettings().providerSlot;
   // An empty slot name leaves the chat's own choice untouched. The slot is applied at creation,
   // so a later settings change affects new chats and not this one.
   if (!slot.empty())
      chat->setProviderSlot(slot.c_str());
   // The bot owns the session, the session owns the chat, and the chat keeps the callback. A
   // shared pointer to the bot or the session in the callback would close that circle and none of
   // them would be freed.
   std::weak_ptr<ChatBot> bot = m_self;
   std::string peerId = session->peerId;
   chat->setQuestionCallback(
       [bot, peerId](const PendingQuestion &question)
       {
          std::shared_ptr<ChatBot> self = bot.lock();
          if (self == nullptr)
             return;
          // The question is copied, since the delivery runs later on the pool, after the reference
          // passed to the callback may have ended.
          auto delivery = std::make_shared<QuestionDelivery>(
              QuestionDelivery{peerId, question.id, question.text, question.multipleChoice, question.confirmationType, question.options});
          self->queue([delivery](ChatBot &owner) { owner.deliverQuestion(*delivery); });
       });
   // A session closed meanwhile keeps no chat that nobody would delete.
   bool open;
   {
      LockGuard lock(m_sessionsLock);
      // isOpen takes the sessions lock a second time on this thread, so this nesting relies on
      // Mutex allowing that. Checking and storing under one lock means a closing thread either
      // finds the chat in the session or has already removed the session.
      open = isOpen(session);
      if (open)
         session->chat = chat;
   }
   if (!open)
   {
      DeleteAIAssistantChat(chat->getId(), session->userId);
      return nullptr;
   }
   ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 4, L"Chat bot \"%ls\": AI assistant chat [%u] created for peer %hs (user [%u])", name.c_str(),
                   chat->getId(), peerId.c_str(), session->userId);
   audit(session->userId, L"Chat bot \"%ls\" session opened for peer \"%hs\"", name.c_str(), peerId.c_str());
   return chat;
}

// Records the question before sending it, so that even an immediate reply finds it. A question
// that follows replaces the earlier one as the one that can be answered.
void ChatBot::deliverQuestion(const QuestionDelivery &delivery)
{
   std::vector<std::string> options = QuestionOptions(delivery);
   {
      LockGuard lock(m_sessionsLock);
      auto it = m_sessions.find(delivery.peerId);
      if (it == m_sessions.end())
         return;
      it->second->pendingQuestionId = delivery.questionId;
      it->second->questionIsMultipleChoice = delivery.multipleChoice;
      it->second->questionOptionCount = static_cast<int>(options.size());
   }
   StringList choices;
   for (const std::string &option : options)
      choices.addUTF8String(option.c_str());
   LockGuard lock(m_driverLock);
   // A driver that cannot send choices returns false, and the question then goes out as numbered
   // text. Both attempts run under one hold of the driver lock, so they reach the same driver.
   if ((m_driver != nullptr) &&
       m_driver->sendMessageWithChoices(delivery.peerId.c_str(), delivery.text.c_str(), &choices, delivery.questionId))
      return;
   if (m_driver != nullptr)
      m_driver->sendMessage(delivery.peerId.c_str(), NumberedQuestion(delivery.text, options).c_str(), true, GeoLocation());
}

bool ChatBot::processQuestionReply(const std::shared_ptr<ChatBotSession> &session, const std::string &text)
{
   if ((session->pendingQuestionId == 0) || (session->chat == nullptr))
      return false;
   // The chat is asked as well, because the question may have ended without the peer. A number
   // sent after that is an ordinary message.
   json_t *pending = session->chat->getPendingQuestion();
   if (pending == nullptr)
      return false;
   json_decref(pending);
   int number = OptionNumber(text);
   // With three options, "3" is an answer while "0" and "4" are treated as ordinary messages.
   if ((number < 1) || (number > session->questionOptionCount))
      return false;
   uint64_t questionId = session->pendingQuestionId;
   // Cleared at once, so a second number or a button press cannot answer the same question again.
   session->pendingQuestionId = 0;
   // The caller holds the sessions lock, so the chat is called from the pool. The peer's number
   // becomes an index: "2" is passed as option 1.
   queue([session, questionId, number](ChatBot &bot) { bot.answerQuestion(session, questionId, number - 1); });
   return true;
}

void ChatBot::onChoiceResponse(const char *peerId, uint64_t questionId, int option)
{
   if ((peerId == nullptr) || refusedForItsUser(peerId))
      return;
   std::shared_ptr<ChatBotSession> session;
   {
      LockGuard lock(m_sessionsLock);
      auto it = m_sessions.find(peerId);
      if (it == m_sessions.end())
         return;
      // With two options, 0 and 1 pass. The test against 0 is needed because 0 means that nothing
      // is pending, and a response carrying 0 would otherwise match.
      if ((option >= 0) && (questionId == it->second->pendingQuestionId) && (questionId != 0) && (option < it->second->questionOptionCount))
      {
         session = it->second;
         session->pendingQuestionId = 0;
         session->lastActivity = time(nullptr);
      }
   }
   if (session == nullptr)
   {
      ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 5, L"Chat bot \"%ls\": stale or invalid choice response from peer %hs (question %llu, option %d)",
                      getName().c_str(), peerId, static_cast<unsigned long long>(questionId), option);
      return;
   }
   queue([session, questionId, option](ChatBot &bot) { bot.answerQuestion(session, questionId, option); });
}

// Hands the choice to the chat, which lets the waiting request go on. For a confirmation offered
// as Approve and Reject, a reply of "2" arrives as option 1 and is passed as false with no option;
// the audit record shows the number 2 again.
void ChatBot::answerQuestion(const std::shared_ptr<ChatBotSession> &session, uint64_t questionId, int option)
{
   std::shared_ptr<Chat> chat;
   bool multipleChoice;
   {
      LockGuard lock(m_sessionsLock);
      chat = session->chat;
      multipleChoice = session->questionIsMultipleChoice;
   }
   // The session was closed between the reply and this task; closeSession has already taken the
   // chat and rejected a question still pending.
   if (chat == nullptr)
      return;
   if (multipleChoice)
      chat->handleQuestionResponse(questionId, true, option);
   else
      chat->handleQuestionResponse(questionId, option == 0, -1);
   audit(session->userId, L"Chat bot \"%ls\": question %llu answered by peer \"%hs\" (option %d)", getName().c_str(),
         static_cast<unsigned long long>(questionId), session->peerId.c_str(), option + 1);
}

void ChatBot::closeSessionsWhere(const std::function<bool(const ChatBotSession &session)> &ends, const char *reason)
{
   std::vector<std::shared_ptr<ChatBotSession>> removed;
   {
      LockGuard lock(m_sessionsLock);
      for (auto it = m_sessions.begin(); it != m_sessions.end();)
      {
         if (ends(*it->second))
         {
            removed.push_back(it->second);
            // Erasing yields the next iterator, so the loop advances here and in the other branch
            // but not in both.
            it = m_sessions.erase(it);
         }
         else
         {
            ++it;
         }
      }
   }
   // Closing calls into the chat and writes the audit log, so it runs without the lock. The
   // sessions are already out of the table, and their running requests therefore see them as
   // closed.
   for (const auto &session : removed)
      closeSession(*session, reason);
}

void ChatBot::setUserMappings(const std::vector<ChatBotUserMapping> &mappings)
{
   {
      LockGuard lock(m_sessionsLock);
      m_userMappings.clear();
      // Identifiers are cut to 127 bytes, the length the registry also stores, and for a peer
      // listed twice the last user wins.
      for (const ChatBotUserMapping &mapping : mappings)
         m_userMappings[mapping.peerId.substr(0, 127)] = mapping.userId;
   }
   closeSessionsWhere(
       [this](const ChatBotSession &session)
       {
          // The table is read without a lock of its own, because the predicate is called under the
          // sessions lock. A peer moved from user 5 to user 7 loses its session, while one listed
          // again with user 5 keeps it.
          auto mapping = m_userMappings.find(session.peerId);
          return (mapping == m_userMappings.end()) || (mapping->second != session.userId);
       },
       "user mapping changed");
}

void ChatBot::checkIdleSessions(time_t now)
{
   // Read before the walk, so that the settings lock is not taken while the sessions lock is held.
   time_t idleTimeout = getSettings().idleTimeout;
   closeSessionsWhere(
       [idleTimeout, now](const ChatBotSession &session)
       {
          json_t *pending = (session.chat != nullptr) ? session.chat->getPendingQuestion() : nullptr;
          bool asking = (pending != nullptr);
          json_decref(pending);
          // A session with a running request or an open question is spared. With a last activity
          // at 1000 and a time-out of 1800, it is kept at 2800 and closed from 2801 on.
          return !session.processing && !asking && (session.lastActivity + idleTimeout < now);
       },
       "idle timeout");
}

// A question still pending is rejected, so that the request waiting for its
// answer ends now rather than at the question's time-out.
void ChatBot::closeSession(ChatBotSession &session, const char *reason)
{
   std::shared_ptr<Chat> chat;
   uint64_t pendingQuestionId;
   {
      LockGuard lock(m_sessionsLock);
      // Taking the chat out under the lock ensures that one caller deletes it and that a queued
      // answerQuestion finds none.
      chat.swap(session.chat);
      pendingQuestionId = session.pendingQuestionId;
      session.pendingQuestionId = 0;
   }
   if ((chat != nullptr) && (pendingQuestionId != 0))
      chat->handleQuestionResponse(pendingQuestionId, false, -1);
   if (chat != nullptr)
      DeleteAIAssistantChat(chat->getId(), session.userId);
   std::wstring name = getName();
   ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 4, L"Chat bot \"%ls\": session with peer %hs closed (%hs)", name.c_str(), session.peerId.c_str(), reason);
   audit(session.userId, L"Chat bot \"%ls\" session with peer \"%hs\" closed (%hs)", name.c_str(), session.peerId.c_str(), reason);
}
