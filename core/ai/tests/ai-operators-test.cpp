// The AI operator store's request rules, through its JSON functions: each
// member refused for its type or range with nothing changed, intervals
// raised or refused, names and instructions cut (instructions never inside
// a UTF-8 character), operators enabled unless the request says otherwise,
// the instruction history kept to its depth without repeats, and the texts
// that scripts read, as a request and a run left them; who may name which
// owner; operators and histories read back from their rows on SQLite and
// PostgreSQL, and no row left by an operator deleted during its run.
#include "fake-llm-server.h"
#include "ai-operator-instance.h"
#include "core-db-environment.h"
#include "ai-operator-owner.h"

#include <ovcore-ai-console.h>
#include <ovcore-ai-operators.h>
#include <ovcore-ai.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <ovcore-kernel-configvars.h>
#include <ovsrvconsole.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace
{
// Each operator takes 30 field ids in the list message, its own id at offset 0 and the others at
// the offsets below. The second operator starts at VID_LIST_BASE + 30.
constexpr uint32_t OPERATOR_STRIDE = 30;
constexpr uint32_t NAME = 1, ENABLED = 4, MIN_INTERVAL = 8, MAX_INTERVAL = 9, BUDGET = 10, NEXT_EXECUTION = 19, INSTRUCTIONS = 25;

// Tests drive the store through JSON requests and check the outcome in three places: the list
// message a client would receive, the live instance, and the table rows. Operators are not removed
// between tests, so the helpers look up rows and list entries by id and never rely on a total.
class AIOperatorStoreTest : public testing::Test
{
 protected:
   static inline uint32_t s_owner = 0;
   static inline uint32_t s_account = 0; // "ai-operator"

   static void SetUpTestSuite()
   {
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
      CreateAIOperatorOwner(L"aistore-owner", &s_owner);
      CreateAIOperatorOwner(L"ai-operator", &s_account);
   }
   static void TearDownTestSuite() { ShutdownUsers(); }

   // An id of 0 creates an operator, any other id changes that one. Both go out in the name of
   // s_owner, and the result code is returned unchecked, so that refusals can be tested.
   static uint32_t Request(const std::string &text, uint32_t id = 0)
   {
      json_error_t error;
      json_t *request = json_loads(text.c_str(), 0, &error);
      EXPECT_NE(request, nullptr) << text;
      uint32_t rcc = (id == 0) ? CreateAIOperatorInstance(request, s_owner, nullptr) : ModifyAIOperatorInstance(id, request, s_owner);
      json_decref(request);
      return rcc;
   }

   // The members text begins with a comma, as it follows the name. It may hold a "name" of its
   // own: Jansson keeps the later of two equal members by default, which the console test uses.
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
      // Fills the list of all operators and searches it by id. The message is returned together
      // with the base, because offsets from that base have meaning only in this message. If the id
      // is missing the test fails, but a message still comes back, so callers need no null check.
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
      // This form of the getter returns an allocated string, so it is copied first and then freed
      // here.
      MemFree(text);
      return result;
   }
   static uint32_t Number(uint32_t id, uint32_t field)
   {
      uint32_t base = 0;
      // Flags can be read this way too, false coming back as 0.
      return Listed(id, &base)->getFieldAsUInt32(base + field);
   }

   static uint32_t HistoryCount(uint32_t id)
   {
      OVCPMessage message;
      EXPECT_EQ(FillAIOperatorInstructionsHistoryMessage(id, &message), static_cast<uint32_t>(RCC_SUCCESS));
      return message.getFieldAsUInt32(VID_NUM_ELEMENTS);
   }
};

// Each refused row must leave the field at its earlier value. The rows with a budget of 7 pair a
// valid change with an invalid one: if members were applied as they were read, the budget would
// end at 7 instead of 100.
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
      // A new operator for each row, so an accepted change cannot colour the next row.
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
   // The first run is set to the creation time, which lies between the two readings of the clock.
   EXPECT_GE(listed->getFieldAsInt64(base + NEXT_EXECUTION), before);
   EXPECT_LE(listed->getFieldAsInt64(base + NEXT_EXECUTION), time(nullptr));

   uint32_t disabled = NewOperator(R"(, "enabled": false)");
   EXPECT_EQ(Number(disabled, ENABLED), 0u);
   // Created disabled, the operator gets no first run at all. One that is disabled later keeps its
   // stored time, as the console test shows.
   EXPECT_EQ(Number(disabled, NEXT_EXECUTION), 0u);
}

TEST_F(AIOperatorStoreTest, InstructionHistoryKeepsItsDepthAndNoRepeat)
{
   uint32_t id = NewOperator();
   for (int i = 1; i <= 22; i++)
      ASSERT_EQ(Request("{\"instructions\": \"step " + std::to_string(i) + "\"}", id), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(HistoryCount(id), 20u);
   // Sending the current text again succeeds but adds no entry. The count alone cannot show this,
   // as it is already at its limit of 20; the newest entry does, since a repeat would have put
   // "step 22" above "step 21".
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
   std::shared_ptr<AIOperatorInstance> instance = GetAIOperatorInstance(id);
   ASSERT_NE(instance, nullptr);

   const struct
   {
      const char *text;
      // A std::function can hold both kinds of reader: getters that return a UTF-8 string are
      // named directly, and those that return wide text are wrapped in a lambda that converts it.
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

   // One reset clears the memento, the watch list and the focus together, and it works on the live
   // object, so the pointer taken earlier sees it.
   ASSERT_EQ(ResetAIOperatorInstanceMemento(id), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(instance->getMemento(), "");
   EXPECT_EQ(instance->getWatchList(), "");
   EXPECT_TRUE(instance->getCurrentFocus().isEmpty());
}

// Takes over the reference it is given and releases it, so a value must not be used after being
// passed in. Keys are sorted, so two objects compare equal whatever order their members were added
// in.
std::string Json(json_t *value)
{
   std::string text = SortedJsonText(value);
   json_decref(value);
   return text;
}

int64_t RowCount(const std::wstring &table, uint32_t id)
{
   // The operators' own table is keyed by id, the tables that refer to an operator by instance_id.
   const wchar_t *column = (table == L"ai_operator_instances") ? L"id" : L"instance_id";
   return std::stoll(QueryValue((L"SELECT count(*) FROM " + table + L" WHERE " + column + L"=" + std::to_wstring(id)).c_str()));
}

// Each row is tried as a creation and as a change of an existing operator, and both must answer
// alike. A requester without the right to manage users may name only itself, or the shared account
// while that holds no right the requester lacks. A user manager may name others, but still no
// group, system account, disabled user or user without the AI right.
TEST_F(AIOperatorStoreTest, OwnersAreNamedOnlyWithinTheRequestersRights)
{
   uint32_t admin = 0, other = 0, disabled = 0, plain = 0;
   CreateAIOperatorOwner(L"aistore-plain", &plain, 0);
   CreateAIOperatorOwner(L"aistore-admin", &admin, SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_MANAGE_USERS);
   CreateAIOperatorOwner(L"aistore-other", &other);
   CreateAIOperatorOwner(L"aistore-disabled", &disabled);
   ModifyTestUser(disabled, json_pack("{s:{s:b}}", "flags", "disabled", true));

   const struct
   {
      const char *what;
      uint32_t owner;
      uint32_t requester;
      uint64_t accountRights; // of "ai-operator"
      uint32_t rcc;
   } cases[] = {
       {"self", s_owner, s_owner, SYSTEM_ACCESS_AI_ASSISTANT, RCC_SUCCESS},
       {"account within the rights", s_account, s_owner, SYSTEM_ACCESS_AI_ASSISTANT, RCC_SUCCESS},
       {"account beyond the rights", s_account, s_owner, SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_SERVER_CONFIG, RCC_ACCESS_DENIED},
       {"account beyond, by a user manager", s_account, admin, SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_SERVER_CONFIG, RCC_SUCCESS},
       {"another user", other, s_owner, SYSTEM_ACCESS_AI_ASSISTANT, RCC_ACCESS_DENIED},
       {"another user, by a user manager", other, admin, SYSTEM_ACCESS_AI_ASSISTANT, RCC_SUCCESS},
       {"a group", 0x40000001, admin, SYSTEM_ACCESS_AI_ASSISTANT, RCC_INVALID_USER_ID},
       {"the system account", 0, admin, SYSTEM_ACCESS_AI_ASSISTANT, RCC_INVALID_USER_ID},
       {"a disabled user", disabled, admin, SYSTEM_ACCESS_AI_ASSISTANT, RCC_ACCOUNT_DISABLED},
       {"a user without the AI right", plain, admin, SYSTEM_ACCESS_AI_ASSISTANT, RCC_INVALID_USER_ID},
   };
   for (const auto &c : cases)
   {
      // Set for every row because all rows share the one account, and its rights decide two of the
      // outcomes.
      SetTestUserRights(s_account, c.accountRights);
      json_t *request = json_pack("{s:s,s:I}", "name", "owned", "ownerUserId", static_cast<json_int_t>(c.owner));
      EXPECT_EQ(CreateAIOperatorInstance(request, c.requester, nullptr), c.rcc) << c.what;
      uint32_t id = NewOperator();
      EXPECT_EQ(ModifyAIOperatorInstance(id, request, c.requester), c.rcc) << c.what << " (change)";
      json_decref(request);
   }
   // Puts the account back within s_owner's rights; otherwise the request below, which leaves the
   // owner to default to it, could be refused.
   SetTestUserRights(s_account, SYSTEM_ACCESS_AI_ASSISTANT);

   // Without "ownerUserId" the account owns the operator.
   uint32_t id = 0;
   json_t *request = json_pack("{s:s}", "name", "default owner");
   ASSERT_EQ(CreateAIOperatorInstance(request, s_owner, &id), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(request);
   EXPECT_EQ(GetAIOperatorInstance(id)->getOwnerUserId(), s_account);
}

TEST_F(AIOperatorStoreTest, OperatorsAreReadBackFromTheirRowsAsTheyWereLeft)
{
   uint32_t id = NewOperator(R"(, "description": "Core \u00e9", "scopeFilter": "core", "modelSlot": "analysis", "personaPrompt": "Be brief",
                               "minInterval": 120, "maxInterval": 900, "dailyTokenBudget": 5000, "observationRetentionDays": 7,
                               "observationMaxRecords": 50, "instructionsLocked": true, "instructions": "watch disks")");
   SetTestLLMAnswer(R"({"current_focus": "srv1", "watch_list": ["srv1"], "memento": {"seen": 2}, "explanation": "quiet"})");
   ASSERT_TRUE(ExecuteAIOperatorIteration(id));
   SetTestLLMAnswer(nullptr);
   auto before = GetAIOperatorInstance(id);
   // Taken before the reload, as the state that the rows have to reproduce.
   json_t *expected = before->toJson();
   // Only memory holds the explanation and the failure count.
   json_object_set_new(expected, "lastExplanation", json_null());

   // Builds the store anew from the tables. The earlier instance is still held by "before", so its
   // address cannot be used again and the pointer comparison proves that a new object was loaded.
   InitAIOperators();
   auto after = GetAIOperatorInstance(id);
   ASSERT_NE(after, nullptr);
   EXPECT_NE(after, before);
   EXPECT_EQ(Json(after->toJson()), Json(expected));
   // The highest id given out is kept in the configuration, so the next operator gets a larger one
   // even after a reload.
   EXPECT_GE(static_cast<uint32_t>(ConfigReadInt(L"AIOperator.LastInstanceId", 0)), id);
   EXPECT_GT(NewOperator(), id); // ids are not reused after a reload
}

int64_t After2038()
{
   // Larger than 2147483647, the last second a signed 32-bit time can hold, so a column or
   // conversion of that width would change it.
   return INT64_C(2200000000);
}

TEST_F(AIOperatorStoreTest, TimesPast2038AreReadBackAsTheyWereLeft)
{
   // Set before the operator is created, so that its creation, change, run and history times all
   // lie past the limit.
   SetAIOperatorClock(After2038);
   uint32_t id = NewOperator(R"(, "instructions": "first")");
   ASSERT_EQ(Request(R"({"instructions": "second"})", id), static_cast<uint32_t>(RCC_SUCCESS));
   SetTestLLMAnswer(R"({"explanation": "quiet"})");
   ASSERT_TRUE(ExecuteAIOperatorIteration(id));
   SetTestLLMAnswer(nullptr);
   auto before = GetAIOperatorInstance(id);
   json_t *expected = before->toJson();
   json_object_set_new(expected, "lastExplanation", json_null());
   json_t *history = GetAIOperatorInstructionsHistoryAsJson(id);

   InitAIOperators();
   SetAIOperatorClock(nullptr);
   EXPECT_EQ(Json(GetAIOperatorInstance(id)->toJson()), Json(expected));
   EXPECT_EQ(Json(GetAIOperatorInstructionsHistoryAsJson(id)), Json(history));
   std::wstring row = L" FROM ai_operator_instances WHERE id=" + std::to_wstring(id);
   for (const wchar_t *column : {L"created", L"modified", L"last_execution_time"})
      EXPECT_EQ(QueryValue((L"SELECT " + std::wstring(column) + row).c_str()), L"2200000000") << column;
   // Not an exact match, because the next run is set one interval after the clock.
   EXPECT_GT(std::stoll(QueryValue((L"SELECT next_execution_time" + row).c_str())), After2038());
}

TEST_F(AIOperatorStoreTest, HistoryRowsKeepEveryReplacedTextWithoutDepthAndResetAddsOne)
{
   // A depth of 0 means that no entry is dropped. The 25 changes then give 25 rows, the first of
   // them for the empty text that "step 1" replaced.
   ConfigWriteInt(L"AIOperator.Instructions.HistoryDepth", 0, true);
   uint32_t id = NewOperator();
   for (int i = 1; i <= 25; i++)
      ASSERT_EQ(Request("{\"instructions\": \"step " + std::to_string(i) + "\"}", id), static_cast<uint32_t>(RCC_SUCCESS));
   ConfigWriteInt(L"AIOperator.Instructions.HistoryDepth", 20, true);
   // Lowering the depth does not trim by itself: all 25 rows remain until the next entry is
   // written.
   EXPECT_EQ(RowCount(L"ai_operator_instr_history", id), 25);

   ASSERT_EQ(ResetAIOperatorInstanceMemento(id), static_cast<uint32_t>(RCC_SUCCESS));
   // The reset stores the replaced "step 25" as the newest entry and cuts the rows to the depth
   // now in force: 25 + 1 becomes 20.
   EXPECT_EQ(RowCount(L"ai_operator_instr_history", id), 20);
   json_t *history = GetAIOperatorInstructionsHistoryAsJson(id);
   ASSERT_EQ(json_array_size(history), 20u);
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(history, 0), "previousText")), "step 25");
   EXPECT_TRUE(json_is_string(json_object_get(json_array_get(history, 0), "timestamp")));
   json_decref(history);
   EXPECT_EQ(GetAIOperatorInstructionsHistoryAsJson(0x7FFFFFF0), nullptr);
   EXPECT_EQ(GetAIOperatorInstance(id)->getIteration(), 0u);
}

// The delayed answer keeps the run waiting while the operator is deleted from this thread. When
// the answer arrives its new instructions must not be saved, or they would bring back rows for an
// operator that no longer exists.
TEST_F(AIOperatorStoreTest, AnOperatorDeletedDuringItsRunLeavesNoRows)
{
   uint32_t id = NewOperator(R"(, "instructions": "first")");
   auto instance = GetAIOperatorInstance(id);
   SetTestLLMAnswer(R"({"instructions": "written after the deletion", "explanation": "done"})", 500);
   std::thread run([id] { ExecuteAIOperatorIteration(id); });
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
   // Deleting before the run has begun would test nothing, so wait for the executing flag. The
   // shared pointer keeps the instance valid for this and through the deletion.
   while (!instance->isExecuting() && (std::chrono::steady_clock::now() < deadline))
      std::this_thread::yield();
   EXPECT_EQ(DeleteAIOperatorInstance(id), static_cast<uint32_t>(RCC_SUCCESS));
   // Joined before the answer is withdrawn and the rows are counted, as the run could otherwise
   // still be reading the one or writing the others.
   run.join();
   SetTestLLMAnswer(nullptr);

   for (const wchar_t *table : {L"ai_operator_instances", L"ai_operator_instr_history"})
      EXPECT_EQ(RowCount(table, id), 0) << table;
   EXPECT_EQ(DeleteAIOperatorInstance(id), static_cast<uint32_t>(RCC_NO_SUCH_AI_INSTANCE));
   EXPECT_EQ(SetAIOperatorInstanceEnabled(id, true), static_cast<uint32_t>(RCC_NO_SUCH_AI_INSTANCE));
}

// Gathers what a console command prints into a string, so that the output can be searched.
class TextConsole : public ServerConsole
{
 public:
   TextConsole() : ServerConsole(true) {}
   void write(const wchar_t *text) override { output += text; }
   std::wstring output;
};

TEST_F(AIOperatorStoreTest, ConsoleShowsNoNextRunForADisabledOperator)
{
   uint32_t id = NewOperator(R"(, "name": "console-disabled")");
   ASSERT_EQ(SetAIOperatorInstanceEnabled(id, false), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_NE(GetAIOperatorInstance(id)->getNextExecutionTime(), 0); // stored from its creation
   TextConsole console;
   ShowAIOperators(&console);
   size_t line = console.output.find(L"console-disabled");
   ASSERT_NE(line, std::wstring::npos);
   // Cuts the table row from the name up to the end of its line, so that cells of other operators
   // left by earlier tests cannot satisfy the check.
   std::wstring row = console.output.substr(line, console.output.find(L'\n', line) - line);
   // The last two cells are the previous and the next run. The second reads "never" although a
   // time is stored, because the display goes by the operator being disabled.
   EXPECT_NE(row.find(L"| no       | idle      | never                | never                |"), std::wstring::npos) << row;
}
} // namespace
