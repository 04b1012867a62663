// What the alarm and incident request tests share: the object request
// tests' listener and clients, nodes whose alarms are raised from real
// events with the alarm manager's writer on the test database, the
// stand-in helpdesk link, and users whose system rights are held both by
// their session and by the user database, which the alarm manager asks.
#pragma once

#include "audit-recorder.h"
#include "object-session-fixture.h"

#include <ovcore-config-tools-helpdesk-stub.h>
#include <ovcore-config-tools-helpdesk.h>
#include <ovcore-datacoll.h>
#include <ovcore-events-alarms.h>
#include <ovcore-events-event.h>
#include <ovcore-events-templates.h>
#include <ovcore-events.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-security-system-rights.h>

#include <jansson.h>

class AlarmSessionTest : public ObjectSessionTest
{
 protected:
   static constexpr uint32_t EVENT_CODE = 100520;

   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      StartDBWriter();
      ASSERT_TRUE(InitAlarmManager());
      StartAlarmManagerThreads();
      RegisterHelpDeskLink(&helpdesk);
      node = Insert(std::make_shared<Node>(L"node", Address(L"10.40.0.1"), 0));
      other = Insert(std::make_shared<Node>(L"other", Address(L"10.40.0.2"), 0));
   }
   void TearDown() override
   {
      for (const std::unique_ptr<Alarm> &alarm : GetAlarms(0, false))
         DeleteAlarm(alarm->getAlarmId(), false);
      ResetHelpDeskLinkForTests();
      ShutdownAlarmManager();
      StopDBWriter();
      ClearTables({L"alarms", L"alarm_events", L"alarm_notes", L"alarm_state_changes"});
      ObjectSessionTest::TearDown();
   }

   // An outstanding alarm on the object, in the categories given.
   uint32_t raise(const NetObj &source, const std::vector<uint32_t> &categories = {})
   {
      json_t *definition = json_pack("{s:s,s:i}", "name", "ALARM_REQUEST_TEST", "severity", 2);
      EventTemplate eventTemplate(EVENT_CODE, definition);
      json_decref(definition);
      Event event;
      event.initFromTemplate(eventTemplate, m_nextEventId++);
      event.setSource(source.getId());
      return CreateNewAlarm(uuid::generate(), L"rule", L"disk full", nullptr, nullptr, 2, 0, 0, 0, nullptr, &event, 0, categories, false,
                            false);
   }

   // A user with these rights on the node (and on other, when given) and
   // these system rights, logged in.
   LoggedInClient &user(uint64_t objectRights, uint64_t systemRights = 0, uint64_t otherRights = 0)
   {
      LoggedInClient &client = connectAs(NewUser(L"operator"));
      grant(client, objectRights, systemRights, otherRights);
      return client;
   }

   // Gives the logged-in user other rights, so that a table of cases needs
   // no connection per row (the listener admits a few dozen at a time).
   void grant(LoggedInClient &client, uint64_t objectRights, uint64_t systemRights = 0, uint64_t otherRights = 0)
   {
      json_t *change = json_pack("{s:I}", "systemRights", static_cast<json_int_t>(systemRights));
      json_t *oldValue = nullptr, *newValue = nullptr;
      EXPECT_EQ(ModifyUserDatabaseObjectFromJson(client.userId, change, &oldValue, &newValue), RCC_SUCCESS);
      json_decref(change);
      json_decref(oldValue);
      json_decref(newValue);
      node->setUserAccess(client.userId, objectRights);
      other->setUserAccess(client.userId, otherRights);
      client.session->setUserForTest(client.userId, systemRights);
   }

   // The alarm writer has stored what was queued: it drains when stopped.
   static void FlushAlarmWrites()
   {
      ShutdownAlarmManager();
      StartAlarmManagerThreads();
   }

   static std::unique_ptr<Alarm> Active(uint32_t alarmId) { return std::unique_ptr<Alarm>(FindAlarmById(alarmId)); }

   static std::function<void(OVCPMessage &)> WithAlarm(uint32_t alarmId)
   {
      return [alarmId](OVCPMessage &msg) { msg.setField(VID_ALARM_ID, alarmId); };
   }

   std::shared_ptr<Node> node;
   std::shared_ptr<Node> other;
   StubHelpDeskLink helpdesk;
   uint64_t m_nextEventId = 5000;
};
