// The AI operator store's request rules, through its JSON functions: each
// member refused for its type or range with nothing changed, intervals
// raised or refused, names and instructions cut (instructions never inside
// a UTF-8 character), operators enabled unless the request says otherwise,
// the instruction history kept to its depth without repeats, and the texts
// that scripts read, as a request and a run left them.
#include "fake-llm-server.h"
#include "ai-operator-instance.h"
#include "core-db-environment.h"
#include "ai-operator-owner.h"

#include <ovcore-ai-operators.h>
#include <ovcore-ai.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
constexpr uint32_t OPERATOR_STRIDE = 30;
constexpr uint32_t NAME = 1, ENABLED = 4, MIN_INTERVAL = 8, MAX_INTERVAL = 9, BUDGET = 10, NEXT_EXECUTION = 19, INSTRUCTIONS = 25;

class AIOperatorStoreTest : public testing::Test
{
 protected:
   static inline uint32_t s_owner = 0;

   static void SetUpTestSuite()
   {
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
      CreateAIOperatorOwner(L"aistore-owner", &s_owner);
   }
   static void TearDownTestSuite() { ShutdownUsers(); }

   static uint32_t Request(const std::string &text, uint32_t id = 0)
   {
      json_error_t error;
      json_t *request = json_loads(text.c_str(), 0, &error);
      EXPECT_NE(request, nullptr) << text;
      uint32_t rcc = (id == 0) ? CreateAIOperatorInstance(request, s_owner, nullptr) : ModifyAIOperatorInstance(id, request, s_owner);
      json_decref(request);
      return rcc;
   }

   static uint32_t NewOperator(const std::string &members = "")
   {
      json_t *request = json_loads(("{\"name\": \"store\"" + members + "}").c_str(), 0, nullptr);
      json_object_set_new(request, "ownerUserId", json_integer(s_owner));
      uint32_t id = 0;
      EXPECT_EQ(CreateAIOperatorInstance(request, s_owner, &id), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(request);
      return id;
   }

   // The list's fields of the operator from its base.
   static std::unique_ptr<OVCPMessage> Listed(uint32_t id, uint32_t *base)
   {
      auto message = std::make_unique<OVCPMessage>();
      FillAIOperatorListMessage(message.get());
      for (uint32_t i = 0; i < message->getFieldAsUInt32(VID_NUM_ELEMENTS); i++)
      {
         *base = VID_LIST_BASE + OPERATOR_STRIDE * i;
         if (message->getFieldAsUInt32(*base) == id)
            return message;
      }
      ADD_FAILURE() << "operator " << id << " not listed";
      return message;
   }

   static std::string Text(uint32_t id, uint32_t field)
   {
      uint32_t base = 0;
      auto message = Listed(id, &base);
      char *text = message->getFieldAsUtf8String(base + field);
      std::string result = (text != nullptr) ? text : "";
      MemFree(text);
      return result;
   }
   static uint32_t Number(uint32_t id, uint32_t field)
   {
      uint32_t base = 0;
      return Listed(id, &base)->getFieldAsUInt32(base + field);
   }

   static uint32_t HistoryCount(uint32_t id)
   {
      OVCPMessage message;
      EXPECT_EQ(FillAIOperatorInstructionsHistoryMessage(id, &message), static_cast<uint32_t>(RCC_SUCCESS));
      return message.getFieldAsUInt32(VID_NUM_ELEMENTS);
   }
};

TEST_F(AIOperatorStoreTest, ChangesAreValidatedWholeBeforeAnyIsApplied)
{
   struct Case
   {
      const char *request;
      uint32_t rcc;
      uint32_t field;
      uint32_t expected; // the field's number after the request
   } cases[] = {
       {R"({"minInterval": 30})", RCC_SUCCESS, MIN_INTERVAL, 60},
       {R"({"minInterval": 600, "maxInterval": 300})", RCC_INVALID_ARGUMENT, MIN_INTERVAL, 300},
       {R"({"maxInterval": 60})", RCC_INVALID_ARGUMENT, MAX_INTERVAL, 3600},
       {R"({"dailyTokenBudget": -1})", RCC_INVALID_ARGUMENT, BUDGET, 100},
       {R"({"dailyTokenBudget": 3000000000})", RCC_INVALID_ARGUMENT, BUDGET, 100},
       {R"({"dailyTokenBudget": null})", RCC_SUCCESS, BUDGET, 0},
       {R"({"dailyTokenBudget": 7, "enabled": "yes"})", RCC_INVALID_ARGUMENT, BUDGET, 100},
       {R"({"dailyTokenBudget": 7, "description": 5})", RCC_INVALID_ARGUMENT, BUDGET, 100},
       {R"({"dailyTokenBudget": 7, "name": ""})", RCC_INVALID_ARGUMENT, BUDGET, 100},
       {R"({"dailyTokenBudget": 7, "ownerUserId": "me"})", RCC_INVALID_ARGUMENT, BUDGET, 100},
       {R"({"dailyTokenBudget": 7, "ownerUserId": 1073741824})", RCC_ACCESS_DENIED, BUDGET, 100}, // permission comes first
   };
   for (const Case &c : cases)
   {
      uint32_t id = NewOperator(R"(, "dailyTokenBudget": 100)");
      EXPECT_EQ(Request(c.request, id), c.rcc) << c.request;
      EXPECT_EQ(Number(id, c.field), c.expected) << c.request;
   }
}

TEST_F(AIOperatorStoreTest, NamesAndInstructionsAreCutWithoutSplittingACharacter)
{
   EXPECT_EQ(Request(R"({"name": ""})"), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
   EXPECT_EQ(Request(R"({"description": "no name"})"), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));

   uint32_t id = NewOperator();
   std::string longName(100, 'n');
   ASSERT_EQ(Request("{\"name\": \"" + longName + "\"}", id), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(Text(id, NAME), std::string(63, 'n'));

   // Byte 8192 continues the two-byte character that starts at 8191.
   std::string instructions = std::string(8191, 'a') + "\xC3\xA9" + std::string(807, 'b');
   ASSERT_EQ(Request("{\"instructions\": \"" + instructions + "\"}", id), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(Text(id, INSTRUCTIONS), std::string(8191, 'a'));
}

TEST_F(AIOperatorStoreTest, NewOperatorsRunAtOnceUnlessCreatedDisabled)
{
   time_t before = time(nullptr);
   uint32_t enabled = NewOperator();
   uint32_t base = 0;
   auto listed = Listed(enabled, &base);
   EXPECT_TRUE(listed->getFieldAsBoolean(base + ENABLED));
   EXPECT_GE(listed->getFieldAsInt64(base + NEXT_EXECUTION), before);
   EXPECT_LE(listed->getFieldAsInt64(base + NEXT_EXECUTION), time(nullptr));

   uint32_t disabled = NewOperator(R"(, "enabled": false)");
   EXPECT_EQ(Number(disabled, ENABLED), 0u);
   EXPECT_EQ(Number(disabled, NEXT_EXECUTION), 0u);
}

TEST_F(AIOperatorStoreTest, InstructionHistoryKeepsItsDepthAndNoRepeat)
{
   uint32_t id = NewOperator();
   for (int i = 1; i <= 22; i++)
      ASSERT_EQ(Request("{\"instructions\": \"step " + std::to_string(i) + "\"}", id), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(HistoryCount(id), 20u);
   ASSERT_EQ(Request(R"({"instructions": "step 22"})", id), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(HistoryCount(id), 20u);

   OVCPMessage history;
   FillAIOperatorInstructionsHistoryMessage(id, &history);
   char text[32];
   EXPECT_STREQ(history.getFieldAsUtf8String(VID_LIST_BASE + 3, text, sizeof(text)), "step 21"); // newest first
   EXPECT_EQ(FillAIOperatorInstructionsHistoryMessage(0x7FFFFFF0, &history), static_cast<uint32_t>(RCC_NO_SUCH_AI_INSTANCE));
}

TEST_F(AIOperatorStoreTest, ScriptsReadEachTextAsTheRequestAndTheLastRunLeftIt)
{
   uint32_t id = NewOperator(R"(, "description": "Watches the core \u00e9", "scopeFilter": "return $object->type == 2;",
                               "modelSlot": "analysis", "personaPrompt": "Be brief")");
   SetTestLLMAnswer(R"({"current_focus": "disk on srv1", "watch_list": "srv1,srv2", "memento": "seen 2",
                                  "explanation": "All quiet"})");
   ASSERT_TRUE(ExecuteAIOperatorIteration(id));
   SetTestLLMAnswer(nullptr);
   std::shared_ptr<AIOperatorInstance> instance = FindAIOperatorInstance(id);
   ASSERT_NE(instance, nullptr);

   const struct
   {
      const char *text;
      std::function<std::string(const AIOperatorInstance &)> read;
   } cases[] = {
       {"Watches the core \xC3\xA9", [](const AIOperatorInstance &o) { return AIUtf8Text(o.getDescription().cstr()); }},
       {"return $object->type == 2;", &AIOperatorInstance::getScopeFilter},
       {"analysis", &AIOperatorInstance::getModelSlot},
       {"Be brief", &AIOperatorInstance::getPersonaPrompt},
       {"disk on srv1", [](const AIOperatorInstance &o) { return AIUtf8Text(o.getCurrentFocus().cstr()); }},
       {"srv1,srv2", &AIOperatorInstance::getWatchList},
       {"seen 2", &AIOperatorInstance::getMemento},
       {"All quiet", [](const AIOperatorInstance &o) { return AIUtf8Text(o.getLastExplanation().cstr()); }},
   };
   for (const auto &c : cases)
      EXPECT_EQ(c.read(*instance), c.text);

   ASSERT_EQ(ResetAIOperatorInstanceMemento(id), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(instance->getMemento(), "");
   EXPECT_EQ(instance->getWatchList(), "");
   EXPECT_TRUE(instance->getCurrentFocus().isEmpty());
}
} // namespace
