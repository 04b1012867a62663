// The event processing policy functions called directly on a policy of a
// few chains: where created rules go and which chain a call names, each
// change of one rule with its audit text and version, the argument errors
// and unresolvable references that leave the policy as it was, the
// severity names, references by name, the rights, and other editors
// saving the chain between the read and the save. One rule change goes
// through the chat loop with the model scripted to make it.
#include "event-functions-fixture.h"
#include "event-policy.h"
#include "aikit.h"
#include "audit-rows.h"

#include <ovcore-events-alarm-categories.h>
#include <ovcore-events-rule.h>
#include <ovcore-security-audit-counter.h>

#include <functional>

namespace
{
// Adds to the event fixture an account that may edit every chain, and helpers that boil an answer
// or a stored rule down to one string a test can compare. Change is the main path for the editing
// functions: it makes the call, then compares the version the answer reports with the one the
// policy holds.
class EventPolicyFunctionTest : public EventFunctionTest
{
 protected:
   void SetUp() override
   {
      // The base class goes first: it sets up the module's world and empties the main chain, and
      // the tests that use chain 0 count on finding no rules there.
      EventFunctionTest::SetUp();
      admin = NewUser(SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_EPP);
   }

   // The operation's answer: "ok <operation> <chain>" when it succeeded and
   // the answer reports the chain's version after it, else the answer.
   std::string Change(std::string (*function)(json_t *, uint32_t), const std::string &arguments, uint32_t user = 0)
   {
      // User 0 stands for "not given" and becomes admin, so a call as the system user can't be
      // made through this helper.
      std::string answer = Call(function, arguments.c_str(), (user != 0) ? user : admin);
      JsonDocument result = Parse(answer);
      // An answer without status "ok" comes back word for word. That covers JSON errors as well as
      // the plain "Error: ..." lines about missing rights, so tests compare the full text of
      // either.
      if (Text(result.get(), "status") != "ok")
         return answer;
      uint32_t chainId = static_cast<uint32_t>(Number(result.get(), "chain_id"));
      // The version is read again after the call, so this holds only while nothing else saves the
      // chain in between. A mismatch is recorded but doesn't stop the test, and the "ok" text is
      // still returned.
      EXPECT_EQ(Number(result.get(), "chain_version"), Version(chainId)) << answer;
      return "ok " + Text(result.get(), "operation") + " " + std::to_string(chainId);
   }
   // Gives one member without braces or comma, for pasting into an object: a caller writes "{" +
   // Guid(b) + "}" for a whole argument text, or adds further members that start with a comma.
   static std::string Guid(const std::string &guid) { return R"("guid": ")" + guid + "\""; }

   static std::vector<std::wstring> AuditTexts(int32_t mark)
   {
      // Only rows written after the mark count, so a test takes the mark after its preparations
      // and just before the changes it wants to see.
      std::vector<std::wstring> texts;
      for (const AuditRow &row : ReadAuditRowsAfter(mark))
         texts.push_back(row.message);
      return texts;
   }
   // The member's value as JSON text.
   static std::string Member(json_t *object, const char *member) { return JsonResult(json_incref(json_object_get(object, member))); }
   // Widens byte by byte, which is right for ASCII only. The GUIDs, operation names and digits
   // passed here meet that.
   static std::wstring Wide(const std::string &text) { return std::wstring(text.begin(), text.end()); }

   uint32_t admin = 0;
};

// Follows one chain through each way of placing a rule, then checks the main chain, the defaults
// of a new rule and what a user without system-wide rights can reach.
TEST_F(EventPolicyFunctionTest, CreatedRulesGoWhereAskedInTheChainNamed)
{
   uint32_t web = NewChain(L"Web Rules");
   NewChain(L"Other rules");
   std::string ok = "ok create-epp-rule " + std::to_string(web);
   EXPECT_EQ(Change(F_CreateEppRule, R"({"chain": "WEB RULES", "comments": "a"})"), ok);
   EXPECT_EQ(Change(F_CreateEppRule, R"({"chain": "web rules", "comments": "b", "position": "first"})"), ok);
   // The answers don't carry the new rule's GUID, so it is looked up by position. "b" was put
   // first, which makes the order b, a: index 1 is a and index 0 is b.
   std::string a = GuidAt(web, 1), b = GuidAt(web, 0);
   // An empty position counts as not given; otherwise it would clash with after_guid. The order
   // becomes b, a, c.
   EXPECT_EQ(Change(F_CreateEppRule, R"({"chain": "Web Rules", "comments": "c", "after_guid": ")" + a + R"(", "position": ""})"), ok);
   EXPECT_EQ(Change(F_CreateEppRule, R"({"chain": "Web Rules", "comments": "d", "before_guid": ")" + b + "\"}"), ok);
   EXPECT_EQ(Change(F_CreateEppRule, R"({"chain": "Web Rules", "comments": "e", "position": "LAST"})"), ok);
   // With d before b and e at the end the order is d, b, a, c, e, so index 4 is e. The next call
   // places a rule after the last one, and names the chain by its ID written as text.
   std::string last = GuidAt(web, 4);
   EXPECT_EQ(Change(F_CreateEppRule, "{\"chain\": \"" + std::to_string(web) + R"(", "comments": "f", "after_guid": ")" + last + "\"}"), ok);
   EXPECT_EQ(Comments(web), (std::vector<std::string>{"d", "b", "a", "c", "e", "f"}));

   // Without a chain argument the rule goes to the main chain, whose ID is 0; naming it "0" does
   // the same.
   EXPECT_EQ(Change(F_CreateEppRule, R"({"comments": "main"})"), "ok create-epp-rule 0");
   EXPECT_EQ(Change(F_CreateEppRule, R"({"chain": "0", "comments": "main too"})"), "ok create-epp-rule 0");
   EXPECT_EQ(Comments(0), (std::vector<std::string>{"main", "main too"}));

   // Index 0 is "d", created with nothing but chain, comment and anchor, so flags and alarm
   // severity show the defaults.
   JsonDocument rule = Rule(GuidAt(web, 0));
   EXPECT_EQ(Number(rule.get(), "flags"), RF_ALL_SEVERITIES) << "a new rule matches every severity";
   EXPECT_EQ(Number(rule.get(), "alarmSeverity"), SEVERITY_FROM_EVENT);

   // A chain holder sees neither the main chain nor chains not shared with it.
   uint32_t holder = NewUser();
   // The holder's only way in is this access list entry, which is enough to create a rule in this
   // one chain.
   uint32_t own = NewChain(L"Holder's chain", {{holder, EPP_CHAIN_FULL_ACCESS}});
   EXPECT_EQ(Change(F_CreateEppRule, R"({"chain": "holder's chain", "comments": "x"})", holder),
             "ok create-epp-rule " + std::to_string(own));
   // A chain hidden from the user gets the same answer as a chain that doesn't exist, so the error
   // doesn't give away that it is there.
   EXPECT_EQ(Change(F_CreateEppRule, R"({"chain": "Web Rules"})", holder),
             R"({"error": "chain not found", "field": "chain", "value": "Web Rules"})");
   EXPECT_EQ(Change(F_CreateEppRule, R"({"chain": "0"})", holder), R"({"error": "chain not found", "field": "chain", "value": "0"})");
   // Falls back to the main chain, which the holder can't see. The error has no "value" because
   // the call named no chain.
   EXPECT_EQ(Change(F_CreateEppRule, "{}", holder), R"({"error": "chain not found", "field": "chain"})");
}

// Makes nine changes to a chain of three rules, checking the stored result along the way, and at
// the end compares the audit texts of all nine in one go.
TEST_F(EventPolicyFunctionTest, EachChangeOfARuleIsSavedWithItsAuditText)
{
   uint32_t chain = NewChain(L"Changes");
   // A failed create ends the test here, since the lookups by index that follow need all three
   // rules.
   for (const char *comment : {"a", "b", "c"})
      ASSERT_EQ(Change(F_CreateEppRule, std::string(R"({"chain": "Changes", "comments": ")") + comment + "\"}"),
                "ok create-epp-rule " + std::to_string(chain));
   std::string a = GuidAt(chain, 0), b = GuidAt(chain, 1), c = GuidAt(chain, 2);
   std::string ok = " " + std::to_string(chain);
   // Taken after the three creates, so their audit rows stay out of the list compared at the end.
   // The version read next is the base from which each step's version is counted.
   int32_t mark = GetLastAuditRecordId();
   uint32_t before = Version(chain);

   EXPECT_EQ(Change(F_ModifyEppRule, "{" + Guid(b) + R"(, "comments": "b2", "alarm_message": "disk %1"})"), "ok modify-epp-rule" + ok);
   JsonDocument modified = Rule(b);
   EXPECT_EQ(Text(modified.get(), "comments"), "b2");
   EXPECT_EQ(Text(modified.get(), "alarmMessage"), "disk %1");
   EXPECT_EQ(Number(modified.get(), "flags"), RF_ALL_SEVERITIES) << "members without an argument stay";
   EXPECT_EQ(Number(modified.get(), "alarmSeverity"), SEVERITY_FROM_EVENT);

   // Disabled twice on purpose: the flag is set, not toggled, so the second call leaves the rule
   // disabled, yet still counts as a change with its own version and audit row.
   EXPECT_EQ(Change(F_DisableEppRule, "{" + Guid(b) + "}"), "ok disable-epp-rule" + ok);
   EXPECT_EQ(Change(F_DisableEppRule, "{" + Guid(b) + "}"), "ok disable-epp-rule" + ok);
   EXPECT_EQ(Number(Rule(b).get(), "flags"), RF_ALL_SEVERITIES | RF_DISABLED);
   EXPECT_EQ(Change(F_EnableEppRule, "{" + Guid(b) + "}"), "ok enable-epp-rule" + ok);
   EXPECT_EQ(Number(Rule(b).get(), "flags"), RF_ALL_SEVERITIES);

   // Two moves that change nothing: a rule anchored to itself, and a rule put before the one it
   // already precedes. Both succeed and both save.
   EXPECT_EQ(Change(F_MoveEppRule, "{" + Guid(a) + R"(, "after_guid": ")" + a + "\"}"), "ok move-epp-rule" + ok);
   EXPECT_EQ(Change(F_MoveEppRule, "{" + Guid(a) + R"(, "before_guid": ")" + b + "\"}"), "ok move-epp-rule" + ok);
   EXPECT_EQ(Comments(chain), (std::vector<std::string>{"a", "b2", "c"}));
   EXPECT_EQ(Change(F_MoveEppRule, "{" + Guid(c) + R"(, "position": "first"})"), "ok move-epp-rule" + ok);
   EXPECT_EQ(Comments(chain), (std::vector<std::string>{"c", "a", "b2"}));
   // The target index is counted with the moved rule taken out. From c, a, b2, removing c leaves
   // a, b2, where b2 is at index 1, so c goes to 1 and the audit text says "from index 0 to 1".
   EXPECT_EQ(Change(F_MoveEppRule, "{" + Guid(c) + R"(, "before_guid": ")" + b + "\"}"), "ok move-epp-rule" + ok);
   EXPECT_EQ(Comments(chain), (std::vector<std::string>{"a", "c", "b2"}));
   EXPECT_EQ(Change(F_DeleteEppRule, "{" + Guid(a) + "}"), "ok delete-epp-rule" + ok);
   EXPECT_EQ(Comments(chain), (std::vector<std::string>{"c", "b2"}));
   // One modify, two disables, one enable, four moves and one delete make nine saves, each raising
   // the version by one.
   EXPECT_EQ(Version(chain), before + 9) << "every change saves the chain, one that moves nothing too";

   std::wstring id = std::to_wstring(chain);
   // Builds the full audit text for one change; step is its place in the sequence, so step 3
   // expects version before + 3.
   auto expected = [&](const char *operation, const std::string &what, uint32_t step) {
      return L"AI agent " + Wide(operation) + L": " + Wide(what) + L" (chain " + id + L" version " + std::to_wstring(before + step) + L")";
   };
   // Comparing the whole list also proves the order and that no change wrote a second row or none.
   // Rule indexes in the texts start at zero.
   EXPECT_EQ(AuditTexts(mark), (std::vector<std::wstring>{
                                   expected("modify-epp-rule", "modified rule " + b, 1),
                                   expected("disable-epp-rule", "disabled rule " + b, 2),
                                   expected("disable-epp-rule", "disabled rule " + b, 3),
                                   expected("enable-epp-rule", "enabled rule " + b, 4),
                                   expected("move-epp-rule", "moved rule " + a + " (no position change)", 5),
                                   expected("move-epp-rule", "moved rule " + a + " (no position change)", 6),
                                   expected("move-epp-rule", "moved rule " + c + " from index 2 to 0", 7),
                                   expected("move-epp-rule", "moved rule " + c + " from index 0 to 1", 8),
                                   expected("delete-epp-rule", "deleted rule " + a, 9),
                               }));
}

// Each call here must fail with exactly the answer given, and the main chain must end with the
// same version and the same single rule.
TEST_F(EventPolicyFunctionTest, ArgumentErrorsLeaveThePolicyAsItWas)
{
   ASSERT_EQ(Change(F_CreateEppRule, R"({"comments": "kept"})"), "ok create-epp-rule 0");
   std::string kept = GuidAt(0, 0);
   // Well-formed but used by no rule, so it passes the format check and fails at the lookup, which
   // has a different error.
   const std::string unknownGuid = "8d0f6c1e-3a4b-4c5d-9e6f-7a8b9c0d1e2f";
   uint32_t version = Version(0);
   // Arguments for a create and the full answer expected. The field names the exact element at
   // fault, counted from zero: in [28, true] the first event is fine and the error is for
   // events[1].
   const struct
   {
      std::string arguments;
      std::string answer;
   } cases[] = {
       {R"({"events": ["NO_SUCH_EVENT"]})", R"({"error": "unknown event", "field": "events[0]", "value": "NO_SUCH_EVENT"})"},
       {R"({"events": [28, true]})", R"({"error": "event must be numeric code or name string", "field": "events[1]"})"},
       {R"({"alarm_timeout_event": "NO_SUCH_EVENT"})",
        R"({"error": "unknown event", "field": "alarm_timeout_event", "value": "NO_SUCH_EVENT"})"},
       {R"({"position": "first", "after_guid": "x"})",
        R"({"error": "specify only one of after_guid, before_guid, position", "field": "position"})"},
       {R"({"position": "middle"})", R"({"error": "position must be 'first' or 'last'", "field": "position", "value": "middle"})"},
       {R"({"after_guid": "not a guid"})", R"({"error": "invalid GUID format", "field": "after_guid", "value": "not a guid"})"},
       {R"({"before_guid": ")" + unknownGuid + "\"}",
        R"({"error": "anchor rule not found", "field": "before_guid", "value": ")" + unknownGuid + "\"}"},
       {R"({"alarm_severity": "severe"})", R"({"error": "unknown alarm severity", "field": "alarm_severity", "value": "severe"})"},
       {R"({"incident_ai_analysis_depth": "deep"})",
        R"({"error": "unknown incident AI analysis depth", "field": "incident_ai_analysis_depth", "value": "deep"})"},
       {R"({"match_severities": ["minor", 3]})", R"({"error": "severity must be string", "field": "match_severities[1]"})"},
       {R"({"match_severities": "[\"urgent\"]"})",
        R"({"error": "unknown severity value", "field": "match_severities[0]", "value": "urgent"})"},
       {R"({"sources": "policy-node"})", R"~({"error": "expected array (or array literal as JSON string)", "field": "sources"})~"},
       {R"({"sources": ["no object is called this"]})",
        R"({"error": "unknown object", "field": "sources[0]", "value": "no object is called this"})"},
       {R"({"alarm_categories": ["No such category"]})",
        R"({"error": "unknown alarm category", "field": "alarm_categories[0]", "value": "No such category"})"},
       {R"({"actions": ["page"]})", R"({"error": "action entry must be an object", "field": "actions[]"})"},
       {R"({"actions": [{"timer_delay": "5"}]})", R"({"error": "missing action id", "field": "actions[0].id"})"},
       {R"({"actions": [{"id": "No such action"}]})",
        R"({"error": "unknown server action", "field": "actions[0].id", "value": "No such action"})"},
       {R"({"pstorage_set": [1]})", R"~({"error": "expected object map (or object literal as JSON string)", "field": "pstorage_set"})~"},
       {R"({"chain_calls": [-1]})", R"({"error": "expected chain name or ID", "field": "chain_calls[0]"})"},
       {R"({"chain_calls": ["No such chain"]})", R"({"error": "chain not found", "field": "chain_calls[0]", "value": "No such chain"})"},
   };
   // No case names a chain, so all of them aim at the main chain, whose version is compared below.
   // The arguments are printed on a mismatch to tell the cases apart.
   for (const auto &c : cases)
      EXPECT_EQ(Change(F_CreateEppRule, c.arguments), c.answer) << c.arguments;

   EXPECT_EQ(Change(F_ModifyEppRule, R"({"comments": "x"})"), R"({"error": "rule GUID is required", "field": "guid"})");
   // The all-zero GUID is well-formed text but is refused as a format error, before any rule is
   // looked up.
   EXPECT_EQ(Change(F_DeleteEppRule, R"({"guid": "00000000-0000-0000-0000-000000000000"})"),
             R"({"error": "invalid GUID format", "field": "guid", "value": "00000000-0000-0000-0000-000000000000"})");
   EXPECT_EQ(Change(F_EnableEppRule, "{" + Guid(unknownGuid) + "}"), R"({"error": "rule not found", "guid": ")" + unknownGuid + "\"}");
   // A create may leave the place out, a move may not. The empty position counts as missing here
   // too.
   EXPECT_EQ(Change(F_MoveEppRule, "{" + Guid(kept) + R"(, "position": ""})"),
             R"({"error": "specify one of after_guid, before_guid, position", "field": "position"})");
   // The comment alone would be valid. One bad member must reject the whole call, so "lost" must
   // not reach the rule.
   EXPECT_EQ(Change(F_ModifyEppRule, "{" + Guid(kept) + R"(, "comments": "lost", "events": ["NO_SUCH_EVENT"]})"),
             R"({"error": "unknown event", "field": "events[0]", "value": "NO_SUCH_EVENT"})");

   // An unchanged version proves more than unchanged rules: a save of identical content would have
   // raised it.
   EXPECT_EQ(Version(0), version);
   EXPECT_EQ(Comments(0), (std::vector<std::string>{"kept"}));
}

// What the rule objects could not take would otherwise be dropped from the
// saved rule: a source filter lost makes the rule match every source.
TEST_F(EventPolicyFunctionTest, ReferencesTheRuleCannotKeepAreRefusedAndNothingIsSaved)
{
   // The kept rule has a real source, so the end of the test can tell whether a refused modify
   // replaced or emptied its source filter.
   ASSERT_EQ(Change(F_CreateEppRule, R"({"comments": "kept", "sources": [)" + std::to_string(AddNode(L"policy-kept")->getId()) + "]}"),
             "ok create-epp-rule 0");
   std::string kept = GuidAt(0, 0);
   uint32_t version = Version(0);
   // The reason is only a part of the error text, so it is searched for, not compared whole.
   const struct
   {
      std::string arguments;
      const char *reason;
   } cases[] = {
       {R"({"sources": [999999]})", "non-existent source object [999999]"},
       {R"({"source_exclusions": [999999]})", "non-existent source exclusion object [999999]"},
       {R"({"events": [0]})", "no valid event references"},
       {R"({"actions": [{"id": 999999}]})", "references action that does not exist"},
       {R"({"filter_script": "return ((("})", "Failed to compile evaluation script"},
   };
   for (const auto &c : cases)
   {
      // Each case runs as a create and as a modify of the kept rule, because both must refuse it.
      for (bool create : {true, false})
      {
         std::string arguments = c.arguments;
         // The GUID goes in right after the opening brace: {"events": [0]} becomes {"guid": "...",
         // "events": [0]}.
         if (!create)
            arguments.insert(1, Guid(kept) + ", ");
         JsonDocument error = Parse(Change(create ? F_CreateEppRule : F_ModifyEppRule, arguments));
         EXPECT_NE(Text(error.get(), "error").find(c.reason), std::string::npos) << arguments << ": " << Text(error.get(), "error");
         // The field gives the rule's index in the chain as it would have been saved: a new rule
         // comes after the kept one, at 1, while the modified rule is at 0. Had an earlier refused
         // create been saved, the index would be higher.
         EXPECT_EQ(Text(error.get(), "field"), create ? "rules[1]" : "rules[0]") << arguments;
         // Even a rule that was never saved is reported with a GUID. For a modify it must be the
         // GUID of the kept rule.
         EXPECT_FALSE(uuid::parseA(Text(error.get(), "value").c_str()).isNull()) << "the rule's GUID: " << arguments;
         if (!create)
         {
            EXPECT_EQ(Text(error.get(), "value"), kept);
         }
      }
   }
   EXPECT_EQ(Version(0), version);
   ASSERT_EQ(Comments(0), (std::vector<std::string>{"kept"}));
   // Still the one source from the start, although a modify asked for sources [999999].
   EXPECT_EQ(json_array_size(json_object_get(Rule(kept).get(), "sources")), 1u);
}

// One rule is modified over and over, so each case also has to override what the case before it
// left.
TEST_F(EventPolicyFunctionTest, SeverityNamesAndFlagArgumentsSetTheirBits)
{
   // A flag may be given as JSON true or as the text "true" in any case.
   ASSERT_EQ(Change(F_CreateEppRule, R"({"stop_processing": true, "generate_alarm": "TRUE"})"), "ok create-epp-rule 0");
   std::string guid = GuidAt(0, 0);
   // Flags and matched severities share one number. These two bits are set at the start and must
   // survive every later change of the severity bits.
   constexpr int64_t OTHER_BITS = RF_STOP_PROCESSING | RF_GENERATE_ALARM;
   EXPECT_EQ(Number(Rule(guid).get(), "flags"), OTHER_BITS | RF_ALL_SEVERITIES);

   const struct
   {
      const char *name;
      int64_t code;
   } alarmSeverities[] = {{"normal", 0},   {"info", 0},          {"INFORMATIONAL", 0}, {"warning", 1},   {"Minor", 2},  {"major", 3},
                          {"critical", 4}, {"same as event", 5}, {"from_event", 5},    {"terminate", 6}, {"resolve", 7}};
   // Names are matched without regard to case, and several can mean the same code: "same as event"
   // and "from_event" both store 5.
   for (const auto &s : alarmSeverities)
   {
      ASSERT_EQ(Change(F_ModifyEppRule, "{" + Guid(guid) + R"(, "alarm_severity": ")" + s.name + "\"}"), "ok modify-epp-rule 0");
      EXPECT_EQ(Number(Rule(guid).get(), "alarmSeverity"), s.code) << s.name;
   }

   const struct
   {
      const char *names;
      int64_t bits;
   } matched[] = {{R"(["critical"])", RF_SEVERITY_CRITICAL},
                  {R"(["info", "Warning"])", RF_SEVERITY_INFO | RF_SEVERITY_WARNING},
                  {R"(["NORMAL", "minor", "major"])", RF_SEVERITY_INFO | RF_SEVERITY_MINOR | RF_SEVERITY_MAJOR},
                  {R"(["informational"])", RF_SEVERITY_INFO},
                  {"[]", RF_ALL_SEVERITIES}};
   // The list replaces the severity bits, it doesn't add to them: after ["critical"], the list
   // ["info", "Warning"] must leave the critical bit clear. An empty list means every severity,
   // not none.
   for (const auto &m : matched)
   {
      ASSERT_EQ(Change(F_ModifyEppRule, "{" + Guid(guid) + R"(, "match_severities": )" + m.names + "}"), "ok modify-epp-rule 0");
      EXPECT_EQ(Number(Rule(guid).get(), "flags"), OTHER_BITS | m.bits) << m.names;
   }

   // The value is pasted into the arguments as raw JSON, so text values carry their own quotes:
   // true and "true" are different cases.
   const struct
   {
      const char *value;
      bool set;
   } flagValues[] = {{"true", true}, {"1", true}, {"\"true\"", true}, {"\"yes\"", false}, {"0", false}, {"null", false}, {"false", false}};
   // "yes" comes right after values that set the flag, so it shows that text other than "true"
   // clears the bit instead of leaving it as it was.
   for (const auto &f : flagValues)
   {
      ASSERT_EQ(Change(F_ModifyEppRule, "{" + Guid(guid) + R"(, "create_incident": )" + f.value + "}"), "ok modify-epp-rule 0");
      EXPECT_EQ((Number(Rule(guid).get(), "flags") & RF_CREATE_INCIDENT) != 0, f.set) << f.value;
   }
   // The last flag value was false and the last severity list was empty, so only the first two
   // flags and all severity bits remain.
   EXPECT_EQ(Number(Rule(guid).get(), "flags"), OTHER_BITS | RF_ALL_SEVERITIES);
}

// Gives references by name, by number and as numeric text, in other letter case than the names
// were created with, and expects the stored rule to hold identifiers.
TEST_F(EventPolicyFunctionTest, NamedReferencesAreResolvedToIdentifiers)
{
   uint32_t target = NewChain(L"Called chain");
   std::shared_ptr<Node> node = AddNode(L"policy-source");
   uint32_t category = CreateAlarmCategory(L"Policy storage", L"");
   ASSERT_NE(category, 0u);
   uint32_t action = 0;
   ASSERT_EQ(CreateAction(L"Page the policy team", &action), RCC_SUCCESS);
   // The called chain appears three times: by name, as a number and as text. Actions and
   // pstorage_set are JSON literals inside a string, hence the escaped quotes. An action's
   // settings may be spelled in either style, as timer_delay and timerKey show.
   std::string arguments =
       R"({"events": ["SYS_NODE_DOWN", 29], "sources": ["policy-source"], "alarm_categories": ["policy STORAGE"],
      "chain_calls": ["called CHAIN", )" +
       std::to_string(target) + ", \"" + std::to_string(target) +
       R"("], "actions": "[{\"id\": \"page the policy team\", \"timer_delay\": 30, \"timerKey\": \"k\", \"snooze_time\": \"60\", \"active\": false}]",
      "pstorage_set": "{\"key\": \"value\"}", "timer_cancellations": ["k2"], "alarm_timeout_event": "SYS_NODE_DOWN"})";
   ASSERT_EQ(Change(F_CreateEppRule, arguments), "ok create-epp-rule 0");
   JsonDocument rule = Rule(GuidAt(0, 0));
   EXPECT_EQ(Member(rule.get(), "events"), "[28, 29]");
   EXPECT_EQ(Member(rule.get(), "sources"), "[" + std::to_string(node->getId()) + "]");
   EXPECT_EQ(Member(rule.get(), "alarmCategories"), "[" + std::to_string(category) + "]");
   std::string t = std::to_string(target);
   // All three forms give the same ID, and the repeats are kept, not merged.
   EXPECT_EQ(Member(rule.get(), "chainCalls"), "[" + t + ", " + t + ", " + t + "]");
   // The numeric timer_delay 30 ends up null, just like the blocking key that was never given,
   // while snooze_time "60" is kept because it is text.
   EXPECT_EQ(Member(rule.get(), "actions"),
             R"([{"id": )" + std::to_string(action) +
                 R"(, "timerDelay": null, "timerKey": "k", "blockingTimerKey": null, "snoozeTime": "60", "active": false}])")
       << "a number for a timer setting is not taken";
   EXPECT_EQ(Member(rule.get(), "pstorageSetActions"), R"({"key": "value"})");
   EXPECT_EQ(Member(rule.get(), "timerCancellations"), R"(["k2"])");
   EXPECT_EQ(Number(rule.get(), "alarmTimeoutEvent"), 28);
   // The action and the category are created outside the policy, so they are removed here, once
   // the last check of the rule is done.
   DeleteAction(action);
   DeleteAlarmCategory(category);
}

// Compares a user with no chain rights at all with one who can read one chain and edit another.
TEST_F(EventPolicyFunctionTest, RightsDecideWhoReadsAndChangesWhichChain)
{
   uint32_t stranger = NewUser();
   uint32_t reader = NewUser();
   uint32_t readOnly = NewChain(L"Read only", {{reader, EPP_CHAIN_READ}});
   uint32_t editable = NewChain(L"Editable", {{reader, EPP_CHAIN_FULL_ACCESS}});
   ASSERT_EQ(Change(F_CreateEppRule, R"({"chain": "Read only", "comments": "r"})"), "ok create-epp-rule " + std::to_string(readOnly));
   std::string guid = GuidAt(readOnly, 0);

   EXPECT_EQ(Call(F_GetEventProcessingPolicy, "{}", stranger), "Error: User does not have rights to manage event processing policy");
   // One argument text serves all six functions: it has a GUID for those that need a rule and a
   // position for the move. Each must answer with the refusal, not with an argument error.
   for (auto function : {F_CreateEppRule, F_ModifyEppRule, F_DeleteEppRule, F_EnableEppRule, F_DisableEppRule, F_MoveEppRule})
      EXPECT_EQ(Change(function, "{" + Guid(guid) + R"(, "position": "first"})", stranger),
                "Error: User does not have rights to modify event processing policy");

   // Neither the main chain nor any chain left by other tests may show up for the reader, only the
   // two shared with this user.
   JsonDocument seen = CallJson(F_GetEventProcessingPolicy, "{}", reader);
   std::vector<std::string> names;
   size_t i;
   json_t *chain;
   json_array_foreach(json_object_get(seen.get(), "chains"), i, chain) names.push_back(Text(chain, "name"));
   EXPECT_EQ(names, (std::vector<std::string>{"Read only", "Editable"}));

   // The reader can see this chain, so the answer speaks of rights. A chain the user can't see is
   // answered with "chain not found" instead.
   const char *refused =
       "Error: User does not have rights to modify this event processing policy chain or to call one of the requested chains";
   EXPECT_EQ(Change(F_CreateEppRule, R"({"chain": "read only"})", reader), refused);
   EXPECT_EQ(Change(F_DisableEppRule, "{" + Guid(guid) + "}", reader), refused);
   EXPECT_EQ(Change(F_CreateEppRule, R"({"chain": "editable", "chain_calls": ["read only"]})", reader),
             "ok create-epp-rule " + std::to_string(editable))
       << "calling a chain takes only the right to read it";
   // The one rule is the one admin created, so the refused create added nothing; the flags then
   // show that the refused disable didn't set its bit.
   EXPECT_EQ(RuleCount(readOnly), 1u);
   EXPECT_EQ(Number(Rule(guid).get(), "flags"), RF_ALL_SEVERITIES);
}

// Plays the race between two editors on one thread: the rival's save is made from inside the edit,
// after the chain was read and before the result is saved, so the outcome doesn't depend on
// timing.
class ConcurrentEditTest : public EventPolicyFunctionTest
{
 protected:
   // Another editor appends a rule to the chain and saves it.
   static void SaveFromElsewhere(uint32_t chainId, const char *comment)
   {
      // The save replaces the chain's whole rule list, so the present rules are copied first and
      // the new one added to them. The read lock is held for the copy only and released before the
      // save.
      SharedObjectArray<EPRule> rules;
      Policy()->readLock();
      rules = Policy()->findChain(chainId)->getRules();
      Policy()->unlock();
      OwnedJson json(EppNewRuleJson());
      json_object_set_new(json.get(), "comments", json_string(comment));
      rules.add(std::make_shared<EPRule>(json.get(), nullptr));
      uint32_t version;
      ASSERT_EQ(Policy()->replaceAllRules(chainId, rules, false, 0, uuid::NULL_UUID, L"elsewhere", &version), RCC_SUCCESS);
   }

   // An edit appending a rule, with another editor saving the chain after
   // each of the first `rivals` reads.
   std::string AppendWithRivals(uint32_t chainId, int rivals, int *runs)
   {
      // EppModifyChain hands the rules it has read to this function, which edits the array, and
      // then saves it. When a rival got in first it calls the function again with freshly read
      // rules. The counter is reached through a pointer, so it keeps counting across calls and the
      // test can read it afterwards.
      return EppModifyChain(admin, "create-epp-rule", std::to_string(chainId).c_str(), nullptr,
                            [=](json_t *, json_t *rules, std::string *, wchar_t *description, size_t size) -> uint32_t
                            {
                               // Counts first, then compares. With one rival, run 1 saves from
                               // elsewhere (1 <= 1) and run 2 doesn't (2 <= 1 is false), so the
                               // second attempt gets through.
                               if (++*runs <= rivals)
                                  SaveFromElsewhere(chainId, ("rival " + std::to_string(*runs)).c_str());
                               // The calls ending in _new take over the reference they are given,
                               // so the rule and its strings need no release here.
                               json_t *rule = EppNewRuleJson();
                               json_object_set_new(rule, "comments", json_string("mine"));
                               json_array_append_new(rules, rule);
                               wcslcpy(description, L"appended", size);
                               return RCC_SUCCESS;
                            });
   }
};

TEST_F(ConcurrentEditTest, OneSaveBetweenReadAndSaveIsRetriedOnTheFreshChain)
{
   uint32_t chain = NewChain(L"Contested once");
   uint32_t read = Version(chain);
   int runs = 0;
   JsonDocument result = Parse(AppendWithRivals(chain, 1, &runs));
   EXPECT_EQ(Text(result.get(), "status"), "ok");
   // The rival's save raised the version by one and the repeated edit by one more; the failed
   // first attempt adds nothing.
   EXPECT_EQ(Number(result.get(), "chain_version"), read + 2);
   EXPECT_EQ(runs, 2);
   EXPECT_EQ(Comments(chain), (std::vector<std::string>{"rival 1", "mine"})) << "the other editor's rule stays";
}

TEST_F(ConcurrentEditTest, ASecondSaveInBetweenIsReportedAndNothingOfTheEditIsSaved)
{
   uint32_t chain = NewChain(L"Contested twice");
   int runs = 0;
   // Both the first attempt and the repeat find the chain changed under them, after which the edit
   // gives up.
   std::string answer = AppendWithRivals(chain, 2, &runs);
   // The version is read after the call, so it must be the one left by the second rival.
   EXPECT_EQ(answer, R"({"error": "concurrent_modification", "current_version": )" + std::to_string(Version(chain)) +
                         R"(, "retry_advice": "Re-read the policy with get-event-processing-policy and try again."})");
   EXPECT_EQ(runs, 2);
   // Neither attempt may leave its "mine" rule behind, while both rivals' rules stay.
   EXPECT_EQ(Comments(chain), (std::vector<std::string>{"rival 1", "rival 2"}));
}

TEST_F(EventPolicyFunctionTest, TheModelCreatesARuleInAChatAndTheChangeIsAudited)
{
   int32_t mark = GetLastAuditRecordId();
   // The scripted model makes these three calls in turn and then gives the closing text. Results
   // are numbered in the same order: 0 loads the skill, 1 creates the rule, 2 reads the policy
   // back.
   Conversation talk = Converse(admin,
                                {{"load-skill", R"({"name": "event-processing"})"},
                                 {"create-epp-rule", R"({"comments": "from a chat", "events": ["SYS_NODE_DOWN"], "generate_alarm": true})"},
                                 {"get-event-processing-policy", "{}"}},
                                "Rule added");
   EXPECT_EQ(talk.answer, "Rule added");
   // Stops the test unless there are exactly three results, since they are read by index below.
   ASSERT_EQ(talk.toolResults.size(), 3u);
   std::string version = std::to_string(Version(0));
   EXPECT_EQ(talk.toolResults[1], R"({"status": "ok", "operation": "create-epp-rule", "chain_id": 0, "chain_version": )" + version + "}");
   // Only a part is looked for, because the result describes the policy and not just this rule.
   EXPECT_NE(talk.toolResults[2].find("\"comments\": \"from a chat\""), std::string::npos) << talk.toolResults[2];
   EXPECT_EQ(Comments(0), (std::vector<std::string>{"from a chat"}));

   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   // Exactly one row: loading the skill and reading the policy write nothing to the audit log.
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_EQ(rows[0].subsystem, L"SYSCFG");
   EXPECT_TRUE(rows[0].success);
   // The change is booked to the user who holds the chat.
   EXPECT_EQ(rows[0].userId, admin);
   EXPECT_EQ(rows[0].objectId, 0u);
   // The main chain was empty when the test began, so the created rule is at index 0.
   EXPECT_EQ(rows[0].message,
             L"AI agent create-epp-rule: created rule " + Wide(GuidAt(0, 0)) + L" at index 0 (chain 0 version " + Wide(version) + L")");
}
} // namespace
