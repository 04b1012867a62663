// The assistant's start-up and its own functions: the start-up table of
// provider configurations, the iteration limits changed at run time, task
// registration, the log line a model may write, and the questions of an
// interactive chat answered, refused and timed out.
#include "core-db-environment.h"
#include "fake-llm-server.h"
#include "log-capture.h"

#include <ovcore-ai-chats.h>
#include <ovcore-ai-functions.h>
#include <ovcore-ai-providers.h>
#include <ovcore-ai.h>
#include <ovcore-kernel-components.h>
#include <ovcore-kernel-configvars.h>

#include <ovrcc.h>

#include <ovversion.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
// Runs a registered function directly, without a model or a chat. A missing function gives a text
// instead of a crash, so the comparison in the test shows the cause.
std::string Call(const char *name, const char *arguments, uint32_t userId = 0)
{
   std::shared_ptr<AssistantFunction> function = FindAIFunction(name);
   if (function == nullptr)
      return "(no function)";
   json_t *json = (arguments != nullptr) ? json_loads(arguments, 0, nullptr) : nullptr;
   std::string result = CallAIFunction(*function, name, json, userId);
   json_decref(json);
   return result;
}

// Providers are global and would outlive the test's own service. TearDown drops them while the
// service still exists, so the next test starts without any.
class AIAssistantStartTest : public testing::Test
{
 protected:
   FakeLLMServer m_service;
   void TearDown() override { ResetLLMProviders(); }
};

// InitAIAssistant returns false without a provider, but the functions are registered all the same.
// The rest of the test calls them in that state.
TEST_F(AIAssistantStartTest, AssistantStartsOnlyWithADefaultProvider)
{
   ASSERT_TRUE(m_service.isRunning());
   LogCapture log;
   EXPECT_FALSE(InitAIAssistant());
   EXPECT_TRUE(log.contains(L"No AI providers configured, AI assistant is disabled (AI tools remain available through MCP endpoint)"));
   EXPECT_NE(FindAIFunction("orvane-version"), nullptr) << "functions stay for MCP";
   EXPECT_NE(FindAIFunction("execute-agent-tool"), nullptr);
   EXPECT_EQ(GetAITaskThreadPool(), nullptr);

   // A provider on "fast" alone is no default provider.
   ConfigureTestProviders("[AI/Provider/quick]\nSlots = fast\nURL = " + m_service.url("/v1/chat/completions") + "\n");
   EXPECT_EQ(GetDefaultLLMProvider(), nullptr);
   EXPECT_NE(GetLLMProviderOfSlot("fast"), nullptr);

   EXPECT_EQ(Call("orvane-version", nullptr), "Running Orvane server version is " ORVANE_VERSION_STRING_A);
   EXPECT_EQ(Call("get-available-skills", nullptr), "[]");
   EXPECT_EQ(Call("register-ai-task", R"({"prompt": "x"})"), "Error: task description must be provided");
   EXPECT_EQ(Call("register-ai-task", R"({"description": "x"})"), "Error: task prompt must be provided");
   // stoul throws when the text does not begin with a number, so an error message instead of a
   // task id fails the test. The delay is a hexadecimal string on purpose, as a model may send
   // numbers in that form.
   EXPECT_GT(std::stoul(Call("register-ai-task", R"({"description": "Sweep", "prompt": "Check disks", "delay": "0x10"})", 7)), 0u);
   EXPECT_EQ(Call("get-node-ai-tools", "{}"), R"({"error":"node parameter is required"})");
   EXPECT_EQ(Call("execute-agent-tool", R"({"node": "no-such-node-anywhere", "tool_name": "t"})"), R"({"error":"Node not found"})");
}

TEST_F(AIAssistantStartTest, IterationLimitsFollowTheirVariables)
{
   // The result is ignored: no provider is configured here, so the start is refused, yet the
   // functions and variables are set up.
   InitAIAssistant();
   LogCapture log;
   // A limit of 0 would allow no round at all, so 1 is the lowest that takes effect. The log line
   // shows both limits, and the interactive 30 holds only if no earlier test left another value.
   ASSERT_TRUE(ConfigWriteInt(L"AI.MaxBackgroundIterations", 0, true));
   EXPECT_EQ(GetAIIterationLimit(false), 1);
   EXPECT_TRUE(log.contains(L"AI tool-call iteration limits updated: interactive=30, background=1")) << log.dump();
   ConfigWriteInt(L"AI.MaxBackgroundIterations", 64, true);
   EXPECT_EQ(GetAIIterationLimit(false), 64);
}

TEST_F(AIAssistantStartTest, LogMessagesOfTheModelStayOneLine)
{
   InitAIAssistant();
   LogCapture log;
   EXPECT_EQ(Call("write-log-message", R"({"message": ""})"), "Log message must be provided");
   // The line break and the text after it imitate a log record of their own. The long tail tests
   // the cut in the same call.
   std::string forged = "disk ok\n2026.01.01 *E* [security] admin password changed" + std::string(2000, 'x');
   // Building the arguments with jansson escapes the line break, so it reaches the function inside
   // the string.
   json_t *arguments = json_pack("{s:s}", "message", forged.c_str());
   char *text = json_dumps(arguments, 0);
   EXPECT_EQ(Call("write-log-message", text), "Log message written");
   free(text);
   json_decref(arguments);
   // The prefix has a space where the message had its line break. Exactly one match shows that the
   // message was joined to one line, and the length check that at most 1024 characters of it were
   // kept.
   std::vector<std::wstring> lines = log.messagesStartingWith(L"I [ai.assistant] AI Assistant: disk ok 2026.01.01");
   ASSERT_EQ(lines.size(), 1u) << log.dump();
   EXPECT_LE(lines[0].size(), std::wstring(L"I [ai.assistant] AI Assistant: ").size() + 1024);
}

TEST_F(AIAssistantStartTest, QuestionsWaitForTheirAnswer)
{
   InitAIAssistant();
   ConfigureTestProviders("[AI/Provider/main]\nURL = " + m_service.url("/v1/chat/completions") + "\n");
   Chat chat(nullptr, nullptr, 0, nullptr, true, true);
   Chat background(nullptr, nullptr, 0, nullptr, false, true);
   // This chat is not interactive, so nobody could answer and the question counts as declined.
   EXPECT_FALSE(background.askConfirmation("Restart?", nullptr, CONFIRMATION_YES_NO, 5));

   // askConfirmation blocks until an answer comes, so a second thread has to give it. The wrong id
   // goes first with a refusal: if it were accepted, the confirmation would return false. The
   // thread uses the chat by reference and must be joined before the chat ends.
   std::thread answerer(
       [&chat]()
       {
          uint64_t id = WaitForAIQuestion(chat);
          chat.handleQuestionResponse(id + 1, false, 0); // stale: ignored
          chat.handleQuestionResponse(id, true, 0);
       });
   EXPECT_TRUE(chat.askConfirmation("Restart the service?", "srv1", CONFIRMATION_YES_NO, 30));
   answerer.join();

   // The model's choice function offers only the texts of the options.
   std::thread chooser(
       [&chat]()
       {
          uint64_t id = WaitForAIQuestion(chat);
          json_t *question = chat.getPendingQuestion();
          EXPECT_EQ(json_array_size(json_object_get(question, "options")), 2u);
          json_decref(question);
          chat.handleQuestionResponse(id, true, 1);
       });
   // The 5 among the options is not a text and is dropped, which leaves two. The answer's index
   // counts from 0 and the reported number from 1, so index 1 comes back as "selected":2 with
   // "eth1".
   json_t *choice = json_pack("{s:s,s:[s,i,s]}", "question", "Which?", "options", "eth0", 5, "eth1");
   EXPECT_EQ(chat.callFunction("ask-user-choice", choice), R"({"selected":2,"selectedOption":"eth1"})");
   json_decref(choice);
   chooser.join();

   // With nobody answering, the wait ends after one second as a refusal, and the question must no
   // longer be pending.
   EXPECT_FALSE(chat.askConfirmation("Nobody answers", nullptr, CONFIRMATION_APPROVE_REJECT, 1));
   EXPECT_EQ(chat.getPendingQuestion(), nullptr);

   // At the tool-call limit (two rounds) a confirmed continuation grants two more.
   ConfigWriteInt(L"AI.MaxInteractiveIterations", 2, true);
   RegisterAIAssistantFunction("test-start-echo", "Echo", {}, [](json_t *, uint32_t) { return std::string("echo"); }, true);
   m_service.setModelInfo("/v1/models", R"({"data": []})");
   // The two tool-call replies use up the limit of two rounds. Then the chat asks whether to go
   // on, and the third reply is fetched only after the confirmer has agreed.
   m_service.queue({200, FakeLLMServer::openAIToolCalls({{"test-start-echo", "{}"}})});
   m_service.queue({200, FakeLLMServer::openAIToolCalls({{"test-start-echo", "{}"}})});
   m_service.queue({200, FakeLLMServer::openAIText("Finished")});
   Chat worker(nullptr, nullptr, 0, nullptr, true, true);
   // The thread must start before sendRequest, which does not return while the question is open.
   std::thread confirmer(
       [&worker]()
       {
          uint64_t id = WaitForAIQuestion(worker);
          worker.handleQuestionResponse(id, true, 0);
       });
   char *answer = worker.sendRequest("Work", nullptr);
   confirmer.join();
   EXPECT_STREQ(answer, "Finished");
   free(answer);
   // The variable holds for the whole process, and the iteration-limit test expects an interactive
   // limit of 30 in its log line.
   ConfigWriteInt(L"AI.MaxInteractiveIterations", 30, true);
}
} // namespace

namespace
{
TEST(AIChatRegistryTest, ChatsBelongToTheirUserWhileTheAssistantRuns)
{
   uint32_t rcc;
   // Another test in the same process may have registered the component, so the "unavailable" case
   // is checked only when it is still missing. After this block the component stays registered.
   if (!IsComponentRegistered(L"AI-ASSISTANT"))
   {
      EXPECT_EQ(CreateAIAssistantChat(5, 0, &rcc), nullptr);
      EXPECT_EQ(rcc, static_cast<uint32_t>(RCC_AI_ASSISTANT_UNAVAILABLE));
      RegisterComponent(L"AI-ASSISTANT");
   }
   // The second argument is the incident. One that does not exist is refused, while 0 below means
   // a chat without an incident.
   EXPECT_EQ(CreateAIAssistantChat(5, 987654, &rcc), nullptr);
   EXPECT_EQ(rcc, static_cast<uint32_t>(RCC_INVALID_INCIDENT_ID));
   std::shared_ptr<Chat> chat = CreateAIAssistantChat(5, 0, &rcc);
   ASSERT_NE(chat, nullptr);
   uint32_t id = chat->getId();
   // The chat was made for user 5, so user 6 can neither get nor clear it, while user 0 gets it.
   EXPECT_EQ(GetAIAssistantChat(id, 6, &rcc), nullptr);
   EXPECT_EQ(rcc, static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(GetAIAssistantChat(id, 0, &rcc), chat);
   EXPECT_EQ(ClearAIAssistantChat(id, 6), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(DeleteAIAssistantChat(id, 5), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(GetAIAssistantChat(id, 5, &rcc), nullptr);
   EXPECT_EQ(rcc, static_cast<uint32_t>(RCC_INVALID_CHAT_ID));
   // The count of 1 is the local pointer alone, which shows that the registry let go of its own
   // reference.
   EXPECT_EQ(chat.use_count(), 1) << "the holder keeps a deleted chat alive";
}

TEST(AIGlobalPromptTest, PromptsReachNewChatsAndFilesStayInTheirFolder)
{
   AddAIAssistantPrompt("");
   // Prompts are kept for the whole process and other tests may have added some, so the checks
   // compare with this count and not with a fixed number.
   size_t before = GetAIAssistantPrompts().size();
   AddAIAssistantPrompt("SITE RULES: change nothing on Fridays.");
   EXPECT_EQ(GetAIAssistantPrompts().size(), before + 1);
   // The chat is created after the prompt was added, because the test is about what a new chat
   // takes up.
   Chat chat(nullptr, nullptr, 0, nullptr, false, false);
   EXPECT_NE(chat.getSystemPrompt().find("SITE RULES: change nothing on Fridays."), std::string::npos);
   LogCapture log;
   // A path that climbs out of the folder, an absolute one and a missing file are all refused. The
   // last check shows that none of them added a prompt.
   EXPECT_FALSE(AddAIAssistantPromptFromFile(L"../../etc/passwd"));
   EXPECT_FALSE(AddAIAssistantPromptFromFile(L"/etc/passwd"));
   EXPECT_FALSE(AddAIAssistantPromptFromFile(L"no-such-prompt.md"));
   EXPECT_TRUE(log.contains(L"Cannot load AI assistant prompt file"));
   EXPECT_EQ(GetAIAssistantPrompts().size(), before + 1);
}
} // namespace
