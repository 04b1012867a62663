// Events raising and updating alarms by key: repeats and their event rows,
// re-opening unless the acknowledgement is sticky, and the most critical
// severity each object keeps.
#include "alarm-test-support.h"

#include <ovcore-classes-mobiledevice.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-events-import.h>
#include <ovcore-events.h>

#include <map>
#include <thread>

namespace
{
class AlarmCreation : public AlarmTest
{
 protected:
   static std::wstring EventRowCount(uint32_t alarmId)
   {
      return QueryValue((L"SELECT count(*) FROM alarm_events WHERE alarm_id=" + std::to_wstring(alarmId)).c_str());
   }
};

TEST_F(AlarmCreation, TheSameKeyTwiceRepeatsOneAlarmWithTwoEventRows)
{
   uint32_t first = raise(NODE_A, L"link/down", 3);
   uint32_t second = raise(NODE_A, L"link/down", 4);
   ASSERT_NE(first, 0u);
   EXPECT_EQ(second, first);
   std::unique_ptr<Alarm> alarm = Active(first);
   EXPECT_EQ(alarm->getRepeatCount(), 2u);
   EXPECT_EQ(alarm->getCurrentSeverity(), 4);
   EXPECT_EQ(alarm->getOriginalSeverity(), 3);
   EXPECT_EQ(alarm->getRelatedEvents().size(), 2u);
   FlushQueuedSQL();
   EXPECT_EQ(EventRowCount(first), L"2");
}

TEST_F(AlarmCreation, TheSameEventTwiceChangesNothing)
{
   AlarmWatchingSession session(0);
   std::unique_ptr<Event> event = makeEvent(NODE_A);
   uint32_t alarmId = raise(event.get(), L"disk/full", 2, L"first text");
   session.changes.clear();
   EXPECT_EQ(raise(event.get(), L"disk/full", 4, L"second text"), 0u);
   std::unique_ptr<Alarm> alarm = Active(alarmId);
   EXPECT_EQ(alarm->getRepeatCount(), 1u);
   EXPECT_EQ(alarm->getCurrentSeverity(), 2);
   EXPECT_STREQ(alarm->getMessage().cstr(), L"first text");
   EXPECT_TRUE(session.changes.empty());
   FlushQueuedSQL();
   EXPECT_EQ(EventRowCount(alarmId), L"1");
}

// Events may reach the alarm out of the order of their IDs: an older event
// is still added once, and an event already related is still found.
TEST_F(AlarmCreation, EventsOutOfOrderAreAddedOnceEach)
{
   std::unique_ptr<Event> oldest = makeEvent(NODE_A), middle = makeEvent(NODE_A), newest = makeEvent(NODE_A);
   uint32_t alarmId = raise(oldest.get(), L"fan/stopped", 3, L"fan");
   EXPECT_EQ(raise(newest.get(), L"fan/stopped", 3, L"fan"), alarmId);
   EXPECT_EQ(raise(middle.get(), L"fan/stopped", 3, L"fan"), alarmId);
   EXPECT_EQ(raise(oldest.get(), L"fan/stopped", 3, L"fan"), 0u);
   EXPECT_EQ(raise(middle.get(), L"fan/stopped", 3, L"fan"), 0u);
   EXPECT_EQ(Active(alarmId)->getRepeatCount(), 3u);
}

// The event rows of a stream of updates wait together and go as one batch;
// one the database refuses (a constraint added after the rows were made, a
// trigger on SQLite) costs only itself.
TEST_F(AlarmCreation, ARefusedEventRowCostsOnlyItself)
{
   if (CurrentBackend() == Backend::PostgreSQL)
      ExecuteSQL(L"ALTER TABLE alarm_events ADD CONSTRAINT alarm_events_no_poison CHECK (event_id <> 1250)");
   else
      ExecuteSQL(L"CREATE TRIGGER alarm_events_no_poison BEFORE INSERT ON alarm_events WHEN NEW.event_id=1250 "
                 L"BEGIN SELECT RAISE(ABORT,'poison refused'); END");
   StopDBWriter();
   uint32_t alarmId = 0;
   for (uint64_t eventId = 1001; eventId <= 1500; eventId++)
   {
      std::unique_ptr<Event> event = makeEvent(NODE_A, eventId);
      alarmId = raise(event.get(), L"link/flap", 3);
   }
   StartDBWriter();
   FlushQueuedSQL();
   ExecuteSQL((CurrentBackend() == Backend::PostgreSQL) ? L"ALTER TABLE alarm_events DROP CONSTRAINT alarm_events_no_poison"
                                                        : L"DROP TRIGGER alarm_events_no_poison");
   EXPECT_EQ(EventRowCount(alarmId), L"499");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM alarm_events WHERE event_id IN (1249,1250,1251)"), L"2");
   EXPECT_EQ(QueryValue(L"SELECT max(event_id) FROM alarm_events"), L"1500");
}

TEST_F(AlarmCreation, AnEventWithoutKeyAlwaysRaisesANewAlarm)
{
   uint32_t first = raise(NODE_A, L"", 1);
   uint32_t second = raise(NODE_A, L"", 1);
   EXPECT_NE(first, second);
   EXPECT_EQ(GetAlarms(NODE_A, false).size(), 2u);
}

TEST_F(AlarmCreation, AnUpdateReopensAnAcknowledgedAlarmUnlessTheAcknowledgementIsSticky)
{
   struct Case
   {
      bool sticky;
      int expectedState;
      const wchar_t *expectedStateChanges;
   } cases[] = {{false, ALARM_STATE_OUTSTANDING, L"2"}, {true, ALARM_STATE_ACKNOWLEDGED | ALARM_STATE_STICKY, L"1"}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.sticky ? "sticky" : "not sticky");
      const wchar_t *key = c.sticky ? L"sticky" : L"plain";
      uint32_t alarmId = raise(NODE_A, key, 2);
      ASSERT_EQ(AckAlarmById(alarmId, nullptr, c.sticky, 0, false), static_cast<uint32_t>(RCC_SUCCESS));
      raise(NODE_A, key, 3);
      std::unique_ptr<Alarm> alarm = Active(alarmId);
      EXPECT_EQ(alarm->getState(), c.expectedState);
      EXPECT_EQ(alarm->getCurrentSeverity(), 3);
      FlushQueuedSQL();
      EXPECT_EQ(QueryValue((L"SELECT count(*) FROM alarm_state_changes WHERE alarm_id=" + std::to_wstring(alarmId)).c_str()),
                c.expectedStateChanges);
   }
}

TEST_F(AlarmCreation, EachObjectKeepsItsMostCriticalSeverity)
{
   uint32_t critical = raise(NODE_A, L"cpu", 4);
   raise(NODE_A, L"memory", 2);
   EXPECT_EQ(GetMostCriticalAlarmSeverity(NODE_A), 4);
   EXPECT_EQ(ResolveAlarmById(critical, nullptr, false, false), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(GetMostCriticalAlarmSeverity(NODE_A), 2);
   uint32_t counts[5];
   GetObjectAlarmStats(counts, NODE_A);
   EXPECT_EQ(std::vector<uint32_t>(counts, counts + 5), (std::vector<uint32_t>{0, 0, 1, 0, 0}));

   // The alarm follows its event to another object.
   raise(NODE_B, L"memory", 1);
   EXPECT_EQ(GetMostCriticalAlarmSeverity(NODE_A), STATUS_UNKNOWN);
   EXPECT_EQ(GetMostCriticalAlarmSeverity(NODE_B), 1);
}
// Event workers update one alarm at once; the object's status is worked out
// after each lets the list go, yet the alarm, the severity index and the
// status all end with the last update.
TEST_F(AlarmCreation, UpdatesFromSeveralWorkersKeepEveryRepeatAndEndWithTheLast)
{
   constexpr int WORKERS = 4, UPDATES = 150;
   std::vector<std::vector<std::unique_ptr<Event>>> events(WORKERS);
   std::map<uint64_t, std::pair<int, std::wstring>> expected; // event ID: severity, message
   for (int w = 0; w < WORKERS; w++)
      for (int u = 0; u < UPDATES; u++)
      {
         events[w].push_back(makeEvent(NODE_A));
         expected[events[w].back()->getId()] = {w + 1, std::to_wstring(w) + L":" + std::to_wstring(u)};
      }
   uint32_t alarmId = raise(NODE_A, L"shared/key", 0);

   std::vector<std::thread> workers;
   for (int w = 0; w < WORKERS; w++)
      workers.emplace_back(
          [&, w]
          {
             for (const std::unique_ptr<Event> &event : events[w])
             {
                const auto &[severity, message] = expected.at(event->getId());
                EXPECT_EQ(raise(event.get(), L"shared/key", severity, message.c_str()), alarmId);
             }
          });
   for (std::thread &worker : workers)
      worker.join();

   std::unique_ptr<Alarm> alarm = Active(alarmId);
   EXPECT_EQ(alarm->getRepeatCount(), 1u + WORKERS * UPDATES);
   EXPECT_EQ(alarm->getRelatedEvents().size(), 1u + WORKERS * UPDATES);
   ASSERT_EQ(expected.count(alarm->getSourceEventId()), 1u);
   const auto &[lastSeverity, lastMessage] = expected.at(alarm->getSourceEventId());
   EXPECT_EQ(alarm->getCurrentSeverity(), lastSeverity);
   EXPECT_EQ(alarm->getMessage().cstr(), lastMessage);
   EXPECT_EQ(GetMostCriticalAlarmSeverity(NODE_A), lastSeverity);
   EXPECT_EQ(m_nodeA->getStatus(), lastSeverity);
}

TEST_F(AlarmCreation, TheCommentsOfTheEventsItemBecomeTheFirstComment)
{
   auto device = std::make_shared<MobileDevice>(L"phone", L"IMEI-ALARM");
   g_idxObjectById.put(device->getId(), device);
   ImportContext context;
   json_t *definition = json_pack("{s:s,s:s}", "name", "battery.temp", "comments", "Check the charger first");
   auto item = new DCItem(definition, device, &context);
   json_decref(definition);
   ASSERT_TRUE(device->addDCObject(item, false, false));
   std::unique_ptr<Event> event = makeEvent(device->getId());
   event->setDciId(item->getId());

   uint32_t alarmId = raise(event.get(), L"battery", 3);
   EXPECT_EQ(Active(alarmId)->getCommentCount(), 1);
   EXPECT_EQ(QueryValue((L"SELECT note_text FROM alarm_notes WHERE alarm_id=" + std::to_wstring(alarmId)).c_str()),
             L"Check the charger first");
   // A keyless alarm of an item without comments gets none.
   std::unique_ptr<Event> plain = makeEvent(NODE_A);
   EXPECT_EQ(Active(raise(plain.get(), L"", 3))->getCommentCount(), 0);
   DeleteAlarm(alarmId, false);
   g_idxObjectById.remove(device->getId());
}

// An event still in flight when its source object is deleted comes after
// the object's alarms went: it raises no alarm and moves none onto the
// object, like an event of an object that never existed.
TEST_F(AlarmCreation, AnEventOfADeletedObjectRaisesAndUpdatesNoAlarm)
{
   constexpr uint32_t DOOMED = 7103, UNKNOWN = 7199;
   auto doomed = std::make_shared<TestObject>(DOOMED, L"doomed");
   g_idxObjectById.put(DOOMED, doomed);
   std::unique_ptr<Event> late = makeEvent(DOOMED);
   ASSERT_NE(raise(DOOMED, L"doomed/cpu", 3), 0u);
   uint32_t onB = raise(NODE_B, L"shared/key", 2);

   doomed->deleteObject();
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   EXPECT_TRUE(DeleteObjectAlarms(DOOMED, hdb));
   DBConnectionPoolReleaseConnection(hdb);

   EXPECT_EQ(raise(late.get(), L"doomed/cpu", 3), 0u);
   EXPECT_EQ(raise(late.get(), L"", 3), 0u);
   EXPECT_EQ(raise(late.get(), L"shared/key", 4), 0u);
   EXPECT_EQ(raise(UNKNOWN, L"unknown/cpu", 3), 0u);
   EXPECT_TRUE(GetAlarms(DOOMED, false).empty());
   EXPECT_TRUE(GetAlarms(UNKNOWN, false).empty());
   std::unique_ptr<Alarm> shared = Active(onB);
   EXPECT_EQ(shared->getSourceObject(), NODE_B);
   EXPECT_EQ(shared->getRepeatCount(), 1u);
   g_idxObjectById.remove(DOOMED);
}
} // namespace
