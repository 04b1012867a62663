// The alarm functions on alarms raised from events on a container, a node
// inside it and a node outside it: called directly with argument tables
// (lists with and without a scope and by state, categories a user may not
// see, details with their comments and newest related events, the state
// changes with their per-alarm reasons, comments), and each function once
// through the chat loop with the model scripted to call it.
#include "aikit-fixture.h"
#include "aikit.h"
#include "alarms.h"

#include <ovcore-ai-skills.h>
#include <ovcore-classes-container.h>
#include <ovcore-events-alarm-categories.h>
#include <ovcore-events-alarm-comments.h>
#include <ovcore-objects-status.h>
#include <ovcore-objects-user-directory.h>

#include <algorithm>

namespace
{
// Three objects carry the alarms: a container, a node linked below it and a node left unlinked, so
// that a scope on the container takes in one node and not the other. The tests raise alarms on
// them through the inherited helpers, call the functions as users made by Operator and reduce the
// JSON answers to short strings or sorted identifiers, which one comparison can check.
class AlarmFunctionTest : public AIKitTest
{
 protected:
   // Full set of object rights for reading, acknowledging, resolving and terminating. Tests that
   // expect a refusal pass a smaller set: without OBJECT_ACCESS_UPDATE_ALARMS resolving and
   // commenting are denied, and without OBJECT_ACCESS_TERM_ALARMS terminating is.
   static constexpr uint64_t HANDLE_ALARMS =
       OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_ALARMS | OBJECT_ACCESS_UPDATE_ALARMS | OBJECT_ACCESS_TERM_ALARMS;

   // The system rights of the Everyone group for one test.
   class EveryoneRights
   {
    public:
      // The old rights are read in the initialiser list, before the body overwrites them; read any
      // later, m_saved would hold the new value and nothing would be restored.
      explicit EveryoneRights(uint64_t rights) : m_saved(GetEffectiveSystemRights(GROUP_EVERYONE))
      {
         SetSystemRights(GROUP_EVERYONE, rights);
      }
      // Restoring in the destructor also covers a failed ASSERT, which returns from the test body
      // early. Without it the changed group rights would carry over into later tests.
      ~EveryoneRights() { SetSystemRights(GROUP_EVERYONE, m_saved); }

    private:
      const uint64_t m_saved;
   };

   void SetUp() override
   {
      site = Insert(std::make_shared<Container>(L"alarm-site"));
      inside = AddNode(L"alarm-inside");
      outside = AddNode(L"alarm-outside");
      // This link is what puts alarms of the inner node into the scope of "alarm-site". The outer
      // node stays unlinked as the counterexample.
      NetObj::linkObjects(site, inside);
   }
   void TearDown() override
   {
      // The details test writes event rows straight into alarm_events, so the tables are emptied
      // here, before the base class tears down its part, and a later test starts without them.
      ClearTables({L"alarm_events", L"alarm_notes"});
      AIKitTest::TearDown();
   }

   // A user who sees every alarm and holds these rights on the three objects.
   uint32_t Operator(uint64_t rights = HANDLE_ALARMS, uint64_t systemRights = SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_VIEW_ALL_ALARMS)
   {
      // A new user is made on every call, so two operators in one test can hold different rights
      // on the same objects. The rights are set on all three objects directly; a test that needs
      // them to differ per object changes them afterwards.
      uint32_t user = NewUser(systemRights);
      for (const std::shared_ptr<NetObj> &object : std::initializer_list<std::shared_ptr<NetObj>>{site, inside, outside})
         object->setUserAccess(user, rights);
      return user;
   }

   // Sorting makes the comparison independent of the order in which the function lists alarms.
   // Jansson reports size 0 for null or for a value that is no array, so such an answer gives an
   // empty vector, and an entry without "id" shows up as 0.
   static std::vector<uint32_t> ListedIds(json_t *list)
   {
      std::vector<uint32_t> ids;
      for (size_t i = 0; i < json_array_size(list); i++)
         ids.push_back(static_cast<uint32_t>(json_integer_value(json_object_get(json_array_get(list, i), "id"))));
      std::sort(ids.begin(), ids.end());
      return ids;
   }
   std::vector<uint32_t> List(const std::string &arguments, uint32_t user)
   {
      // The check that the answer is an array must stand beside the conversion: an error answer
      // would otherwise look like an empty list and satisfy a case that expects none. It is an
      // EXPECT because ASSERT cannot be used in a function that returns a value.
      JsonDocument list = CallJson(F_AlarmList, arguments.c_str(), user);
      EXPECT_TRUE(json_is_array(list.get())) << arguments;
      return ListedIds(list.get());
   }
   // Builds the argument object for the state changes: Ids({7, 9}) gives {"alarms": [7,9]}.
   static std::string Ids(std::initializer_list<uint32_t> ids)
   {
      std::string text;
      for (uint32_t id : ids)
         text += (text.empty() ? "" : ",") + std::to_string(id);
      return "{\"alarms\": [" + text + "]}";
   }
   // The "results" of a state change as "id:status[:reason]" in order,
   // after the counters "requested/succeeded/failed".
   static std::string Outcome(const std::string &text)
   {
      // An answer for two alarms, one changed and one refused, becomes "2/1/1 7:ok 9:error:access
      // denied". Text that is not a JSON object, such as a plain "Error: ..." line, is returned
      // unchanged, so a failed comparison shows the message itself.
      JsonDocument outcome = Parse(text);
      if (!json_is_object(outcome.get()))
         return text;
      std::string summary = std::to_string(json_integer_value(json_object_get(outcome.get(), "requested"))) + "/" +
                            std::to_string(json_integer_value(json_object_get(outcome.get(), "succeeded"))) + "/" +
                            std::to_string(json_integer_value(json_object_get(outcome.get(), "failed")));
      json_t *results = json_object_get(outcome.get(), "results");
      for (size_t i = 0; i < json_array_size(results); i++)
      {
         json_t *result = json_array_get(results, i);
         summary += " " + std::to_string(json_integer_value(json_object_get(result, "alarm_id"))) + ":" + Text(result, "status");
         // The reason is appended whenever it is present, whatever the status, so a success that
         // carried a reason would no longer equal "id:ok".
         if (json_object_get(result, "reason") != nullptr)
            summary += ":" + Text(result, "reason");
      }
      return summary;
   }
   static std::string UserName(uint32_t user)
   {
      wchar_t name[64];
      // The converted name is a separate allocation that belongs to the caller, so it is copied
      // into the string before MemFree releases it.
      char *utf8 = UTF8StringFromWideString(ResolveUserId(user, name, true));
      std::string result = utf8;
      MemFree(utf8);
      return result;
   }

   std::shared_ptr<Container> site;
   std::shared_ptr<Node> inside;
   std::shared_ptr<Node> outside;
};

TEST_F(AlarmFunctionTest, ListIsScopedByObjectAndFilteredByState)
{
   // Two alarms sit on each node, and one of each pair is moved out of the outstanding state.
   // Every combination of scope and state in the table then selects a different, predictable
   // subset.
   uint32_t user = Operator();
   uint32_t inner = Raise(*inside, {}, 4, L"link down");
   uint32_t outer = Raise(*outside);
   uint32_t acknowledged = Raise(*inside);
   uint32_t resolved = Raise(*outside);
   // The states are changed through the core and not through the assistant functions, so a fault
   // in those cannot disturb a test of the list.
   ASSERT_EQ(AckAlarmById(acknowledged, nullptr, false, 0, false), RCC_SUCCESS);
   ASSERT_EQ(ResolveAlarmById(resolved, nullptr, false, false), RCC_SUCCESS);
   std::string siteId = std::to_string(site->getId());

   // Without a state the resolved alarm is left out, and "ALL" brings it back in any letter case.
   // A scope may be a name or a numeric identifier. An object name that matches nothing falls back
   // to the unscoped list, whereas an unknown state such as "closed" matches no alarm and gives an
   // empty list.
   const struct
   {
      std::string arguments;
      std::vector<uint32_t> expected;
   } cases[] = {
       {"{}", {inner, outer, acknowledged}},
       {R"({"object": "alarm-site"})", {inner, acknowledged}},
       {"{\"object\": " + siteId + "}", {inner, acknowledged}},
       {R"({"object": "alarm-outside"})", {outer}},
       {R"({"object": "no object has a name like this"})", {inner, outer, acknowledged}},
       {R"({"state": "ALL"})", {inner, outer, acknowledged, resolved}},
       {R"({"state": "outstanding"})", {inner, outer}},
       {R"({"state": "acknowledged"})", {acknowledged}},
       {R"({"state": "resolved", "object": "alarm-outside"})", {resolved}},
       {R"({"state": "closed"})", {}},
   };
   for (const auto &c : cases)
   {
      std::vector<uint32_t> expected = c.expected;
      // ListedIds returns sorted identifiers, so the expected ones are sorted as well; the copy is
      // needed because the table is const.
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(List(c.arguments, user), expected) << c.arguments;
   }

   JsonDocument list = CallJson(F_AlarmList, R"({"object": "alarm-inside", "state": "all"})", user);
   // Both alarms of the inner node are listed, in an order the test does not rely on. If entry 0
   // has the identifier of the alarm raised first, it is taken, otherwise entry 1.
   json_t *first = json_array_get(list.get(), (json_integer_value(json_object_get(json_array_get(list.get(), 0), "id")) == inner) ? 0 : 1);
   EXPECT_EQ(Text(first, "state"), "outstanding");
   EXPECT_EQ(Text(first, "severity"), "critical");
   EXPECT_EQ(Text(first, "source_name"), "alarm-inside");
   EXPECT_EQ(Text(first, "message"), "link down");
   EXPECT_EQ(json_integer_value(json_object_get(first, "source_object_id")), inside->getId());
   // The time itself varies from run to run, so the length alone is compared: 20 characters in the
   // form with a trailing Z.
   EXPECT_EQ(Text(first, "creation_time").size(), strlen("2026-01-01T00:00:00Z"));
   // A null pointer means that the member is absent. A JSON null would be a value of its own and
   // fail here, so an alarm nobody acknowledged must not carry the key at all.
   EXPECT_EQ(json_object_get(first, "acknowledged_by"), nullptr);
   // Picks the entry that was not taken above. Comparing pointers works because json_array_get
   // returns the element held by the array and not a copy.
   json_t *second = json_array_get(list.get(), (first == json_array_get(list.get(), 0)) ? 1 : 0);
   EXPECT_EQ(Text(second, "acknowledged_by"), "system") << "no client session: the system acknowledged it";

   // Rights are reduced at the end because the cases above need them in full. Alarms on an object
   // without the right to read alarms are dropped silently: of the three that "{}" listed before,
   // the outer one remains.
   inside->setUserAccess(user, OBJECT_ACCESS_READ);
   EXPECT_EQ(List("{}", user), (std::vector<uint32_t>{outer})) << "no viewAlarms on the inner node";
   // A scope object the user may not read is an error, unlike a single alarm that is merely
   // filtered out.
   site->setUserAccess(user, 0);
   EXPECT_EQ(Call(F_AlarmList, R"({"object": "alarm-site"})", user), "Error: Access denied");
}

TEST_F(AlarmFunctionTest, CategoryDecidesWhoSeesAndHandlesTheAlarm)
{
   // The seeded Everyone group lets every user see all alarms.
   EveryoneRights everyone(GetEffectiveSystemRights(GROUP_EVERYONE) & ~SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   // Both users hold the same rights on the objects and neither may view all alarms, so the access
   // list of the category is the one thing that tells them apart.
   uint32_t member = Operator(HANDLE_ALARMS, SYSTEM_ACCESS_AI_ASSISTANT);
   uint32_t stranger = Operator(HANDLE_ALARMS, SYSTEM_ACCESS_AI_ASSISTANT);
   uint32_t category = 0;
   json_t *definition = json_pack("{s:s,s:s,s:[i]}", "name", "aikit-storage", "description", "", "accessControl", member);
   // Identifier 0 asks for a new category, and its identifier comes back through the last
   // argument. The alarm below is raised with that value, so the category has to exist first.
   ASSERT_EQ(ModifyAlarmCategoryFromJson(0, definition, &category), RCC_SUCCESS);
   json_decref(definition);
   uint32_t alarm = Raise(*inside, {category});
   uint32_t uncategorised = Raise(*inside);

   // The member does not see the uncategorised alarm either: without the right to view all alarms,
   // rights on the node are not enough, and the category has to admit the user.
   EXPECT_EQ(List("{}", member), (std::vector<uint32_t>{alarm}));
   EXPECT_EQ(List("{}", stranger), (std::vector<uint32_t>{}));
   EXPECT_EQ(List("{}", 0), (std::vector<uint32_t>{alarm, uncategorised})) << "the system user sees every alarm";
   std::string byId = "{\"alarm\": " + std::to_string(alarm) + "}";
   EXPECT_EQ(Call(F_GetAlarmDetails, byId.c_str(), stranger), "Error: Access denied");
   std::string comment = "{\"alarm\": " + std::to_string(alarm) + ", \"text\": \"mine\"}";
   EXPECT_EQ(Call(F_AddAlarmComment, comment.c_str(), stranger), "Error: Access denied");
   // The refused attempt comes first. That the member then succeeds on the same alarm shows that
   // the refusal left it outstanding, since an acknowledged alarm cannot be acknowledged again.
   EXPECT_EQ(Outcome(Call(F_AcknowledgeAlarm, Ids({alarm}).c_str(), stranger)), "1/0/1 " + std::to_string(alarm) + ":error:access denied");
   EXPECT_EQ(Outcome(Call(F_AcknowledgeAlarm, Ids({alarm}).c_str(), member)), "1/1/0 " + std::to_string(alarm) + ":ok");
   DeleteAlarmCategory(category);
}

TEST_F(AlarmFunctionTest, DetailsCarryCommentsAndTheNewestFiftyEvents)
{
   uint32_t user = Operator();
   uint32_t alarm = Raise(*inside, {}, 3, L"fan failed");
   // A sticky acknowledgement with a time-out puts "acknowledged_by" and
   // "sticky_acknowledgment_expires" into the answer, two members the order check below expects.
   ASSERT_EQ(AckAlarmById(alarm, nullptr, true, 600, false), RCC_SUCCESS);
   uint32_t commentId = 0;
   // With commentId at 0 a new comment is made and its identifier is written back, to be compared
   // with the one in the details.
   ASSERT_EQ(UpdateAlarmComment(alarm, &commentId, L"replacing the fan", user, false), RCC_SUCCESS);
   // Stamped after the alarm's own event, so that these are the newest.
   const int64_t later = 4102444800;
   // Sixty rows exceed the limit of fifty, with timestamps rising with i. Newest first, the answer
   // runs from i = 59 down to i = 10, hence 800059 at index 0 and 800010 at index 49.
   for (int i = 0; i < 60; i++)
   {
      // The events name the outer node as source although the alarm is on the inner one, so the
      // answer must resolve the source of the event and not reuse that of the alarm. Severity is i
      // % 5, which gives 4, "critical", for i = 59.
      std::wstring row = L"INSERT INTO alarm_events (alarm_id,event_id,event_code,event_name,severity,source_object_id,event_timestamp,"
                         L"message) VALUES (" +
                         std::to_wstring(alarm) + L"," + std::to_wstring(800000 + i) + L",100641,'FAN_" + std::to_wstring(i) + L"'," +
                         std::to_wstring(i % 5) + L"," + std::to_wstring(outside->getId()) + L"," + std::to_wstring(later + i) + L",'fan " +
                         std::to_wstring(i) + L"')";
      ExecuteSQL(row.c_str());
   }

   char hex[32];
   // The identifier goes in as hexadecimal text; alarm 26 would be sent as "0x1A". The lists of
   // the state changes do not take this form.
   snprintf(hex, sizeof(hex), "{\"alarm\": \"0x%X\"}", alarm);
   JsonDocument details = CallJson(F_GetAlarmDetails, hex, user);
   ASSERT_TRUE(json_is_object(details.get())) << hex;
   const char *const order[] = {"id",
                                "state",
                                "sticky",
                                "current_severity",
                                "original_severity",
                                "message",
                                "source_object_id",
                                "source_object_name",
                                "source_object_class",
                                "source_object_status",
                                "creation_time",
                                "last_change_time",
                                "repeat_count",
                                "epp_rule_description",
                                "acknowledged_by",
                                "sticky_acknowledgment_expires",
                                "comments",
                                "related_events"};
   std::vector<std::string> members;
   // Comparing the whole sequence of keys checks names, completeness and order at once, so a
   // member added to the answer has to be added to the table at its place too.
   for (void *it = json_object_iter(details.get()); it != nullptr; it = json_object_iter_next(details.get(), it))
      members.push_back(json_object_iter_key(it));
   EXPECT_EQ(members, std::vector<std::string>(std::begin(order), std::end(order)));
   EXPECT_EQ(Text(details.get(), "state"), "acknowledged");
   EXPECT_TRUE(json_is_true(json_object_get(details.get(), "sticky")));
   EXPECT_EQ(Text(details.get(), "current_severity"), "major");
   EXPECT_EQ(Text(details.get(), "source_object_class"), inside->getObjectClassNameA());
   // The expected text comes from the core function for the node's current status, so the test
   // does not depend on which status a new node has.
   char *status = UTF8StringFromWideString(GetStatusAsText(inside->getStatus(), false));
   EXPECT_EQ(Text(details.get(), "source_object_status"), status);
   MemFree(status);
   EXPECT_EQ(Text(details.get(), "epp_rule_description"), "rule");

   json_t *comments = json_object_get(details.get(), "comments");
   ASSERT_EQ(json_array_size(comments), 1u);
   EXPECT_EQ(json_integer_value(json_object_get(json_array_get(comments, 0), "id")), commentId);
   EXPECT_EQ(Text(json_array_get(comments, 0), "user"), UserName(user));
   EXPECT_EQ(Text(json_array_get(comments, 0), "text"), "replacing the fan");

   json_t *events = json_object_get(details.get(), "related_events");
   ASSERT_EQ(json_array_size(events), 50u);
   json_t *newest = json_array_get(events, 0);
   EXPECT_EQ(json_integer_value(json_object_get(newest, "event_id")), 800059);
   EXPECT_EQ(Text(newest, "name"), "FAN_59");
   EXPECT_EQ(Text(newest, "severity"), "critical");
   EXPECT_EQ(Text(newest, "source_object_name"), "alarm-outside");
   EXPECT_EQ(Text(newest, "timestamp"), FormatISO8601Timestamp(later + 59));
   EXPECT_EQ(Text(newest, "message"), "fan 59");
   EXPECT_EQ(json_integer_value(json_object_get(json_array_get(events, 49), "event_id")), 800010);

   // Text that is no number counts as no identifier. 4000000000 fits into 32 bits and so passes as
   // an identifier, but no active alarm has it, which gives the longer answer.
   const struct
   {
      std::string arguments;
      const char *expected;
   } failures[] = {
       {"{}", "Error: alarm ID must be provided"},
       {R"({"alarm": "none"})", "Error: alarm ID must be provided"},
       {R"({"alarm": 4000000000})",
        "Error: invalid alarm id (alarm is not currently active; terminated alarms are not retained in the active alarm list)"},
   };
   for (const auto &c : failures)
      EXPECT_EQ(Call(F_GetAlarmDetails, c.arguments.c_str(), user), c.expected) << c.arguments;
}

TEST_F(AlarmFunctionTest, StateChangesReportEachAlarm)
{
   uint32_t user = Operator();
   uint32_t alarm = Raise(*inside);
   uint32_t other = Raise(*outside);
   std::string id = std::to_string(alarm);

   // The clock is read before and after the call. The expiry is the time of the call plus 5 * 60 =
   // 300 seconds, so it must lie between the two readings plus 300, however long the call takes.
   time_t before = GetAlarmClockTime();
   // Of the five entries, the number and its decimal text count; "0x10", 0 and "abc" are dropped
   // without a result, hence 2 requested. The repeated identifier is not merged: its second turn
   // finds the alarm already acknowledged and fails. The flag and the minutes are accepted as
   // text.
   std::string repeated =
       "{\"alarms\": [" + id + ", \"0x10\", 0, \"abc\", \"" + id + "\"], \"sticky\": \"true\", \"timeout_minutes\": \"5\"}";
   EXPECT_EQ(Outcome(Call(F_AcknowledgeAlarm, repeated.c_str(), user)),
             "2/1/1 " + id + ":ok " + id + ":error:alarm is not in outstanding state and cannot be acknowledged");
   time_t after = GetAlarmClockTime();
   std::unique_ptr<Alarm> acknowledged = Active(alarm);
   ASSERT_NE(acknowledged, nullptr);
   EXPECT_EQ(acknowledged->getStateCode(), ALARM_STATE_ACKNOWLEDGED);
   EXPECT_TRUE(acknowledged->isSticky());
   EXPECT_GE(acknowledged->getAckTimeout(), before + 300);
   EXPECT_LE(acknowledged->getAckTimeout(), after + 300);
   EXPECT_EQ(acknowledged->getAckByUser(), 0u) << "no client session: the core acknowledges in no one's name";

   // A bare number is accepted in place of the array. Without "sticky" and with a negative
   // time-out the alarm is acknowledged plainly and has no expiry.
   std::string plain = "{\"alarms\": " + std::to_string(other) + ", \"timeout_minutes\": -3}";
   EXPECT_EQ(Outcome(Call(F_AcknowledgeAlarm, plain.c_str(), user)), "1/1/0 " + std::to_string(other) + ":ok");
   EXPECT_FALSE(Active(other)->isSticky());
   EXPECT_EQ(Active(other)->getAckTimeout(), 0);
   uint32_t longest = Raise(*outside);
   std::string huge = "{\"alarms\": [" + std::to_string(longest) + "], \"sticky\": 1, \"timeout_minutes\": 9223372036854775807}";
   before = GetAlarmClockTime();
   EXPECT_EQ(Outcome(Call(F_AcknowledgeAlarm, huge.c_str(), user)), "1/1/0 " + std::to_string(longest) + ":ok");
   // The minutes are capped so that the seconds still fit into 32 bits: UINT32_MAX / 60 is
   // 71582788, and times 60 that is 4294967280. The same expression is used here, since UINT32_MAX
   // itself would ask for 15 seconds more than the cap gives.
   EXPECT_GE(Active(longest)->getAckTimeout(), before + (UINT32_MAX / 60) * 60) << "no wrap round to a short time-out";

   // The reader is refused while the alarm is still acknowledged, and the next call resolves it.
   // That call also shows that an unknown identifier fails by itself and does not hold up the
   // other one in the list.
   uint32_t reader = Operator(OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_ALARMS);
   EXPECT_EQ(Outcome(Call(F_ResolveAlarm, Ids({alarm}).c_str(), reader)), "1/0/1 " + id + ":error:access denied");
   EXPECT_EQ(Outcome(Call(F_ResolveAlarm, Ids({alarm, 4000000000u}).c_str(), user)),
             "2/1/1 " + id + ":ok 4000000000:error:invalid alarm id (alarm is not currently active)");
   EXPECT_EQ(Active(alarm)->getStateCode(), ALARM_STATE_RESOLVED);

   // May resolve but not terminate, as termination has a right of its own. The alarm must survive
   // this call for the next one to succeed.
   uint32_t updater = Operator(OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_ALARMS | OBJECT_ACCESS_UPDATE_ALARMS);
   EXPECT_EQ(Outcome(Call(F_TerminateAlarm, Ids({alarm}).c_str(), updater)), "1/0/1 " + id + ":error:access denied");
   EXPECT_EQ(Outcome(Call(F_TerminateAlarm, Ids({alarm}).c_str(), user)), "1/1/0 " + id + ":ok");
   EXPECT_EQ(Active(alarm), nullptr);
   // A terminated alarm is no longer held as active, so a second attempt gets the same reason as
   // an identifier that never existed.
   EXPECT_EQ(Outcome(Call(F_TerminateAlarm, Ids({alarm}).c_str(), user)),
             "1/0/1 " + id + ":error:invalid alarm id (alarm is not currently active)");

   // Input without one usable identifier is answered by an error line and not by counters of zero:
   // no argument, an empty list, a list whose entries are all dropped, and hexadecimal text in
   // place of the list.
   for (const char *empty : {"{}", R"({"alarms": []})", R"({"alarms": [0, "abc", 1.5]})", R"({"alarms": "0x10"})"})
      EXPECT_EQ(Call(F_ResolveAlarm, empty, user), "Error: one or more alarm IDs must be provided in \"alarms\" argument") << empty;
}

TEST_F(AlarmFunctionTest, CommentsNeedTextAndTheRightToUpdate)
{
   uint32_t user = Operator();
   uint32_t reader = Operator(OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_ALARMS);
   uint32_t alarm = Raise(*inside);
   std::string id = std::to_string(alarm);

   // The user is part of the case because one refusal depends on rights: the reader sends a
   // complete request and lacks the right to update. A "text" that is not a string counts as
   // missing.
   const struct
   {
      std::string arguments;
      uint32_t user;
      const char *expected;
   } failures[] = {
       {R"({"text": "x"})", user, "Error: alarm ID must be provided"},
       {"{\"alarm\": " + id + "}", user, "Error: comment text must be provided"},
       {"{\"alarm\": " + id + ", \"text\": 5}", user, "Error: comment text must be provided"},
       {"{\"alarm\": " + id + ", \"text\": \"x\"}", reader, "Error: Access denied"},
       {R"({"alarm": 4000000000, "text": "x"})", user, "Error: invalid alarm id (alarm is not currently active)"},
   };
   for (const auto &c : failures)
      EXPECT_EQ(Call(F_AddAlarmComment, c.arguments.c_str(), c.user), c.expected) << c.arguments;

   // The identifier is sent as decimal text, and the comment holds a letter outside ASCII to check
   // that it reaches the store as the right wide character.
   std::string comment = "{\"alarm\": \"" + id + "\", \"text\": \"w\u00e4rme\"}";
   JsonDocument outcome = CallJson(F_AddAlarmComment, comment.c_str(), user);
   EXPECT_EQ(json_integer_value(json_object_get(outcome.get(), "alarm_id")), alarm);
   EXPECT_EQ(Text(outcome.get(), "status"), "ok");
   uint32_t commentId = static_cast<uint32_t>(json_integer_value(json_object_get(outcome.get(), "comment_id")));
   std::unique_ptr<ObjectArray<AlarmComment>> comments(GetAlarmComments(alarm));
   ASSERT_NE(comments, nullptr);
   // A count of one also proves that none of the refused calls above stored a comment.
   ASSERT_EQ(comments->size(), 1);
   EXPECT_EQ(comments->get(0)->getNoteId(), commentId);
   EXPECT_EQ(comments->get(0)->getUserId(), user);
   EXPECT_STREQ(comments->get(0)->getText().cstr(), L"w\u00e4rme");
}

TEST_F(AlarmFunctionTest, RegistrationNamesTheFunctionsAndTheirParameters)
{
   // Writes a registration as one line, such as
   // "resolve-alarm(alarms:array,include_subordinates:boolean)", so that a renamed, retyped or
   // reordered parameter shows in the comparison.
   auto parameters = [](const AssistantFunction &function)
   {
      std::string names;
      for (const AssistantFunctionParameter &parameter : function.parameters)
         names += (names.empty() ? "" : ",") + parameter.name + ":" + parameter.type;
      return function.name + "(" + names + ")";
   };
   // The list function is found by itself, while the other five belong to the skill; in the chat
   // they are called after "load-skill".
   std::shared_ptr<AssistantFunction> list = FindAIFunction("alarm-list");
   ASSERT_NE(list, nullptr);
   EXPECT_EQ(parameters(*list), "alarm-list(object:string,state:string)");
   std::shared_ptr<AssistantSkill> skill = FindAISkill("alarm-management");
   ASSERT_NE(skill, nullptr);
   std::vector<std::string> functions;
   for (const AssistantFunction &function : skill->functions)
      functions.push_back(parameters(function));
   EXPECT_EQ(functions, (std::vector<std::string>{
                            "get-alarm-details(alarm:integer)",
                            "acknowledge-alarm(alarms:array,sticky:boolean,timeout_minutes:integer,include_subordinates:boolean)",
                            "resolve-alarm(alarms:array,include_subordinates:boolean)",
                            "terminate-alarm(alarms:array,include_subordinates:boolean)",
                            "add-alarm-comment(alarm:integer,text:string)",
                        }));
   // The signature line says "array" and not what the array holds, so the element type is checked
   // apart. Index 1 is acknowledge-alarm by the order compared above.
   EXPECT_EQ(skill->functions[1].parameters[0].itemType, "integer");
}

TEST_F(AlarmFunctionTest, EachFunctionAnswersTheModelThroughTheChat)
{
   uint32_t user = Operator();
   uint32_t alarm = Raise(*inside, {}, 2, L"cpu hot");
   std::string id = std::to_string(alarm);
   std::string byId = "{\"alarm\": " + id + "}";
   // The order of the script matters: the skill is loaded before its functions are called, and the
   // alarm is acknowledged, commented on and resolved before termination removes it.
   Conversation talk = Converse(user,
                                {{"alarm-list", R"({"object": "alarm-site"})"},
                                 {"load-skill", R"({"name": "alarm-management"})"},
                                 {"get-alarm-details", byId},
                                 {"acknowledge-alarm", "{\"alarms\": [" + id + "], \"sticky\": true}"},
                                 {"add-alarm-comment", "{\"alarm\": " + id + ", \"text\": \"looking\"}"},
                                 {"resolve-alarm", "{\"alarms\": [" + id + "]}"},
                                 {"terminate-alarm", "{\"alarms\": [" + id + "]}"}},
                                "All handled");
   EXPECT_EQ(talk.answer, "All handled");
   // Loading the skill yields a result too, at index 1, so the details are at index 2 and the
   // state changes at 3, 5 and 6. The size is asserted because these are read by index.
   ASSERT_EQ(talk.toolResults.size(), 7u);
   JsonDocument list = Parse(talk.toolResults[0]);
   EXPECT_EQ(ListedIds(list.get()), (std::vector<uint32_t>{alarm}));
   EXPECT_EQ(Text(json_array_get(list.get(), 0), "message"), "cpu hot");
   JsonDocument details = Parse(talk.toolResults[2]);
   EXPECT_EQ(json_integer_value(json_object_get(details.get(), "id")), alarm) << talk.toolResults[2];
   EXPECT_EQ(Outcome(talk.toolResults[3]), "1/1/0 " + id + ":ok");
   JsonDocument comment = Parse(talk.toolResults[4]);
   EXPECT_EQ(Text(comment.get(), "status"), "ok") << talk.toolResults[4];
   EXPECT_EQ(Outcome(talk.toolResults[5]), "1/1/0 " + id + ":ok");
   EXPECT_EQ(Outcome(talk.toolResults[6]), "1/1/0 " + id + ":ok");
   EXPECT_EQ(Active(alarm), nullptr);

   // The chat calls with its own user's rights.
   uint32_t other = Raise(*outside);
   uint32_t reader = Operator(OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_ALARMS);
   Conversation refused = Converse(
       reader, {{"load-skill", R"({"name": "alarm-management"})"}, {"resolve-alarm", "{\"alarms\": [" + std::to_string(other) + "]}"}},
       "Not allowed");
   ASSERT_EQ(refused.toolResults.size(), 2u);
   // A refusal reaches the model as an ordinary tool result with the reason for the alarm; the
   // conversation is not broken off.
   EXPECT_EQ(Outcome(refused.toolResults[1]), "1/0/1 " + std::to_string(other) + ":error:access denied");
}
} // namespace
