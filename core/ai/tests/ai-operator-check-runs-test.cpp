// Runs of AI operators' standing checks on a test clock: the verdict of each
// kind of return value, transitions under cooldown and re-notify interval,
// observations, interrupts and execution log records a run leaves, a check
// disabled after five errors, the owner's rights (read access only for a
// script the model wrote), and the watchdog stopping runaway scripts when
// they fill every worker of the pool; on SQLite and PostgreSQL.
#include "ai-operator-instance.h"
#include "ai-operator-owner.h"
#include "core-db-environment.h"

#include <ovcore-ai-operators.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-events-templates.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-insert.h>
#include <ovcore-security-users.h>

#include <ovrcc.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{
// The time that operators see during these tests. It is atomic because runs on the pool's threads
// may read it while the test thread owns it. Tests only move it forward and never set it back, so
// each takes the current value as its starting point.
std::atomic<int64_t> s_now{1000000000};

// A plain function, so that it can be handed to SetAIOperatorClock.
int64_t TestClock()
{
   return s_now;
}

// The tests call the operator's methods directly in place of a scheduler, so each run happens at a
// moment the test chooses. Only the watchdog test puts runs on the pool.
class AICheckRunTest : public testing::Test
{
 protected:
   static inline uint32_t s_owner = 0;

   static void SetUpTestSuite()
   {
      // Ids, users and event templates are loaded before the owner is created, and a failure here
      // stops the suite's setup instead of letting tests run without an owner.
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
      ASSERT_TRUE(LoadEventTemplates());
      CreateAIOperatorOwner(L"check-runs-owner", &s_owner);
      SetAIOperatorClock(TestClock);
   }
   static void TearDownTestSuite()
   {
      // Takes the test clock away, so that operators used by later suites do not run on a time
      // that stands still.
      SetAIOperatorClock(nullptr);
      ShutdownUsers();
   }

   // Each test takes an operator of its own. Records are counted by instance id, so rows left by
   // other tests do not disturb the numbers.
   static std::shared_ptr<AIOperatorInstance> NewOperator() { return NewAIOperatorOf(s_owner, "runner"); }

   // A check of a person (or of the model) with the members given.
   static std::shared_ptr<AIOperatorCheck> NewCheck(AIOperatorInstance &instance, const std::string &source,
                                                    const std::string &members = "", bool byModel = false)
   {
      // Extra members are pasted in after the name and must begin with a comma. The script is
      // added afterwards through json_string, so its quotes and line breaks need no escaping.
      json_t *request = json_loads(("{\"name\": \"probe\"" + members + "}").c_str(), 0, nullptr);
      EXPECT_NE(request, nullptr) << members;
      json_object_set_new(request, "source", json_string(source.c_str()));
      uint32_t id = 0;
      EXPECT_EQ(instance.createCheck(request, byModel, &id, nullptr), static_cast<uint32_t>(RCC_SUCCESS)) << source;
      json_decref(request);
      std::vector<std::shared_ptr<AIOperatorCheck>> due;
      // Creating a check returns only its id, so the object is obtained by collecting the due
      // checks; this relies on a new check being due at once.
      instance.collectDueChecks(s_now, &due);
      for (const auto &check : due)
      {
         // The flag is cleared on the collected checks because no scheduler run follows here; the
         // test starts the run itself.
         check->running = false;
         if (check->id == id)
            return check;
      }
      ADD_FAILURE() << "new check " << id << " is not due";
      return nullptr;
   }

   // One run at the clock's time, as the scheduler starts it.
   static void Run(AIOperatorInstance &instance, const std::shared_ptr<AIOperatorCheck> &check)
   {
      // Set by hand because the collecting step, which comes before a scheduled run, is left out.
      check->running = true;
      instance.runCheck(check);
   }

   // The condition is pasted into the SQL as it stands, and the count comes back as text, so
   // callers compare it with L"1" and not with a number.
   static std::wstring Count(const std::wstring &table, uint32_t instanceId, const std::wstring &where)
   {
      return QueryValue(
          (L"SELECT count(*) FROM " + table + L" WHERE instance_id=" + std::to_wstring(instanceId) + L" AND " + where).c_str());
   }
};

// Compiles and runs a script with no operator around it, so nothing is recorded and only the
// verdict counts. A script that does not compile fails the test and yields a default result, which
// keeps the caller's loop going.
AICheckResult Evaluate(const char *source, AICheckRights rights = AICheckRights::OWNER, uint32_t objectId = 0, uint32_t owner = 0)
{
   std::string errorText;
   auto program = CompileAICheckScript(source, &errorText);
   EXPECT_NE(program, nullptr) << source << ": " << errorText;
   if (program == nullptr)
      return AICheckResult();
   return ExecuteAICheckScript(program, objectId, L"probe", 10, owner, rights);
}

TEST_F(AICheckRunTest, EachReturnValueGivesItsVerdict)
{
   const char *nonZero = "check returned a non-zero number; return a string or a hash { title, severity, details } to fire";
   const char *badSeverity = "invalid severity in check result (expected normal, warning, minor, major, critical, or 0..4)";
   // A null error means that some text is expected but not which, used where the message comes
   // from the VM. Severity is 1 unless the script gives another, also for quiet and failed runs.
   struct Case
   {
      const char *source;
      AICheckVerdict verdict;
      const char *title;
      int severity;
      const char *details;
      const char *error;
   } cases[] = {
       {"return null;", AICheckVerdict::QUIET, "", 1, "", ""},
       {"x = 1;", AICheckVerdict::QUIET, "", 1, "", ""},
       {"return false;", AICheckVerdict::QUIET, "", 1, "", ""},
       {"return 0;", AICheckVerdict::QUIET, "", 1, "", ""},
       {"return 0.0;", AICheckVerdict::QUIET, "", 1, "", ""},
       {"return \"\";", AICheckVerdict::QUIET, "", 1, "", ""},
       {"return 1;", AICheckVerdict::ERROR, "", 1, "", nonZero},
       {"return -0.5;", AICheckVerdict::ERROR, "", 1, "", nonZero},
       {"return true;", AICheckVerdict::ERROR, "", 1, "",
        "check returned true; return a string or a hash { title, severity, details } to fire"},
       {"return \"disk \u00e9 full\";", AICheckVerdict::FIRED, "disk \u00e9 full", 1, "", ""},
       {"return %{\"severity\": \"MAJOR\"};", AICheckVerdict::FIRED, "probe", 3, "", ""},
       {"return %{\"title\": \"\", \"severity\": null};", AICheckVerdict::FIRED, "probe", 1, "", ""},
       {"return %{\"title\": \"hot\", \"severity\": 4, \"details\": 42};", AICheckVerdict::FIRED, "hot", 4, "42", ""},
       {"return %{\"severity\": 2.9};", AICheckVerdict::FIRED, "probe", 2, "", ""},
       {"return %{\"severity\": 7};", AICheckVerdict::ERROR, "", 1, "", badSeverity},
       {"return %{\"severity\": \"bad\"};", AICheckVerdict::ERROR, "", 1, "", badSeverity},
       {"return %{\"severity\": true};", AICheckVerdict::ERROR, "", 1, "", badSeverity},
       {"return %(1, 2);", AICheckVerdict::ERROR, "", 1, "",
        "check returned a value of unsupported type (expected null, false, string, or hash)"},
       {"return 1 / 0;", AICheckVerdict::ERROR, "", 1, "", nullptr}, // the VM's own text
   };
   // Points worth knowing in the rows: a missing or empty title falls back to the check's name
   // "probe"; severity 2.9 is cut to 2, while 7 is refused and not clamped to 4; the number 42 as
   // details becomes the text "42"; and true is an error although false is quiet, because a script
   // that fires has to say what it found.
   for (const Case &c : cases)
   {
      AICheckResult result = Evaluate(c.source);
      EXPECT_EQ(result.verdict, c.verdict) << c.source << ": " << result.error;
      EXPECT_EQ(result.title, c.title) << c.source;
      EXPECT_EQ(result.severity, c.severity) << c.source;
      EXPECT_EQ(result.details, c.details) << c.source;
      if (c.error != nullptr)
         EXPECT_EQ(result.error, c.error) << c.source;
      else
         EXPECT_FALSE(result.error.empty()) << c.source;
   }
   // The script itself would be quiet, so the error shows that the bound object is looked up
   // before the result can count.
   EXPECT_EQ(ExecuteAICheckScript(CompileAICheckScript("return null;", nullptr), 2147483000, L"probe", 10, 0, AICheckRights::OWNER).error,
             "bound object [2147483000] does not exist");
}

TEST_F(AICheckRunTest, TransitionsFollowTheCooldownAndTheRenotifyInterval)
{
   // An arbitrary starting moment. Only the distances from it matter, since the time is passed in
   // as an argument and the test clock is not used.
   const int64_t T = 1700000000;
   // One run at a given time. The last two members are what the check must remember afterwards,
   // which the next step then builds on.
   struct Step
   {
      int64_t at;
      AICheckVerdict verdict;
      AICheckTransition transition;
      AICheckVerdict stored;
      int64_t lastFire;
   };
   // With a cooldown of 600, the runs at T+300 and T+400 are too close to the firing at T and are
   // suppressed. They are remembered as quiet, so the run at T+650 still counts as a change and
   // fires; had they been stored as fired, it would give no transition. With a re-notify interval
   // of 3600, exactly 3600 seconds suffice, and counting restarts at each reminder: T+5400 is only
   // 1800 after the last one.
   struct Case
   {
      uint32_t cooldown, renotify;
      std::vector<Step> steps;
   } cases[] = {
       {600,
        0,
        {{T, AICheckVerdict::FIRED, AICheckTransition::FIRED, AICheckVerdict::FIRED, T},
         {T + 60, AICheckVerdict::QUIET, AICheckTransition::CLEARED, AICheckVerdict::QUIET, T},
         {T + 300, AICheckVerdict::FIRED, AICheckTransition::SUPPRESSED, AICheckVerdict::QUIET, T},
         {T + 400, AICheckVerdict::FIRED, AICheckTransition::SUPPRESSED, AICheckVerdict::QUIET, T},
         {T + 650, AICheckVerdict::FIRED, AICheckTransition::FIRED, AICheckVerdict::FIRED, T + 650}}},
       {0,
        0,
        {{T, AICheckVerdict::FIRED, AICheckTransition::FIRED, AICheckVerdict::FIRED, T},
         {T + 7200, AICheckVerdict::FIRED, AICheckTransition::NONE, AICheckVerdict::FIRED, T},
         {T + 7300, AICheckVerdict::ERROR, AICheckTransition::ERROR, AICheckVerdict::ERROR, T},
         {T + 7400, AICheckVerdict::FIRED, AICheckTransition::FIRED, AICheckVerdict::FIRED, T + 7400}}},
       {0,
        3600,
        {{T, AICheckVerdict::FIRED, AICheckTransition::FIRED, AICheckVerdict::FIRED, T},
         {T + 1800, AICheckVerdict::FIRED, AICheckTransition::NONE, AICheckVerdict::FIRED, T},
         {T + 3600, AICheckVerdict::FIRED, AICheckTransition::RENOTIFIED, AICheckVerdict::FIRED, T + 3600},
         {T + 5400, AICheckVerdict::FIRED, AICheckTransition::NONE, AICheckVerdict::FIRED, T + 3600},
         {T + 7200, AICheckVerdict::FIRED, AICheckTransition::RENOTIFIED, AICheckVerdict::FIRED, T + 7200},
         {T + 7260, AICheckVerdict::QUIET, AICheckTransition::CLEARED, AICheckVerdict::QUIET, T + 7200}}},
   };
   for (const Case &c : cases)
   {
      // A new check for each case, since the last verdict and last firing carry over from step to
      // step.
      AIOperatorCheck check(0, false);
      check.cooldown = c.cooldown;
      check.renotifyInterval = c.renotify;
      for (const Step &step : c.steps)
      {
         AICheckResult result;
         result.verdict = step.verdict;
         // The transition is worked out from the state before the run, so it has to come before
         // recordRun, which overwrites that state.
         AICheckTransition transition =
             EvaluateAICheckTransition(check.lastVerdict, check.lastFire, step.at, check.cooldown, check.renotifyInterval, step.verdict);
         check.recordRun(step.at, result, transition);
         SCOPED_TRACE("cooldown " + std::to_string(c.cooldown) + ", re-notify " + std::to_string(c.renotify) + ", T+" +
                      std::to_string(step.at - T));
         EXPECT_EQ(transition, step.transition);
         EXPECT_EQ(check.lastVerdict, step.stored);
         EXPECT_EQ(check.lastFire, step.lastFire);
      }
      // Every run counts, including suppressed ones and those without a transition.
      EXPECT_EQ(check.runCount, c.steps.size());
   }
}

TEST_F(AICheckRunTest, FiredChecksObserveOrWakeAndLeaveTheirLogRecords)
{
   auto instance = NewOperator();
   auto observing = NewCheck(*instance, "return %{\"title\": \"disk full\", \"severity\": \"major\", \"details\": \"95%\"};",
                             R"(, "action": "observe", "renotifyInterval": 3600)");
   Run(*instance, observing);
   // Sixty seconds lie well within the re-notify interval of 3600, so the second run fires again
   // without a transition. This is why one observation and one log record are expected from two
   // runs.
   s_now += 60;
   Run(*instance, observing); // still fired, no action
   EXPECT_EQ(Count(L"ai_operator_observations", instance->getId(),
                   L"severity=3 AND title='disk full' AND body='95%' AND refs='[\"check:" + std::to_wstring(observing->id) + L":probe\"]'"),
             L"1");
   EXPECT_EQ(
       Count(L"ai_operator_execution_log", instance->getId(),
             L"status='K' AND input_tokens=0 AND explanation='Check [" + std::to_wstring(observing->id) + L"] \"probe\" fired: disk full'"),
       L"1");
   // The payload is kept as JSON with the severity as a number, so "major" from the script appears
   // as 3.
   EXPECT_EQ(observing->lastPayload, R"({"title": "disk full", "severity": 3, "details": "95%"})");
   EXPECT_EQ(observing->runCount, 2u);
   EXPECT_FALSE(instance->isInterruptPending());

   // No action is given, and the default is to wake the operator. The observing check above left
   // no interrupt.
   auto waking = NewCheck(*instance, "return \"wake up\";");
   Run(*instance, waking);
   EXPECT_TRUE(instance->isInterruptPending());
   // Empties the queue, so that the disabled operator's check below starts with nothing pending.
   instance->dropPendingInterrupts();
   EXPECT_FALSE(instance->isInterruptPending());

   // A disabled operator's wake check queues nothing.
   SetAIOperatorInstanceEnabled(instance->getId(), false);
   auto late = NewCheck(*instance, "return \"too late\";");
   Run(*instance, late);
   EXPECT_FALSE(instance->isInterruptPending());
   // The run itself is not skipped: its verdict is kept in memory and in the table, and only the
   // interrupt is left out.
   EXPECT_EQ(late->lastVerdict, AICheckVerdict::FIRED);
   EXPECT_EQ(QueryValue((L"SELECT last_verdict FROM ai_operator_checks WHERE id=" + std::to_wstring(late->id)).c_str()), L"F");
}

TEST_F(AICheckRunTest, FiveErrorsInARowDisableTheCheckWithAWarningObservation)
{
   auto instance = NewOperator();
   auto check = NewCheck(*instance, "return true;");
   // The check must still be enabled before the fifth run, so it is the fifth error itself that
   // disables it and not a later look at the counter.
   for (int run = 1; run <= 5; run++)
   {
      EXPECT_TRUE(check->enabled) << "before run " << run;
      Run(*instance, check);
      s_now += 300;
   }
   EXPECT_FALSE(check->enabled);
   EXPECT_EQ(check->consecutiveErrors, 5u);
   // The text is compared as a whole. The fifth record carries an added ending and does not match
   // the plain text, which gives four records of one kind and one of the other.
   std::wstring failed = L"Check [" + std::to_wstring(check->id) +
                         L"] \"probe\" failed: check returned true; return a string or a hash { title, severity, details } to fire";
   EXPECT_EQ(Count(L"ai_operator_execution_log", instance->getId(), L"status='E' AND explanation='" + failed + L"'"), L"4");
   EXPECT_EQ(Count(L"ai_operator_execution_log", instance->getId(),
                   L"status='E' AND explanation='" + failed + L" (check disabled after 5 consecutive errors)'"),
             L"1");
   EXPECT_EQ(Count(L"ai_operator_observations", instance->getId(),
                   L"severity=1 AND title='Standing check \"probe\" disabled after 5 consecutive errors'"),
             L"1");
   EXPECT_EQ(QueryValue((L"SELECT enabled FROM ai_operator_checks WHERE id=" + std::to_wstring(check->id)).c_str()), L"0");
   std::vector<std::shared_ptr<AIOperatorCheck>> due;
   instance->collectDueChecks(s_now, &due);
   // A disabled check is no longer collected, however far the clock has moved.
   EXPECT_TRUE(due.empty());

   json_t *enable = json_pack("{s:b}", "enabled", 1);
   EXPECT_EQ(instance->modifyCheck(check->id, enable, false, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(enable);
   // Enabling by a person also clears the counter, so the check gets a full five errors again
   // before it is disabled.
   EXPECT_EQ(check->consecutiveErrors, 0u);
}

TEST_F(AICheckRunTest, APersonsScriptHasTheOwnersRightsAndTheModelsOnlyItsReadAccess)
{
   auto instance = NewOperator();
   // The script tries to change the node and then reports whether that worked, so the verdict and
   // the node's own state can be checked against each other.
   const char *source = "EnterMaintenance($object); return $object->isInMaintenanceMode ? \"entered\" : null;";
   for (bool byModel : {false, true})
   {
      // A new node for each round. With a shared one, the maintenance mode entered by the person's
      // script would still be on when the model's script looks.
      auto node = std::make_shared<Node>(byModel ? L"model-bound" : L"person-bound", InetAddress::LOOPBACK, 0);
      NetObjInsert(node, true, false);
      // The owner holds the maintenance right in both rounds, so a different outcome can come only
      // from who wrote the script.
      node->setUserAccess(s_owner, OBJECT_ACCESS_READ | OBJECT_ACCESS_MAINTENANCE);
      auto check = NewCheck(*instance, source, R"(, "action": "observe", "objectId": )" + std::to_string(node->getId()), byModel);
      Run(*instance, check);
      EXPECT_EQ(node->isInMaintenanceMode(), !byModel) << (byModel ? "model" : "person");
      // The model's script is not stopped with an error: its call has no effect, the node is not
      // in maintenance, and it returns null. The read-only evaluation that follows fires in the
      // person's round only because the node was already put into maintenance by the run before
      // it.
      EXPECT_EQ(check->lastVerdict, byModel ? AICheckVerdict::QUIET : AICheckVerdict::FIRED);
      // test-check gives the model's scripts the same read-only rights.
      EXPECT_EQ(Evaluate(source, AICheckRights::OWNER_READ_ONLY, node->getId(), s_owner).verdict,
                byModel ? AICheckVerdict::QUIET : AICheckVerdict::FIRED);
   }
}

TEST_F(AICheckRunTest, TheWatchdogStopsRunawayScriptsThatFillThePool)
{
   // The operators' own pool, its 16 workers all held by runaway scripts
   // and one run more waiting for a worker.
   ThreadPool *pool = GetAIOperatorThreadPool();
   ThreadPoolInfo info;
   ThreadPoolGetInfo(pool, &info);
   // The test depends on this size: 17 checks are one more than the workers. If the pool grows,
   // the number of checks has to grow too, or no run would have to wait.
   ASSERT_EQ(info.maxThreads, 16);
   // One second keeps the test short, and it is written before any run starts. The value 10 is put
   // back at the end.
   ConfigWriteInt(L"AIOperator.Checks.ExecutionTimeLimit", 1, true);
   auto instance = NewOperator();
   std::vector<std::shared_ptr<AIOperatorCheck>> checks;
   for (int i = 0; i < 17; i++)
      checks.push_back(NewCheck(*instance, "while (true) {}"));
   // Real time, not the test clock: the scripts run on for real seconds, while the test clock does
   // not move in this test.
   auto start = std::chrono::steady_clock::now();
   for (const auto &check : checks)
   {
      check->running = true;
      // The lambda holds its own shared pointers, so the operator and the check live as long as
      // the run, even if the test ends early.
      ThreadPoolExecuteTask(pool, [instance, check] { instance->runCheck(check); });
   }
   // Each run ends at its limit, the last one a limit after a worker is free.
   auto ended = [&]
   {
      // Progress is asked of the instance and not read from the check's fields, which a worker may
      // be changing at that moment.
      for (const auto &check : checks)
      {
         json_t *json = instance->getCheckAsJson(check->id);
         bool done = json_integer_value(json_object_get(json, "runCount")) == 1;
         json_decref(json);
         if (!done)
            return false;
      }
      return true;
   };
   // Ends when all runs have finished or after 60 seconds. A deadline does not fail here; the loop
   // below then names the checks that have no completed run.
   while (!ended() && (std::chrono::steady_clock::now() < start + std::chrono::seconds(60)))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
   for (const auto &check : checks)
   {
      json_t *json = instance->getCheckAsJson(check->id);
      EXPECT_EQ(json_integer_value(json_object_get(json, "runCount")), 1) << check->id;
      // A failed run stores its error as the payload, in an object with the single member "error".
      EXPECT_STREQ(json_string_value(json_object_get(json, "lastPayload")), R"({"error": "execution time limit exceeded"})");
      json_decref(json);
   }

   // Without a limit no watchdog is set.
   ConfigWriteInt(L"AIOperator.Checks.ExecutionTimeLimit", 0, true);
   auto quick = NewCheck(*instance, "return null;");
   // Taken just before the run and compared after it, so an entry added for this run would show.
   size_t watched = GetAICheckWatchdogQueueLength();
   Run(*instance, quick);
   EXPECT_EQ(GetAICheckWatchdogQueueLength(), watched);
   EXPECT_EQ(quick->lastVerdict, AICheckVerdict::QUIET);
   ConfigWriteInt(L"AIOperator.Checks.ExecutionTimeLimit", 10, true);
}
} // namespace
