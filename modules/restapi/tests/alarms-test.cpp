// The alarm list and one alarm as users of different reach see them, the
// events of an alarm, and acknowledging, resolving and terminating, each
// refused where the user's rights or the alarm's categories do not reach.
#include "alarm-api-fixture.h"

#include <ovcore-security-system-rights.h>

using AlarmRoutesTest = AlarmApiTest;

// Four users who differ in object rights, the view-all-alarms right and category membership read a
// list of four alarms. The test then narrows the list to one container and checks the fields of a
// single element.
TEST_F(AlarmRoutesTest, TheListHoldsWhatTheUsersObjectRightsAndCategoriesAdmit)
{
   ApiUser allAlarms = SiteUser(VIEW, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   ApiUser objectRightsOnly = SiteUser(VIEW);
   ApiUser inCategory = SiteUser(VIEW);
   // This user holds the system right but no right on an object, so the empty set expected below
   // shows that the system right alone lists nothing.
   ApiUser noObjectRights = NewUser(SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   uint32_t admitting = Category("list-admitting", {inCategory.id});
   uint32_t closed = Category("list-closed", {});
   uint32_t plain = Raise(sites().node1->getId());
   // One of the two categories admits inCategory and the other admits nobody, so the expected
   // {categorized} also shows that a single admitting category is enough.
   uint32_t categorized = Raise(sites().node2->getId(), {closed, admitting});
   uint32_t elsewhere = Raise(sites().otherNode->getId(), {closed});
   // The orphan sits in the category that admits inCategory, so its absence from that user's list
   // comes from the vanished source and not from the category.
   uint32_t orphan = RaiseOnVanishedObject({admitting});

   struct Case
   {
      const char *name;
      ApiUser user;
      std::set<uint32_t> expected;
   };
   for (const Case &c : std::vector<Case>{{"view all alarms", allAlarms, {plain, categorized, elsewhere}},
                                          {"object rights only", objectRightsOnly, {}},
                                          {"category admits", inCategory, {categorized}},
                                          {"no object rights", noObjectRights, {}}})
   {
      ApiReply reply = Get(c.user, "/v1/alarms");
      ASSERT_EQ(reply.status, 200) << c.name;
      std::set<uint32_t> listed = ids(reply.json.get());
      // The orphan is taken out before the sets are compared, so a list that wrongly holds it
      // fails only at the count below, which has its own message, and the comparison speaks for
      // the other three alarms alone.
      listed.erase(orphan);
      EXPECT_EQ(listed, c.expected) << c.name;
      EXPECT_EQ(ids(reply.json.get()).count(orphan), 0u) << c.name << ": an alarm whose source is gone is hidden";
   }

   // otherNode is not below this site, so of the three alarms allAlarms may see, elsewhere drops
   // out and the two on node1 and node2 remain.
   ApiReply underSite = Get(allAlarms, "/v1/alarms?rootObject=" + std::to_string(sites().site->getId()));
   EXPECT_EQ(ids(underSite.json.get()), (std::set<uint32_t>{plain, categorized})) << "a container lists the alarms below it";

   // inCategory sees exactly one alarm, so element 0 is the one on node2 whatever the list's
   // order.
   ApiReply one = Get(inCategory, "/v1/alarms");
   json_t *element = json_array_get(one.json.get(), 0);
   EXPECT_EQ(Integer(element, "state"), ALARM_STATE_OUTSTANDING);
   EXPECT_EQ(Integer(element, "severity"), 3);
   EXPECT_EQ(Integer(element, "source"), sites().node2->getId());
   EXPECT_EQ(Text(element, "sourceName"), "alarm-node-2");
   EXPECT_EQ(Text(element, "message"), "disk full");
   EXPECT_EQ(Text(element, "ackByUserName"), "");
   EXPECT_EQ(Text(element, "helpdeskReference"), "");
   EXPECT_TRUE(json_is_string(json_object_get(element, "creationTime")));
   json_t *categories = json_object_get(element, "categories");
   // The size is asserted because index 1 is read next. The alarm was raised with {closed,
   // admitting}, and the answer is expected to keep that order.
   ASSERT_EQ(json_array_size(categories), 2u);
   EXPECT_EQ(Text(json_array_get(categories, 1), "name"), "list-admitting");
   // The request did not ask for object details, so the member must be absent, not merely null:
   // json_object_get gives a null pointer only for a missing key.
   EXPECT_EQ(json_object_get(element, "sourceObject"), nullptr);
}

TEST_F(AlarmRoutesTest, ObjectDetailsAreAddedForTheTruthfulReadingsOfTheFlag)
{
   ApiUser user = SiteUser(VIEW, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   Raise(sites().node1->getId());
   // The flag has to be read as a word in either case or as a number: "YES" and "0x1" count as
   // true, "no" and "0" as false.
   const std::pair<const char *, bool> cases[] = {{"YES", true}, {"0x1", true}, {"true", true},
                                                  {"0", false},  {"no", false}, {"false", false}};
   for (const auto &[value, expected] : cases)
   {
      ApiReply reply = Get(user, std::string("/v1/alarms?includeObjectDetails=") + value);
      json_t *details = json_object_get(json_array_get(reply.json.get(), 0), "sourceObject");
      EXPECT_EQ(details != nullptr, expected) << value;
      if (details != nullptr)
      {
         EXPECT_EQ(Text(details, "name"), "alarm-node-1") << value;
      }
   }
}

TEST_F(AlarmRoutesTest, OneAlarmAndItsEventsNeedTheirRights)
{
   // Each of the other two users lacks one of the viewer's two system rights, so a 403 below can
   // be traced to the right that is missing.
   ApiUser viewer = SiteUser(VIEW, SYSTEM_ACCESS_VIEW_ALL_ALARMS | SYSTEM_ACCESS_VIEW_EVENT_LOG);
   ApiUser withoutEventLog = SiteUser(VIEW, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   ApiUser restricted = SiteUser(VIEW, SYSTEM_ACCESS_VIEW_EVENT_LOG);
   uint32_t alarmId = Raise(sites().node1->getId());
   uint32_t orphan = RaiseOnVanishedObject();

   ApiReply details = Get(viewer, AlarmPath(alarmId));
   ASSERT_EQ(details.status, 200);
   EXPECT_EQ(Integer(details.json.get(), "id"), alarmId);
   ApiReply events = Get(viewer, AlarmPath(alarmId, "/events"));
   EXPECT_EQ(events.status, 200);
   EXPECT_TRUE(json_is_array(events.json.get())) << events.body;

   struct Case
   {
      const char *name;
      ApiUser user;
      std::string path;
      int status;
   };
   // The missing alarm gets 404, while an alarm that exists but is out of reach gets 403. The
   // fourth row is refused because the alarm has no category and restricted lacks the view-all
   // right. The fifth user may see the alarm itself and fails only on the event log.
   for (const Case &c : std::vector<Case>{{"no identifier", viewer, "/v1/alarms/x", 400},
                                          {"no such alarm", viewer, AlarmPath(999999), 404},
                                          {"source gone", viewer, AlarmPath(orphan), 403},
                                          {"no category admits", restricted, AlarmPath(alarmId), 403},
                                          {"events without the event log right", withoutEventLog, AlarmPath(alarmId, "/events"), 403},
                                          {"events of a source gone", viewer, AlarmPath(orphan, "/events"), 403}})
   {
      ApiReply reply = Get(c.user, c.path);
      EXPECT_EQ(reply.status, c.status) << c.name;
      EXPECT_TRUE(reply.body.empty()) << c.name << ": " << reply.body;
   }
}

// One alarm is led from outstanding through acknowledged and resolved to terminated. The steps
// depend on each other, so their order matters.
TEST_F(AlarmRoutesTest, AcknowledgeResolveAndTerminateFollowTheAlarmsStates)
{
   ApiUser operatorUser = SiteUser(TERMINATE, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   uint32_t alarmId = Raise(sites().node1->getId(), {}, L"fan stopped");

   // The mark is taken right before the request, because OnlyAuditSince expects a single record
   // after it and raising the alarm must stay outside that span.
   int32_t mark = AuditMark();
   EXPECT_EQ(Post(operatorUser, AlarmPath(alarmId, "/acknowledge"), "").status, 204);
   std::unique_ptr<Alarm> acknowledged = Active(alarmId);
   ASSERT_NE(acknowledged, nullptr);
   EXPECT_EQ(acknowledged->getStateCode(), ALARM_STATE_ACKNOWLEDGED);
   // An acknowledgement posted with an empty body is a plain one: not sticky and without a
   // timeout.
   EXPECT_FALSE(acknowledged->isSticky());
   EXPECT_EQ(acknowledged->getAckTimeout(), 0);
   EXPECT_EQ(acknowledged->getAckByUser(), operatorUser.id);
   AuditRow row = OnlyAuditSince(mark);
   EXPECT_EQ(row.subsystem, L"OBJECTS");
   EXPECT_EQ(row.userId, operatorUser.id);
   EXPECT_EQ(row.objectId, sites().node1->getId());
   EXPECT_EQ(row.message, L"Acknowledged alarm " + std::to_wstring(alarmId) + L" (fan stopped) on object alarm-node-1");

   // A repeated acknowledgement is a conflict of state, not of rights, so it gets 409 with a
   // reason, where the refusals for missing rights come with an empty body.
   ApiReply again = Post(operatorUser, AlarmPath(alarmId, "/acknowledge"), "");
   EXPECT_EQ(again.status, 409);
   EXPECT_EQ(Reason(again), "Alarm is not outstanding");

   ApiReply listed = Get(operatorUser, "/v1/alarms");
   EXPECT_NE(Text(json_array_get(listed.json.get(), 0), "ackByUserName"), "") << listed.body;

   EXPECT_EQ(Post(operatorUser, AlarmPath(alarmId, "/resolve"), "").status, 204);
   EXPECT_EQ(Active(alarmId)->getStateCode(), ALARM_STATE_RESOLVED);
   // A terminated alarm leaves the active list, which is why Active gives null afterwards and a
   // second terminate finds no alarm and gets 404, not 409.
   EXPECT_EQ(Post(operatorUser, AlarmPath(alarmId, "/terminate"), "").status, 204);
   EXPECT_EQ(Active(alarmId), nullptr);
   EXPECT_EQ(Post(operatorUser, AlarmPath(alarmId, "/terminate"), "").status, 404);
}

TEST_F(AlarmRoutesTest, StateChangesAreRefusedWhereRightsOrCategoriesDoNotReach)
{
   ApiUser outsider = SiteUser(TERMINATE);
   ApiUser updater = SiteUser(UPDATE, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   ApiUser viewer = SiteUser(VIEW, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   // The category names only updater. The outsider has neither membership nor the view-all right
   // and so is stopped by the category, while the viewer sees the alarm and is stopped by object
   // rights.
   uint32_t hidden = Raise(sites().node1->getId(), {Category("changes-hidden", {updater.id})});
   uint32_t orphan = RaiseOnVanishedObject();

   struct Case
   {
      ApiUser user;
      uint32_t alarmId;
      const char *action;
   };
   // The updater is refused only on terminate and on the orphan, so the right to update an alarm
   // does not reach as far as ending it.
   for (const Case &c : std::vector<Case>{{outsider, hidden, "/acknowledge"},
                                          {outsider, hidden, "/resolve"},
                                          {outsider, hidden, "/terminate"},
                                          {viewer, hidden, "/acknowledge"},
                                          {viewer, hidden, "/resolve"},
                                          {updater, hidden, "/terminate"},
                                          {updater, orphan, "/acknowledge"}})
   {
      ApiReply reply = Post(c.user, AlarmPath(c.alarmId, c.action), "");
      EXPECT_EQ(reply.status, 403) << c.user.id << c.action;
      EXPECT_TRUE(reply.body.empty()) << reply.body;
   }
   // After all the refusals the alarm must still be outstanding, which shows that none of them
   // changed the state before answering 403.
   EXPECT_EQ(Active(hidden)->getStateCode(), ALARM_STATE_OUTSTANDING);
}
