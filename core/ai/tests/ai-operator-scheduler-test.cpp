// The AI operators' scheduler and iterations against the tests' language-
// model service, on a clock of the tests' own: iteration reports applied
// within the interval bounds or counted as failures, the model's function
// calls run for the operator with their tokens counted, the daily token
// budget, three failures that disable an operator and raise event 174,
// interrupts held by the cooldown and by "AIOperator.Enabled", and the
// execution log with its counter above the table's largest record.
#include "ai-agent-world.h"
#include "ai-operator-instance.h"
#include "ai-operator-owner.h"
#include "core-db-environment.h"
#include "wait-for-events.h"

#include <ovcore-ai-operators.h>
#include <ovcore-ai.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-templates.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects.h>

#include <ovrcc.h>
#include <ovtext.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{
// Atomic because the test thread moves it while an iteration may still be running on the
// operators' pool and reading it through TestNow, as when the clock jumps past the cooldown during
// a slow answer. It holds whole seconds since the epoch and stands still until a test changes it,
// so expected times can be compared exactly.
std::atomic<int64_t> s_now{0};

int64_t TestNow()
{
   return s_now.load();
}

// Fixture shared by tests that work on process-wide state: the operator store, the fake model
// service, the log tables, the event queue and the clock. SetUp resets these. A test then queues
// model answers, runs an iteration directly or through Pass, and reads the result from the
// instance, the tables, the recorded requests and the events. Answers are consumed in the order
// queued, so each must be in place before the pass that needs it.
class AIOperatorSchedulerTest : public testing::Test
{
 protected:
   // Serves as the management node. Events that concern no other object carry its id as their
   // source, which the event tests compare.
   static inline std::shared_ptr<Node> s_server;

   // The background scheduler is stopped before the clock is replaced, so that it makes no pass of
   // its own on the test clock. A failed ASSERT returns from here at once and would leave s_server
   // null.
   static void SetUpTestSuite()
   {
      GetAIAgentWorld();
      // The tests run each pass themselves.
      StopAIOperatorScheduler();
      SetAIOperatorClock(TestNow);
      ASSERT_TRUE(LoadEventTemplates());
      s_server = std::make_shared<Node>(L"scheduler-management", InetAddress::LOOPBACK, 0);
      NetObjInsert(s_server, true, false);
      // Set only after the insertion, by which time the node's id is expected to be final;
      // observation and failure events are matched against this id.
      g_dwMgmtNode = s_server->getId();
   }
   // Unhooks TestNow, so that nothing run after this suite depends on a clock that no longer
   // advances.
   static void TearDownTestSuite() { SetAIOperatorClock(nullptr); }

   void SetUp() override
   {
      // Operators of earlier tests would take this test's replies.
      for (const auto &instance : GetAIOperatorInstances())
         DeleteAIOperatorInstance(instance->getId());
      // Drops both the unused answers and the recorded requests. Without it RequestBody(0) could
      // return a chat of an earlier test, and a leftover answer would be given to this test's
      // first iteration.
      GetAIAgentWorld().service.clear();
      ClearTables({L"ai_operator_execution_log", L"ai_operator_observations"});
      // Past the creation time of new operators, and hours before a
      // midnight, so each test crosses midnight only when it means to.
      time_t now = time(nullptr) + 60;
      // Days are counted in UTC, 86400 seconds each. In the last two hours the clock is moved on
      // by two: 23:30 becomes 01:30 of the next day, leaving over 22 hours to midnight. Otherwise
      // a token count could restart in the middle of a test that advances by only a few minutes.
      if (now % 86400 > 86400 - 7200)
         now += 7200;
      s_now = now;
      // Comes last, so that events still queued from earlier tests, or raised by the deletions
      // above, are not counted by this test's WaitForEvents.
      DropQueuedEvents();
   }

   // Creates an operator through the JSON interface and returns the live instance. The members
   // text is pasted in behind the name, so it has to begin with a comma: `, "dailyTokenBudget":
   // 15` gives {"name": "sched", "dailyTokenBudget": 15}. The owner is also the requester; 0
   // selects the world's plain user.
   static std::shared_ptr<AIOperatorInstance> NewOperator(const std::string &members = "", uint32_t owner = 0)
   {
      if (owner == 0)
         owner = GetAIAgentWorld().plainUser;
      json_t *request = json_loads(("{\"name\": \"sched\"" + members + "}").c_str(), 0, nullptr);
      EXPECT_NE(request, nullptr) << members;
      // json_object_set_new takes over the new integer's reference, so the single json_decref of
      // the request below releases both.
      json_object_set_new(request, "ownerUserId", json_integer(owner));
      uint32_t id = 0;
      EXPECT_EQ(CreateAIOperatorInstance(request, owner, &id), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(request);
      return GetAIOperatorInstance(id);
   }

   // True once every task queued on the operators' pool, iterations and
   // check runs with all they record, has ended.
   static bool PoolIdle()
   {
      ThreadPoolInfo info;
      ThreadPoolGetInfo(GetAIOperatorThreadPool(), &info);
      return info.activeRequests == 0;
   }

   // One pass at the test clock; waits for what it queued to end.
   static int Pass(const std::shared_ptr<AIOperatorInstance> &instance)
   {
      // A pass only queues work, so the instance may be read only after the pool has gone idle.
      // The count returned covers operator iterations, including ones that end up skipped for
      // their budget, but not check runs: a pass that runs two checks and no iteration returns 0.
      int queued = RunAIOperatorSchedulerPass();
      EXPECT_TRUE(WaitUntil(PoolIdle));
      EXPECT_FALSE(instance->isExecuting());
      return queued;
   }

   // The chat request of that index; the assistant's own query of the
   // model information, made once at its start, may come at any time.
   static std::string RequestBody(size_t index)
   {
      // Filters by path first, so that index 0 is the first chat whether or not the model
      // information was asked for before it. An index past the end gives an empty string, which
      // makes the callers' searches fail instead of reading out of range.
      std::vector<std::string> chats;
      for (const FakeLLMRequest &request : GetAIAgentWorld().service.requests())
         if (request.path == "/v1/chat/completions")
            chats.push_back(request.body);
      return (index < chats.size()) ? chats[index] : std::string();
   }

   // The request's last message: the iteration prompt.
   static std::string UserPrompt(size_t index)
   {
      json_t *request = json_loads(RequestBody(index).c_str(), 0, nullptr);
      json_t *messages = json_object_get(request, "messages");
      // With an empty body json_loads returns null. Jansson's getters accept null, the array size
      // is then 0, and the index wraps to a huge value that finds nothing, so the prompt comes out
      // empty. On a later request of the same iteration the last message would be a function
      // result, so callers pass the index of an iteration's first chat.
      const char *content = json_string_value(json_object_get(json_array_get(messages, json_array_size(messages) - 1), "content"));
      // Copied before the json_decref, because the content pointer belongs to the parsed request.
      std::string prompt = (content != nullptr) ? content : "";
      json_decref(request);
      return prompt;
   }

   // A person's check on the operator; its id.
   static uint32_t NewCheck(const std::shared_ptr<AIOperatorInstance> &instance, const char *name, const char *action, const char *source)
   {
      // The interval of 30 is short enough for checks that ran at start + 10 to run again in a
      // pass at start + 60, which the check test relies on.
      json_t *request = json_pack("{s:s,s:s,s:s,s:i}", "name", name, "action", action, "source", source, "interval", 30);
      uint32_t id = 0;
      std::string error;
      EXPECT_EQ(CreateAIOperatorCheck(instance->getId(), request, false, &id, &error), static_cast<uint32_t>(RCC_SUCCESS)) << error;
      json_decref(request);
      return id;
   }

   // Waits for a condition; its last value. The bound is a liveness check
   // only, generous for a machine that runs other tests beside.
   template <typename Condition> static bool WaitUntil(Condition condition)
   {
      // Uses the steady clock because the test clock does not move by itself; a deadline taken
      // from s_now would never arrive.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (!condition() && (std::chrono::steady_clock::now() < deadline))
         std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // Evaluated once more after the loop, so a condition that turns true just at the deadline
      // still counts. The condition is therefore called repeatedly and must be harmless to repeat.
      return condition();
   }

   // True once each check has recorded the given number of runs.
   static bool ChecksRan(const std::shared_ptr<AIOperatorInstance> &instance, std::initializer_list<uint32_t> checkIds, int runs)
   {
      // Looks once and does not wait, so callers let the pool go idle first. The comparison is "at
      // least", so further runs do not make it false.
      for (uint32_t id : checkIds)
      {
         json_t *check = instance->getCheckAsJson(id);
         bool ran = json_integer_value(json_object_get(check, "runCount")) >= runs;
         json_decref(check);
         if (!ran)
            return false;
      }
      return true;
   }

   // The last execution log record of the operator: status, tokens in and
   // out, explanation.
   static std::wstring LastLog(uint32_t id)
   {
      // The newest record is the one with the largest record_id, which works because ids are
      // handed out in rising order. The parts are joined with bars, as in "C|10|5|quick". In these
      // tests C marks an applied report, F a failure and S a run skipped for its budget. Each
      // column is a separate query, so call this when the operator has no run in progress.
      std::wstring where = L" FROM ai_operator_execution_log WHERE instance_id=" + std::to_wstring(id) +
                           L" AND record_id=(SELECT max(record_id) FROM ai_operator_execution_log WHERE instance_id=" + std::to_wstring(id) + L")";
      return QueryValue((L"SELECT status" + where).c_str()) + L"|" + QueryValue((L"SELECT input_tokens" + where).c_str()) + L"|" +
             QueryValue((L"SELECT output_tokens" + where).c_str()) + L"|" + QueryValue((L"SELECT explanation" + where).c_str());
   }
};

// One operator takes all eight replies in turn, so the rows depend on their order. The memento
// {"seen":2} set by the second row is still expected in the last one, and "srv3" set by the third
// row stays as well. A new row must expect the state left by the row above it.
TEST_F(AIOperatorSchedulerTest, ReportsScheduleWithinTheBoundsOrFail)
{
   const struct
   {
      const char *reply;
      // With bounds of 300 and 3600, a request for 10 gives 300, 86400 gives 3600 and the text
      // "900" gives 900. A missing delay falls to 300, 1e300 is held at 3600 without overflowing,
      // and -600.5 is raised to 300.
      int64_t delay; // after the report; the min interval after a failure
      const char *log;
      // Kept as text: an array is stored as compact JSON, a plain string as it stands. A reply
      // that does not mention the list leaves the old one.
      const char *watchList;
      // An object is stored as its compact JSON text. The number 7 in the third row is ignored and
      // the earlier memento stays, without failing the report.
      const char *memento;
   } cases[] = {
       {R"({"next_execution_time": 10, "explanation": "quick"})", 300, "C|10|5|quick", "", ""},
       {R"(Here is my report: {"next_execution_time": 86400, "watch_list": ["srv1", "srv2"], "memento": {"seen": 2}} That is all.)", 3600,
        "C|10|5|", R"(["srv1","srv2"])", R"({"seen":2})"},
       {R"({"next_execution_time": "900", "memento": 7, "watch_list": "srv3", "explanation": "steady"})", 900, "C|10|5|steady", "srv3",
        R"({"seen":2})"},
       {R"({"explanation": "no delay given"})", 300, "C|10|5|no delay given", "srv3", R"({"seen":2})"},
       {R"({"next_execution_time": 1e300, "explanation": "huge"})", 3600, "C|10|5|huge", "srv3", R"({"seen":2})"},
       {R"({"next_execution_time": -600.5, "explanation": "past"})", 300, "C|10|5|past", "srv3", R"({"seen":2})"},
       {R"([{"next_execution_time": 900, "explanation": "in an array"}])", 300, "F|10|5|Cannot parse assistant response", "srv3",
        R"({"seen":2})"},
       {"All quiet, nothing to report.", 300, "F|10|5|Cannot parse assistant response", "srv3", R"({"seen":2})"},
   };
   auto instance = NewOperator(R"(, "minInterval": 300, "maxInterval": 3600)");
   for (const auto &c : cases)
   {
      QueueAIAnswers({c.reply});
      // Returns true for the unusable replies too, so it says that the iteration ran and not that
      // its report was accepted; the status in the log tells these apart. The direct call also
      // bypasses the due time, so the clock need not move between rows.
      ASSERT_TRUE(ExecuteAIOperatorIteration(instance->getId())) << c.reply;
      EXPECT_EQ(instance->getNextExecutionTime(), s_now + c.delay) << c.reply;
      EXPECT_EQ(LastLog(instance->getId()), AIWideText(c.log)) << c.reply;
      EXPECT_EQ(instance->getWatchList(), c.watchList) << c.reply;
      EXPECT_EQ(instance->getMemento(), c.memento) << c.reply;
   }
   // Only the last two rows fail. JSON surrounded by prose is accepted, but an object wrapped in
   // an array is not. A third failure here would disable the operator.
   EXPECT_EQ(instance->getConsecutiveFailures(), 2);
   // Each answer counts 10 tokens in and 5 out, and the two failed replies are charged like the
   // rest: 8 * 15 = 120.
   EXPECT_EQ(instance->getTokensUsedToday(), 8 * 15);
   EXPECT_EQ(instance->getIteration(), 8u);
   // The row holds what memory holds.
   EXPECT_EQ(QueryValue((L"SELECT memento FROM ai_operator_instances WHERE id=" + std::to_wstring(instance->getId())).c_str()),
             LR"({"seen":2})");
}

// Follows one operator over three requests. What a report changes shows up in the next request,
// since the prompt of the running iteration was already sent when the report came back.
TEST_F(AIOperatorSchedulerTest, PromptsCarryTheOperatorsStateAndTheExecutionLogCountsOnFromTheTable)
{
   ExecuteSQL(L"INSERT INTO ai_operator_execution_log (record_id,execution_timestamp,instance_id,instance_name,status,iteration,"
              L"duration_ms,input_tokens,output_tokens,explanation) VALUES (777000,0,0,'old','C',1,0,0,0,'')");
   // Has to follow the insert: the counter is taken from the table's largest record, 777000, so
   // the next record written is 777001. The planted row belongs to instance 0 and so does not mix
   // with this operator's records.
   LoadAIOperatorExecutionLogCounter();
   auto instance = NewOperator(R"(, "scopeFilter": "core routers", "personaPrompt": "Be terse", "instructions": "watch BGP")");
   // An empty "instructions" text clears them, unlike a missing member, which leaves them as they
   // are.
   QueueAIAnswers({R"({"next_execution_time": 600, "current_focus": "bgp peers", "instructions": "", "explanation": "cleared"})"});
   ASSERT_TRUE(ExecuteAIOperatorIteration(instance->getId()));
   std::string body = RequestBody(0);
   // The search runs over the raw JSON body, where a line break is the two characters backslash
   // and n; hence the doubled backslashes in these literals.
   for (const char *part : {"You are an AI operator integrated with Orvane", "\\n\\nOPERATOR PERSONA:\\nBe terse",
                            "\\n\\nSTANDING INSTRUCTIONS (written by you on earlier iterations; persona and system rules above take "
                            "precedence):\\nwatch BGP",
                            "<iteration>1</iteration>\\n<interval_bounds>min=300 max=3600</interval_bounds>\\n<scope>core routers</scope>"})
      EXPECT_NE(body.find(part), std::string::npos) << part;
   // No check has queued an interrupt, so the whole block is left out rather than sent empty.
   EXPECT_EQ(UserPrompt(0).find("<triggered_checks>"), std::string::npos);
   EXPECT_EQ(QueryValue(L"SELECT max(record_id) FROM ai_operator_execution_log"), L"777001");

   // The cleared instructions leave the system prompt; the focus joins the next request.
   QueueAIAnswers({R"({"next_execution_time": 600, "explanation": "again"})"});
   ASSERT_TRUE(ExecuteAIOperatorIteration(instance->getId()));
   body = RequestBody(1);
   EXPECT_EQ(body.find("STANDING INSTRUCTIONS (written"), std::string::npos);
   EXPECT_NE(body.find("<iteration>2</iteration>"), std::string::npos);
   EXPECT_NE(body.find("<current_focus>bgp peers</current_focus>"), std::string::npos);

   // Locked instructions stay as the administrator left them.
   json_t *lock = json_pack("{s:b,s:s}", "instructionsLocked", true, "instructions", "admin text");
   // Lock and text arrive in the same request, and the text is still taken: the lock holds back
   // the model's changes, not those of this request.
   ASSERT_EQ(ModifyAIOperatorInstance(instance->getId(), lock, GetAIAgentWorld().plainUser), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(lock);
   QueueAIAnswers({R"({"next_execution_time": 600, "instructions": "model text", "explanation": "tried"})"});
   ASSERT_TRUE(ExecuteAIOperatorIteration(instance->getId()));
   // The refused instructions do not fail the report. The status stays C and the refusal is added
   // to the explanation after a line break, so the rest of the report still counts.
   EXPECT_EQ(LastLog(instance->getId()), L"C|10|5|tried\n[standing instructions update ignored: locked by administrator]");
   EXPECT_NE(RequestBody(2).find("\\nadmin text"), std::string::npos);
   EXPECT_EQ(QueryValue((L"SELECT instructions FROM ai_operator_instances WHERE id=" + std::to_wstring(instance->getId())).c_str()),
             L"admin text");
}

// The iteration takes two chats: the first answer asks for eight function calls, and the second,
// sent after their results, is the report. Of the eight calls three are recorded, one is refused
// for its severity, three for a reference and one for its missing title.
TEST_F(AIOperatorSchedulerTest, ObservationsRecordedByTheModelAreTheOperatorsAndTheirTokensCount)
{
   auto instance = NewOperator();
   AIAgentWorld &world = GetAIAgentWorld();
   world.service.queue({200, FakeLLMServer::openAIToolCalls({
                                 {"record-observation", R"({"title": "disk full", "severity": "Critical"})"},
                                 {"record-observation", R"({"title": "warmer", "severity": "warning", "body": "2 degrees",
                                                            "references": ["alarm:12", "text:rack 4"]})"},
                                 {"record-observation", R"({"title": "plain"})"},
                                 {"record-observation", R"({"title": "too severe", "severity": 5})"},
                                 {"record-observation", R"({"title": "bare", "references": ["12"]})"},
                                 {"record-observation", R"({"title": "lettered", "references": ["alarm:x1"]})"},
                                 {"record-observation", R"({"title": "capital", "references": ["Alarm:1"]})"},
                                 {"record-observation", R"({"severity": "minor"})"},
                             })});
   QueueAIAnswers({R"({"next_execution_time": 600, "explanation": "recorded"})"});
   ASSERT_TRUE(ExecuteAIOperatorIteration(instance->getId()));

   // 20 + 10 tokens in, 3 + 5 out, over the two requests.
   EXPECT_EQ(LastLog(instance->getId()), L"C|30|8|recorded");
   EXPECT_EQ(instance->getTokensUsedToday(), 38);
   // Ends inside the WHERE clause, so that the queries below can add a further condition with AND.
   std::wstring rows = L" FROM ai_operator_observations WHERE instance_id=" + std::to_wstring(instance->getId());
   EXPECT_EQ(QueryValue((L"SELECT count(*)" + rows).c_str()), L"3");
   // Severity names are matched without regard to case, "Critical" giving 4, and a call without a
   // severity is stored as 0.
   EXPECT_EQ(QueryValue((L"SELECT severity" + rows + L" AND title='disk full'").c_str()), L"4");
   EXPECT_EQ(QueryValue((L"SELECT severity" + rows + L" AND title='plain'").c_str()), L"0");
   EXPECT_EQ(QueryValue((L"SELECT refs" + rows + L" AND title='warmer'").c_str()), LR"(["alarm:12", "text:rack 4"])");
   EXPECT_EQ(QueryValue((L"SELECT body" + rows + L" AND title='warmer'").c_str()), L"2 degrees");

   // The second request repeats the conversation with the function results, so it shows what the
   // model was told about each call.
   std::string answers = RequestBody(1);
   for (const char *text : {"Observation recorded with ID ", "Error: invalid severity value", "Error: invalid reference at position 0",
                            "Error: title parameter is required"})
      EXPECT_NE(answers.find(text), std::string::npos) << text;
   size_t refusedReferences = 0;
   // A single find would prove only one refusal. Counting shows that "12" without a type,
   // "alarm:x1" with a non-number and "Alarm:1" with a capital are each refused.
   for (size_t at = answers.find("Error: invalid reference at position 0"); at != std::string::npos;
        at = answers.find("Error: invalid reference at position 0", at + 1))
      refusedReferences++;
   EXPECT_EQ(refusedReferences, 3u);

   // About no object the event comes from the management node.
   auto events = WaitForEvents(3);
   ASSERT_EQ(events.size(), 3u);
   EXPECT_EQ(events[0]->getCode(), static_cast<uint32_t>(SYS_AI_OPERATOR_OBSERVATION));
   EXPECT_EQ(events[0]->getSourceId(), s_server->getId());
   EXPECT_EQ(EventParameter(*events[0], L"instanceId"), std::to_wstring(instance->getId()));

   // Outside an iteration the function has no operator.
   EXPECT_EQ(CallAIFunctionAs("record-observation", R"({"title": "stray"})", world.plainUser),
             "Error: this function can only be used during AI operator execution");
}

// The budget of 15 equals one exchange of 10 + 5 tokens, so the first run uses it up exactly.
// Reaching the budget is enough to stop the next run; it need not be exceeded.
TEST_F(AIOperatorSchedulerTest, AnExhaustedBudgetSkipsTheDayAndRestartsAtMidnight)
{
   auto instance = NewOperator(R"(, "dailyTokenBudget": 15)");
   QueueAIAnswers({R"({"next_execution_time": 300, "explanation": "spent"})"});
   EXPECT_EQ(Pass(instance), 1);
   EXPECT_EQ(instance->getTokensUsedToday(), 15);

   s_now += 300;
   // The next UTC midnight by whole-number division: 100000 / 86400 is 1, so the result is 2 *
   // 86400 = 172800. A time exactly on midnight would give the following one.
   time_t midnight = (s_now / 86400 + 1) * 86400;
   // The pass still queues the operator and returns 1; the budget is found spent in the run
   // itself, which writes an S record and sends no chat.
   EXPECT_EQ(Pass(instance), 1);
   EXPECT_EQ(LastLog(instance->getId()), L"S|0|0|Daily token budget exhausted");
   EXPECT_EQ(instance->getNextExecutionTime(), midnight);
   EXPECT_EQ(GetAIAgentWorld().service.requests().size(), 1u);
   // A skipped run is neither a failure nor an iteration, so an operator cannot be disabled by
   // running out of tokens for several days.
   EXPECT_EQ(instance->getConsecutiveFailures(), 0);
   EXPECT_EQ(instance->getIteration(), 1u);

   // The two sides of the due time: one second before midnight nothing is queued, and at midnight
   // itself the operator is due again.
   s_now = midnight - 1;
   EXPECT_EQ(Pass(instance), 0);
   s_now = midnight;
   QueueAIAnswers({R"({"next_execution_time": 300, "explanation": "new day"})"});
   EXPECT_EQ(Pass(instance), 1);
   EXPECT_EQ(LastLog(instance->getId()), L"C|10|5|new day");
   // 15 and not 30: the count of the day before was dropped before the new exchange was added.
   EXPECT_EQ(instance->getTokensUsedToday(), 15);
}

// Two ways to fail are run through the same steps: answers that hold no report, and an owner
// account that is disabled. The second fails before the model is asked, hence no requests, yet it
// counts towards the limit in the same way.
TEST_F(AIOperatorSchedulerTest, ThreeFailuresInARowDisableTheOperatorAndRaiseAnEvent)
{
   uint32_t leaving = 0;
   CreateAIOperatorOwner(L"scheduler-leaving", &leaving);
   // Built after CreateAIOperatorOwner has filled in the id, because the rows copy its value. An
   // owner of 0 lets NewOperator choose the plain user.
   const struct
   {
      const char *what;
      uint32_t owner;
      bool disableOwner;
      const char *error;
      size_t requests;
   } cases[] = {
       {"no report", 0, false, "Cannot parse assistant response", 3},
       {"a disabled owner", leaving, true, nullptr, 0},
   };
   for (const auto &c : cases)
   {
      // Repeated for each row because the request count is checked per row and must not include
      // the chats of the row before.
      GetAIAgentWorld().service.clear();
      DropQueuedEvents();
      // Created while the owner is still enabled, since naming a disabled account as owner is
      // refused at creation.
      auto instance = NewOperator("", c.owner);
      if (c.disableOwner)
         ModifyTestUser(c.owner, json_pack("{s:{s:b}}", "flags", "disabled", true));
      std::wstring error = (c.error != nullptr) ? AIWideText(c.error) : L"Owner account [" + std::to_wstring(c.owner) + L"] is disabled";
      QueueAIAnswers({"no JSON here", "nor here", "still none"});
      for (int attempt = 1; attempt <= 3; attempt++)
      {
         EXPECT_EQ(Pass(instance), 1) << c.what << " " << attempt;
         EXPECT_EQ(instance->getConsecutiveFailures(), attempt) << c.what;
         EXPECT_EQ(instance->isEnabled(), attempt < 3) << c.what << " " << attempt;
         // The retry time, the default minimum interval of 300, matters only while the operator is
         // enabled; after the third failure no pass picks it up.
         if (attempt < 3)
         {
            EXPECT_EQ(instance->getNextExecutionTime(), s_now + 300) << c.what;
         }
         EXPECT_EQ(instance->getLastExplanation().cstr(), error) << c.what;
         // Moves the clock exactly to the retry time, so the next pass finds the operator due.
         s_now += 300;
      }
      EXPECT_EQ(Pass(instance), 0) << c.what; // disabled
      EXPECT_EQ(GetAIAgentWorld().service.requests().size(), c.requests) << c.what;
      EXPECT_EQ(QueryValue((L"SELECT count(*) FROM ai_operator_execution_log WHERE status='F' AND instance_id=" +
                            std::to_wstring(instance->getId()))
                               .c_str()),
                L"3");
      // The disabling is stored too, so that a reload from the table does not bring the operator
      // back enabled.
      EXPECT_EQ(QueryValue((L"SELECT enabled FROM ai_operator_instances WHERE id=" + std::to_wstring(instance->getId())).c_str()), L"0");

      auto events = WaitForEvents(1);
      ASSERT_EQ(events.size(), 1u) << c.what;
      EXPECT_EQ(events[0]->getCode(), static_cast<uint32_t>(SYS_AI_OPERATOR_FAILURE));
      EXPECT_EQ(events[0]->getSourceId(), s_server->getId());
      EXPECT_EQ(EventParameter(*events[0], L"instanceId"), std::to_wstring(instance->getId()));
      EXPECT_EQ(EventParameter(*events[0], L"failureCount"), L"3");
      EXPECT_EQ(EventParameter(*events[0], L"lastError"), error);
      // A short further wait shows that the three failures raise one event together, not one each.
      EXPECT_TRUE(WaitForEvents(1, 200).empty()) << c.what;
      DeleteAIOperatorInstance(instance->getId());
   }
}

// Times are counted from the first run's start, with a cooldown of 60 seconds between starts. Each
// report asks for 3600 seconds, so within this test only an interrupt can make the operator run
// again.
TEST_F(AIOperatorSchedulerTest, WakesWaitForTheCooldownAndThePausedScheduler)
{
   auto instance = NewOperator();
   time_t start = s_now;
   // A slow answer keeps the first iteration running past the cooldown.
   GetAIAgentWorld().service.queue({200, FakeLLMServer::openAIText(R"({"next_execution_time": 3600, "explanation": "first"})"), 2000});
   // Calls the pass directly, because Pass would wait for the slow answer and the iteration would
   // be over before the interrupts are queued.
   ASSERT_EQ(RunAIOperatorSchedulerPass(), 1);
   // Interrupts queued once the model has the request wait for the next iteration.
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
   while (GetAIAgentWorld().service.requests().empty() && (std::chrono::steady_clock::now() < deadline))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
   instance->queueInterrupt({41, "link flaps", R"({"title": "ge-0/0/1 flapping", "count": 5})", start + 10});
   // A payload that is not JSON is not dropped; it reaches the prompt as a JSON string, while the
   // object above is embedded as an object.
   instance->queueInterrupt({42, "bad payload", "not json", start + 20});
   // The cooldown is over by one second, so only the running iteration can hold the interrupts
   // back.
   s_now = start + 61;
   EXPECT_EQ(RunAIOperatorSchedulerPass(), 0) << "while the first iteration runs";
   // Nothing is queued while the slow answer is still outstanding; Pass then waits for that
   // iteration to end. The interrupts must outlast its end, since its prompt was sent before they
   // came.
   EXPECT_EQ(Pass(instance), 0);
   EXPECT_TRUE(instance->isInterruptPending());

   // Paused: nothing runs and the interrupts stay.
   ConfigWriteStr(L"AIOperator.Enabled", L"0", true);
   // By now the iteration has ended and the cooldown is long over, so the setting alone keeps the
   // operator from running.
   s_now = start + 120;
   EXPECT_EQ(Pass(instance), 0) << "paused";
   EXPECT_TRUE(instance->isInterruptPending());
   ConfigWriteStr(L"AIOperator.Enabled", L"1", true);

   QueueAIAnswers({R"({"next_execution_time": 3600, "explanation": "woken"})"});
   EXPECT_EQ(Pass(instance), 1);
   EXPECT_FALSE(instance->isInterruptPending());
   // Both interrupts go into one iteration, in the order they were queued, and taking them empties
   // the queue.
   std::string expected = R"(<triggered_checks>[{"id":41,"name":"link flaps","fired_at":")" + FormatISO8601Timestamp(start + 10) +
                          R"(","payload":{"title":"ge-0/0/1 flapping","count":5}},{"id":42,"name":"bad payload","fired_at":")" +
                          FormatISO8601Timestamp(start + 20) + R"(","payload":"not json"}]</triggered_checks>)";
   std::string prompt = UserPrompt(1);
   EXPECT_NE(prompt.find(expected), std::string::npos) << prompt;

   // The next wake waits for the cooldown after this start.
   instance->queueInterrupt({43, "cpu", "{}", start + 130});
   // The second run started at start + 120, so 179 is 59 seconds after it and 180 is exactly 60,
   // which is enough.
   s_now = start + 179;
   EXPECT_EQ(Pass(instance), 0) << "within the cooldown";
   s_now = start + 180;
   QueueAIAnswers({R"({"next_execution_time": 3600, "explanation": "woken again"})"});
   EXPECT_EQ(Pass(instance), 1);
   EXPECT_NE(UserPrompt(2).find(R"(<triggered_checks>[{"id":43,)"), std::string::npos);

   // A disabled operator forgets what its checks queued.
   instance->queueInterrupt({41, "link flaps", "{}", s_now});
   ASSERT_EQ(SetAIOperatorInstanceEnabled(instance->getId(), false), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(Pass(instance), 0);
   EXPECT_FALSE(instance->isInterruptPending());
}
// Two checks differ in their action: "wake" queues an interrupt with the script's value as
// payload, while "observe" records an observation titled with the returned text. The first report
// asks for 3600 seconds, so the later run can only come from the wake.
TEST_F(AIOperatorSchedulerTest, FiredChecksWakeTheOperatorWhoseModelKeepsItsOwnChecks)
{
   auto instance = NewOperator();
   int64_t start = s_now;
   QueueAIAnswers({R"({"next_execution_time": 3600, "explanation": "settled"})"});
   ASSERT_EQ(Pass(instance), 1);
   uint32_t link = NewCheck(instance, "link down", "wake", R"(return %{"title": "ge-0/0/1 down", "severity": "major"};)");
   uint32_t disk = NewCheck(instance, "disk full", "observe", R"(return "disk 97% full";)");

   // The checks run on the next pass; the wake waits for the cooldown.
   s_now = start + 10;
   // Returns 0 although both checks were queued, since the count covers iterations only. Their
   // runs happen on the pool, so their results are read after it is idle.
   EXPECT_EQ(RunAIOperatorSchedulerPass(), 0);
   ASSERT_TRUE(WaitUntil(PoolIdle));
   EXPECT_TRUE(ChecksRan(instance, {link, disk}, 1));
   EXPECT_TRUE(instance->isInterruptPending());
   // Records of check runs carry status K and the number of the operator's latest iteration, here
   // still 1.
   std::wstring records = L"SELECT count(*) FROM ai_operator_execution_log WHERE status='K' AND iteration=1 AND instance_id=" +
                          std::to_wstring(instance->getId());
   EXPECT_EQ(QueryValue(records.c_str()), L"2");
   auto events = WaitForEvents(1);
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(events[0]->getCode(), static_cast<uint32_t>(SYS_AI_OPERATOR_OBSERVATION));
   EXPECT_EQ(QueryValue((L"SELECT title FROM ai_operator_observations WHERE instance_id=" + std::to_wstring(instance->getId())).c_str()),
             L"disk 97% full");

   // After the cooldown the woken iteration reads the fired check and
   // answers with a check of its own.
   GetAIAgentWorld().service.queue(
       {200, FakeLLMServer::openAIToolCalls({{"create-check", R"({"name": "bgp idle", "source": "return null;", "action": "observe"})"}})});
   QueueAIAnswers({R"({"next_execution_time": 3600, "explanation": "link investigated"})"});
   s_now = start + 60;
   EXPECT_EQ(Pass(instance), 1);
   EXPECT_FALSE(instance->isInterruptPending());
   // Index 1 is the first chat of the second iteration and ends with its prompt; index 2 would end
   // with the result of create-check.
   std::string prompt = UserPrompt(1);
   EXPECT_NE(prompt.find(R"(<triggered_checks>[{"id":)" + std::to_string(link) + R"(,"name":"link down","fired_at":")" +
                         FormatISO8601Timestamp(start + 10) + R"(","payload":{"title":"ge-0/0/1 down")"),
             std::string::npos)
       << prompt;
   EXPECT_NE(prompt.find("<checks>["), std::string::npos) << prompt;
   EXPECT_NE(prompt.find(R"("name":"disk full")"), std::string::npos) << prompt;
   EXPECT_EQ(LastLog(instance->getId()), L"C|30|8|link investigated");
   // M marks a check that the model created through its function.
   EXPECT_EQ(QueryValue((L"SELECT created_by FROM ai_operator_checks WHERE name='bgp idle' AND instance_id=" +
                         std::to_wstring(instance->getId()))
                            .c_str()),
             L"M");
   EXPECT_EQ(instance->getCheckCount(nullptr), 3);
   // The checks ran again on that pass without firing anew.
   EXPECT_TRUE(ChecksRan(instance, {link, disk}, 2));
   // Both scripts returned the same values as before. A check that goes on returning its value
   // runs again but does not fire again, so there is neither a new interrupt nor a new event.
   EXPECT_FALSE(instance->isInterruptPending());
   EXPECT_TRUE(WaitForEvents(1, 200).empty());
}
} // namespace
