// AI operators and their standing checks through the web API: an operator
// created, read, changed (its instructions into the history), reset and
// deleted, a check created, changed and deleted, each change audited; the
// refusals of users without the right to manage AI operators, of owners the
// user may not choose and of requests the store refuses, with their
// reasons.
#include "audit-rows.h"
#include "restapi-server-fixture.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-security-system-rights.h>

#include <string>
#include <vector>

namespace
{
// The server and the database writer are shared by the suite, while each test gets its own manager
// and creates its own operators. Operators left by earlier tests may still exist, so tests must
// not count on an empty list.
class AIOperatorApiTest : public RestApiServerTest
{
 protected:
   // The first right is for managing operators. The second is needed because NewOperator makes the
   // manager the owner, and an owner without the AI assistant right is refused.
   static constexpr uint64_t MANAGER_RIGHTS = SYSTEM_ACCESS_AI_OPERATORS | SYSTEM_ACCESS_AI_ASSISTANT;

   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      StartDBWriter();
   }
   static void TearDownTestSuite() { StopDBWriter(); }

   void SetUp() override { manager = NewUser(MANAGER_RIGHTS); }

   // A new operator of the manager; its id.
   uint32_t NewOperator(const char *name = "watcher")
   {
      // The name is pasted into the JSON without escaping, so it must not contain quotes or
      // backslashes. Naming oneself as owner needs no right to manage users.
      ApiReply reply =
          Post(manager, "/v1/ai/operators", std::string(R"({"name":")") + name + R"(","ownerUserId":)" + std::to_string(manager.id) + "}");
      EXPECT_EQ(reply.status, 201) << reply.body;
      // A missing id reads as 0, so after a failed creation the test goes on with an operator path
      // that answers 404.
      return static_cast<uint32_t>(json_integer_value(json_object_get(reply.json.get(), "id")));
   }

   static std::string OperatorPath(uint32_t id, const std::string &tail = "") { return "/v1/ai/operators/" + std::to_string(id) + tail; }

   // Comparing the whole vector of messages checks their number, order and wording at once, and it
   // shows all of them when a test fails.
   static std::vector<std::wstring> Messages(const std::vector<AuditRow> &rows)
   {
      std::vector<std::wstring> messages;
      for (const AuditRow &row : rows)
         messages.push_back(row.message);
      return messages;
   }

   static std::string Member(const ApiReply &reply, const char *member)
   {
      const char *text = json_string_value(json_object_get(reply.json.get(), member));
      return (text != nullptr) ? text : "<none>";
   }

   ApiUser manager;
};

TEST_F(AIOperatorApiTest, AnOperatorIsCreatedChangedResetAndDeletedWithItsAuditRecords)
{
   int32_t mark = GetLastAuditRecordId();
   uint32_t id = NewOperator("night shift");
   std::wstring tag = L"[" + std::to_wstring(id) + L"]";
   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   // One creation writes two records, first the creation itself and then the choice of owner,
   // though both came in a single request.
   EXPECT_EQ(Messages(rows),
             (std::vector<std::wstring>{L"AI operator instance " + tag + L" created",
                                        L"AI operator instance " + tag + L" owner set to user [" + std::to_wstring(manager.id) + L"]"}));
   // The comparison above does not stop the test, so this guards the use of rows[0].
   ASSERT_FALSE(rows.empty());
   EXPECT_EQ(rows[0].subsystem, L"SYSCFG");
   EXPECT_TRUE(rows[0].success);
   EXPECT_EQ(rows[0].userId, manager.id);

   ApiReply list = Get(manager, "/v1/ai/operators");
   ASSERT_EQ(list.status, 200);
   // The list may also hold operators of other tests in the suite, so the new one is searched for
   // and neither its position nor the size is checked.
   bool listed = false;
   for (size_t i = 0; i < json_array_size(list.json.get()); i++)
      listed |= (json_integer_value(json_object_get(json_array_get(list.json.get(), i), "id")) == id);
   EXPECT_TRUE(listed);

   mark = GetLastAuditRecordId();
   // Two changes in a row are needed to give the history two entries. Each request leaves one
   // "modified" record, and the description changed along with the instructions in the second adds
   // none.
   ASSERT_EQ(Request(manager, "PATCH", OperatorPath(id), R"({"instructions":"watch the core"})").status, 200);
   ApiReply changed = Request(manager, "PATCH", OperatorPath(id), R"({"instructions":"watch the edge","description":"second"})");
   ASSERT_EQ(changed.status, 200) << changed.body;
   EXPECT_EQ(Member(changed, "instructions"), "watch the edge");
   EXPECT_EQ(Member(changed, "description"), "second");
   EXPECT_EQ(Messages(ReadAuditRowsAfter(mark)),
             (std::vector<std::wstring>{L"AI operator instance " + tag + L" modified", L"AI operator instance " + tag + L" modified"}));

   // The history holds the replaced texts and not the current one. The instructions went from
   // empty to "watch the core" to "watch the edge", so the entries are "watch the core" and then
   // the empty text.
   ApiReply history = Get(manager, OperatorPath(id, "/instructions-history"));
   ASSERT_EQ(history.status, 200);
   ASSERT_EQ(json_array_size(history.json.get()), 2u);
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(history.json.get(), 0), "previousText")), "watch the core")
       << "newest first";
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(history.json.get(), 1), "previousText")), "");

   mark = GetLastAuditRecordId();
   EXPECT_EQ(Post(manager, OperatorPath(id, "/reset-memento"), "").status, 204);
   EXPECT_EQ(Messages(ReadAuditRowsAfter(mark)), (std::vector<std::wstring>{L"AI operator instance " + tag + L" accumulated state reset"}));
   ApiReply reset = Get(manager, OperatorPath(id));
   ASSERT_EQ(reset.status, 200);
   // The reset clears the instructions along with the accumulated state but keeps the operator and
   // its name.
   EXPECT_EQ(Member(reset, "instructions"), "");
   EXPECT_EQ(Member(reset, "name"), "night shift");

   mark = GetLastAuditRecordId();
   EXPECT_EQ(Request(manager, "DELETE", OperatorPath(id)).status, 204);
   EXPECT_EQ(Messages(ReadAuditRowsAfter(mark)), (std::vector<std::wstring>{L"AI operator instance " + tag + L" deleted"}));
   // The history and the checks of a deleted operator must answer with the operator's own 404 and
   // not with an empty list.
   for (const std::string &tail : {std::string(), std::string("/instructions-history"), std::string("/checks")})
   {
      ApiReply gone = Get(manager, OperatorPath(id, tail));
      EXPECT_EQ(gone.status, 404) << tail;
      EXPECT_EQ(Reason(gone), "AI operator instance not found") << tail;
   }
   // A second deletion is not repeated silently with 204; it answers 404, as does a reset of the
   // deleted operator.
   EXPECT_EQ(Request(manager, "DELETE", OperatorPath(id)).status, 404);
   EXPECT_EQ(Post(manager, OperatorPath(id, "/reset-memento"), "").status, 404);
}

TEST_F(AIOperatorApiTest, WithoutTheRightNothingIsShownAndEveryChangeIsAuditedAsRefused)
{
   uint32_t id = NewOperator();
   // A real check is created so that the check paths below point to something that exists and a
   // 403 cannot be mistaken for a missing check.
   ApiReply check = Post(manager, OperatorPath(id, "/checks"), R"({"name":"probe","source":"return null;"})");
   ASSERT_EQ(check.status, 201) << check.body;
   std::string checkPath = OperatorPath(id, "/checks/") + std::to_string(json_integer_value(json_object_get(check.json.get(), "id")));
   // Takes the digits after the last slash, so a path ending in /checks/12 gives "12", which the
   // refusal text of the deletion has to contain.
   std::string checkId = checkPath.substr(checkPath.rfind('/') + 1);
   // Holds the rights to use the assistant and to manage users, so the test shows that neither
   // stands in for the right to manage AI operators.
   ApiUser assistantOnly = NewUser(SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_MANAGE_USERS);
   std::wstring tag = L"[" + std::to_wstring(id) + L"]";
   // The expected texts differ in what they name: creating or changing an operator names no id,
   // deleting or resetting it does. Creating and changing a check share one text with only the
   // operator's id, and just the deletion names the check.
   struct Case
   {
      const char *method;
      std::string path;
      std::string body;
      std::wstring refusal; // empty: a read, not audited
   } cases[] = {
       {"GET", "/v1/ai/operators", "", L""},
       {"GET", OperatorPath(id), "", L""},
       {"GET", OperatorPath(id, "/instructions-history"), "", L""},
       {"GET", OperatorPath(id, "/checks"), "", L""},
       {"GET", checkPath, "", L""},
       {"POST", "/v1/ai/operators", R"({"name":"x"})", L"Access denied on changing AI operator instance"},
       {"PATCH", OperatorPath(id), R"({"name":"x"})", L"Access denied on changing AI operator instance"},
       {"DELETE", OperatorPath(id), "", L"Access denied on deleting AI operator instance " + tag},
       {"POST", OperatorPath(id, "/reset-memento"), "", L"Access denied on resetting AI operator instance " + tag},
       {"POST", OperatorPath(id, "/checks"), R"({"name":"x","source":"return null;"})",
        L"Access denied on changing standing check of AI operator instance " + tag},
       {"PATCH", checkPath, R"({"name":"x"})", L"Access denied on changing standing check of AI operator instance " + tag},
       {"DELETE", checkPath, "",
        L"Access denied on deleting standing check [" + std::wstring(checkId.begin(), checkId.end()) + L"] of AI operator instance " + tag},
   };
   for (const Case &c : cases)
   {
      // The mark is renewed for each case, so a surplus record is reported for the request that
      // wrote it.
      int32_t mark = GetLastAuditRecordId();
      ApiReply reply = Request(assistantOnly, c.method, c.path, c.body);
      EXPECT_EQ(reply.status, 403) << c.method << " " << c.path;
      // A refusal for lack of the right carries no reason, unlike the refused owner in the next
      // test, whose 403 has one.
      EXPECT_TRUE(reply.body.empty()) << c.method << " " << c.path;
      std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
      if (c.refusal.empty())
      {
         EXPECT_TRUE(rows.empty()) << c.method << " " << c.path;
         continue;
      }
      // Stops the whole test and not just this case, because rows[0] is read next.
      ASSERT_EQ(rows.size(), 1u) << c.method << " " << c.path;
      EXPECT_EQ(rows[0].message, c.refusal);
      EXPECT_FALSE(rows[0].success);
      EXPECT_EQ(rows[0].subsystem, L"SYSCFG");
   }
   // The refused requests included deletions of both, so reading them again as the manager proves
   // that the operator and the check are still there.
   EXPECT_EQ(Get(manager, OperatorPath(id)).status, 200) << "nothing changed";
   EXPECT_EQ(Get(manager, checkPath).status, 200);
}

TEST_F(AIOperatorApiTest, RefusedOperatorRequestsAnswerTheStoresReason)
{
   uint32_t id = NewOperator();
   // Fit to be an owner, as the successful change at the end shows, so the 403 given to the
   // manager is about who chooses and not about whom.
   ApiUser other = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   ApiUser disabled = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   // Builds {"flags":{"disabled":true}} and applies it directly to the user database. The account
   // keeps its AI assistant right, so being disabled is the only thing that rules it out as owner.
   json_t *change = json_pack("{s:{s:b}}", "flags", "disabled", 1);
   json_t *oldValue = nullptr, *newValue = nullptr;
   ASSERT_EQ(ModifyUserDatabaseObjectFromJson(disabled.id, change, &oldValue, &newValue), RCC_SUCCESS);
   // json_pack returned a new reference that is still held here, and the call handed out the old
   // and new values; all three are released.
   json_decref(change);
   json_decref(oldValue);
   json_decref(newValue);
   ApiUser noAssistant = NewUser();
   struct Case
   {
      const char *method;
      std::string path;
      std::string body;
      int status;
      const char *reason;
   } cases[] = {
       {"POST", "/v1/ai/operators", "", 400, "Request body is required"},
       {"POST", "/v1/ai/operators", "{broken", 400, "Request body is required"},
       {"PATCH", OperatorPath(id), "", 400, "Request body is required"},
       {"POST", "/v1/ai/operators", R"({"name":""})", 400, "Invalid configuration"},
       {"PATCH", OperatorPath(id), R"({"minInterval":600,"maxInterval":300})", 400, "Invalid configuration"},
       {"PATCH", OperatorPath(id), R"({"ownerUserId":)" + std::to_string(other.id) + "}", 403,
        "Not allowed to set this user as owner: without the right to manage users only own account or the default AI operator account "
        "can be selected"},
       {"PATCH", OperatorPath(id), R"({"ownerUserId":)" + std::to_string(noAssistant.id) + "}", 403,
        "Not allowed to set this user as owner: without the right to manage users only own account or the default AI operator account "
        "can be selected"},
       {"PATCH", OperatorPath(999999), R"({"name":"x"})", 404, "AI operator instance not found"},
       {"GET", OperatorPath(0), "", 404, "AI operator instance not found"},
       {"GET", "/v1/ai/operators/x1", "", 404, "AI operator instance not found"},
   };
   // Broken JSON gets the same answer as no body. Both other owners get the same 403, although one
   // would be fit and the other not, so the user's right to choose is checked first. The ids 0, x1
   // and 999999 all answer 404, whereas the observations API answers malformed ids with 400.
   for (const Case &c : cases)
   {
      ApiReply reply = Request(manager, c.method, c.path, c.body);
      EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path << " " << c.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.method << " " << c.path << " " << c.body;
   }

   // A manager of users may choose any owner, but the owner must be able to
   // own an operator.
   ApiUser admin = NewUser(MANAGER_RIGHTS | SYSTEM_ACCESS_MANAGE_USERS);
   // The owner that gave the manager a 403 now gives 400: the right to manage users removes the
   // limit on the choice but not the demands on the owner.
   ApiReply group = Request(admin, "PATCH", OperatorPath(id), R"({"ownerUserId":)" + std::to_string(noAssistant.id) + "}");
   EXPECT_EQ(group.status, 400);
   EXPECT_EQ(Reason(group), "Invalid owner: user does not exist, is a group or the system account, or has no AI assistant access right");
   ApiReply off = Request(admin, "PATCH", OperatorPath(id), R"({"ownerUserId":)" + std::to_string(disabled.id) + "}");
   EXPECT_EQ(off.status, 400);
   EXPECT_EQ(Reason(off), "Invalid owner: user account is disabled");
   // Taken after the two refused requests, so only the records of the successful change are
   // compared.
   int32_t mark = GetLastAuditRecordId();
   ApiReply handed = Request(admin, "PATCH", OperatorPath(id), R"({"ownerUserId":)" + std::to_string(other.id) + "}");
   ASSERT_EQ(handed.status, 200) << handed.body;
   EXPECT_EQ(json_integer_value(json_object_get(handed.json.get(), "ownerUserId")), other.id);
   std::wstring tag = L"[" + std::to_wstring(id) + L"]";
   // A change of owner leaves the same pair as a creation: the change first, then the new owner.
   EXPECT_EQ(Messages(ReadAuditRowsAfter(mark)),
             (std::vector<std::wstring>{L"AI operator instance " + tag + L" modified",
                                        L"AI operator instance " + tag + L" owner set to user [" + std::to_wstring(other.id) + L"]"}));
}

TEST_F(AIOperatorApiTest, TheOwnerRefusalIsAuditedAsARefusedChange)
{
   uint32_t id = NewOperator();
   ApiUser other = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   int32_t mark = GetLastAuditRecordId();
   EXPECT_EQ(Request(manager, "PATCH", OperatorPath(id), R"({"ownerUserId":)" + std::to_string(other.id) + "}").status, 403);
   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   // Exactly one row is allowed, so the refused request must not leave a "modified" record beside
   // the refusal. The text names no operator id.
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_EQ(rows[0].message, L"Access denied on setting owner of AI operator instance");
   EXPECT_FALSE(rows[0].success);
   EXPECT_EQ(rows[0].subsystem, L"SYSCFG");
}

TEST_F(AIOperatorApiTest, AStandingCheckIsCreatedChangedAndDeletedWithItsAuditRecords)
{
   uint32_t id = NewOperator();
   int32_t mark = GetLastAuditRecordId();
   // The interval of 5 is deliberately too short: it is not refused but raised, and the reply
   // shows 30.
   ApiReply created = Post(manager, OperatorPath(id, "/checks"), R"({"name":"disk","source":"return null;","interval":5})");
   ASSERT_EQ(created.status, 201) << created.body;
   uint32_t checkId = static_cast<uint32_t>(json_integer_value(json_object_get(created.json.get(), "id")));
   EXPECT_EQ(json_integer_value(json_object_get(created.json.get(), "interval")), 30);
   // Checks made through the web API are marked as created by a human.
   EXPECT_EQ(Member(created, "createdBy"), "human");
   // The part common to the three records, with both ids, for instance "[3] of AI operator
   // instance [8]"; only the words around it change between creation, change and deletion.
   std::wstring tags = L"[" + std::to_wstring(checkId) + L"] of AI operator instance [" + std::to_wstring(id) + L"]";
   EXPECT_EQ(Messages(ReadAuditRowsAfter(mark)), (std::vector<std::wstring>{L"Standing check " + tags + L" created"}));

   std::string checkPath = OperatorPath(id, "/checks/" + std::to_string(checkId));
   ApiReply list = Get(manager, OperatorPath(id, "/checks"));
   ASSERT_EQ(list.status, 200);
   // The operator was created by this test, so here the exact count can be checked, unlike in the
   // list of operators.
   ASSERT_EQ(json_array_size(list.json.get()), 1u);
   EXPECT_EQ(json_integer_value(json_object_get(json_array_get(list.json.get(), 0), "id")), checkId);

   mark = GetLastAuditRecordId();
   ApiReply changed = Request(manager, "PATCH", checkPath, R"({"action":"observe","description":"free space"})");
   ASSERT_EQ(changed.status, 200) << changed.body;
   EXPECT_EQ(Member(changed, "action"), "observe");
   EXPECT_EQ(Messages(ReadAuditRowsAfter(mark)), (std::vector<std::wstring>{L"Standing check " + tags + L" modified"}));
   // Reads the check again, so the change is seen in what is kept and not only in the reply to the
   // PATCH.
   EXPECT_EQ(Member(Get(manager, checkPath), "description"), "free space");

   mark = GetLastAuditRecordId();
   EXPECT_EQ(Request(manager, "DELETE", checkPath).status, 204);
   EXPECT_EQ(Messages(ReadAuditRowsAfter(mark)), (std::vector<std::wstring>{L"Standing check " + tags + L" deleted"}));
   ApiReply gone = Get(manager, checkPath);
   EXPECT_EQ(gone.status, 404);
   EXPECT_EQ(Reason(gone), "Standing check not found");
   // As with operators, deleting again answers 404, here with the check's own reason.
   ApiReply deletedAgain = Request(manager, "DELETE", checkPath);
   EXPECT_EQ(deletedAgain.status, 404);
   EXPECT_EQ(Reason(deletedAgain), "Standing check not found");
}

TEST_F(AIOperatorApiTest, RefusedChecksAnswerTheStoresExplanation)
{
   uint32_t id = NewOperator();
   // Serves as the target of the PATCH cases and later as the first of the two checks the lowered
   // limit allows.
   ApiReply fine = Post(manager, OperatorPath(id, "/checks"), R"({"name":"fine","source":"return null;"})");
   ASSERT_EQ(fine.status, 201);
   std::string checkPath = OperatorPath(id, "/checks/") + std::to_string(json_integer_value(json_object_get(fine.json.get(), "id")));
   struct Case
   {
      const char *method;
      std::string path;
      std::string body;
      int status;
      // Only the beginning is compared, because a script error is followed by the compiler's own
      // message, whose wording the test does not fix.
      std::string reasonPrefix;
   } cases[] = {
       {"POST", OperatorPath(id, "/checks"), "", 400, "Request body is required"},
       {"POST", OperatorPath(id, "/checks"), R"({"source":"return null;"})", 400, "Invalid configuration: name is required"},
       {"PATCH", checkPath, R"({"enabled":"yes"})", 400, "Invalid configuration: enabled must be a boolean"},
       {"POST", OperatorPath(id, "/checks"), R"({"name":"broken","source":"return (;"})", 400, "Script compilation error: "},
       {"PATCH", checkPath, R"({"source":"return );"})", 400, "Script compilation error: "},
       {"POST", OperatorPath(999999, "/checks"), R"({"name":"x","source":"return null;"})", 404, "AI operator instance not found"},
       {"GET", OperatorPath(999999, "/checks/1"), "", 404, "Standing check not found"},
       {"GET", OperatorPath(id, "/checks/999999"), "", 404, "Standing check not found"},
       {"PATCH", OperatorPath(id, "/checks/999999"), R"({"name":"x"})", 404, "Standing check not found"},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Request(manager, c.method, c.path, c.body);
      EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path << " " << c.body;
      // A search backwards from position 0 can match only at the very start, so the result is 0
      // exactly when the reason begins with the prefix.
      EXPECT_EQ(Reason(reply).rfind(c.reasonPrefix, 0), 0u) << Reason(reply);
   }
   // Sent again because a prefix comparison would also accept an answer that ends after the colon.
   ApiReply broken = Post(manager, OperatorPath(id, "/checks"), R"({"name":"broken","source":"return (;"})");
   EXPECT_GT(Reason(broken).size(), std::string("Script compilation error: ").size()) << "the compiler's message follows";

   // With a limit of 2, "fine" and "second" fill the operator and "third" is refused. That
   // "second" is still accepted shows that the checks refused above were not stored.
   ASSERT_TRUE(ConfigWriteInt(L"AIOperator.Checks.MaxPerInstance", 2, true, false));
   EXPECT_EQ(Post(manager, OperatorPath(id, "/checks"), R"({"name":"second","source":"return null;"})").status, 201);
   ApiReply full = Post(manager, OperatorPath(id, "/checks"), R"({"name":"third","source":"return null;"})");
   // The limit is put back before the refused reply is examined, since the setting belongs to the
   // shared server and would otherwise hold for later tests.
   ASSERT_TRUE(ConfigWriteInt(L"AIOperator.Checks.MaxPerInstance", 32, true, false));
   EXPECT_EQ(full.status, 409);
   EXPECT_EQ(Reason(full), "check limit for this instance is reached; delete a check that is no longer needed first");
   // The refused third check must not have been stored, so two remain.
   EXPECT_EQ(json_array_size(Get(manager, OperatorPath(id, "/checks")).json.get()), 2u);
}
} // namespace
