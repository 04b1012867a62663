// The alarm summary e-mail: three alarms (a message with "<" and "&", one
// acknowledged, one resolved with a help-desk reference with markup) and
// one whose source is gone, mailed through a channel of the test driver to
// each recipient; and its recurrent task following the two settings, on a
// SQLite file, then on the PostgreSQL test server.
#include "alarm-test-support.h"
#include "nc-test-support.h"

#include <alarm-list.h>
#include <ovcore-config-tools.h>
#include <ovcore-events-alarm-summary.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-kernel-scheduler.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Counts matches that don't overlap, since each search starts after the previous match. The part
// must not be empty: the search would then never move on.
size_t Count(const std::string &text, const std::string &part)
{
   size_t count = 0;
   for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
      count++;
   return count;
}

// The user and the channel are made once for the suite, while settings, the task and the recorded
// driver calls are cleared around each test, so that no test sees what another one sent or
// configured.
class AlarmSummaryMailTest : public AlarmTest
{
 protected:
   static void SetUpTestSuite()
   {
      StartNotificationSubsystem();
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
      // The new user's ID is kept in a static member because the suite's set-up runs without a
      // fixture object.
      ASSERT_EQ(CreateNewUser(L"night-operator", false, &s_operator), static_cast<uint32_t>(RCC_SUCCESS));
      CreateTestChannel(L"summary-html", "");
   }
   static void TearDownTestSuite()
   {
      DeleteNotificationChannel(L"summary-html");
      ShutdownUsers();
   }
   void SetUp() override
   {
      AlarmTest::SetUp();
      // The channel outlives the single test, so mails recorded earlier would otherwise be counted
      // again.
      ClearDriverCalls();
   }
   void TearDown() override
   {
      // The settings are removed so that the next test starts from the defaults; one of them
      // expects the summary to be disabled at first.
      for (const wchar_t *name : {L"Alarms.SummaryEmail.Enable", L"Alarms.SummaryEmail.Schedule", L"Alarms.SummaryEmail.Recipients",
                                  L"DefaultNotificationChannel.SMTP.Html"})
         ConfigDelete(name);
      DeleteScheduledTaskByHandlerId(L"Alarms.SendSummaryEmail");
      AlarmTest::TearDown();
   }

   static uint32_t s_operator;
};

uint32_t AlarmSummaryMailTest::s_operator = 0;
} // namespace

TEST_F(AlarmSummaryMailTest, EveryRecipientGetsTheTableOfActiveAlarmsWithEveryTextEscaped)
{
   std::unique_ptr<Event> event = makeEvent(NODE_A);
   raise(event.get(), L"disk", 3, L"disk <10% & falling");
   uint32_t acknowledged = raise(NODE_B, L"fan", 4);
   uint32_t resolved = raise(CONTAINER_ID, L"door", 1);
   const uint32_t GONE = 7199;
   // The object is in the index only while its alarm is raised. Once it is removed, the alarm
   // stays active but its source can't be found any more.
   auto gone = std::make_shared<TestObject>(GONE, L"gone", OBJECT_NODE);
   g_idxObjectById.put(GONE, gone);
   raise(GONE, L"gone", 2);
   g_idxObjectById.remove(GONE);

   // Acting as a named user gives the mail a name for its "Ack/Resolved by" column.
   AlarmWatchingSession actor(s_operator);
   m_container->setUserAccess(s_operator, 0xFFFFFFFF);
   ASSERT_EQ(AckAlarmById(acknowledged, &actor, false, 0, false), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(ResolveAlarmById(resolved, &actor, false, false), static_cast<uint32_t>(RCC_SUCCESS));
   {
      // The block gives the list lock back before the mail is built from the same list.
      AlarmListLock lock;
      g_alarmList.find(resolved)->setHelpDeskLink(1, L"<b>HD-7</b>");
   }

   ConfigWriteStr(L"DefaultNotificationChannel.SMTP.Html", L"summary-html", true);
   // The recipients are separated by a semicolon; the uneven spaces around them must not reach the
   // driver, as the check of each call's beginning shows.
   ConfigWriteStr(L"Alarms.SummaryEmail.Recipients", L" ops@example.org ;  lead@example.org", true);
   SendAlarmSummaryEmailTask(nullptr);
   // The mails don't have to be with the driver when the task returns, so the test waits until
   // both have arrived.
   ASSERT_TRUE(WaitFor([] { return CallsOfChannel("summary-html").size() == 2; })) << CallsOfChannel("summary-html").size();

   std::vector<std::string> calls = CallsOfChannel("summary-html");
   // A position of 0 means that the recorded call begins with this text: the recipient, a bar,
   // then the subject.
   EXPECT_EQ(calls[0].find("ops@example.org|Orvane Alarm Summary for "), 0u) << calls[0];
   EXPECT_EQ(calls[1].find("lead@example.org|Orvane Alarm Summary for "), 0u) << calls[1];
   const std::string &mail = calls[0];
   EXPECT_NE(mail.find("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\""), std::string::npos);
   EXPECT_NE(mail.find("<tr>\n<th>Severity</th>\n<th>State</th>\n<th>Source</th>\n<th>Message</th>\n<th>Count</th>\n"
                       "<th>HelpDesk ID</th>\n<th>Ack/Resolved by</th>\n<th>Created</th>\n<th>Last change</th>\n</tr>\n"),
             std::string::npos);
   EXPECT_EQ(Count(mail, "<tr>\n"), 4u) << "the header and three alarms; the one whose source is gone is left out";
   EXPECT_NE(mail.find("<td style=\"background:rgb(255, 128, 0)\">Major</td><td style=\"background:gold\">Outstanding</td>"
                       "<td>node-a</td>\n<td>disk &lt;10% &amp; falling</td>\n<td>1</td>\n<td></td>\n<td></td>\n"),
             std::string::npos)
       << mail;
   EXPECT_NE(mail.find("<td style=\"background:yellow\">Acknowledged</td><td>node-b</td>\n<td>alarm message</td>\n<td>1</td>\n"
                       "<td></td>\n<td>night-operator</td>\n"),
             std::string::npos)
       << mail;
   EXPECT_NE(mail.find("<td style=\"background:green\">Resolved</td><td>container</td>\n<td>alarm message</td>\n<td>1</td>\n"
                       "<td>&lt;b&gt;HD-7&lt;/b&gt;</td>\n<td>night-operator</td>\n"),
             std::string::npos)
       << mail;
   // The search doesn't trip over the page's own body tag, because the closing bracket has to
   // follow the b directly.
   EXPECT_EQ(mail.find("<b>"), std::string::npos) << "no markup of a cell reaches the mail";
   // Compares the end of the call, so nothing may follow the table and the closing tags in the
   // mail text.
   EXPECT_EQ(mail.substr(mail.size() - std::string("</table></body></html>|(null)").size()), "</table></body></html>|(null)");
}

TEST_F(AlarmSummaryMailTest, WithoutAlarmsTheMailHoldsTheHeaderRowOnly)
{
   // The UTF-8 buffer belongs to the caller, so it is copied into a std::string and freed at once.
   char *utf8 = String(BuildAlarmSummaryEmail()).getUTF8String();
   std::string body = utf8;
   MemFree(utf8);
   EXPECT_EQ(Count(body, "<tr>\n"), 1u);
   EXPECT_EQ(Count(body, "<th>"), 9u);
}

TEST_F(AlarmSummaryMailTest, TheTaskExistsWhileEnabledAndFollowsTheSchedule)
{
   // The task is looked up afresh each time, because a change of the settings can create, change
   // or delete it.
   auto task = [] { return FindScheduledTaskByHandlerId(L"Alarms.SendSummaryEmail", false); };
   // Dereferences the task without a check, so a test must first make sure that it exists.
   auto schedule = [&] { return std::wstring(task()->getSchedule().cstr()); };
   StartAlarmSummaryEmail();
   EXPECT_EQ(task(), nullptr) << "disabled by default";
   ConfigWriteStr(L"Alarms.SummaryEmail.Schedule", L"30 6 * * *", true);
   EXPECT_EQ(task(), nullptr) << "a schedule changes no task while disabled";

   // Writing the setting is enough: the task is there as soon as the call returns, with the
   // schedule that was stored while the summary was disabled.
   ConfigWriteStr(L"Alarms.SummaryEmail.Enable", L"1", true);
   ASSERT_NE(task(), nullptr);
   EXPECT_EQ(schedule(), L"30 6 * * *");
   EXPECT_TRUE(task()->isSystem());
   // The ID tells an updated task from a replaced one: it must stay the same when the schedule is
   // unchanged and also when it changes.
   uint64_t id = task()->getId();
   EXPECT_EQ(ScheduleAlarmSummaryEmail(), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(task()->getId(), id) << "an unchanged schedule leaves the task";

   ConfigWriteStr(L"Alarms.SummaryEmail.Schedule", L"0 7 * * 1", true);
   EXPECT_EQ(task()->getId(), id);
   EXPECT_EQ(schedule(), L"0 7 * * 1");

   ConfigWriteStr(L"Alarms.SummaryEmail.Enable", L"0", true);
   EXPECT_EQ(task(), nullptr);
   ConfigWriteStr(L"Alarms.SummaryEmail.Enable", L"0x1", true);
   ASSERT_NE(task(), nullptr) << "read as a number with its base";
   // The task was deleted in between, so the schedule can only have come from the setting, which
   // outlasts it.
   EXPECT_EQ(schedule(), L"0 7 * * 1");
}
