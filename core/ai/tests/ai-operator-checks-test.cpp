// Standing checks of AI operators through their JSON functions and the
// model's functions: members refused with their texts and nothing stored,
// intervals raised to 30 s, the per-operator limit, locked checks the model
// cannot touch, model changes audited, and checks read back from their rows
// after a reload, on SQLite and PostgreSQL.
#include "ai-operator-instance.h"
#include "ai-operator-owner.h"
#include "core-db-environment.h"

#include <ovcore-ai-functions.h>
#include <ovcore-ai-operators.h>
#include <ovcore-ai.h>
#include <ovcore-datacoll.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-insert.h>
#include <ovcore-security-users.h>

#include <ovrcc.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// Checks are driven by two routes: Create and Modify call the instance directly, as a person
// unless byModel is set, while Call goes through the registered AI functions with a current
// operator in place. Results are then compared on both sides, in memory through Member and in the
// table through Rows. The tests share one database and one owner, but each makes its own operator,
// so counts filtered by instance_id start from zero.
class AIOperatorCheckTest : public testing::Test
{
 protected:
   // Filled by SetUpTestSuite and used by each test as the owner whose object rights decide what a
   // check may be bound to.
   static inline uint32_t s_owner = 0;
   // The pair differs only in access: the owner gets read access to s_readable and no grant on
   // s_hidden, so a refusal on the second comes from rights and not from a missing object.
   static inline std::shared_ptr<Node> s_readable, s_hidden;

   // The order matters: users are loaded before the owner is added to them, and the owner's id
   // must be known before access to the node is granted to it.
   static void SetUpTestSuite()
   {
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
      CreateAIOperatorOwner(L"checks-owner", &s_owner);
      s_readable = std::make_shared<Node>(L"readable", InetAddress::LOOPBACK, 0);
      s_hidden = std::make_shared<Node>(L"hidden", InetAddress::LOOPBACK, 0);
      NetObjInsert(s_readable, true, false);
      NetObjInsert(s_hidden, true, false);
      s_readable->setUserAccess(s_owner, OBJECT_ACCESS_READ);
      InitAIOperators();
      // A scheduler pass would run the tests' checks under their hands.
      StopAIOperatorScheduler();
      // Started last, and needed by the test that reads audit_log, which restarts the writer to
      // get queued rows into the table.
      StartDBWriter();
   }
   static void TearDownTestSuite()
   {
      StopDBWriter();
      ShutdownUsers();
   }
   // The current operator outlives a single call, so it is cleared here as well as in Call;
   // otherwise a later test could find itself inside an iteration it never began.
   void TearDown() override { SetCurrentAIOperator(nullptr); }

   static std::shared_ptr<AIOperatorInstance> NewOperator() { return NewAIOperatorOf(s_owner, "checker"); }

   // The caller owns the returned reference. Malformed text marks the test failed but does not
   // stop it, and null is then handed on.
   static json_t *Parse(const std::string &text)
   {
      json_t *json = json_loads(text.c_str(), 0, nullptr);
      EXPECT_NE(json, nullptr) << text;
      return json;
   }

   // The request stays owned by this helper, which releases it after the call. Both id and
   // errorText may be left null when a test does not look at them.
   static uint32_t Create(AIOperatorInstance &instance, const std::string &request, std::string *errorText = nullptr,
                          uint32_t *id = nullptr, bool byModel = false)
   {
      json_t *json = Parse(request);
      uint32_t rcc = instance.createCheck(json, byModel, id, errorText);
      json_decref(json);
      return rcc;
   }

   // Unlike Create, byModel has no default here, because who makes the change decides whether a
   // locked check may be modified.
   static uint32_t Modify(AIOperatorInstance &instance, uint32_t id, const std::string &request, bool byModel,
                          std::string *errorText = nullptr)
   {
      json_t *json = Parse(request);
      uint32_t rcc = instance.modifyCheck(id, json, byModel, errorText);
      json_decref(json);
      return rcc;
   }

   // The member of the check's JSON form as compact JSON text.
   static std::string Member(AIOperatorInstance &instance, uint32_t id, const char *key)
   {
      json_t *check = instance.getCheckAsJson(id);
      if (check == nullptr)
         return "<no check>";
      char *text = json_dumps(json_object_get(check, key), JSON_ENCODE_ANY | JSON_COMPACT);
      std::string result = (text != nullptr) ? text : "<none>";
      free(text);
      json_decref(check);
      return result;
   }

   // The model's call of a function as its iteration makes it.
   static std::string Call(const std::shared_ptr<AIOperatorInstance> &instance, const char *name, const std::string &arguments)
   {
      // The functions find their operator through this setting rather than through an argument. It
      // is set just for the call and cleared again, so code between calls runs outside an
      // iteration.
      SetCurrentAIOperator(instance);
      json_t *json = Parse(arguments);
      std::string reply = CallAIFunction(*FindAIFunction(name), name, json, s_owner);
      json_decref(json);
      SetCurrentAIOperator(nullptr);
      return reply;
   }

   // Runs the checks due now on the operators' clock; their number.
   static size_t RunDueChecks(AIOperatorInstance &instance)
   {
      // Collecting and running are separate steps, so the number returned is that of checks found
      // due, whatever their verdicts. Time comes from the operators' clock, which lets a test that
      // replaces the clock move the checks with it.
      std::vector<std::shared_ptr<AIOperatorCheck>> due;
      instance.collectDueChecks(AIOperatorClockNow(), &due);
      for (const auto &check : due)
         instance.runCheck(check);
      return due.size();
   }

   // The condition is pasted into the SQL as it stands, so callers pass complete conditions built
   // from ids and constants.
   static int64_t Rows(const std::wstring &where)
   {
      return std::stoll(QueryValue((L"SELECT count(*) FROM ai_operator_checks WHERE " + where).c_str()));
   }
};

TEST_F(AIOperatorCheckTest, RequestsAreValidatedWholeAndRefusedWithTheirTexts)
{
   // These strings must outlive the table below, since one case keeps a pointer to the text of
   // readable as its expected value.
   const std::string readable = std::to_string(s_readable->getId()), hidden = std::to_string(s_hidden->getId());
   // Refused cases leave key and value out, which makes them null; the loop reads them only after
   // a success. An interval of 5 is raised to 30 while 31 stays 31, which places the floor at 30
   // and shows that values are not rounded to a multiple of it. "Observe" is accepted in mixed
   // case and stored in lower case.
   struct Case
   {
      std::string request;
      uint32_t rcc;
      const char *errorText;
      const char *key; // a member of the created check
      const char *value;
   } cases[] = {
       {R"({"name": "a", "source": "return null;", "interval": 5})", RCC_SUCCESS, "", "interval", "30"},
       {R"({"name": "a", "source": "return null;", "interval": 31})", RCC_SUCCESS, "", "interval", "31"},
       {R"({"name": "a", "source": "return null;", "action": "Observe"})", RCC_SUCCESS, "", "action", "\"observe\""},
       {R"({"name": "a", "source": "return null;"})", RCC_SUCCESS, "", "createdBy", "\"human\""},
       {R"({"name": "a", "source": "return null;", "objectId": )" + readable + "}", RCC_SUCCESS, "", "objectId", readable.c_str()},
       {R"({"name": "a", "source": "return null;", "action": 2})", RCC_INVALID_ARGUMENT, "action must be 'wake' or 'observe'"},
       {R"({"name": "a", "source": "return null;", "cooldown": -1})", RCC_INVALID_ARGUMENT,
        "interval, objectId, cooldown, and renotifyInterval must be non-negative 32 bit integers"},
       {R"({"name": "a", "source": "return null;", "enabled": "yes"})", RCC_INVALID_ARGUMENT, "enabled must be a boolean"},
       {R"({"name": "a", "source": "return null;", "locked": 1})", RCC_INVALID_ARGUMENT, "locked must be a boolean"},
       {R"({"name": "a", "source": "return null;", "objectId": )" + hidden + "}", RCC_INVALID_ARGUMENT,
        "owner account of the AI operator instance has no read access to object"},
       {R"({"name": "a", "source": "return null;", "objectId": 2147483000})", RCC_INVALID_ARGUMENT, "object does not exist"},
       {R"({"source": "return null;"})", RCC_INVALID_ARGUMENT, "name is required"},
       {R"({"name": "a", "source": ""})", RCC_INVALID_ARGUMENT, "source is required"},
   };
   auto instance = NewOperator();
   for (const Case &c : cases)
   {
      // Fresh for each case, so that a success must leave the text empty and a refusal cannot pass
      // on the text of the case before it.
      std::string errorText;
      uint32_t id = 0;
      EXPECT_EQ(Create(*instance, c.request, &errorText, &id), c.rcc) << c.request;
      EXPECT_EQ(errorText, c.errorText) << c.request;
      if (c.rcc == RCC_SUCCESS)
         EXPECT_EQ(Member(*instance, id, c.key), c.value) << c.request;
   }
   // Five of the requests succeed, all under the name "a", so names need not be unique within an
   // operator, and the refused requests have left no row.
   EXPECT_EQ(Rows(L"instance_id=" + std::to_wstring(instance->getId())), 5);
}

TEST_F(AIOperatorCheckTest, ASourceThatDoesNotCompileStoresNothingAndKeepsItsId)
{
   auto instance = NewOperator();
   std::string errorText;
   // Taken before the failing request, because that request uses up an id although it stores
   // nothing.
   uint32_t before = GetLastAICheckId();
   EXPECT_EQ(Create(*instance, R"({"name": "broken", "source": "return (;"})", &errorText),
             static_cast<uint32_t>(RCC_SCRIPT_COMPILATION_ERROR));
   EXPECT_FALSE(errorText.empty());
   EXPECT_EQ(instance->getCheckCount(nullptr), 0);
   EXPECT_EQ(Rows(L"instance_id=" + std::to_wstring(instance->getId())), 0);
   uint32_t id = 0;
   ASSERT_EQ(Create(*instance, R"({"name": "fine", "source": "return null;"})", nullptr, &id), static_cast<uint32_t>(RCC_SUCCESS));
   // If the last id was 7, the broken check took 8 and this one gets 9. An id spent on a failed
   // creation is not handed out again.
   EXPECT_EQ(id, before + 2);

   // The same source again is no change; a new one that does not compile changes nothing.
   ASSERT_EQ(Modify(*instance, id, R"({"source": "return null;", "interval": 60})", false), static_cast<uint32_t>(RCC_SUCCESS));
   // The request carries a valid interval next to the broken source. Had members been applied one
   // by one, 90 could have been left behind; instead memory and row both keep the 60 of the
   // previous change.
   EXPECT_EQ(Modify(*instance, id, R"({"source": "return );", "interval": 90})", false),
             static_cast<uint32_t>(RCC_SCRIPT_COMPILATION_ERROR));
   EXPECT_EQ(Member(*instance, id, "interval"), "60");
   EXPECT_EQ(Rows(L"id=" + std::to_wstring(id) + L" AND check_interval=60"), 1);
}

TEST_F(AIOperatorCheckTest, TheModelCreatesUpToTheLimitOnlyInsideAnIteration)
{
   auto instance = NewOperator();
   // No current operator is set here, unlike in Call, and the refusal comes even though the
   // arguments are null.
   EXPECT_EQ(CallAIFunction(*FindAIFunction("create-check"), "create-check", nullptr, s_owner),
             "Error: this function can only be used during AI operator execution");
   EXPECT_EQ(Call(instance, "create-check", R"({"name": "c", "source": "return null;", "object": "no such object at all"})"),
             "Error: object not found");
   // Only the beginning is compared, since rfind with position 0 matches nothing but a prefix; the
   // compiler's own message follows it.
   EXPECT_EQ(Call(instance, "create-check", R"({"name": "c", "source": "return (;"})").rfind("Error: script compilation failed: ", 0), 0u);
   // The two refused calls above do not count towards the limit, so all 32 creations must still
   // succeed. The interval is given as the string "0x40", which has to be read as hexadecimal 64.
   for (int i = 1; i <= 32; i++)
   {
      std::string reply = Call(instance, "create-check", R"({"name": "c", "source": "return null;", "interval": "0x40"})");
      ASSERT_EQ(reply.rfind("Check created with ID ", 0), 0u) << reply;
   }
   EXPECT_EQ(Call(instance, "create-check", R"({"name": "c", "source": "return null;"})"),
             "Error: check limit for this instance is reached; delete a check that is no longer needed first");
   std::string errorText;
   // The limit holds for a person too: the direct call without byModel is refused at 32 checks
   // just as the model's was.
   EXPECT_EQ(Create(*instance, R"({"name": "c", "source": "return null;"})", &errorText),
             static_cast<uint32_t>(RCC_RESOURCE_NOT_AVAILABLE));
   // Counts the rows by creator and by interval, so it confirms the limit, the 'M' mark and the
   // conversion of 0x40 to 64 at once.
   EXPECT_EQ(Rows(L"instance_id=" + std::to_wstring(instance->getId()) + L" AND created_by='M' AND check_interval=64"), 32);
}

TEST_F(AIOperatorCheckTest, TheModelCannotTouchALockedCheckAndItsScriptsBecomeItsOwn)
{
   auto instance = NewOperator();
   uint32_t id = 0;
   ASSERT_EQ(Create(*instance, R"({"name": "person's", "source": "return null;", "locked": true})", nullptr, &id),
             static_cast<uint32_t>(RCC_SUCCESS));
   std::string idText = std::to_string(id);
   const char *refusal = "Error: check is locked by administrator and cannot be modified or deleted";
   // The id is given as a number here and as a string in the deletion below, and both forms must
   // reach the same locked check.
   EXPECT_EQ(Call(instance, "update-check", R"({"id": )" + idText + R"(, "interval": 60})"), refusal);
   EXPECT_EQ(Call(instance, "delete-check", R"({"id": ")" + idText + R"("})"), refusal);
   EXPECT_EQ(Call(instance, "update-check", R"({"interval": 60})"), "Error: id parameter is required");
   EXPECT_EQ(Call(instance, "update-check", R"({"id": 4000000000})"), "Error: check with given ID does not exist in this instance");

   // Unlocked by a person, the check takes the model's change but not its "locked".
   ASSERT_EQ(Modify(*instance, id, R"({"locked": false})", false), static_cast<uint32_t>(RCC_SUCCESS));
   // The update as a whole succeeds although its "locked" is ignored, so the model cannot lock a
   // check either. "FALSE" is taken as a boolean, and "none" is accepted as the object instead of
   // being answered with "object not found". With no source in the request the creator stays
   // human.
   EXPECT_EQ(Call(instance, "update-check", R"({"id": )" + idText + R"(, "locked": true, "enabled": "FALSE", "object": "none"})"),
             "Check " + idText + " updated");
   EXPECT_EQ(Member(*instance, id, "locked"), "false");
   EXPECT_EQ(Member(*instance, id, "enabled"), "false");
   EXPECT_EQ(Member(*instance, id, "createdBy"), "\"human\"");
   // A source the model wrote makes the script the model's.
   EXPECT_EQ(Call(instance, "update-check", R"({"id": )" + idText + R"(, "source": "return false;"})"), "Check " + idText + " updated");
   EXPECT_EQ(Member(*instance, id, "createdBy"), "\"model\"");
   EXPECT_EQ(Rows(L"id=" + std::to_wstring(id) + L" AND created_by='M' AND enabled='0'"), 1);

   // Restarting the writer makes sure that audit rows still in its queue are in the table before
   // they are counted.
   StopDBWriter();
   StartDBWriter();
   // Two is the number of successful updates by the model. The refused attempts and the person's
   // unlocking must not add such a message, and the deletion happens only after this count.
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM audit_log WHERE subsystem='SYSCFG' AND message='Standing check [" + std::to_wstring(id) +
                         L"] of AI operator instance [" + std::to_wstring(instance->getId()) + L"] modified by the model'")
                            .c_str()),
             L"2");
   EXPECT_EQ(Call(instance, "delete-check", R"({"id": )" + idText + "}"), "Check " + idText + " deleted");
   EXPECT_EQ(Rows(L"id=" + std::to_wstring(id)), 0);
}

TEST_F(AIOperatorCheckTest, TestCheckReportsTheVerdictWithoutStoringAnything)
{
   auto instance = NewOperator();
   // The replies pin the defaults: a bare string becomes the title with severity 1, and a hash
   // without a title gets the title "test". "minor" is reported as 2. Access to the object is
   // tested against the owner's rights, so "hidden" is refused instead of giving a verdict.
   struct Case
   {
      std::string arguments;
      const char *reply;
   } cases[] = {
       {R"({"source": "return \"disk full\";"})", "verdict=fired\ntitle=disk full\nseverity=1"},
       {R"({"source": "return %{\"severity\": \"minor\", \"details\": \"95%\"};"})", "verdict=fired\ntitle=test\nseverity=2\ndetails=95%"},
       {R"({"source": "return $object->name;", "object": )" + std::to_string(s_readable->getId()) + "}",
        "verdict=fired\ntitle=readable\nseverity=1"},
       {R"({"source": "return $object;", "object": "hidden"})", "Error: access to object denied"},
       {R"({"source": "return 1;"})",
        "verdict=error\nerror=check returned a non-zero number; return a string or a hash { title, severity, details } to fire"},
       {R"({"source": "return null;"})", "verdict=quiet"},
       {R"({"object": "readable"})", "Error: source parameter is required"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(Call(instance, "test-check", c.arguments), c.reply) << c.arguments;
   EXPECT_EQ(instance->getCheckCount(nullptr), 0);
}

TEST_F(AIOperatorCheckTest, ChecksAreReadBackFromTheirRowsAfterAReload)
{
   auto before = NewOperator();
   uint32_t id = 0;
   ASSERT_EQ(Create(*before, R"({"name": "kept \u00e9", "description": "why", "source": "return \"fired\";", "action": "observe",
                                 "cooldown": 600, "renotifyInterval": 3600, "locked": true})",
                    nullptr, &id),
             static_cast<uint32_t>(RCC_SUCCESS));
   // A new check is due at once. Running it before the reload gives the run time, verdict and
   // payload real values, so the comparison covers run state as well as settings.
   ASSERT_EQ(RunDueChecks(*before), 1u);
   json_t *expected = before->getChecksAsJson();
   // A row of no operator stays in the table and out of memory.
   ExecuteSQL(L"INSERT INTO ai_operator_checks (id,instance_id,name,description,enabled,locked,created_by,source,check_interval,object_id,"
              L"check_action,cooldown,renotify_interval,last_run,last_verdict,last_fire,last_payload,consecutive_errors,run_count,created,"
              L"modified) VALUES (2000000000,2000000000,'orphan','','1','0','H','return 1;',30,0,'W',0,0,0,'N',0,'',0,0,0,0)");

   InitAIOperators();
   auto after = GetAIOperatorInstance(before->getId());
   // The old instance is still held by before, so a different pointer proves that a new object was
   // built from the database. Without this the comparison could be of an object with itself.
   ASSERT_NE(after, before);
   json_t *loaded = after->getChecksAsJson();
   EXPECT_TRUE(json_equal(loaded, expected)) << json_dumps(loaded, 0) << "\n" << json_dumps(expected, 0);
   EXPECT_EQ(Member(*after, id, "lastVerdict"), "\"fired\"");
   json_decref(loaded);
   json_decref(expected);
   EXPECT_EQ(Rows(L"id=2000000000"), 1);
   uint32_t next = 0;
   ASSERT_EQ(Create(*after, R"({"name": "next", "source": "return null;"})", nullptr, &next), static_cast<uint32_t>(RCC_SUCCESS));
   // The orphan was inserted after the id table was set up, so its id can only have been taken
   // into account by the reload.
   EXPECT_GT(next, 2000000000u); // the orphan's id is not given out again
   ExecuteSQL(L"DELETE FROM ai_operator_checks WHERE id=2000000000");
}
} // namespace

namespace
{
// Stands in for the operators' clock. The value is above 2147483647, the largest signed 32 bit
// number; squeezed into that type it would turn into -2094967296.
int64_t After2038()
{
   return INT64_C(2200000000);
}

TEST_F(AIOperatorCheckTest, TimesPast2038AreReadBackAsTheyWereLeft)
{
   // The clock is replaced before the operator and check are made, so that creation, modification,
   // run and firing all get the same late time.
   SetAIOperatorClock(After2038);
   auto before = NewOperator();
   uint32_t id = 0;
   ASSERT_EQ(Create(*before, R"({"name": "late", "source": "return \"fired\";", "action": "observe"})", nullptr, &id),
             static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(RunDueChecks(*before), 1u);
   json_t *expected = before->getChecksAsJson();

   InitAIOperators();
   SetAIOperatorClock(nullptr);
   json_t *loaded = GetAIOperatorInstance(before->getId())->getChecksAsJson();
   EXPECT_TRUE(json_equal(loaded, expected)) << json_dumps(loaded, 0) << "\n" << json_dumps(expected, 0);
   json_decref(loaded);
   json_decref(expected);
   std::wstring row = L" FROM ai_operator_checks WHERE id=" + std::to_wstring(id);
   // The rows are read directly as well, because equal JSON before and after would not show which
   // value the columns hold.
   for (const wchar_t *column : {L"created", L"modified", L"last_run", L"last_fire"})
      EXPECT_EQ(QueryValue((L"SELECT " + std::wstring(column) + row).c_str()), L"2200000000") << column;
}
} // namespace
