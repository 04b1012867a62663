// Incident requests over a real connection: creation from an alarm with the
// right to manage incidents, the changes of an active incident, its details
// and activity log, the refusals (audited for reading only), the list's
// state filter, and a closed incident that is read but no longer changed.
#include "alarm-session-fixture.h"

#include <incident-list.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-incidents.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-insert.h>

namespace
{
// The returned filler runs later, inside rcc() or request(), so it holds copies of the id and of
// `more`. The incident id is written first and `more` runs after it, so a caller can add fields.
// With the default null `more` the message names the incident and nothing else.
std::function<void(OVCPMessage &)> Fields(uint32_t incidentId, const std::function<void(OVCPMessage &)> &more = nullptr)
{
   return [=](OVCPMessage &msg)
   {
      msg.setField(VID_INCIDENT_ID, incidentId);
      if (more)
         more(msg);
   };
}

// Built on Fields(), so the message has the incident id as well. A null comment leaves
// VID_COMMENTS out altogether, which is how the test below asks for the blocked state without
// giving a reason.
std::function<void(OVCPMessage &)> State(uint32_t incidentId, int16_t state, const wchar_t *comment = nullptr)
{
   return Fields(incidentId,
                 [=](OVCPMessage &msg)
                 {
                    msg.setField(VID_INCIDENT_STATE, state);
                    // Only the pointer is captured, not the text, so a comment must outlive the
                    // request. The callers here pass literals.
                    if (comment != nullptr)
                       msg.setField(VID_COMMENTS, comment);
                 });
}

// The vector is taken and captured by value, so data() points at live memory whenever the filler
// runs. An empty vector sends an array of no states, which the list request answers with success
// and no filtering.
std::function<void(OVCPMessage &)> States(std::vector<uint32_t> states)
{
   return [states](OVCPMessage &msg) { msg.setFieldFromInt32Array(VID_INCIDENT_STATE, states.size(), states.data()); };
}
} // namespace

class IncidentRequestTest : public AlarmSessionTest
{
 protected:
   // The event queue, the incident list and the tables are global and outlive a test. What one
   // test leaves behind would reach the next, where for example the list is expected to hold
   // exactly one incident.
   void TearDown() override
   {
      // get() hands over the events one by one and yields null once the queue is empty, which ends
      // the loop. Each event taken belongs to this loop and must be deleted here.
      while (Event *event = g_eventQueue.get())
         delete event;
      g_incidentList.clear();
      ClearTables({L"incidents", L"incident_alarms", L"incident_comments", L"incident_activity_log"});
      AlarmSessionTest::TearDown();
   }

   // The new incident's id, 0 when the reply has none.
   static uint32_t Create(LoggedInClient &client, uint32_t objectId, uint32_t alarmId, uint32_t *rcc)
   {
      // An alarmId of 0 creates an incident without a source alarm. The title and the comment are
      // fixed, so a later title change can be told from the one given here.
      std::unique_ptr<OVCPMessage> reply = client.request(CMD_CREATE_INCIDENT, objectId,
                                                          [=](OVCPMessage &msg)
                                                          {
                                                             msg.setField(VID_INCIDENT_TITLE, L"disk trouble");
                                                             msg.setField(VID_COMMENTS, L"first look");
                                                             msg.setField(VID_SOURCE_ALARM_ID, alarmId);
                                                          });
      *rcc = (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : OVCPTestClient::NO_REPLY;
      // `rcc` is written in either case and must not be null. A lost reply gives NO_REPLY there
      // and 0 here, so it cannot pass for a refusal by the server.
      return (reply != nullptr) ? reply->getFieldAsUInt32(VID_INCIDENT_ID) : 0;
   }
};

TEST_F(IncidentRequestTest, AnIncidentIsCreatedFromAnAlarmAndWorkedOn)
{
   // Two alarms are needed: the first becomes the source of the incident, and the second is linked
   // later, before the first is unlinked.
   uint32_t first = raise(*node);
   uint32_t second = raise(*node);
   constexpr uint64_t MANAGER = OBJECT_ACCESS_READ | OBJECT_ACCESS_MANAGE_INCIDENTS;
   LoggedInClient &manager = user(MANAGER);
   LoggedInClient &reader = user(OBJECT_ACCESS_READ);

   uint32_t rcc = 0;
   // The refusals come before the creation that must succeed. Had one of them taken the alarm
   // anyway, the manager's request below would get RCC_ALARM_ALREADY_IN_INCIDENT instead of
   // RCC_SUCCESS.
   EXPECT_EQ(Create(reader, node->getId(), first, &rcc), 0u);
   EXPECT_EQ(rcc, RCC_ACCESS_DENIED);
   EXPECT_EQ(Create(manager, 999999, first, &rcc), 0u);
   EXPECT_EQ(rcc, RCC_INVALID_OBJECT_ID);
   uint32_t incidentId = Create(manager, node->getId(), first, &rcc);
   ASSERT_EQ(rcc, RCC_SUCCESS);
   ASSERT_NE(incidentId, 0u);
   // An alarm belongs to one incident at a time, so a second creation from the same alarm is
   // refused and returns no id.
   EXPECT_EQ(Create(manager, node->getId(), first, &rcc), 0u);
   EXPECT_EQ(rcc, RCC_ALARM_ALREADY_IN_INCIDENT);

   // The recorder starts after the creation requests, so the emptiness check is about the reader's
   // two changing requests.
   AuditRecorder audit;
   EXPECT_EQ(reader.rcc(CMD_UPDATE_INCIDENT, 0, Fields(incidentId, [](OVCPMessage &m) { m.setField(VID_INCIDENT_TITLE, L"x"); })),
             RCC_ACCESS_DENIED);
   EXPECT_EQ(reader.rcc(CMD_ASSIGN_INCIDENT, 0, Fields(incidentId, [&](OVCPMessage &m) { m.setField(VID_USER_ID, reader.userId); })),
             RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.records().empty()) << "the changing requests refuse silently\n" << audit.dump();

   EXPECT_EQ(manager.rcc(CMD_UPDATE_INCIDENT, 0, Fields(incidentId, [](OVCPMessage &m) { m.setField(VID_INCIDENT_TITLE, L"disk dead"); })),
             RCC_SUCCESS);
   EXPECT_EQ(manager.rcc(CMD_ASSIGN_INCIDENT, 0, Fields(incidentId, [&](OVCPMessage &m) { m.setField(VID_USER_ID, manager.userId); })),
             RCC_SUCCESS);
   EXPECT_EQ(manager.rcc(CMD_LINK_ALARM_TO_INCIDENT, 0, Fields(incidentId, [=](OVCPMessage &m) { m.setField(VID_ALARM_ID, second); })),
             RCC_SUCCESS);
   EXPECT_EQ(manager.rcc(CMD_UNLINK_ALARM_FROM_INCIDENT, 0, Fields(incidentId, [=](OVCPMessage &m) { m.setField(VID_ALARM_ID, first); })),
             RCC_SUCCESS);
   std::unique_ptr<OVCPMessage> reply = manager.request(
       CMD_ADD_INCIDENT_COMMENT, 0, Fields(incidentId, [](OVCPMessage &m) { m.setField(VID_COMMENTS, L"ordered a disk"); }));
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_NE(reply->getFieldAsUInt32(VID_COMMENT_ID), 0u);
   // Blocking needs a comment. The refusal must leave the incident as it was, for the same change
   // with a comment has to succeed right after.
   EXPECT_EQ(manager.rcc(CMD_CHANGE_INCIDENT_STATE, 0, State(incidentId, INCIDENT_STATE_BLOCKED)), RCC_INCIDENT_COMMENT_REQUIRED);
   EXPECT_EQ(manager.rcc(CMD_CHANGE_INCIDENT_STATE, 0, State(incidentId, INCIDENT_STATE_BLOCKED, L"waiting for the disk")), RCC_SUCCESS);

   // The outcome is read from the server's own object, not from replies, so a request that
   // answered success without changing anything would be noticed.
   std::shared_ptr<Incident> incident = FindIncidentById(incidentId);
   ASSERT_NE(incident, nullptr);
   EXPECT_STREQ(incident->getTitle().cstr(), L"disk dead");
   EXPECT_EQ(incident->getAssignedUserId(), manager.userId);
   // Creation linked `first`, then `second` was added and `first` removed, which leaves {second}.
   // The list proves the link and the unlink at once.
   EXPECT_EQ(incident->getLinkedAlarms(), std::vector<uint32_t>({second}));
   EXPECT_EQ(incident->getState(), INCIDENT_STATE_BLOCKED);

   // Details and activity are asked for by the user who may only read, which shows that reading
   // needs no right to manage incidents.
   reply = reader.request(CMD_GET_INCIDENT_DETAILS, 0, Fields(incidentId));
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_INCIDENT_ID), incidentId);
   reply = reader.request(CMD_GET_INCIDENT_ACTIVITY, 0, Fields(incidentId));
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_GE(reply->getFieldAsInt32(VID_NUM_ELEMENTS), 6) << "created, updated, assigned, linked, unlinked, commented, blocked";
}

TEST_F(IncidentRequestTest, AClosedIncidentIsReadButNotChanged)
{
   LoggedInClient &manager = user(OBJECT_ACCESS_READ | OBJECT_ACCESS_MANAGE_INCIDENTS);
   uint32_t rcc = 0;
   uint32_t incidentId = Create(manager, node->getId(), 0, &rcc);
   ASSERT_EQ(rcc, RCC_SUCCESS);
   // The close is asserted, as the rest of the test means nothing with an open incident.
   ASSERT_EQ(manager.rcc(CMD_CHANGE_INCIDENT_STATE, 0, State(incidentId, INCIDENT_STATE_CLOSED, L"done")), RCC_SUCCESS);

   EXPECT_EQ(manager.rcc(CMD_GET_INCIDENT_DETAILS, 0, Fields(incidentId)), RCC_SUCCESS);
   // A change of a closed incident gets the same code as an id that does not exist, although the
   // details request just before found the incident.
   EXPECT_EQ(manager.rcc(CMD_UPDATE_INCIDENT, 0, Fields(incidentId, [](OVCPMessage &m) { m.setField(VID_INCIDENT_TITLE, L"again"); })),
             RCC_INVALID_INCIDENT_ID);
   EXPECT_EQ(manager.rcc(CMD_GET_INCIDENT_DETAILS, 0, Fields(999999)), RCC_INVALID_INCIDENT_ID);
}

TEST_F(IncidentRequestTest, ReadingIsRefusedWithARecordAlsoWhenTheObjectIsGone)
{
   LoggedInClient &manager =
       user(OBJECT_ACCESS_READ | OBJECT_ACCESS_MANAGE_INCIDENTS, 0, OBJECT_ACCESS_READ | OBJECT_ACCESS_MANAGE_INCIDENTS);
   LoggedInClient &stranger = user(0);
   uint32_t rcc = 0;
   uint32_t onNode = Create(manager, node->getId(), 0, &rcc);
   uint32_t onOther = Create(manager, other->getId(), 0, &rcc);
   ASSERT_NE(onOther, 0u);

   AuditRecorder audit;
   EXPECT_EQ(stranger.rcc(CMD_GET_INCIDENT_DETAILS, 0, Fields(onNode)), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied on reading incident [" + std::to_wstring(onNode) + L"]")) << audit.dump();
   EXPECT_EQ(stranger.rcc(CMD_GET_INCIDENT_ACTIVITY, 0, Fields(onNode)), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied on reading activity log for incident [" + std::to_wstring(onNode) + L"]")) << audit.dump();

   // The object leaves the indexes while `other` still holds it, so its id can be asked for
   // afterwards. The incident keeps an object id that no longer resolves.
   NetObjDeleteFromIndexes(*other);
   g_idxObjectById.remove(other->getId());
   // Counting first lets the assertion below prove that this refusal adds exactly one record to
   // those of the stranger's requests.
   size_t before = audit.records().size();
   // The manager had the rights on this object. With the object gone there is nothing left to
   // check them against, and the answer is a refusal, not a success.
   EXPECT_EQ(manager.rcc(CMD_GET_INCIDENT_DETAILS, 0, Fields(onOther)), RCC_ACCESS_DENIED);
   std::vector<std::shared_ptr<OVCPMessage>> records = audit.records();
   ASSERT_EQ(records.size(), before + 1);
   EXPECT_EQ(records.back()->getFieldAsUInt32(VID_OBJECT_ID), other->getId()) << "the source object kept in the incident";
   EXPECT_EQ(manager.rcc(CMD_ADD_INCIDENT_COMMENT, 0, Fields(onOther)), RCC_ACCESS_DENIED);
}

TEST_F(IncidentRequestTest, TheListRefusesUnknownStates)
{
   LoggedInClient &manager = user(OBJECT_ACCESS_READ | OBJECT_ACCESS_MANAGE_INCIDENTS);
   uint32_t rcc = 0;
   uint32_t incidentId = Create(manager, node->getId(), 0, &rcc);
   ASSERT_NE(incidentId, 0u);

   // One unknown state is enough to refuse the whole filter; the reply has no partial list.
   std::unique_ptr<OVCPMessage> reply = manager.request(CMD_GET_INCIDENTS, 0, States({0, 7}));
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_INVALID_INCIDENT_STATE);
   EXPECT_FALSE(reply->isFieldExist(VID_NUM_ELEMENTS)) << "no list";

   // An empty filter lists the incident made above. The count of 1 relies on TearDown() having
   // emptied the list after earlier tests.
   reply = manager.request(CMD_GET_INCIDENTS, 0, States({}));
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_NUM_ELEMENTS), 1u);
   EXPECT_EQ(user(0).rcc(CMD_GET_INCIDENTS, node->getId()), RCC_ACCESS_DENIED);
}
