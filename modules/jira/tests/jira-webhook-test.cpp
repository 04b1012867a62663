// Jira's web hook, called by the fake as Jira calls it: the caller's
// secret, comments that reach the alarm and the server's own that do not
// within the hour, statuses that resolve it, and calls carrying nothing
// usable.
#include "jira-fixture.h"

#include <wait-until.h>

namespace
{
using JiraWebhookTest = JiraTest;

// A global because SetJiraClock takes a plain function pointer, and a lambda converts to one only
// when it captures nothing.
time_t s_testNow = 0;

std::string CommentEvent(const std::string &key, const std::string &text)
{
   // Key and text go into the JSON as they are, so callers must pass text that needs no escaping.
   return R"({"webhookEvent":"comment_created","issue":{"key":")" + key + R"("},"comment":{"body":")" + text + R"("}})";
}

// The items are the inside of the array: objects separated by commas, without the brackets.
std::string StatusEvent(const std::string &key, const std::string &items)
{
   return R"({"webhookEvent":"jira:issue_updated","issue":{"key":")" + key + R"("},"changelog":{"items":[)" + items + "]}}";
}

// The event is one that would add a comment if it were admitted, so the count of 0 at the end
// shows that each refusal came before any processing.
TEST_F(JiraWebhookTest, OnlyTheExactSecretIsAdmitted)
{
   uint32_t alarmId = AlarmOfIssue(L"OPS-100");
   std::string event = CommentEvent("OPS-100", "from a stranger");
   EXPECT_EQ(FireHook(event, "?secret=hook-secret-1"), 403) << "letter case differs";
   EXPECT_EQ(FireHook(event, ""), 403) << "no parameter";
   EXPECT_EQ(FireHook(event, "?secret="), 403) << "empty parameter";
   // Starts with the whole right secret, so a comparison limited to the expected length would let
   // it through.
   EXPECT_EQ(FireHook(event, std::string("?secret=") + SECRET + "x"), 403) << "longer";
   SetVariable(L"Jira.Webhook.Secret", "");
   EXPECT_EQ(FireHook(event, "?secret="), 403) << "an empty setting admits nobody";
   EXPECT_EQ(CommentCount(alarmId), 0);
}

TEST_F(JiraWebhookTest, ACommentFromJiraBecomesAnAlarmComment)
{
   uint32_t alarmId = AlarmOfIssue(L"OPS-101");
   EXPECT_EQ(FireHook(CommentEvent("OPS-101", "technician on site")), 200);
   EXPECT_EQ(CommentCount(alarmId), 1);
   // Answered 200 like any other event, so only the unchanged count shows that it was dropped.
   EXPECT_EQ(FireHook(CommentEvent("OPS-101", "")), 200) << "an empty comment is ignored";
   EXPECT_EQ(CommentCount(alarmId), 1);
}

// Jira calls the hook for the comment the server has just posted; the call
// may come while the server is still finishing its own request.
TEST_F(JiraWebhookTest, TheServersOwnCommentComesBackOnlyAfterAnHour)
{
   uint32_t alarmId = AlarmOfIssue(L"OPS-102");
   // Starts at the real time and then moves only when the test moves it, so the hour passes
   // without waiting.
   s_testNow = time(nullptr);
   SetJiraClock([] { return s_testNow; });
   // With a hook address set, the fake echoes the comment that addComment posts below.
   SetFake(R"({"hookUrl":")" + HookUrl() + R"("})");
   ASSERT_EQ(link().addComment(L"OPS-102", L"sent from the server"), static_cast<uint32_t>(RCC_SUCCESS));
   // The echo arrives on its own time. Reading the count before it came would give 0 for the wrong
   // reason.
   ASSERT_TRUE(WaitUntil([] { return EchoCount() == 1; }, 20000));
   JsonDocument received = Received();
   // The echo was admitted, so the missing comment is due to the filter and not to a refused
   // secret.
   EXPECT_EQ(json_integer_value(json_array_get(json_object_get(received.get(), "echoes"), 0)), 200);
   EXPECT_EQ(CommentCount(alarmId), 0) << "the echo is the server's own";

   EXPECT_EQ(FireHook(CommentEvent("OPS-102", "sent from the server, edited")), 200);
   EXPECT_EQ(CommentCount(alarmId), 1) << "another text is Jira's";
   // An age of exactly 3600 seconds still counts as the server's own; one second more, 3601, does
   // not.
   s_testNow += JIRA_OWN_COMMENT_TTL;
   EXPECT_EQ(FireHook(CommentEvent("OPS-102", "sent from the server")), 200);
   EXPECT_EQ(CommentCount(alarmId), 1) << "still within the hour";
   s_testNow += 1;
   EXPECT_EQ(FireHook(CommentEvent("OPS-102", "sent from the server")), 200);
   // The edited text and the late repeat; the two calls within the hour added nothing.
   EXPECT_EQ(CommentCount(alarmId), 2);
}

TEST_F(JiraWebhookTest, AResolvedStatusOfTheListResolvesTheAlarm)
{
   SetVariable(L"Jira.ResolvedStatus", " Done , Closed ,Won't fix");
   uint32_t kept = AlarmOfIssue(L"OPS-103");
   uint32_t resolved = AlarmOfIssue(L"OPS-104");
   // Neither item may resolve the alarm: "In Progress" is not in the list, and "Done" is, but
   // belongs to another field.
   EXPECT_EQ(FireHook(StatusEvent("OPS-103", R"({"fieldId":"status","toString":"In Progress"},{"fieldId":"resolution","toString":"Done"})")),
             200);
   EXPECT_EQ(FireHook(StatusEvent("OPS-103", R"({"fieldId":"status","toString":null})")), 200);
   EXPECT_EQ(FireHook(R"({"webhookEvent":"jira:issue_updated","issue":{"key":"OPS-103"}})"), 200) << "no changelog";
   EXPECT_EQ(State(kept), ALARM_STATE_OUTSTANDING);
   // The status comes second, so the search has to go on past the first item. It also differs from
   // the list's "Closed" in letter case.
   EXPECT_EQ(FireHook(StatusEvent("OPS-104", R"({"fieldId":"assignee","toString":"bob"},{"fieldId":"status","toString":"closed"})")), 200);
   EXPECT_EQ(State(resolved), ALARM_STATE_RESOLVED);
}

TEST_F(JiraWebhookTest, CallsCarryingNothingUsableChangeNothing)
{
   // The alarm is linked to the key used in the cases, so an event acted on by mistake would show
   // on it.
   uint32_t alarmId = AlarmOfIssue(L"OPS-105");
   struct Case
   {
      const char *name;
      std::string body;
      int status;
   } cases[] = {
       {"unknown event", R"({"webhookEvent":"issue_deleted","issue":{"key":"OPS-105"}})", 200},
       {"event not a string", R"({"webhookEvent":5,"issue":{"key":"OPS-105"},"comment":{"body":"x"}})", 200},
       {"comment without issue", R"({"webhookEvent":"comment_created","comment":{"body":"x"}})", 200},
       {"key not a string", R"({"webhookEvent":"comment_created","issue":{"key":105},"comment":{"body":"x"}})", 200},
       {"update without issue", R"({"webhookEvent":"jira:issue_updated","changelog":{"items":[{"fieldId":"status","toString":"Done"}]}})",
        200},
   };
   for (const Case &c : cases)
      EXPECT_EQ(FireHook(c.body), c.status) << c.name;
   EXPECT_EQ(CommentCount(alarmId), 0);
   EXPECT_EQ(State(alarmId), ALARM_STATE_OUTSTANDING);

   ApiUser nobody;
   // Sent directly and not through the fake, by a user without a login. The secret is right, so
   // the 400 comes from the unreadable body.
   ApiReply notJson = Request(nobody, "POST", std::string("/jira-webhook?secret=") + SECRET, "{not json");
   EXPECT_EQ(notJson.status, 400);
   // The route is registered for POST alone, so even the right secret does not admit a GET.
   EXPECT_EQ(Request(nobody, "GET", std::string("/jira-webhook?secret=") + SECRET).status, 405);
}
} // namespace
