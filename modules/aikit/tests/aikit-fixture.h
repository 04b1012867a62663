// The AI tools module inside a test program: the built aikit.ovm loaded as
// the server loads it, the AI assistant started on the tests' own
// language-model service on 127.0.0.1 (FakeLLMServer: scripted replies in
// order, every request recorded), the alarm manager and its writer on the
// creation-script database (SQLite or the PostgreSQL test server), nodes of
// the object store and users with the system rights a test asks for.
//
// Use, in modules/aikit/tests/CMakeLists.txt:
//    ov_aikit_test(aikit-foo-tests foo-test.cpp)
// and in the test:
//    class FooTest : public AIKitTest {};
//    TEST_F(FooTest, X)
//    {
//       uint32_t user = NewUser();
//       std::shared_ptr<Node> node = AddNode(L"web-1");
//       node->setUserAccess(user, OBJECT_ACCESS_READ);
//       // A handler called directly with an argument table:
//       JsonDocument list = CallJson(F_AlarmList, R"({"object": "web-1"})", user);
//       // The real chat loop, the model scripted to call functions:
//       Conversation talk = Converse(user, {{"alarm-list", "{}"}}, "Done");
//       EXPECT_EQ(talk.answer, "Done");
//       EXPECT_EQ(talk.toolResults[0], Call(F_AlarmList, "{}", user));
//    }
// The module, the assistant and the alarm manager are set up once per
// process; objects, alarms and the service's script are reset after each
// test, and every user NewUser makes is new. The module reads its prompt
// files from a shared folder of the process's own, which holds the system
// prompt and every skill's prompt (SKILL_PROMPTS). A program built with
// AIKIT_PROMPTS_LEFT_OUT lacks "overview.md" and the "inventory" prompt and
// starts the assistant, with its own functions, before loading the module.
#pragma once

#include "core-db-environment.h"
#include "fake-llm-server.h"
#include "lookup-tree.h"
#include "temp-folder.h"

#include <ovcore-ai-chats.h>
#include <ovcore-ai-functions.h>
#include <ovcore-ai-guard.h>
#include <ovcore-ai.h>
#include <ovcore-datacoll.h>
#include <ovcore-events-alarms.h>
#include <ovcore-events-event.h>
#include <ovcore-events-templates.h>
#include <ovcore-events.h>
#include <ovcore-kernel-config.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-kernel-metadata.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-kernel-thread-pools.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct JsonRelease
{
   void operator()(json_t *value) const { json_decref(value); }
};
using JsonDocument = std::unique_ptr<json_t, JsonRelease>;

// What one conversation left: the final answer and, in call order, the
// function results the chat sent back to the model.
struct Conversation
{
   std::string answer;
   std::vector<std::string> toolResults;
};

// The skills the module registers, each with a prompt file of that name.
inline const std::vector<std::string> SKILL_PROMPTS = {"alarm-management", "data-collection", "event-processing",   "inventory",
                                                       "traffic-analysis", "maintenance",     "object-management",  "incident-analysis",
                                                       "log-analysis",     "device-backup",   "dashboard-building", "web-services"};
#ifdef AIKIT_PROMPTS_LEFT_OUT
inline const char LEFT_OUT_SKILL[] = "inventory";
#else
inline const char LEFT_OUT_SKILL[] = "";
#endif

// Set up once per process; its threads stop before the database goes.
class World : public testing::Environment
{
 public:
   World() : m_shared("aikit-shared")
   {
      writePrompts();
      EXPECT_TRUE(InitIdTable());
      // As the server does before anything reads metadata: a reader then
      // takes no second connection from the pool.
      EXPECT_TRUE(LoadMetaDataCache());
      EXPECT_TRUE(LoadUsers());
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 4);
      StartDBWriter();
      EXPECT_TRUE(InitAlarmManager());
      StartAlarmManagerThreads();

      Service().setModelInfo("/v1/models", R"({"data": []})");
      std::string ini = "[AI/Provider/main]\nURL = " + Service().url("/v1/chat/completions") + "\n";
      EXPECT_TRUE(g_serverConfig.loadConfigFromMemory(ini.c_str(), ini.size(), nullptr));
      g_moduleLoadList.clear();
      g_moduleLoadList.add(L"" AIKIT_MODULE);
#ifdef AIKIT_PROMPTS_LEFT_OUT
      EXPECT_TRUE(InitAIAssistant());
      EXPECT_TRUE(LoadServerModules());
#else
      EXPECT_TRUE(LoadServerModules());
      EXPECT_TRUE(InitAIAssistant());
#endif
      // The guard would ask the service too and take the scripted replies.
      SetPromptInjectionGuardEnabled(false);
   }
   void TearDown() override
   {
      ShutdownAlarmManager();
      StopDBWriter();
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
   }

   static FakeLLMServer &Service()
   {
      static FakeLLMServer *service = new FakeLLMServer();
      return *service;
   }

 private:
   TempFolder m_shared;

   void writePrompts()
   {
      std::filesystem::create_directories(m_shared.file("prompts"));
      std::filesystem::create_directories(m_shared.file("skills"));
#ifndef AIKIT_PROMPTS_LEFT_OUT
      std::ofstream(m_shared.file("prompts/overview.md")) << "You look after a monitored network.";
#endif
      for (const std::string &skill : SKILL_PROMPTS)
         if (skill != LEFT_OUT_SKILL)
            std::ofstream(m_shared.file("skills/" + skill + ".md")) << "Prompt of the " << skill << " skill.";
      setenv("ORVANE_SHAREDIR", m_shared.path().c_str(), 1);
   }
};

class AIKitTest : public testing::Test
{
 protected:
   static constexpr uint32_t EVENT_CODE = 100640;

   static void SetUpTestSuite()
   {
      static bool started = false;
      if (!started)
      {
         started = true;
         // Torn down before the database environment, which was added first.
         testing::AddGlobalTestEnvironment(new World());
      }
   }

   // The object store's reset after each test leaves the per-object layout
   // of collected values; every test starts in the single-table one.
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override
   {
      for (const std::unique_ptr<Alarm> &alarm : GetAlarms(0, false))
         DeleteAlarm(alarm->getAlarmId(), false);
      ResetObjectStore();
      Service().clear();
   }

   static FakeLLMServer &Service() { return World::Service(); }

   // A new user holding exactly these system rights.
   static uint32_t NewUser(uint64_t systemRights = SYSTEM_ACCESS_AI_ASSISTANT)
   {
      static int sequence = 0;
      uint32_t id = 0;
      std::wstring login = L"aikit-user-" + std::to_wstring(++sequence);
      EXPECT_EQ(CreateNewUser(login.c_str(), false, &id), static_cast<uint32_t>(RCC_SUCCESS));
      SetSystemRights(id, systemRights);
      return id;
   }
   // The user's or group's own system rights become these.
   static void SetSystemRights(uint32_t id, uint64_t systemRights)
   {
      json_t *change = json_pack("{s:I}", "systemRights", static_cast<json_int_t>(systemRights));
      json_t *oldValue = nullptr, *newValue = nullptr;
      EXPECT_EQ(ModifyUserDatabaseObjectFromJson(id, change, &oldValue, &newValue), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(change);
      json_decref(oldValue);
      json_decref(newValue);
   }

   static std::shared_ptr<Node> AddNode(const wchar_t *name)
   {
      static int sequence = 0;
      std::wstring address = L"10.64.0." + std::to_wstring(++sequence % 250 + 1);
      return Insert(std::make_shared<Node>(name, Address(address.c_str()), 0));
   }

   // An outstanding alarm on the object, raised from an event of the test's
   // own, in the categories given.
   uint32_t Raise(const NetObj &source, const std::vector<uint32_t> &categories = {}, int severity = 2,
                  const wchar_t *message = L"disk full")
   {
      json_t *definition = json_pack("{s:s,s:i}", "name", "AIKIT_TEST", "severity", severity);
      EventTemplate eventTemplate(EVENT_CODE, definition);
      json_decref(definition);
      Event event;
      event.initFromTemplate(eventTemplate, m_nextEventId++);
      event.setSource(source.getId());
      return CreateNewAlarm(uuid::generate(), L"rule", message, nullptr, nullptr, severity, 0, 0, 0, nullptr, &event, 0, categories, false,
                            false);
   }

   static std::unique_ptr<Alarm> Active(uint32_t alarmId) { return std::unique_ptr<Alarm>(FindAlarmById(alarmId)); }

   // The handler's answer to the arguments given as JSON text (null for
   // none).
   template <typename Handler> static std::string Call(Handler handler, const char *arguments, uint32_t userId)
   {
      json_t *json = (arguments != nullptr) ? json_loads(arguments, 0, nullptr) : nullptr;
      EXPECT_TRUE((arguments == nullptr) || (json != nullptr)) << arguments;
      std::string result = handler(json, userId);
      json_decref(json);
      return result;
   }
   // The same answer parsed; null when it is no JSON.
   template <typename Handler> static JsonDocument CallJson(Handler handler, const char *arguments, uint32_t userId)
   {
      return Parse(Call(handler, arguments, userId));
   }
   static JsonDocument Parse(const std::string &text) { return JsonDocument(json_loads(text.c_str(), JSON_DECODE_ANY, nullptr)); }
   static std::string Text(json_t *object, const char *member)
   {
      const char *text = json_string_value(json_object_get(object, member));
      return (text != nullptr) ? text : "<none>";
   }

   // An interactive chat of the user in which the model calls each function
   // in turn, one per reply, then answers. The results are read from the
   // request that followed each call.
   static Conversation Converse(uint32_t userId, const std::vector<std::pair<std::string, std::string>> &calls, const char *answer)
   {
      Service().clear();
      for (const auto &call : calls)
         Service().queue({200, FakeLLMServer::openAIToolCalls({call})});
      Service().queue({200, FakeLLMServer::openAIText(answer)});
      Conversation conversation;
      {
         Chat chat(nullptr, nullptr, userId, nullptr, true, true);
         char *text = chat.sendRequest("Look after the alarms", nullptr);
         conversation.answer = (text != nullptr) ? text : "(null)";
         free(text);
      }
      for (const FakeLLMRequest &request : Service().requests())
      {
         if (request.path != "/v1/chat/completions")
            continue;
         JsonDocument body = Parse(request.body);
         json_t *messages = json_object_get(body.get(), "messages");
         json_t *last = json_array_get(messages, json_array_size(messages) - 1);
         if (Text(last, "role") == "tool")
            conversation.toolResults.push_back(Text(last, "content"));
      }
      return conversation;
   }

 private:
   uint64_t m_nextEventId = 9000;
};
