// The alarm manager on a database made by the creation script: alarms
// written by the writer and loaded again at start, the watchdog's expiry
// under a test clock, comments with the stand-in helpdesk link and AI
// assistant as peers.
#include "alarm-manager.h"
#include "alarm-test-support.h"
#include "alarm-writer.h"

#include <ovcore-ai.h>
#include <ovcore-config-tools-helpdesk-stub.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-events-alarm-comments.h>
#include <ovcore-events-alarm-helpdesk.h>
#include <ovcore-events-builder.h>
#include <ovcore-events.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>

#include <ovrcc.h>
#include <ovsl-library.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Past 2038, so that a time cut to 32 bits would show.
constexpr time_t LATE_TIME = 4102444800;

// Takes the list lock itself, so the answer only holds for the moment of the call. Being absent
// here says nothing about the alarm's row, which may still be in the database.
bool IsActive(uint32_t alarmId)
{
   AlarmListLock lock;
   return g_alarmList.find(alarmId) != nullptr;
}

// Runs under the list lock, on the alarm that must be there.
template <typename F> void WithAlarm(uint32_t alarmId, F action)
{
   AlarmListLock lock;
   Alarm *alarm = g_alarmList.find(alarmId);
   // A missing alarm fails the test but returns from this helper only: the action is skipped and
   // the calling test carries on.
   ASSERT_NE(alarm, nullptr) << alarmId;
   action(alarm);
}

// The events posted since the last call, as "code:name=value,..." lines.
std::vector<std::wstring> TakePostedEvents()
{
   std::vector<std::wstring> lines;
   // Taking the events also empties the queue, so each call reports only what was posted after the
   // one before. An empty queue gives null and ends the loop.
   for (Event *event = g_eventQueue.get(); event != nullptr; event = g_eventQueue.get())
   {
      std::wstring line = std::to_wstring(event->getCode()) + L":";
      const EventParameters &parameters = event->getParameters();
      for (int i = 0; i < parameters.size(); i++)
         line += std::wstring(i > 0 ? L"," : L"") + parameters.getName(i) + L"=" + parameters.getValue(i);
      // The text is built before the event is deleted, since the names and values are read from
      // it. An event 100421 with two parameters becomes "100421:alarmId=7,alarmMessage=fan".
      lines.push_back(line);
      delete event;
   }
   return lines;
}

// Drops the alarms from memory only, as a restart would.
void ForgetAlarms()
{
   AlarmListLock lock;
   // Pointers are gathered first and removed in a second loop, so that the list does not change
   // while forEach walks it.
   std::vector<Alarm *> alarms;
   g_alarmList.forEach([&](Alarm *alarm) { alarms.push_back(alarm); });
   for (Alarm *alarm : alarms)
   {
      // The severity index is kept apart from the list and needs its own removal. This goes first
      // because it reads the source object and ID from the alarm.
      RemoveFromObjectSeverityIndex(alarm->getSourceObject(), alarm->getAlarmId(), false);
      g_alarmList.remove(alarm);
   }
}

// Runs each test with a started manager, a clock that moves only when the test sets s_now, and a
// helpdesk stub the test can question.
class AlarmManager : public AlarmTest
{
 protected:
   void SetUp() override
   {
      AlarmTest::SetUp();
      // Set before the manager starts and before any alarm is raised, so creation and change times
      // can be compared exactly with LATE_TIME.
      s_now = LATE_TIME;
      RegisterHelpDeskLink(&m_helpdesk);
      ASSERT_TRUE(InitAlarmManager());
      StartAlarmManagerThreads();
   }

   void TearDown() override
   {
      // The manager stops while the base fixture's environment still exists. The helpdesk link and
      // the canned answer outlast a single test, so they are reset here to keep them from the next
      // one.
      ShutdownAlarmManager();
      AlarmTest::TearDown();
      ResetHelpDeskLinkForTests();
      SetAIAssistantCannedAnswer(nullptr);
   }

   // Stops the manager, which drains the writer, and starts it again on
   // what the database holds.
   static void Restart()
   {
      ShutdownAlarmManager();
      // Order matters: the manager's shutdown and this flush put every pending write into the
      // database before memory is emptied. Loading any earlier could miss rows that were still
      // queued.
      FlushQueuedSQL();
      ForgetAlarms();
      ASSERT_TRUE(InitAlarmManager());
      StartAlarmManagerThreads();
   }

   // Registered by address in SetUp, so the registration has to be dropped in TearDown, before
   // this member is destroyed with the fixture.
   StubHelpDeskLink m_helpdesk;
};
} // namespace

TEST_F(AlarmManager, ReloadKeepsEveryCategoryAndTheStoredFields)
{
   std::vector<uint32_t> categories;
   // Sixty IDs, 10000 to 10059, so a category list cut short on its way to the database or back
   // fails the comparison below.
   for (uint32_t id = 10000; id < 10060; id++)
      categories.push_back(id);
   uint32_t alarmId = raise(NODE_A, L"disk", 3, categories);
   ASSERT_NE(alarmId, 0u);
   // Ten seconds between the two events keep creation time and last change time apart, so a reload
   // that mixed them up would show.
   s_now += 10;
   raise(NODE_A, L"disk", 3, categories);

   Restart();

   std::unique_ptr<Alarm> loaded(FindAlarmById(alarmId));
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(loaded->getCategories(), categories);
   EXPECT_EQ(loaded->getRepeatCount(), 2u);
   EXPECT_EQ(loaded->getCreationTime(), LATE_TIME);
   EXPECT_EQ(loaded->getLastChangeTime(), LATE_TIME + 10);
   EXPECT_EQ(loaded->getAckByUser(), ALARM_NO_USER);
   EXPECT_EQ(loaded->getRelatedEvents().size(), 2u);
   EXPECT_EQ(loaded->getKey().cstr(), std::wstring(L"disk"));
}

// The object goes while both writers still hold its new alarm's row and
// event row: neither may come back after the deletion.
TEST_F(AlarmManager, AnObjectsDeletionOutlivesTheWritesQueuedForItsAlarms)
{
   // With both writers stopped, the rows of the new alarm stay queued while the deletion below
   // runs on its own connection.
   StopAlarmWriter();
   StopDBWriter();
   uint32_t alarmId = raise(NODE_B, L"fan", 3);
   ASSERT_NE(alarmId, 0u);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   EXPECT_TRUE(DeleteObjectAlarms(NODE_B, hdb));
   DBConnectionPoolReleaseConnection(hdb);
   // Started only after the deletion, so the queued writes get their chance to bring the rows
   // back. The restart then waits for them before the counts are read.
   StartDBWriter();
   StartAlarmWriter();

   Restart();

   EXPECT_EQ(std::unique_ptr<Alarm>(FindAlarmById(alarmId)), nullptr);
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM alarms WHERE source_object_id=" + std::to_wstring(NODE_B)).c_str()), L"0");
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM alarm_events WHERE alarm_id=" + std::to_wstring(alarmId)).c_str()), L"0");
}

// The background root-cause pass: an alarm whose root-cause script found no
// parent when it was raised gets the alarm the script finds later, once a
// newer alarm wakes the pass, and keeps it across a restart; one whose
// script finds nothing stays on its own.
TEST_F(AlarmManager, TheRootCausePassGivesAnAlarmTheParentItsScriptFindsLater)
{
   OVSL_ServerEnv env;
   const uint32_t scriptIds[] = {7300, 7301};
   // The library's scripts point to the local env, which is why they are deleted at the end of the
   // test, before env goes out of scope.
   GetServerScriptLibrary()->addScript(
       new OVSL_LibraryScript(scriptIds[0], uuid::generate(), L"find-root", MemCopyStringW(L"return FindAlarmByKey(\"root\");"), &env));
   GetServerScriptLibrary()->addScript(
       new OVSL_LibraryScript(scriptIds[1], uuid::generate(), L"find-none", MemCopyStringW(L"return FindAlarmByKey(\"none\");"), &env));
   const std::vector<uint32_t> noCategories;
   // Calls CreateNewAlarm directly in order to name a root-cause script; null gives an alarm
   // without one.
   auto raiseWithScript = [&](uint32_t source, const wchar_t *key, const wchar_t *script)
   {
      std::unique_ptr<Event> event = makeEvent(source);
      return CreateNewAlarm(uuid::generate(), L"rule", L"alarm message", key, nullptr, 3, 0, 0, 0, script, event.get(), 0, noCategories,
                            false, false);
   };
   // Both flags are global and may be left over from earlier alarms, so the checks below need them
   // cleared first.
   g_alarmRcaPending = false;
   g_alarmRcaNewAlarm = false;
   uint32_t child = raiseWithScript(NODE_A, L"child", L"find-root");
   EXPECT_TRUE(g_alarmRcaPending.load());
   // The first alarm left waiting has no older one waiting for it, so it marks work as pending but
   // does not count as the newer alarm that wakes the pass.
   EXPECT_FALSE(g_alarmRcaNewAlarm.load());
   uint32_t lonely = raiseWithScript(NODE_A, L"lonely", L"find-none");
   uint32_t root = raiseWithScript(NODE_B, L"root", nullptr);
   EXPECT_TRUE(g_alarmRcaNewAlarm.load());

   // Run directly, so the test need not wait for the background thread. The restart after it means
   // the parent checked below comes from the database, not from memory.
   RunRootCauseUpdate();
   Restart();

   std::unique_ptr<Alarm> found(FindAlarmById(child));
   ASSERT_NE(found, nullptr);
   EXPECT_EQ(found->getParentAlarmId(), root);
   std::unique_ptr<Alarm> parent(FindAlarmById(root));
   ASSERT_NE(parent, nullptr);
   EXPECT_EQ(parent->getSubordinateAlarms(), std::vector<uint32_t>{child});
   std::unique_ptr<Alarm> alone(FindAlarmById(lonely));
   ASSERT_NE(alone, nullptr);
   EXPECT_EQ(alone->getParentAlarmId(), 0u);
   for (uint32_t id : scriptIds)
      GetServerScriptLibrary()->deleteScript(id);
}

TEST_F(AlarmManager, ResolvedAlarmExpiresUnlessItsHelpdeskIssueIsOpen)
{
   ASSERT_TRUE(ConfigWriteInt(L"Alarms.ResolveExpirationTime", 3600, true));
   UpdateAlarmExpirationTime();
   uint32_t plain = raise(NODE_A, L"plain", 3);
   uint32_t linked = raise(NODE_A, L"linked", 3);
   for (uint32_t alarmId : {plain, linked})
      WithAlarm(alarmId, [](Alarm *alarm) { alarm->resolve(0, nullptr, false, true, false); });
   WithAlarm(linked, [](Alarm *alarm) { EXPECT_EQ(alarm->openHelpdeskIssue(nullptr), RCC_SUCCESS); });

   // The limit is inclusive: with 3600 seconds configured, a resolved alarm is still there after
   // 3599 and goes at exactly 3600.
   s_now += 3599;
   RunAlarmWatchdogPass();
   EXPECT_TRUE(IsActive(plain));

   s_now += 1;
   RunAlarmWatchdogPass();
   EXPECT_FALSE(IsActive(plain));
   EXPECT_TRUE(IsActive(linked));

   // The linked alarm's time has already run out and only the open issue held it, so the next pass
   // removes it without the clock moving.
   EXPECT_EQ(CloseHelpdeskIssue(linked), RCC_SUCCESS);
   RunAlarmWatchdogPass();
   EXPECT_FALSE(IsActive(linked));

   // Stopping the manager drains the writer, so the count sees both expiries. Expired alarms leave
   // memory but keep their rows, with state 3.
   ShutdownAlarmManager();
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM alarms WHERE alarm_state=3"), L"2");
   // Started again because TearDown shuts the manager down once more. The expiry time is then set
   // back to 0.
   StartAlarmManagerThreads();
   ASSERT_TRUE(ConfigWriteInt(L"Alarms.ResolveExpirationTime", 0, true));
   UpdateAlarmExpirationTime();
}

TEST_F(AlarmManager, CommentsAreAddedChangedAndDeletedOnlyThroughTheirAlarm)
{
   uint32_t alarmId = raise(NODE_A, L"disk", 3);
   uint32_t otherId = raise(NODE_A, L"cpu", 3);
   // A note ID of 0 asks for a new comment, and the call stores the ID it was given here.
   uint32_t noteId = 0;
   ASSERT_EQ(UpdateAlarmComment(alarmId, &noteId, L"first look", 5, false), RCC_SUCCESS);
   ASSERT_NE(noteId, 0u);

   struct Case
   {
      uint32_t alarmId;
      uint32_t noteId;
      uint32_t expected;
   };
   // The note exists in all three cases, but only its own alarm may change it: another alarm gives
   // a note error, an unknown alarm an alarm error. The successful case comes last, and its text
   // and user 6 are what must be stored.
   for (const Case &c : {Case{otherId, noteId, RCC_INVALID_ALARM_NOTE_ID}, Case{99999, noteId, RCC_INVALID_ALARM_ID},
                         Case{alarmId, noteId, RCC_SUCCESS}})
   {
      uint32_t id = c.noteId;
      EXPECT_EQ(UpdateAlarmComment(c.alarmId, &id, L"disk replaced", 6, false), c.expected) << c.alarmId;
   }
   std::unique_ptr<ObjectArray<AlarmComment>> comments(GetAlarmComments(alarmId));
   ASSERT_NE(comments, nullptr);
   ASSERT_EQ(comments->size(), 1);
   EXPECT_EQ(comments->get(0)->getText().cstr(), std::wstring(L"disk replaced"));
   EXPECT_EQ(comments->get(0)->getUserId(), 6u);
   EXPECT_EQ(comments->get(0)->getChangeTime(), LATE_TIME);

   EXPECT_EQ(DeleteAlarmCommentByID(otherId, noteId), RCC_INVALID_ALARM_NOTE_ID);
   EXPECT_EQ(DeleteAlarmCommentByID(alarmId, noteId), RCC_SUCCESS);
   comments.reset(GetAlarmComments(alarmId));
   EXPECT_EQ(comments->size(), 0);
   // The alarm holds its own comment count, which has to follow the deletion as well as the stored
   // comments do.
   WithAlarm(alarmId, [](Alarm *alarm) { EXPECT_EQ(alarm->getCommentCount(), 0); });
}

TEST_F(AlarmManager, CommentsReachAnOpenIssueOnlyWhenAskedAndNeverComeBack)
{
   uint32_t alarmId = raise(NODE_A, L"disk", 3);
   wchar_t reference[64];
   WithAlarm(alarmId, [&](Alarm *alarm) { ASSERT_EQ(alarm->openHelpdeskIssue(reference), RCC_SUCCESS); });
   uint32_t noteId = 0;
   ASSERT_EQ(UpdateAlarmComment(alarmId, &noteId, L"kept here", 5, false), RCC_SUCCESS);
   // Back to 0, or the second call would edit the first comment instead of adding another.
   noteId = 0;
   ASSERT_EQ(UpdateAlarmComment(alarmId, &noteId, L"sent on", 5, true), RCC_SUCCESS);
   // This comment starts on the helpdesk side. If the alarm sent it back, the stub would list it
   // twice in the check below.
   m_helpdesk.commentFromHelpdesk(reference, L"technician on site");
   // The blanks and the line break around the answer must be gone from the stored comment and from
   // the one sent to the issue.
   SetAIAssistantCannedAnswer("  Check the disk quota.\n");
   AddAIAssistantComment(alarmId);

   EXPECT_EQ(m_helpdesk.comments(reference), (std::vector<std::wstring>{L"sent on", L"technician on site", L"Check the disk quota."}));
   std::unique_ptr<ObjectArray<AlarmComment>> comments(GetAlarmComments(alarmId));
   ASSERT_NE(comments, nullptr);
   std::vector<std::wstring> texts;
   for (int i = 0; i < comments->size(); i++)
      texts.push_back(comments->get(i)->getText().cstr());
   // Sorted because only the set of comments matters here, not the order in which they are
   // returned.
   std::sort(texts.begin(), texts.end());
   EXPECT_EQ(texts, (std::vector<std::wstring>{L"Check the disk quota.", L"kept here", L"sent on", L"technician on site"}));
   WithAlarm(alarmId, [](Alarm *alarm) { EXPECT_EQ(alarm->getCommentCount(), 4); });
}

TEST_F(AlarmManager, TimeoutsPostTheirEventOnceAndEndAStickyAcknowledgement)
{
   constexpr uint32_t TIMEOUT_EVENT = 100421;
   DefineEventTemplates({EVENT_CODE, TIMEOUT_EVENT});
   std::unique_ptr<Event> event = makeEvent(NODE_A);
   uint32_t outstanding = CreateNewAlarm(uuid::generate(), L"rule", L"link down", L"link", nullptr, 3, 300, TIMEOUT_EVENT, 0, nullptr,
                                         event.get(), 0, {}, false, false);
   event = makeEvent(NODE_A);
   // The alarm timeout is 0 here, so only the end of the 600-second acknowledgement can post the
   // event.
   uint32_t sticky = CreateNewAlarm(uuid::generate(), L"rule", L"fan", L"fan", nullptr, 3, 0, TIMEOUT_EVENT, 0, nullptr, event.get(), 0,
                                    {}, false, false);
   WithAlarm(sticky, [](Alarm *alarm) { EXPECT_EQ(alarm->acknowledge(nullptr, true, 600, false), RCC_SUCCESS); });
   // Discards whatever raising and acknowledging posted, so the steps below see only the
   // watchdog's events.
   TakePostedEvents();

   struct Step
   {
      time_t after;
      std::vector<std::wstring> events;
   };
   const std::wstring outstandingEvent = L"100421:alarmId=" + std::to_wstring(outstanding) +
                                         L",alarmMessage=link down,alarmKey=link,originalEventCode=100420,originalEventName=TEST_EVENT_100420";
   const std::wstring stickyEvent = L"100421:alarmId=" + std::to_wstring(sticky) + L",alarmMessage=fan,alarmKey=fan,originalEventCode=100420";
   // The two limits differ by a second: the 300-second alarm timeout fires only once it is
   // exceeded, at 301, while the 600-second acknowledgement ends at exactly 600. The steps at 599
   // and 900 show that neither event is posted again.
   for (const Step &step : {Step{300, {}}, Step{301, {outstandingEvent}}, Step{599, {}}, Step{600, {stickyEvent}}, Step{900, {}}})
   {
      s_now = LATE_TIME + step.after;
      RunAlarmWatchdogPass();
      EXPECT_EQ(TakePostedEvents(), step.events) << step.after;
   }
   WithAlarm(sticky,
             [](Alarm *alarm)
             {
                EXPECT_EQ(alarm->getState(), ALARM_STATE_OUTSTANDING);
                EXPECT_EQ(alarm->getAckTimeout(), 0);
             });
   // The timeout is cleared once its event is posted, which keeps later passes from posting it
   // again.
   WithAlarm(outstanding, [](Alarm *alarm) { EXPECT_EQ(alarm->getTimeout(), 0u); });
}

TEST_F(AlarmManager, StandbySyncReloadsChangedRowsAndDropsTerminatedOnes)
{
   uint32_t changed = raise(NODE_A, L"changed", 3);
   uint32_t terminated = raise(NODE_A, L"terminated", 3);
   // Stopping drains the writer, so both rows exist before they are updated directly. Starting the
   // threads without InitAlarmManager leaves the old alarms in memory, so only the sync can bring
   // in the changes.
   ShutdownAlarmManager();
   StartAlarmManagerThreads();
   ExecuteSQL((L"UPDATE alarms SET message='changed elsewhere' WHERE alarm_id=" + std::to_wstring(changed)).c_str());
   ExecuteSQL((L"UPDATE alarms SET alarm_state=3 WHERE alarm_id=" + std::to_wstring(terminated)).c_str());

   SyncObjectAlarmsFromDatabase(NODE_A);

   EXPECT_FALSE(IsActive(terminated));
   WithAlarm(changed, [](Alarm *alarm) { EXPECT_EQ(alarm->getMessage().cstr(), std::wstring(L"changed elsewhere")); });
   AlarmListLock lock;
   // The key lookup must lose the alarm as well as the ID lookup, or a later event with this key
   // could still find the terminated alarm.
   EXPECT_EQ(g_alarmList.findByKey(L"terminated"), nullptr);
}

TEST_F(AlarmManager, StateChangeRecordsContinueAfterTheLargestStoredOne)
{
   // The record ID is above 4294967295, so a counter cut to 32 bits would continue from 705032745
   // instead.
   ExecuteSQL(L"INSERT INTO alarm_state_changes (record_id,alarm_id,prev_state,new_state,change_time,prev_state_duration,change_by) "
              L"VALUES (5000000041,1,0,2,0,0,0)");
   // The counter takes up the stored maximum when the manager starts, so the inserted row counts
   // only after a restart.
   Restart();
   EXPECT_EQ(NextAlarmStateChangeRecordId(), INT64_C(5000000042));
}
