// Incidents on the alarms of the alarm tests: the events posted and the
// incident updates a logged-in client receives are recorded.
#pragma once

#include "alarm-test-support.h"

#include <incident-list.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-incidents.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>

#include <string>
#include <vector>

class IncidentTest : public AlarmTest
{
 protected:
   static constexpr uint32_t USER = 12;

   // A session logged in as USER, who also acts in the tests. It collects the messages sent to it,
   // which incidentUpdatesSent() counts.
   AlarmWatchingSession m_client{USER};
   // The observer appends here under m_postedMutex, so a test takes the same lock before it reads
   // the codes.
   std::vector<uint32_t> m_postedCodes;
   std::mutex m_postedMutex;

   void SetUp() override
   {
      AlarmTest::SetUp();
      SetEventObserver(
          [this](const PostedEvent &event)
          {
             std::lock_guard<std::mutex> lock(m_postedMutex);
             m_postedCodes.push_back(event.code);
          });
   }

   void TearDown() override
   {
      // The observer captures this fixture, so it has to go before the fixture does. Events still
      // queued belong to whoever takes them and are deleted here.
      SetEventObserver(nullptr);
      while (Event *event = g_eventQueue.get())
         delete event;
      // Memory and tables are emptied together; with only one of them cleared, the next test would
      // meet incidents of this one.
      g_incidentList.clear();
      ClearTables({L"incidents", L"incident_alarms", L"incident_comments", L"incident_activity_log"});
      AlarmTest::TearDown();
   }

   // Alarm 0 means no linked alarm. A refused creation marks the test as failed and gives 0, but
   // does not stop it.
   uint32_t create(uint32_t source, const wchar_t *title, uint32_t alarmId = 0, const wchar_t *comment = nullptr)
   {
      uint32_t incidentId = 0;
      EXPECT_EQ(RCC_SUCCESS, CreateIncident(source, title, comment, alarmId, USER, &incidentId));
      return incidentId;
   }

   // Activity types of the incident, oldest first.
   static std::wstring ActivityTypes(uint32_t incidentId)
   {
      std::wstring types;
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      db_result_t *result = DBSelect(
          hdb,
          (L"SELECT activity_type FROM incident_activity_log WHERE incident_id=" + std::to_wstring(incidentId) + L" ORDER BY id").c_str());
      // A failed query gives an empty text, which no expected list matches. An incident created
      // and then blocked with a comment reads "0,1,5".
      for (int i = 0; (result != nullptr) && (i < DBGetNumRows(result)); i++)
         types += (i > 0 ? L"," : L"") + std::to_wstring(DBGetFieldInt32(result, i, 0));
      DBFreeResult(result);
      DBConnectionPoolReleaseConnection(hdb);
      return types;
   }

   // Counts from the start of the test and is not reset by a call, so creating an incident with a
   // linked alarm already gives 2.
   size_t incidentUpdatesSent()
   {
      size_t count = 0;
      for (const std::unique_ptr<OVCPMessage> &msg : m_client.messages)
         count += (msg->getCode() == CMD_INCIDENT_UPDATE) ? 1 : 0;
      return count;
   }
};
