// The incident tests: state changes and their rules, linked alarms resolved and terminated,
// one incident per alarm, reload after restart, refused writes, and delayed creation.
#include "incident-test-support.h"
#include "log-capture.h"

#include <ovcore-events.h>
#include <ovcore-kernel-scheduler.h>

namespace
{

TEST_F(IncidentTest, BlockedNeedsACommentAndAClosedIncidentCannotChange)
{
   uint32_t id = create(NODE_A, L"disk full");
   // An empty comment is no better than none. The cast gives both list elements one type, without
   // which the loop would not compile.
   for (const wchar_t *comment : {static_cast<const wchar_t *>(nullptr), L""})
      EXPECT_EQ(RCC_INCIDENT_COMMENT_REQUIRED, ChangeIncidentState(id, INCIDENT_STATE_BLOCKED, USER, comment));
   // Valid states run from 0 to 4, so these two lie just outside on either side.
   for (int state : {5, -1})
   {
      EXPECT_EQ(RCC_INVALID_INCIDENT_STATE, ChangeIncidentState(id, state, USER, L"x"));
      EXPECT_STREQ(L"Unknown", GetIncidentStateName(state));
   }
   EXPECT_EQ(INCIDENT_STATE_OPEN, FindIncidentById(id)->getState());
   // Refused changes leave no trace: the log still holds the creation alone.
   EXPECT_EQ(L"0", ActivityTypes(id));

   EXPECT_EQ(RCC_SUCCESS, ChangeIncidentState(id, INCIDENT_STATE_BLOCKED, USER, L"waiting for the vendor"));
   EXPECT_EQ(INCIDENT_STATE_BLOCKED, FindIncidentById(id)->getState());
   // One call logs two entries, the state change and then the comment that came with it.
   EXPECT_EQ(L"0,1,5", ActivityTypes(id));
   EXPECT_EQ(L"Open|Blocked", QueryValue(L"SELECT old_value||'|'||new_value FROM incident_activity_log WHERE activity_type=1"));
   EXPECT_EQ(L"waiting for the vendor", QueryValue(L"SELECT comment_text FROM incident_comments"));

   // Taken before closing, because closing removes the incident from the active list. The object
   // itself then answers RCC_INCIDENT_CLOSED, while the calls that look it up by ID no longer find
   // it and answer RCC_INVALID_INCIDENT_ID.
   std::shared_ptr<Incident> incident = FindIncidentById(id);
   EXPECT_EQ(RCC_SUCCESS, CloseIncident(id, USER));
   EXPECT_EQ(nullptr, FindIncidentById(id));
   EXPECT_EQ(RCC_INCIDENT_CLOSED, incident->changeState(INCIDENT_STATE_OPEN, USER, nullptr));
   EXPECT_EQ(RCC_INCIDENT_CLOSED, incident->linkAlarm(99, USER));
   EXPECT_EQ(RCC_INVALID_INCIDENT_ID, ChangeIncidentState(id, INCIDENT_STATE_OPEN, USER, nullptr));
   EXPECT_EQ(RCC_INVALID_INCIDENT_ID, AddIncidentComment(id, L"late", USER, nullptr, false));
   // The closed incident is gone from memory but can still be loaded from the database.
   std::shared_ptr<Incident> stored = LoadIncidentById(id);
   ASSERT_NE(nullptr, stored);
   EXPECT_EQ(INCIDENT_STATE_CLOSED, stored->getState());
}

TEST_F(IncidentTest, ResolvingResolvesAndClosingTerminatesEveryLinkedAlarm)
{
   // The third alarm is on another node than the incident, which does not prevent linking.
   uint32_t alarms[] = {raise(NODE_A, L"k1", 3), raise(NODE_A, L"k2", 3), raise(NODE_B, L"k3", 2)};
   uint32_t id = create(NODE_A, L"outage", alarms[0]);
   // The first alarm was linked by the creation and these two by a call, so both ways of linking
   // are covered.
   for (uint32_t alarmId : {alarms[1], alarms[2]})
      EXPECT_EQ(RCC_SUCCESS, LinkAlarmToIncident(id, alarmId, USER));

   EXPECT_EQ(RCC_SUCCESS, ResolveIncident(id, USER));
   for (uint32_t alarmId : alarms)
   {
      ASSERT_NE(nullptr, Active(alarmId)) << alarmId;
      EXPECT_EQ(ALARM_STATE_RESOLVED, Active(alarmId)->getStateCode()) << alarmId;
   }
   EXPECT_NE(nullptr, FindIncidentById(id)) << "a resolved incident stays active";

   EXPECT_EQ(RCC_SUCCESS, CloseIncident(id, USER));
   for (uint32_t alarmId : alarms)
      EXPECT_EQ(nullptr, Active(alarmId)) << alarmId << " still active";
   // The alarm no longer leads to an incident, but the three link rows stay in the database as a
   // record of what belonged to it.
   EXPECT_EQ(nullptr, FindIncidentByAlarmId(alarms[0]));
   EXPECT_EQ(L"3", QueryValue(L"SELECT count(*) FROM incident_alarms"));
}

TEST_F(IncidentTest, AnAlarmBelongsToOneActiveIncident)
{
   uint32_t alarmId = raise(NODE_A, L"k", 3);
   uint32_t first = create(NODE_A, L"first", alarmId);
   EXPECT_EQ(L"0,3", ActivityTypes(first));
   {
      std::lock_guard<std::mutex> lock(m_postedMutex);
      // The link is announced before the incident itself is reported as opened.
      EXPECT_EQ((std::vector<uint32_t>{SYS_INCIDENT_ALARM_LINKED, SYS_INCIDENT_OPENED}), m_postedCodes);
   }
   EXPECT_EQ(2u, incidentUpdatesSent());

   // Linking an alarm to the incident it is already in succeeds and does nothing, so the log stays
   // the same.
   EXPECT_EQ(RCC_SUCCESS, LinkAlarmToIncident(first, alarmId, USER));
   EXPECT_EQ(L"0,3", ActivityTypes(first));
   uint32_t unused = 0;
   // The check comes before anything is written, so no second incident row is left behind.
   EXPECT_EQ(RCC_ALARM_ALREADY_IN_INCIDENT, CreateIncident(NODE_A, L"again", nullptr, alarmId, USER, &unused));
   EXPECT_EQ(L"1", QueryValue(L"SELECT count(*) FROM incidents"));

   uint32_t second = create(NODE_B, L"second");
   EXPECT_EQ(RCC_ALARM_ALREADY_IN_INCIDENT, LinkAlarmToIncident(second, alarmId, USER));
   // An alarm moves only by being unlinked first. Unlinking deletes its row, so one link row
   // remains at the end and not two.
   EXPECT_EQ(RCC_SUCCESS, UnlinkAlarmFromIncident(first, alarmId, USER));
   EXPECT_EQ(RCC_SUCCESS, LinkAlarmToIncident(second, alarmId, USER));
   EXPECT_EQ(second, FindIncidentByAlarmId(alarmId)->getId());
   EXPECT_EQ(L"1", QueryValue(L"SELECT count(*) FROM incident_alarms"));
}

TEST_F(IncidentTest, TheActiveIncidentsComeBackAfterARestart)
{
   uint32_t alarmId = raise(NODE_A, L"k", 3);
   uint32_t active = create(NODE_A, L"active", alarmId);
   EXPECT_EQ(RCC_SUCCESS, AssignIncident(active, 7, USER));
   uint32_t closed = create(NODE_B, L"closed");
   EXPECT_EQ(RCC_SUCCESS, CloseIncident(closed, USER));
   // Empties memory but not the tables, as a restart would.
   g_incidentList.clear();

   // Has to exist before the manager starts, or the line it logs would be missed.
   LogCapture log;
   ASSERT_TRUE(InitIncidentManager());
   EXPECT_TRUE(log.contains(L"Incident manager initialized, 1 active incidents loaded")) << log.dump();
   std::shared_ptr<Incident> incident = FindIncidentById(active);
   ASSERT_NE(nullptr, incident);
   EXPECT_EQ(7u, incident->getAssignedUserId());
   EXPECT_EQ(L"active", std::wstring(incident->getTitle().cstr()));
   EXPECT_EQ(active, FindIncidentByAlarmId(alarmId)->getId());
   EXPECT_EQ(nullptr, FindIncidentById(closed));
}

TEST_F(IncidentTest, WritesTheDatabaseRefusesAreReported)
{
   uint32_t id = create(NODE_A, L"disk");
   // Renaming the activity table makes part of the save fail while the incidents table can still
   // be written.
   ExecuteSQL(L"ALTER TABLE incident_activity_log RENAME TO incident_activity_away");
   // The failure is reported, yet memory keeps the new state: there is no rollback here, unlike
   // with event templates.
   EXPECT_EQ(RCC_DB_FAILURE, ChangeIncidentState(id, INCIDENT_STATE_IN_PROGRESS, USER, nullptr));
   EXPECT_EQ(INCIDENT_STATE_IN_PROGRESS, FindIncidentById(id)->getState()) << "the change stands; the next one writes the row again";
   ExecuteSQL(L"ALTER TABLE incident_activity_away RENAME TO incident_activity_log");

   ExecuteSQL(L"ALTER TABLE incidents RENAME TO incidents_away");
   uint32_t newId = 0;
   EXPECT_EQ(RCC_DB_FAILURE, CreateIncident(NODE_A, L"lost", nullptr, 0, USER, &newId));
   EXPECT_EQ(RCC_DB_FAILURE, UpdateIncident(id, L"renamed", USER));
   ExecuteSQL(L"ALTER TABLE incidents_away RENAME TO incidents");
   // A refused creation leaves the caller's ID untouched and adds nothing to the list, which still
   // holds the one incident made at the start.
   EXPECT_EQ(0u, newId);
   EXPECT_EQ(1, g_incidentList.size());
   EXPECT_EQ(L"1", QueryValue(L"SELECT state FROM incidents"));
}

TEST_F(IncidentTest, ADelayedIncidentIsCreatedFromItsTaskData)
{
   std::unique_ptr<Event> event = makeEvent(NODE_A);
   uint32_t alarmId = raise(event.get(), L"k", 3, L"disk alarm");
   uint32_t resolvedAlarm = raise(NODE_B, L"r", 3);
   // Still in the alarm list, but resolved by the time its task runs; the matching case below
   // expects no incident for it.
   ASSERT_EQ(RCC_SUCCESS, ResolveAlarmById(resolvedAlarm, nullptr, false, false));
   std::wstring alarm = std::to_wstring(alarmId);
   char hex[16];
   // The task data may give the alarm ID as hexadecimal text, so alarm 26 would be written "0x1A".
   snprintf(hex, sizeof(hex), "0x%X", alarmId);
   // Task data comes either as key=value pairs or as JSON. An unknown key is ignored, and a
   // missing title is replaced by the alarm's message. JSON that is cut short, data without an
   // alarm and empty data create nothing.
   struct Case
   {
      std::wstring data;
      const wchar_t *title;   // null: no incident
      const wchar_t *comment; // null: none
   } cases[] = {
       {L"alarm=" + alarm + L";object=7101;title=Disk;unknown=1", L"Disk", nullptr},
       {L"{\"alarm\":\"" + std::wstring(hex, hex + strlen(hex)) + L"\",\"object\":7101,\"description\":\"look\"}", L"disk alarm", L"look"},
       {L"{\"alarm\":" + alarm + L",\"object\":7101,\"title\":\"T\",\"aiAnalyze\":\"TRUE\"}", L"T", nullptr},
       {L"{\"alarm\":" + alarm, nullptr, nullptr},
       {L"alarm=" + std::to_wstring(resolvedAlarm) + L";object=7102", nullptr, nullptr},
       {L"title=no alarm", nullptr, nullptr},
       {L"", nullptr, nullptr},
   };
   for (const Case &c : cases)
   {
      auto parameters = std::make_shared<ScheduledTaskParameters>(nullptr, 0, 0, c.data.c_str(), nullptr, nullptr);
      CreateIncidentFromAlarmTask(parameters);
      // Looks for the open alarm in each case, also where the data names the resolved one; there
      // it is the row count below that shows nothing was created.
      std::shared_ptr<Incident> incident = FindIncidentByAlarmId(alarmId);
      if (c.title == nullptr)
      {
         EXPECT_EQ(nullptr, incident) << std::string(c.data.begin(), c.data.end());
         EXPECT_EQ(L"0", QueryValue(L"SELECT count(*) FROM incidents"));
         continue;
      }
      ASSERT_NE(nullptr, incident) << std::string(c.data.begin(), c.data.end());
      EXPECT_EQ(std::wstring(c.title), incident->getTitle().cstr());
      EXPECT_EQ(NODE_A, incident->getSourceObjectId());
      EXPECT_EQ(c.comment != nullptr ? c.comment : L"<none>", QueryValue(L"SELECT comment_text FROM incident_comments"));

      // The same task data is run a second time to show that a repeated task does no harm.
      auto again = std::make_shared<ScheduledTaskParameters>(nullptr, 0, 0, c.data.c_str(), nullptr, nullptr);
      CreateIncidentFromAlarmTask(again);
      EXPECT_EQ(L"1", QueryValue(L"SELECT count(*) FROM incidents")) << "an alarm already in an incident gets no second one";
      // The cases share one alarm, so the incident has to leave memory and tables before the next
      // case. Otherwise the cases that expect no incident would find this one.
      g_incidentList.clear();
      ClearTables({L"incidents", L"incident_alarms", L"incident_comments", L"incident_activity_log"});
   }
}

} // namespace
