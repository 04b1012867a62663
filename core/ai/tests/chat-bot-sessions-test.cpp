// Conversations through a chat bot of the test notification driver with the
// assistant answering from the tests' own language-model service: commands,
// unmapped peers, requests one at a time with their follow-ups, questions
// answered by button and by number, the idle sweep, a changed mapping and a
// mapped user disabled or deleted. The peers are mapped to users of the
// loaded user database.
#include "chat-bot-test-support.h"
#include "core-db-environment.h"
#include "fake-llm-server.h"
#include "log-capture.h"
#include "nc-test-support.h"

#include <ovcore-ai-chat-bots.h>
#include <ovcore-ai-providers.h>
#include <ovcore-ai.h>
#include <ovcore-kernel-components.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>
#include <ovjson.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

namespace
{
// Plays messages and button presses into a test driver and reads back what the bot told the driver
// to send, as texts such as "send|p|Plain answer|1", where the last field is 1 for Markdown and 0
// for plain text. The users are made once for the suite; the model service, its provider entry and
// the bot "b" are new in each test. Replies queued in the service are used up in order before its
// default reply. Answers arrive in the background, so a test waits for a number of calls before it
// reads one by index. The key in the configuration selects the bot's calls.
const char *const CHOICE_CALL = R"({"question": "Which one?", "options": ["red", "green", "blue"]})";

class ChatBotSessionTest : public testing::Test
{
 protected:
   FakeLLMServer m_service;

   // The order matters: ids and users are loaded before new users are created, and those must
   // exist before a bot can map a peer to them.
   static void SetUpTestSuite()
   {
      StartChatBotTestDrivers();
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
      // Each name is paired with the address of a static member, so creating the user fills in the
      // id that the tests use later.
      for (auto [name, id] : {std::make_pair(L"chat-peer", &s_peerUser), std::make_pair(L"chat-asking", &s_askingUser),
                              std::make_pair(L"chat-remapped", &s_remappedUser)})
         ASSERT_EQ(CreateNewUser(name, false, id), static_cast<uint32_t>(RCC_SUCCESS));
      InitAIAssistant();
      // Registered only if it is not there yet, as another suite in the same process may have done
      // it.
      if (!IsComponentRegistered(L"AI-ASSISTANT"))
         RegisterComponent(L"AI-ASSISTANT");
   }

   void SetUp() override
   {
      ASSERT_TRUE(m_service.isRunning());
      m_service.setModelInfo("/v1/models", R"({"data": []})");
      // Answers each request for which nothing is queued, so a test queues only the replies that
      // differ.
      m_service.setDefaultReply({200, FakeLLMServer::openAIText("Plain answer")});
      // The service belongs to the fixture object, so its address can change from test to test and
      // the provider has to be configured again.
      ConfigureTestProviders("[AI/Provider/main]\nURL = " + m_service.url("/v1/chat/completions") + "\n");
      ClearTables({L"chat_bots", L"chat_bot_users", L"nc_persistent_storage"});
      ClearChatCalls();
   }
   // Bots go first, while the providers and the service still exist, so that no session is left to
   // use them. The service itself is destroyed after this method, with the fixture.
   void TearDown() override
   {
      DeleteAllChatBots();
      ResetLLMProviders();
   }

   static inline uint32_t s_peerUser = 0, s_askingUser = 0, s_remappedUser = 0;

   // A running bot "b" of the test driver with the key, peer "p" mapped to the user.
   static void createBot(const char *key, const char *extra = "", uint32_t userId = s_peerUser)
   {
      ChatBotSettings settings;
      settings.driverName = L"TEST";
      settings.configuration = std::string("Key=") + key + "\n" + extra;
      settings.idleTimeout = 300;
      settings.userMappings = {{"p", userId}};
      ASSERT_EQ(CreateChatBot(L"b", settings), static_cast<uint32_t>(RCC_SUCCESS));
      // Creating the bot already leaves a call in the record. Clearing it lets the tests count
      // from their first message.
      ClearChatCalls();
   }

   // The prompts the service got, in order: the last user message of each request.
   std::vector<std::string> prompts() const
   {
      std::vector<std::string> texts;
      for (const FakeLLMRequest &request : m_service.requests())
      {
         // The service also records requests for the model list, which carry no messages.
         if (request.path != "/v1/chat/completions")
            continue;
         json_t *body = json_loads(request.body.c_str(), 0, nullptr);
         json_t *messages = json_object_get(body, "messages");
         // Walks back from the end to the latest message that is from the user or a tool, passing
         // over those of the assistant. A tool result gets the prefix "tool:", so a test can tell
         // an answered question from typed text. The index runs from size to 1 and is used minus
         // one, since an unsigned value cannot go below zero.
         for (size_t i = json_array_size(messages); i > 0; i--)
         {
            json_t *message = json_array_get(messages, i - 1);
            if (strcmp(json_string_value(json_object_get(message, "role")), "tool") == 0)
            {
               texts.push_back("tool:" + std::string(json_string_value(json_object_get(message, "content"))));
               break;
            }
            if (strcmp(json_string_value(json_object_get(message, "role")), "user") == 0)
            {
               texts.push_back(json_string_value(json_object_get(message, "content")));
               break;
            }
         }
         json_decref(body);
      }
      return texts;
   }

   // Accepts more than the count, so a test that needs an exact number has to check it afterwards.
   bool waitForPrompts(size_t count) const
   {
      return WaitFor([&] { return prompts().size() >= count; });
   }

   static int activeSessions()
   {
      json_t *json = BotJson(L"b");
      int count = static_cast<int>(json_integer_value(json_object_get(json, "activeSessions")));
      json_decref(json);
      return count;
   }

   // The question id of the bot's call "choices|p|...|<id>".
   static uint64_t QuestionId(const std::string &call) { return std::stoull(call.substr(call.rfind('|') + 1)); }
};
} // namespace

TEST_F(ChatBotSessionTest, CommandsAreAnsweredByTheBotItself)
{
   createBot("cmd");
   // Kept in a variable because the table below holds only a pointer to its text.
   std::string whoami = "You are mapped to Orvane user \"chat-peer\" (ID " + std::to_string(s_peerUser) + "). Your peer ID is \"p\".";
   const struct
   {
      const char *message;
      const char *reply;
   } cases[] = {
       {"/help",
        "Available commands:\n/new - start a new conversation\n/whoami - show mapped Orvane user identity\n/help - show this message\nAny "
        "other message is sent to the AI assistant."},
       {" \t/help", "Available commands:\n/new - start a new conversation\n/whoami - show mapped Orvane user identity\n/help - show this "
                    "message\nAny other message is sent to the AI assistant."},
       {"/help me", "Unknown command. Send /help for the list of available commands."},
       {"/HELP", "Unknown command. Send /help for the list of available commands."},
       {"/whoami", whoami.c_str()},
       {"/new", "Started new conversation."},
   };
   for (const auto &c : cases)
   {
      // Cleared for each command, so waiting for one call waits for this reply and the whole
      // record can be compared with it. The cases show that leading blanks are dropped, while case
      // and extra words count.
      ClearChatCalls();
      ASSERT_TRUE(PlayMessage("cmd", "p", c.message));
      ASSERT_TRUE(WaitForChatCalls("cmd", 1)) << c.message;
      EXPECT_EQ(ChatCalls("cmd"), std::vector<std::string>{std::string("send|p|") + c.reply + "|0"}) << c.message;
   }
   EXPECT_TRUE(prompts().empty()) << "no command reached the assistant";
}

TEST_F(ChatBotSessionTest, AnUnmappedPeerIsIgnoredButCounted)
{
   createBot("unmapped");
   json_t *json = BotJson(L"b");
   EXPECT_TRUE(json_is_null(json_object_get(json, "lastInboundMessageTime")));
   json_decref(json);

   LogCapture log(9);
   ASSERT_TRUE(PlayMessage("unmapped", "stranger", "hello", "Mallory"));
   // An ignored message causes no driver call to wait for, so the log line is the sign that it was
   // handled.
   ASSERT_TRUE(WaitFor([&] { return log.contains(L"Chat bot \"b\": message from unmapped peer stranger (Mallory) ignored"); }));
   ASSERT_TRUE(PlayMessage("unmapped", "p", "/help"));
   ASSERT_TRUE(WaitForChatCalls("unmapped", 1));
   EXPECT_EQ(ChatCalls("unmapped").size(), 1u) << "only the mapped peer got an answer";
   // The session is that of the mapped peer, opened by a mere command; the stranger got none.
   EXPECT_EQ(activeSessions(), 1);
   json = BotJson(L"b");
   EXPECT_TRUE(json_is_string(json_object_get(json, "lastInboundMessageTime")));
   json_decref(json);
}

TEST_F(ChatBotSessionTest, AnswersGoBackAsMarkdownAndFailuresAsPlainText)
{
   createBot("answer");
   ASSERT_TRUE(PlayMessage("answer", "p", "  How is the network?"));
   ASSERT_TRUE(WaitForChatCalls("answer", 1));
   EXPECT_EQ(ChatCalls("answer"), std::vector<std::string>{"send|p|Plain answer|1"});
   // The leading blanks of the message are gone before it reaches the model.
   EXPECT_EQ(prompts(), std::vector<std::string>{"How is the network?"});

   // The error text of the service must not reach the peer, who gets a fixed sentence instead.
   m_service.queue({500, R"({"message": "boom"})"});
   ASSERT_TRUE(PlayMessage("answer", "p", "Again?"));
   ASSERT_TRUE(WaitForChatCalls("answer", 2));
   EXPECT_EQ(ChatCalls("answer")[1], "send|p|Request to AI assistant failed. Please try again later.|0");

}

TEST_F(ChatBotSessionTest, AQuestionWithoutButtonsIsANumberedListAndMessagesMeanwhileFollowJoined)
{
   createBot("numbers", "Buttons=no");
   // One request of the peer takes two replies: the first makes the model ask, the second comes
   // after the tool result is sent back. The follow-up request then gets the default reply.
   m_service.queue({200, FakeLLMServer::openAIToolCalls({{"ask-user-choice", CHOICE_CALL}})});
   m_service.queue({200, FakeLLMServer::openAIText("Green it is")});
   ASSERT_TRUE(PlayMessage("numbers", "p", "Pick a colour"));
   ASSERT_TRUE(WaitForChatCalls("numbers", 1));
   EXPECT_EQ(ChatCalls("numbers")[0], "send|p|Which one?\n\n1. red\n2. green\n3. blue\n\nReply with the option number.|1");

   // Not answers: they wait for the running request, with one notice.
   for (const char *text : {"4", "0", "2a", "-1"})
      ASSERT_TRUE(PlayMessage("numbers", "p", text));
   ASSERT_TRUE(WaitForChatCalls("numbers", 2));
   ASSERT_TRUE(PlayMessage("numbers", "p", "2  "));
   // Four calls by now: the question, a single notice for four waiting messages, the answer to the
   // first request, and the answer to the follow-up.
   ASSERT_TRUE(WaitForChatCalls("numbers", 4));
   std::vector<std::string> calls = ChatCalls("numbers");
   EXPECT_EQ(calls[1], "send|p|Still working on your previous request. Your message will be processed next.|0");
   EXPECT_EQ(calls[2], "send|p|Green it is|1");
   EXPECT_EQ(calls[3], "send|p|Plain answer|1");
   EXPECT_EQ(calls.size(), 4u);
   ASSERT_TRUE(waitForPrompts(3));
   std::vector<std::string> sent = prompts();
   // The number goes to the model as typed, counted from 1. Blanks after it were accepted.
   EXPECT_NE(sent[1].find(R"("selected":2)"), std::string::npos) << sent[1];
   EXPECT_EQ(sent[2], "4\n0\n2a\n-1") << "the queued messages as one follow-up request";
}

TEST_F(ChatBotSessionTest, AConfirmationWithoutButtonsOffersItsTwoAnswers)
{
   createBot("confirm", "Buttons=no");
   // The yes_no type becomes a list of two, so option 2 means No and reaches the model as approved
   // false.
   m_service.queue({200, FakeLLMServer::openAIToolCalls({{"ask-user-confirmation", R"({"intent": "Reboot?", "confirmation_type": "yes_no"})"}})});
   m_service.queue({200, FakeLLMServer::openAIText("Not rebooted")});
   ASSERT_TRUE(PlayMessage("confirm", "p", "Reboot the router"));
   ASSERT_TRUE(WaitForChatCalls("confirm", 1));
   EXPECT_EQ(ChatCalls("confirm")[0], "send|p|Reboot?\n\n1. Yes\n2. No\n\nReply with the option number.|1");
   ASSERT_TRUE(PlayMessage("confirm", "p", "2"));
   ASSERT_TRUE(WaitForChatCalls("confirm", 2));
   EXPECT_EQ(ChatCalls("confirm")[1], "send|p|Not rebooted|1");
   EXPECT_EQ(prompts()[1], R"(tool:{"approved":false})");
}

TEST_F(ChatBotSessionTest, AQuestionWithButtonsIsAnsweredByItsChoice)
{
   createBot("buttons");
   m_service.queue({200, FakeLLMServer::openAIToolCalls({{"ask-user-choice", CHOICE_CALL}})});
   m_service.queue({200, FakeLLMServer::openAIText("Blue it is")});
   ASSERT_TRUE(PlayMessage("buttons", "p", "Pick a colour"));
   ASSERT_TRUE(WaitForChatCalls("buttons", 1));
   std::string call = ChatCalls("buttons")[0];
   // Compares the first 31 characters, up to the comma after green. The question id at the end
   // differs from run to run and is read from the call instead.
   ASSERT_EQ(call.compare(0, 31, "choices|p|Which one?|red,green,"), 0) << call;
   uint64_t questionId = QuestionId(call);

   LogCapture log(9);
   // Three presses that must not count: an unknown question id, index 3 where the options are 0 to
   // 2, and the right answer from another peer.
   ASSERT_TRUE(PlayChoice("buttons", "p", questionId + 1, 2));
   ASSERT_TRUE(PlayChoice("buttons", "p", questionId, 3));
   ASSERT_TRUE(PlayChoice("buttons", "other", questionId, 2));
   // The text names peer p, so it covers the first two presses and not the one from the other
   // peer. It is read without waiting, so a press has to be judged before PlayChoice returns.
   EXPECT_EQ(log.count(L"stale or invalid choice response from peer p"), 2u) << log.dump();
   ASSERT_TRUE(PlayChoice("buttons", "p", questionId, 2));
   ASSERT_TRUE(WaitForChatCalls("buttons", 2));
   EXPECT_EQ(ChatCalls("buttons")[1], "send|p|Blue it is|1");
   // A button sends its index from 0, and the model gets the option number from 1: index 2 becomes
   // 3, which is blue.
   EXPECT_NE(prompts()[1].find(R"("selected":3)"), std::string::npos);
   ASSERT_TRUE(PlayChoice("buttons", "p", questionId, 2));
   EXPECT_EQ(log.count(L"stale or invalid choice response from peer p"), 3u) << "an answered question takes no second answer";
}

TEST_F(ChatBotSessionTest, TheIdleSweepSparesSessionsThatWaitOrWork)
{
   // The settings are written out because this test needs two peers, which createBot does not
   // offer. The record is not cleared after the creation either, so the first answer is call 2 and
   // the question has index 2.
   ChatBotSettings settings;
   settings.driverName = L"TEST";
   settings.configuration = "Key=idle";
   settings.idleTimeout = 300;
   settings.userMappings = {{"idle", s_peerUser}, {"asking", s_askingUser}};
   ASSERT_EQ(CreateChatBot(L"b", settings), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_TRUE(PlayMessage("idle", "idle", "Hello"));
   ASSERT_TRUE(WaitForChatCalls("idle", 2));
   m_service.queue({200, FakeLLMServer::openAIToolCalls({{"ask-user-choice", CHOICE_CALL}})});
   m_service.queue({200, FakeLLMServer::openAIText("Chosen")});
   ASSERT_TRUE(PlayMessage("idle", "asking", "Pick a colour"));
   ASSERT_TRUE(WaitForChatCalls("idle", 3));
   ASSERT_EQ(activeSessions(), 2);

   LogCapture log(9);
   // The sweep takes the time as an argument, so no test has to wait: 100 seconds ahead is under
   // the timeout of 300, 3600 is over it. At the second sweep the asking peer is just as old, but
   // its open question keeps the session.
   CheckChatBots(time(nullptr) + 100);
   EXPECT_EQ(activeSessions(), 2) << "not idle long enough";
   CheckChatBots(time(nullptr) + 3600);
   EXPECT_EQ(activeSessions(), 1);
   EXPECT_TRUE(log.contains(L"Chat bot \"b\": session with peer idle closed (idle timeout)")) << log.dump();
   EXPECT_FALSE(log.contains(L"session with peer asking closed"));

   ASSERT_TRUE(PlayChoice("idle", "asking", QuestionId(ChatCalls("idle")[2]), 0));
   ASSERT_TRUE(WaitForChatCalls("idle", 4));
   // The answer reaches the driver before the session is sure to have finished its work, and a
   // working session is spared. The sweep is therefore repeated until it closes the session.
   ASSERT_TRUE(WaitFor(
       [&]
       {
          CheckChatBots(time(nullptr) + 3600);
          return activeSessions() == 0;
       }));
}

TEST_F(ChatBotSessionTest, RemappingAPeerClosesItsSession)
{
   createBot("remap");
   ASSERT_TRUE(PlayMessage("remap", "p", "Hello"));
   ASSERT_TRUE(WaitForChatCalls("remap", 1));
   ASSERT_EQ(activeSessions(), 1);

   LogCapture log(9);
   ChatBotSettings settings;
   settings.driverName = L"TEST";
   settings.configuration = "Key=remap\n";
   settings.idleTimeout = 300;
   // An update with an unchanged mapping comes first, to show that it is the change of user and
   // not the update itself that ends a session.
   settings.userMappings = {{"p", s_peerUser}};
   ASSERT_EQ(UpdateChatBot(L"b", settings), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(activeSessions(), 1) << "the same user keeps the session";
   settings.userMappings = {{"p", s_remappedUser}};
   ASSERT_EQ(UpdateChatBot(L"b", settings), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(activeSessions(), 0);
   EXPECT_TRUE(log.contains(L"Chat bot \"b\": session with peer p closed (user mapping changed)")) << log.dump();

   ASSERT_TRUE(PlayMessage("remap", "p", "/whoami"));
   ASSERT_TRUE(WaitForChatCalls("remap", 2));
   std::string id = std::to_string(s_remappedUser);
   EXPECT_EQ(ChatCalls("remap")[1], "send|p|You are mapped to Orvane user \"chat-remapped\" (ID " + id + "). Your peer ID is \"p\".|0");
   // The next message opens a session under the new user, so the old conversation is not carried
   // over to someone else.
   EXPECT_TRUE(log.contains(L"Chat bot \"b\": new session for peer p (user [" + std::to_wstring(s_remappedUser) + L"])"));
}

// The mapping names a user, not a grant: the user is looked up at each message and each answer
// by button, and a user disabled or deleted since no longer talks to the assistant, by request,
// command or answer, and loses the open session.
TEST_F(ChatBotSessionTest, APeerWhoseUserIsDisabledOrDeletedIsRefused)
{
   const std::string refusal = "send|p|Your Orvane user is disabled or no longer exists. Please contact your Orvane administrator.|0";
   const struct
   {
      const char *what;
      const char *key;
      bool deleted;
      const char *message; // null: an answer by button to a pending question
   } cases[] = {
       {"a request of a disabled user", "disabled-request", false, "How is the network?"},
       {"a command of a disabled user", "disabled-command", false, "/whoami"},
       {"an answer of a disabled user", "disabled-answer", false, nullptr},
       {"a request of a deleted user", "deleted-request", true, "How is the network?"},
       {"an answer of a deleted user", "deleted-answer", true, nullptr},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.what);
      uint32_t userId = 0;
      // Each case spoils its user for good and so needs its own, named after the key. The key is
      // widened character by character, which is right for plain ASCII.
      ASSERT_EQ(CreateNewUser((L"chat-" + std::wstring(c.key, c.key + strlen(c.key))).c_str(), false, &userId),
                static_cast<uint32_t>(RCC_SUCCESS));
      createBot(c.key, "", userId);
      // Queued before the first message, so that the peer's Hello is met with a question and the
      // user can be changed while it is still open.
      if (c.message == nullptr)
         m_service.queue({200, FakeLLMServer::openAIToolCalls({{"ask-user-choice", CHOICE_CALL}})});
      ASSERT_TRUE(PlayMessage(c.key, "p", "Hello"));
      ASSERT_TRUE(WaitForChatCalls(c.key, 1));
      ASSERT_EQ(activeSessions(), 1);
      size_t promptsBefore = prompts().size();

      if (c.deleted)
      {
         ASSERT_EQ(DeleteUserDatabaseObject(userId), static_cast<uint32_t>(RCC_SUCCESS));
      }
      else
      {
         // Builds {"flags":{"disabled":true}}. The call hands back the states before and after,
         // which are released here; json_decref accepts null if they were not set.
         json_t *disabled = json_pack("{s:{s:b}}", "flags", "disabled", true);
         json_t *before = nullptr, *after = nullptr;
         EXPECT_EQ(ModifyUserDatabaseObjectFromJson(userId, disabled, &before, &after), static_cast<uint32_t>(RCC_SUCCESS));
         json_decref(disabled);
         json_decref(before);
         json_decref(after);
      }
      LogCapture log(9);
      if (c.message != nullptr)
         ASSERT_TRUE(PlayMessage(c.key, "p", c.message));
      else
         ASSERT_TRUE(PlayChoice(c.key, "p", QuestionId(ChatCalls(c.key)[0]), 0));
      // The first call is the answer or question from before the change, so the refusal is the
      // second.
      ASSERT_TRUE(WaitForChatCalls(c.key, 2));
      EXPECT_EQ(ChatCalls(c.key)[1], refusal);
      EXPECT_EQ(activeSessions(), 0);
      if (c.message != nullptr)
      {
         EXPECT_EQ(prompts().size(), promptsBefore) << "nothing more reached the assistant";
      }
      else
      {
         // The question is rejected, not answered, so the request waiting for it ends now; what
         // the assistant then says goes to no one.
         ASSERT_TRUE(WaitFor([&] { return log.contains(L"Chat bot \"b\": answer for the closed session with peer p dropped"); }))
             << log.dump();
         // Index 0 would have been reported as "selected":1. Its absence from the last tool result
         // shows that the press was not passed on as a choice.
         EXPECT_EQ(prompts().back().find(R"("selected":1)"), std::string::npos) << prompts().back();
         EXPECT_EQ(ChatCalls(c.key).size(), 2u) << "the answer reached the peer";
      }
      // The next case creates a bot with the same name "b", so this one has to go within the loop;
      // TearDown would be too late.
      DeleteAllChatBots();
      ClearChatCalls();
   }
}
