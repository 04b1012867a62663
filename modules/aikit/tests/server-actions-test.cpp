// The server action functions called directly on the core's action
// registry: an action created, read, changed and deleted with its audit
// records, type names and flags as the model writes them, the rights and
// argument errors, an action a rule runs that cannot be deleted, and a
// configuration the database refuses after the action was created, which
// leaves no action behind. One chat creates and changes actions through the
// skill, audited as the AI agent's.
#include "event-functions-fixture.h"
#include "event-policy.h"
#include "server-actions.h"
#include "audit-rows.h"

#include <ovcore-security-audit-counter.h>
#include <ovunicode-string.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Both rights matter: RightsAndMissingIdentifiers shows that a user with the assistant right and
// SYSTEM_ACCESS_EPP instead may read actions but is refused when creating, changing or deleting
// them.
constexpr uint64_t ACTION_MANAGER = SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_MANAGE_ACTIONS;

// Gives each test its own manager user and an empty action registry afterwards. The tests count on
// that emptiness: they expect lists of exactly one or two actions and reuse no leftovers, so an
// action that outlived its test would break the next one's counts.
class ServerActionTest : public EventFunctionTest
{
 protected:
   void SetUp() override
   {
      EventFunctionTest::SetUp();
      manager = NewUser(ACTION_MANAGER);
   }
   // Actions stay in the registry for the whole process otherwise.
   void TearDown() override
   {
      // JsonDocument keeps the JSON list alive while the loop walks it. Each deletion goes by id
      // straight to DeleteAction, not through F_DeleteServerAction, so no user or right is
      // involved, and it happens before the base fixture is torn down.
      JsonDocument actions(GetActions());
      size_t i;
      json_t *action;
      json_array_foreach(actions.get(), i, action) DeleteAction(static_cast<uint32_t>(Number(action, "id")));
      EventFunctionTest::TearDown();
   }

   // The id of the action the answer reports made; 0 when it made none.
   static uint32_t CreatedId(const std::string &answer)
   {
      // An error answer carries no status "ok" and so gives 0, which the tests take as "nothing
      // made". A modify answer has the same status and id members, so the chat test reads its id
      // here too.
      JsonDocument result = Parse(answer);
      return (Text(result.get(), "status") == "ok") ? static_cast<uint32_t>(Number(result.get(), "id")) : 0;
   }
   // Returns the raw answer, not the id, so a test can compare a refusal word for word or pass a
   // success on to CreatedId.
   std::string Create(const std::string &arguments) { return Call(F_CreateServerAction, arguments.c_str(), manager); }
   // The temporary JsonDocument lives until the end of the full expression, so the list is
   // released only after its size has been read.
   static size_t ActionCount() { return json_array_size(JsonDocument(GetActions()).get()); }

   // The database refuses to store an action whose data is "poison".
   static void RefusePoison(bool refuse)
   {
      // Calls must come in pairs, true and then false: the constraint or triggers stay in the
      // database until dropped, and a second true would fail on the names already taken.
      if (CurrentBackend() == Backend::PostgreSQL)
      {
         // PostgreSQL checks the rows already there when the constraint is added, so this must run
         // while no stored action has the data "poison". Rows whose data is NULL pass the check.
         ExecuteSQL(refuse ? L"ALTER TABLE actions ADD CONSTRAINT actions_no_poison CHECK (action_data <> 'poison')"
                           : L"ALTER TABLE actions DROP CONSTRAINT actions_no_poison");
         return;
      }
      // A SQLite trigger serves one event, so two are made, such as actions_no_poison_INSERT and
      // actions_no_poison_UPDATE. The UPDATE one matters when an action is stored first and gets
      // its data in a second step.
      for (const wchar_t *event : {L"INSERT", L"UPDATE"})
      {
         std::wstring sql = refuse ? std::wstring(L"CREATE TRIGGER actions_no_poison_") + event + L" BEFORE " + event +
                                         L" ON actions WHEN NEW.action_data='poison' BEGIN SELECT RAISE(ABORT,'poison refused'); END"
                                   : std::wstring(L"DROP TRIGGER actions_no_poison_") + event;
         ExecuteSQL(sql.c_str());
      }
   }

   uint32_t manager = 0;
};
} // namespace

TEST_F(ServerActionTest, AnActionIsCreatedReadChangedAndDeletedWithItsAuditRecords)
{
   // Only audit rows after this id belong to the test. Exactly three are expected at the end, so
   // the two read calls in between must not write any.
   int32_t mark = GetLastAuditRecordId();
   std::string answer = Create(R"({"name": "Page on-call", "type": "notification", "recipient": "oncall@example.com",
                                   "email_subject": "Alert", "data": "Disk full on %n", "channel": "mail"})");
   uint32_t id = CreatedId(answer);
   // Stops here on failure, because everything below looks the action up by this id and
   // dereferences the result.
   ASSERT_NE(id, 0u) << answer;
   JsonDocument created = Parse(answer);
   EXPECT_EQ(Text(created.get(), "operation"), "create-server-action");
   json_t *summary = json_object_get(created.get(), "action");
   EXPECT_EQ(Number(summary, "id"), id);
   EXPECT_EQ(Text(summary, "name"), "Page on-call");
   EXPECT_EQ(Text(summary, "type"), "notification");
   EXPECT_TRUE(json_is_false(json_object_get(summary, "disabled")));
   EXPECT_EQ(Text(summary, "recipient"), "oncall@example.com");
   EXPECT_EQ(Text(summary, "email_subject"), "Alert");
   EXPECT_EQ(Text(summary, "data"), "Disk full on %n");
   EXPECT_EQ(Text(summary, "channel"), "mail");
   // The answer is checked against the registry's own action as well, since a summary that merely
   // echoed the arguments would pass the comparisons above.
   std::shared_ptr<Action> stored = GetAction(id);
   ASSERT_NE(stored, nullptr);
   EXPECT_EQ(stored->type, ACTION_NOTIFICATION);
   EXPECT_FALSE(stored->isDisabled);
   EXPECT_EQ(Text(summary, "guid"), WideToUTF8(stored->guid.toString().cstr()));

   // The id is sent as a hexadecimal string to show that the read function takes one: 26 would go
   // out as {"id": "0x1a"}. The longest value, 0x and eight digits with the terminator, needs 11
   // of the 16 bytes.
   char hexId[16];
   snprintf(hexId, sizeof(hexId), "0x%x", id);
   JsonDocument read = CallJson(F_GetEventProcessingAction, (std::string(R"({"id": ")") + hexId + "\"}").c_str(), manager);
   EXPECT_EQ(Text(read.get(), "name"), "Page on-call");
   JsonDocument all = CallJson(F_GetEventProcessingActions, "{}", manager);
   ASSERT_EQ(json_array_size(all.get()), 1u);
   EXPECT_EQ(Number(json_array_get(all.get(), 0), "id"), id);

   // Left without its closing brace so that each call can append its own members. With id 7 it is
   // {"id": 7, and adding "}" gives the plain form used to delete.
   std::string onIt = R"({"id": )" + std::to_string(id);
   // The flag comes as the number 1 and the type in mixed case. Both are accepted, and the answer
   // gives them back as a JSON true and the lower-case type name.
   JsonDocument modified =
       CallJson(F_ModifyServerAction, (onIt + R"(, "disabled": 1, "type": "Forward_Event", "recipient": "central"})").c_str(), manager);
   EXPECT_EQ(Text(modified.get(), "operation"), "modify-server-action");
   EXPECT_EQ(Text(json_object_get(modified.get(), "action"), "type"), "forward_event");
   EXPECT_TRUE(json_is_true(json_object_get(json_object_get(modified.get(), "action"), "disabled")));
   EXPECT_EQ(Text(json_object_get(modified.get(), "action"), "email_subject"), "Alert") << "what is not given stays";
   // Fetched again by id instead of read through the earlier pointer, so the check holds whether a
   // change edits the action in place or puts a new one in its place.
   EXPECT_STREQ(GetAction(id)->rcptAddr, L"central");

   JsonDocument deleted = CallJson(F_DeleteServerAction, (onIt + "}").c_str(), manager);
   EXPECT_EQ(Text(deleted.get(), "status"), "ok");
   EXPECT_EQ(Text(deleted.get(), "operation"), "delete-server-action");
   EXPECT_EQ(GetAction(id), nullptr);

   // Read before the refused calls at the end of the test, so the count covers just the create,
   // the modify and the delete.
   std::vector<AuditRow> audit = ReadAuditRowsAfter(mark);
   ASSERT_EQ(audit.size(), 3u);
   for (const AuditRow &row : audit)
   {
      EXPECT_EQ(row.subsystem, L"SYSCFG");
      EXPECT_TRUE(row.success);
      EXPECT_EQ(row.userId, manager);
      EXPECT_EQ(row.objectId, 0u);
   }
   std::wstring number = std::to_wstring(id);
   EXPECT_EQ(audit[0].message, L"AI agent: created server action " + number + L" (Page on-call)");
   // rfind with position 0 tests for a prefix. What follows the id in a modify message is left
   // open, while the create and delete messages are compared whole.
   EXPECT_EQ(audit[1].message.rfind(L"AI agent: modified server action " + number, 0), 0u) << WideToUTF8(audit[1].message.c_str());
   EXPECT_NE(audit[1].oldValue.find(L"oncall@example.com"), std::wstring::npos);
   EXPECT_NE(audit[1].newValue.find(L"central"), std::wstring::npos);
   EXPECT_EQ(audit[2].message, L"AI agent: deleted server action " + number);

   // Once the action is gone, delete and modify give this JSON error, but the single read gives a
   // plain text line. json_equal ignores spacing and member order, so only the content counts.
   std::string gone = R"({"error":"action not found","id":)" + std::to_string(id) + "}";
   EXPECT_TRUE(json_equal(Parse(Call(F_DeleteServerAction, (onIt + "}").c_str(), manager)).get(), Parse(gone).get()));
   EXPECT_TRUE(json_equal(Parse(Call(F_ModifyServerAction, (onIt + R"(, "data": "x"})").c_str(), manager)).get(), Parse(gone).get()));
   EXPECT_EQ(Call(F_GetEventProcessingAction, (onIt + "}").c_str(), manager), "Error: Action with ID " + std::to_string(id) + " not found");
}

TEST_F(ServerActionTest, TypeNamesFlagsAndNamesAsTheModelWritesThem)
{
   // Type names match in any case, and a missing type means ACTION_EXEC. Of the flag strings,
   // "TRUE" disables the action, while "yes" is not taken as true and leaves it enabled.
   const struct
   {
      const char *arguments;
      int type;
      bool disabled;
   } made[] = {
       {R"({"name": "Script one", "type": "OVSL_SCRIPT"})", ACTION_SCRIPT, false},
       {R"({"name": "Plain"})", ACTION_EXEC, false},
       {R"({"name": "Yes is no", "type": "ssh_command", "disabled": "yes"})", ACTION_SSH_COMMAND, false},
       {R"({"name": "Off", "type": "agent_command", "disabled": "TRUE"})", ACTION_REMOTE, true},
   };
   for (const auto &c : made)
   {
      uint32_t id = CreatedId(Create(c.arguments));
      ASSERT_NE(id, 0u) << c.arguments;
      EXPECT_EQ(GetAction(id)->type, c.type) << c.arguments;
      EXPECT_EQ(GetAction(id)->isDisabled, c.disabled) << c.arguments;
   }
   // A name that is too long is shortened, not refused: of 80 letters the first 63 are stored.
   uint32_t cut = CreatedId(Create(R"({"name": ")" + std::string(80, 'a') + "\"}"));
   ASSERT_NE(cut, 0u);
   EXPECT_EQ(std::wstring(GetAction(cut)->name), std::wstring(63, L'a'));

   // Taken after the five successful creations, so the same count after the loop shows that no
   // refused call left an action behind.
   size_t count = ActionCount();
   // "script" is no type name although OVSL_SCRIPT is one, and an empty name counts as missing.
   // "PLAIN" collides with the "Plain" made above, because names are compared without regard to
   // case.
   const struct
   {
      const char *arguments;
      const char *answer;
   } refused[] = {
       {R"({"name": "Scripted", "type": "script"})", R"({"error": "unknown action type", "field": "type", "value": "script"})"},
       {R"({"type": "notification"})", R"({"error": "name is required", "field": "name"})"},
       {R"({"name": ""})", R"({"error": "name is required", "field": "name"})"},
       {R"({"name": "PLAIN"})", R"({"error": "action with this name already exists", "field": "name", "value": "PLAIN"})"},
   };
   // Google Test evaluates the streamed message only when the check fails, so the second Create in
   // it does not run for a case that passes.
   for (const auto &c : refused)
      EXPECT_TRUE(json_equal(Parse(Create(c.arguments)).get(), Parse(c.answer).get())) << c.arguments << ": " << Create(c.arguments);
   EXPECT_EQ(ActionCount(), count);

   // Renaming obeys the same case-blind uniqueness: "script one" meets the existing "Script one".
   // The refusal here has no "value" member, unlike the one for creation, and the old name stays.
   uint32_t plain = FindActionIdByName(L"Plain");
   EXPECT_TRUE(json_equal(
       Parse(Call(F_ModifyServerAction, (R"({"id": )" + std::to_string(plain) + R"(, "name": "script one"})").c_str(), manager)).get(),
       Parse(R"({"error": "action with this name already exists", "field": "name"})").get()));
   EXPECT_STREQ(GetAction(plain)->name, L"Plain");
}

TEST_F(ServerActionTest, RightsAndMissingIdentifiers)
{
   uint32_t nobody = NewUser();
   uint32_t policyEditor = NewUser(SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_EPP);
   uint32_t id = CreatedId(Create(R"({"name": "Existing"})"));
   ASSERT_NE(id, 0u);
   std::string onIt = R"({"id": )" + std::to_string(id) + "}";
   const char *noAccess = "Error: User does not have rights to access server actions";
   const char *noManage = "Error: User does not have rights to manage server actions";
   const char *idRequired = R"({"error": "id is required", "field": "id"})";
   // An id of 0, the string "0" and null all count as no id. 4000000000 lies above the signed
   // 32-bit limit of 2147483647 but fits an unsigned one, so it must come back unchanged in the
   // "not found" text.
   const struct
   {
      std::string (*function)(json_t *, uint32_t);
      uint32_t user;
      std::string arguments;
      std::string answer;
   } cases[] = {
       {F_GetEventProcessingActions, nobody, "{}", noAccess},
       {F_GetEventProcessingAction, nobody, onIt, noAccess},
       {F_CreateServerAction, policyEditor, R"({"name": "Mine"})", noManage},
       {F_ModifyServerAction, policyEditor, onIt, noManage},
       {F_DeleteServerAction, policyEditor, onIt, noManage},
       {F_GetEventProcessingAction, policyEditor, "{}", "Error: Action ID not provided"},
       {F_GetEventProcessingAction, policyEditor, R"({"id": 0})", "Error: Action ID not provided"},
       {F_GetEventProcessingAction, policyEditor, R"({"id": 4000000000})", "Error: Action with ID 4000000000 not found"},
       {F_ModifyServerAction, manager, R"({"id": "0", "name": "x"})", idRequired},
       {F_DeleteServerAction, manager, R"({"id": null})", idRequired},
   };
   for (const auto &c : cases)
   {
      std::string answer = Call(c.function, c.arguments.c_str(), c.user);
      // The expected answers are of two kinds. Parse gives null for a plain "Error: ..." line,
      // which is then compared as text; JSON answers are compared by content.
      JsonDocument expected = Parse(c.answer);
      if (expected != nullptr)
         EXPECT_TRUE(json_equal(Parse(answer).get(), expected.get())) << c.arguments << ": " << answer;
      else
         EXPECT_EQ(answer, c.answer) << c.arguments;
   }
   // The policy editor can still read the action, and neither the refused changes nor the refused
   // creation of "Mine" had any effect.
   EXPECT_EQ(Text(CallJson(F_GetEventProcessingAction, onIt.c_str(), policyEditor).get(), "name"), "Existing");
   EXPECT_STREQ(GetAction(id)->name, L"Existing");
   EXPECT_EQ(ActionCount(), 1u);
}

TEST_F(ServerActionTest, AnActionARuleRunsIsNotDeleted)
{
   uint32_t id = CreatedId(Create(R"({"name": "Restart service", "data": "systemctl restart web"})"));
   ASSERT_NE(id, 0u);
   // In a chain the manager cannot even see.
   uint32_t chain = NewChain(L"Hidden chain");
   std::string rule = R"({"chain": "Hidden chain", "comments": "runs it", "actions": [{"id": )" + std::to_string(id) + "}]}";
   // Created as user 0, not as the manager, who has no access to the chain. Without a rule really
   // in place the refusal below would prove nothing, hence the count that follows.
   EXPECT_EQ(Text(CallJson(F_CreateEppRule, rule.c_str(), 0).get(), "status"), "ok");
   ASSERT_EQ(RuleCount(chain), 1u);

   // The whole object is compared, so an answer that also named the hidden chain or its rule would
   // fail.
   std::string answer = Call(F_DeleteServerAction, (R"({"id": )" + std::to_string(id) + "}").c_str(), manager);
   EXPECT_TRUE(
       json_equal(Parse(answer).get(), Parse(R"({"error": "action is in use by event processing policy", "id": )" + std::to_string(id) +
                                             R"(, "hint": "Remove the action from referencing rules before deleting"})")
                                           .get()))
       << answer;
   EXPECT_NE(GetAction(id), nullptr);
}

TEST_F(ServerActionTest, AConfigurationTheDatabaseRefusesLeavesNoActionBehind)
{
   size_t count = ActionCount();
   int32_t mark = GetLastAuditRecordId();
   // The refusal covers this single call and is lifted before anything is checked, so no failed
   // check can leave it in force for later tests.
   RefusePoison(true);
   std::string answer = Create(R"({"name": "Half made", "type": "local_command", "data": "poison"})");
   RefusePoison(false);
   // The text speaks of modifying although the call was a creation: the action is made first and
   // configured in a second step, and that step is the one refused.
   EXPECT_EQ(answer, "Error: Failed to modify server action");
   // The half-made action must be missing everywhere it could have stayed: in the registry by name
   // and by count, in the database table and in the audit log.
   EXPECT_EQ(FindActionIdByName(L"Half made"), 0u);
   EXPECT_EQ(ActionCount(), count);
   EXPECT_EQ(QueryValue(L"SELECT COUNT(*) FROM actions WHERE action_name='Half made'"), L"0");
   EXPECT_TRUE(ReadAuditRowsAfter(mark).empty());

   // The name is free again.
   EXPECT_NE(CreatedId(Create(R"({"name": "Half made", "data": "echo whole"})")), 0u);
}

TEST_F(ServerActionTest, TheModelCreatesAndChangesActionsInAChatAuditedAsTheAgent)
{
   // Made directly through CreateAction and before the mark, so the two audit rows expected later
   // are both from the chat.
   uint32_t prepared = 0;
   ASSERT_EQ(CreateAction(L"Prepared", &prepared), RCC_SUCCESS);
   int32_t mark = GetLastAuditRecordId();
   std::string change = R"({"id": )" + std::to_string(prepared) + R"(, "type": "notification", "recipient": "ops@example.com"})";
   Conversation talk = Converse(manager,
                                {{"load-skill", R"({"name": "event-processing"})"},
                                 {"create-server-action", R"({"name": "Chat action", "type": "local_command", "data": "logger hi"})"},
                                 {"modify-server-action", change},
                                 {"get-event-processing-actions", "{}"}},
                                "Actions ready");
   EXPECT_EQ(talk.answer, "Actions ready");
   // Results stand in call order: 0 is the loaded skill, 1 the creation, 2 the change and 3 the
   // list, which must hold the prepared action and the new one.
   ASSERT_EQ(talk.toolResults.size(), 4u);
   uint32_t created = CreatedId(talk.toolResults[1]);
   ASSERT_NE(created, 0u) << talk.toolResults[1];
   EXPECT_EQ(CreatedId(talk.toolResults[2]), prepared) << talk.toolResults[2];
   EXPECT_EQ(json_array_size(Parse(talk.toolResults[3]).get()), 2u) << talk.toolResults[3];
   EXPECT_EQ(GetAction(prepared)->type, ACTION_NOTIFICATION);
   EXPECT_STREQ(GetAction(prepared)->rcptAddr, L"ops@example.com");

   std::vector<AuditRow> audit = ReadAuditRowsAfter(mark);
   ASSERT_EQ(audit.size(), 2u);
   EXPECT_EQ(audit[0].message, L"AI agent: created server action " + std::to_wstring(created) + L" (Chat action)");
   EXPECT_EQ(audit[1].message.rfind(L"AI agent: modified server action " + std::to_wstring(prepared), 0), 0u);
   // Although the messages name the AI agent, the rows carry the id of the user whose chat it was.
   for (const AuditRow &row : audit)
   {
      EXPECT_EQ(row.subsystem, L"SYSCFG");
      EXPECT_EQ(row.userId, manager);
   }
}
