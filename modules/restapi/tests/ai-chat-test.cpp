// Chats with the AI assistant from web clients, against the tests' own
// language-model service: a request that stops to ask its user a question
// and goes on once answered, polled to its outcome; a second message while
// one is processing, chats bound to incidents, failures, other users'
// chats, and the refusals of rights and fields.
#include "ai-api-fixture.h"

#include <ovcore-events-incidents.h>

namespace
{
std::string ChatPath(uint32_t chatId, const char *tail = "")
{
   return "/v1/ai/chat/" + std::to_string(chatId) + tail;
}

class AIChatTest : public AIApiTest
{
 protected:
   static uint32_t NewChat(const ApiUser &user, const std::string &body = "")
   {
      ApiReply created = Post(user, "/v1/ai/chat", body);
      EXPECT_EQ(created.status, 201) << created.body;
      return static_cast<uint32_t>(Integer(created.json.get(), "chatId"));
   }

   // The status poll once the chat's request has ended.
   static ApiReply Outcome(const ApiUser &user, uint32_t chatId)
   {
      return PollUntil(user, ChatPath(chatId, "/status"),
                       [](const ApiReply &r) { return (r.status != 200) || (Text(r.json.get(), "status") != "processing"); });
   }

   // The content of the last message of the service's last chat request.
   static std::string LastMessageSent()
   {
      std::vector<FakeLLMRequest> requests = Service().requests();
      for (auto it = requests.rbegin(); it != requests.rend(); ++it)
      {
         if (it->path != "/v1/chat/completions")
            continue;
         JsonDocument body(json_loads(it->body.c_str(), 0, nullptr));
         json_t *messages = json_object_get(body.get(), "messages");
         return Text(json_array_get(messages, json_array_size(messages) - 1), "content");
      }
      return "<none>";
   }

   static std::string SystemPromptSent()
   {
      std::vector<FakeLLMRequest> requests = Service().requests();
      if (requests.empty())
         return "<none>";
      JsonDocument body(json_loads(requests.back().body.c_str(), 0, nullptr));
      return Text(json_array_get(json_object_get(body.get(), "messages"), 0), "content");
   }
};

TEST_F(AIChatTest, ARequestAsksItsUserAndGoesOnWithTheAnswer)
{
   ApiUser user = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   ApiReply created = Post(user, "/v1/ai/chat", "");
   ASSERT_EQ(created.status, 201) << created.body;
   auto chatId = static_cast<uint32_t>(Integer(created.json.get(), "chatId"));
   EXPECT_NE(chatId, 0u);
   EXPECT_EQ(Text(created.json.get(), "created").size(), 20u) << created.body;
   ApiReply idle = Get(user, ChatPath(chatId, "/status"));
   EXPECT_EQ(idle.body, R"({"status": "idle", "contextUsage": null})");

   Service().queue({200, FakeLLMServer::openAIToolCalls(
                             {{"ask-user-confirmation", R"({"intent": "Restart web-1?", "confirmation_type": "yes_no"})"}})});
   Service().queue({200, FakeLLMServer::openAIText("Restarted web-1.", 40, 6)});
   ApiReply started = Post(user, ChatPath(chatId, "/message"), R"({"message": "Restart web-1", "context": {"node": "web-1"}})");
   ASSERT_EQ(started.status, 202) << started.body;
   EXPECT_EQ(started.body, R"({"status": "processing"})");

   ApiReply asking = PollUntil(user, ChatPath(chatId, "/status"),
                               [](const ApiReply &r) { return json_is_object(json_object_get(r.json.get(), "pendingQuestion")); });
   ASSERT_EQ(Text(asking.json.get(), "status"), "processing") << asking.body;
   json_t *pending = json_object_get(asking.json.get(), "pendingQuestion");
   EXPECT_EQ(Text(pending, "type"), "confirmation");
   EXPECT_EQ(Text(pending, "text"), "Restart web-1?");
   auto questionId = static_cast<uint64_t>(Integer(pending, "id"));
   ApiReply question = Get(user, ChatPath(chatId, "/question"));
   EXPECT_EQ(Integer(json_object_get(question.json.get(), "question"), "id"), static_cast<json_int_t>(questionId)) << question.body;

   ApiReply second = Post(user, ChatPath(chatId, "/message"), R"({"message": "And web-2"})");
   EXPECT_EQ(second.status, 409);
   EXPECT_EQ(Reason(second), "Request already in progress");

   // An answer to another question is taken and changes nothing.
   ApiReply stale =
       Post(user, ChatPath(chatId, "/answer"), R"({"questionId": )" + std::to_string(questionId + 1) + R"(, "positive": true})");
   EXPECT_EQ(stale.status, 200);
   EXPECT_EQ(stale.body, R"({"success": true})");
   EXPECT_TRUE(json_is_object(json_object_get(Get(user, ChatPath(chatId, "/question")).json.get(), "question")));

   char hexId[32];
   snprintf(hexId, sizeof(hexId), "0x%llx", static_cast<unsigned long long>(questionId));
   ApiReply answered = Post(user, ChatPath(chatId, "/answer"), std::string(R"({"questionId": ")") + hexId + R"(", "positive": "TRUE"})");
   EXPECT_EQ(answered.status, 200) << answered.body;

   ApiReply done = Outcome(user, chatId);
   EXPECT_EQ(Text(done.json.get(), "status"), "completed") << done.body;
   EXPECT_EQ(Text(done.json.get(), "response"), "Restarted web-1.");
   json_t *usage = json_object_get(done.json.get(), "contextUsage");
   EXPECT_GT(Integer(usage, "tokens"), 0) << done.body;
   EXPECT_EQ(LastMessageSent(), R"({"approved":true})");
   ApiReply after = Get(user, ChatPath(chatId, "/status"));
   EXPECT_EQ(Text(after.json.get(), "status"), "idle") << "the answer is handed over once";
   EXPECT_TRUE(json_is_object(json_object_get(after.json.get(), "contextUsage")));
   EXPECT_TRUE(json_is_null(json_object_get(Get(user, ChatPath(chatId, "/question")).json.get(), "question")));
}

TEST_F(AIChatTest, AChoiceIsAnsweredByItsOptionIndexGivenAsText)
{
   ApiUser user = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   uint32_t chatId = NewChat(user);
   Service().queue(
       {200, FakeLLMServer::openAIToolCalls({{"ask-user-choice", R"({"question": "Which port?", "options": ["eth0", "eth1"]})"}})});
   Service().queue({200, FakeLLMServer::openAIText("eth1 it is.")});
   ASSERT_EQ(Post(user, ChatPath(chatId, "/message"), R"({"message": "Pick a port"})").status, 202);
   ApiReply asking = PollUntil(user, ChatPath(chatId, "/question"),
                               [](const ApiReply &r) { return json_is_object(json_object_get(r.json.get(), "question")); });
   json_t *question = json_object_get(asking.json.get(), "question");
   ASSERT_EQ(Text(question, "type"), "multipleChoice") << asking.body;
   EXPECT_STREQ(json_string_value(json_array_get(json_object_get(question, "options"), 1)), "eth1");
   ApiReply answered = Post(user, ChatPath(chatId, "/answer"),
                            R"({"questionId": )" + std::to_string(Integer(question, "id")) + R"(, "selectedOption": "1"})");
   EXPECT_EQ(answered.status, 200) << answered.body;
   EXPECT_EQ(Text(Outcome(user, chatId).json.get(), "response"), "eth1 it is.");
   EXPECT_EQ(LastMessageSent(), R"({"selected":2,"selectedOption":"eth1"})") << "the model counts options from 1";
}

TEST_F(AIChatTest, AFailedRequestShowsItsErrorOnceAndTheChatTakesTheNextMessage)
{
   ApiUser user = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   uint32_t chatId = NewChat(user);
   Service().queue({500, R"({"error": {"message": "overloaded"}})"});
   ASSERT_EQ(Post(user, ChatPath(chatId, "/message"), R"({"message": "Why?"})").status, 202);
   ApiReply failed = Outcome(user, chatId);
   EXPECT_EQ(Text(failed.json.get(), "status"), "error") << failed.body;
   EXPECT_NE(Text(failed.json.get(), "errorMessage"), "<none>") << failed.body;
   EXPECT_EQ(Text(Get(user, ChatPath(chatId, "/status")).json.get(), "status"), "idle");

   Service().queue({200, FakeLLMServer::openAIText("Because.")});
   ASSERT_EQ(Post(user, ChatPath(chatId, "/message"), R"({"message": "Why?"})").status, 202);
   EXPECT_EQ(Text(Outcome(user, chatId).json.get(), "response"), "Because.");
}

TEST_F(AIChatTest, AChatForAnIncidentDiscussesItAndAnUnknownIncidentIsRefused)
{
   ApiUser user = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   uint32_t incidentId = 0;
   ASSERT_EQ(CreateIncident(0, L"core switch down", nullptr, 0, 0, &incidentId), static_cast<uint32_t>(RCC_SUCCESS));
   uint32_t chatId = NewChat(user, R"({"incidentId": ")" + std::to_string(incidentId) + R"(", "capabilities": ["visualizations"]})");
   ASSERT_NE(chatId, 0u);
   ASSERT_EQ(Post(user, ChatPath(chatId, "/message"), R"({"message": "What happened?"})").status, 202);
   EXPECT_EQ(Text(Outcome(user, chatId).json.get(), "status"), "completed");
   std::string prompt = SystemPromptSent();
   EXPECT_NE(prompt.find("You are discussing incident #" + std::to_string(incidentId) + "."), std::string::npos) << prompt;
   EXPECT_NE(prompt.find("core switch down"), std::string::npos);

   ApiReply unknown = Post(user, "/v1/ai/chat", R"({"incidentId": )" + std::to_string(incidentId + 1000) + "}");
   EXPECT_EQ(unknown.status, 400);
   EXPECT_EQ(Reason(unknown), "Invalid incident ID");
}

TEST_F(AIChatTest, AnotherUsersChatIsRefusedOnEveryRouteAndAClearedChatIsThenDeleted)
{
   ApiUser owner = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   ApiUser other = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   ApiUser unassisted = NewUser(SYSTEM_ACCESS_AI_CONFIGURATION);
   uint32_t chatId = NewChat(owner);
   std::string chat = ChatPath(chatId);
   std::string missing = ChatPath(chatId + 1000);
   ExpectAnswers({
       {"status of another's", &other, "GET", chat + "/status", "", 403, "Access denied"},
       {"question of another's", &other, "GET", chat + "/question", "", 403, "Access denied"},
       {"message to another's", &other, "POST", chat + "/message", R"({"message": "hi"})", 403, "Access denied"},
       {"answer to another's", &other, "POST", chat + "/answer", R"({"questionId": 1})", 403, "Access denied"},
       {"clear another's", &other, "POST", chat + "/clear", "", 403, "Access denied"},
       {"delete another's", &other, "DELETE", chat, "", 403, "Access denied"},
       {"status of none", &owner, "GET", missing + "/status", "", 404, "Chat not found"},
       {"delete none", &owner, "DELETE", missing, "", 404, "Chat not found"},
       {"chat 0", &owner, "GET", ChatPath(0, "/status"), "", 400, "Invalid chat ID"},
       {"no message", &owner, "POST", chat + "/message", R"({"message": ""})", 400, "Message is required"},
       {"message not text", &owner, "POST", chat + "/message", R"({"message": 5})", 400, "Message is required"},
       {"no body", &owner, "POST", chat + "/message", "", 400, "Request body is required"},
       {"answer without body", &owner, "POST", chat + "/answer", "", 400, "Request body is required"},
       {"question 0", &owner, "POST", chat + "/answer", R"({"questionId": 0})", 400, "Question ID is required"},
       {"question of no number", &owner, "POST", chat + "/answer", R"({"questionId": [1]})", 400, "Question ID is required"},
       {"without the right: create", &unassisted, "POST", "/v1/ai/chat", "", 403, ""},
       {"without the right: status", &unassisted, "GET", chat + "/status", "", 403, ""},
   });
   EXPECT_TRUE(Service().requests().empty()) << "no refused message reaches the model";

   EXPECT_EQ(Request(owner, "POST", chat + "/clear").status, 204);
   EXPECT_EQ(Get(owner, chat + "/status").status, 200);
   EXPECT_EQ(Request(owner, "DELETE", chat).status, 204);
   EXPECT_EQ(Get(owner, chat + "/status").status, 404);
}
} // namespace
