// The shared world of the assistant's agent tests, made once per process.
#include "ai-agent-world.h"

#include <ovcore-ai-functions.h>
#include <ovcore-ai.h>
#include <ovcore-kernel-config.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>
#include <ovcore-ai-memory.h>

#include <ovconfig.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <jansson.h>

namespace
{
// Creates the user first and sets the rights in a second step, through the same JSON update that
// changes existing users. If creation fails the id stays 0 and the test is marked failed, but goes
// on.
uint32_t NewUser(const wchar_t *name, uint64_t rights)
{
   uint32_t id = 0;
   EXPECT_EQ(CreateNewUser(name, false, &id), static_cast<uint32_t>(RCC_SUCCESS));
   // The "I" format takes a json_int_t, so the 64-bit rights need the cast to be passed at full
   // width.
   json_t *update = json_pack("{s:I}", "systemRights", static_cast<json_int_t>(rights));
   json_t *before = nullptr;
   json_t *after = nullptr;
   EXPECT_EQ(ModifyUserDatabaseObjectFromJson(id, update, &before, &after), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(update);
   json_decref(before);
   json_decref(after);
   return id;
}
} // namespace

AIAgentWorld &GetAIAgentWorld()
{
   static AIAgentWorld *world = nullptr;
   if (world != nullptr)
      return *world;
   // The object is not deleted, so its service answers until the process ends, whatever the order
   // in which other statics are destroyed.
   world = new AIAgentWorld();
   EXPECT_TRUE(InitIdTable());
   EXPECT_TRUE(LoadUsers());
   world->plainUser = NewUser(L"agent-plain", SYSTEM_ACCESS_AI_ASSISTANT);
   world->manager = NewUser(L"agent-manager", SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_MANAGE_AI_MEMORY | SYSTEM_ACCESS_MANAGE_AI_TASKS);
   world->withoutRight = NewUser(L"agent-norights", 0);
   world->service.setModelInfo("/v1/models", R"({"data": []})");
   // The entry gives neither Type nor Slots, so it becomes an OpenAI provider on the "default"
   // slot. It must be loaded before InitAIAssistant, which refuses to start without a default
   // provider.
   std::string ini = "[AI/Provider/main]\nURL = " + world->service.url("/v1/chat/completions") + "\n";
   EXPECT_TRUE(g_serverConfig.loadConfigFromMemory(ini.c_str(), ini.size(), nullptr));
   EXPECT_TRUE(InitAIAssistant());
   return *world;
}

void QueueAIAnswers(std::initializer_list<const char *> answers)
{
   for (const char *answer : answers)
      GetAIAgentWorld().service.queue({200, FakeLLMServer::openAIText(answer)});
}

// Arguments that are null or do not parse reach the function as a null object. The caller keeps
// the JSON and releases it after the call.
std::string CallAIFunctionAs(const char *name, const char *arguments, uint32_t userId)
{
   std::shared_ptr<AssistantFunction> function = FindAIFunction(name);
   if (function == nullptr)
      return "(no function)";
   json_t *json = (arguments != nullptr) ? json_loads(arguments, 0, nullptr) : nullptr;
   std::string result = CallAIFunction(*function, name, json, userId);
   json_decref(json);
   return result;
}
