// Incidents from web clients: one opened on an alarm and worked through
// every state with assignment, comments, linked alarms and its activity
// log, each change audited; the list's filters and the refusals of rights,
// fields and a closed incident.
#include "alarm-api-fixture.h"

#include <ovcore-events-incidents.h>
#include <ovcore-security-system-rights.h>

#include <algorithm>
#include <cstring>

using IncidentRoutesTest = AlarmApiTest;

namespace
{
// The rights an incident manager holds on objects. The system right to view all alarms is kept out
// and passed to SiteUser separately, so that a test can build a manager who may change incidents
// yet is refused an alarm by its category.
constexpr uint64_t MANAGE = OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_ALARMS | OBJECT_ACCESS_MANAGE_INCIDENTS;

// The tail is appended as it stands, so it must bring its own leading slash. Unlink paths pass
// "/alarms/" and append the alarm's number to the result.
std::string IncidentPath(uint32_t id, const char *tail = "")
{
   return "/v1/incidents/" + std::to_string(id) + tail;
}

// Gives an identifier in the form a client may send as a string: 255 becomes "0xFF". The longest
// result, "0x" with eight digits and the terminator, takes 11 of the 16 characters.
std::string Hex(uint32_t value)
{
   char text[16];
   snprintf(text, sizeof(text), "0x%X", value);
   return text;
}

// Keeps the order of the reply, because callers compare whole vectors. A missing or empty
// "linkedAlarms" gives an empty vector, since the loop then has nothing to walk.
std::vector<uint32_t> LinkedAlarms(json_t *incident)
{
   std::vector<uint32_t> alarms;
   size_t index;
   json_t *alarm;
   json_array_foreach(json_object_get(incident, "linkedAlarms"), index, alarm)
   {
      alarms.push_back(static_cast<uint32_t>(json_integer_value(alarm)));
   }
   return alarms;
}
} // namespace

// Adds two helpers to the alarm fixture: open() for tests that need an incident to exist and don't
// study its creation, and audited() to tie one request to the record it left.
class IncidentLifeTest : public IncidentRoutesTest
{
 protected:
   // Opens an incident on the first node as the user; its identifier.
   uint32_t open(const ApiUser &user, const std::string &extraFields = "")
   {
      // The extra fields go in right after the title, so they must begin with a comma:
      // ,"sourceAlarmId":7 ends as {"sourceObjectId":N,"title":"outage","sourceAlarmId":7}.
      ApiReply created =
          Post(user, "/v1/incidents",
               R"({"sourceObjectId":)" + std::to_string(sites().node1->getId()) + R"(,"title":"outage")" + extraFields + "}");
      // An ASSERT can't be used here, as it returns without a value and this method returns one.
      // After a failure the test therefore runs on with whatever identifier the reply gives.
      EXPECT_EQ(created.status, 201) << created.body;
      return static_cast<uint32_t>(Integer(created.json.get(), "id"));
   }

   // The request's answer, and the audit record it wrote.
   std::pair<ApiReply, AuditRow> audited(const ApiUser &user, const char *method, const std::string &path, const std::string &body)
   {
      // The mark must be taken before the request, or the request's own record would fall before
      // it and not be found.
      int32_t mark = AuditMark();
      ApiReply reply = Request(user, method, path, body);
      return {std::move(reply), OnlyAuditSince(mark)};
   }
};

// One incident is carried through the whole test, so the order of the steps matters: later counts
// of comments and alarms build on earlier steps, and closing comes last because a closed incident
// refuses further changes.
TEST_F(IncidentLifeTest, AnIncidentGoesThroughEveryStateWithItsAlarmsCommentsAndActivity)
{
   ApiUser manager = SiteUser(MANAGE, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   ApiUser assignee = NewUser();
   uint32_t node = sites().node1->getId();
   uint32_t sourceAlarm = Raise(node);
   uint32_t secondAlarm = Raise(sites().node2->getId());
   std::wstring viaApi = L" via REST API";

   int32_t mark = AuditMark();
   // The source object is sent here as a hexadecimal string, while open() sends a number; the
   // reply must give the same integer back for either form. The initial comment is the first of
   // the three counted at the end.
   ApiReply created = Post(manager, "/v1/incidents",
                           R"({"sourceObjectId":")" + Hex(node) + R"(","title":"disk outage","initialComment":"seen at night",)" +
                               R"("sourceAlarmId":)" + std::to_string(sourceAlarm) + "}");
   ASSERT_EQ(created.status, 201) << created.body;
   auto id = static_cast<uint32_t>(Integer(created.json.get(), "id"));
   std::wstring tag = L"[" + std::to_wstring(id) + L"]";
   EXPECT_NE(created.headers.find("Location: /v1/incidents/" + std::to_string(id)), std::string::npos) << created.headers;
   EXPECT_EQ(Integer(created.json.get(), "sourceObjectId"), node);
   EXPECT_EQ(Text(created.json.get(), "stateName"), "Open");
   EXPECT_EQ(LinkedAlarms(created.json.get()), std::vector<uint32_t>{sourceAlarm});
   EXPECT_EQ(Text(json_array_get(json_object_get(created.json.get(), "comments"), 0), "text"), "seen at night");
   AuditRow row = OnlyAuditSince(mark);
   EXPECT_EQ(row.subsystem, L"OBJECTS");
   // The record is filed under the incident's source object; the incident's own number appears
   // only in the message text.
   EXPECT_EQ(row.objectId, node);
   EXPECT_TRUE(row.success);
   EXPECT_EQ(row.message, L"Incident " + tag + L" created" + viaApi);

   auto [renamed, renameRow] = audited(manager, "PUT", IncidentPath(id), R"({"title":"array outage"})");
   EXPECT_EQ(renamed.status, 200);
   EXPECT_EQ(Text(renamed.json.get(), "title"), "array outage");
   EXPECT_EQ(renameRow.message, L"Incident " + tag + L" updated" + viaApi);

   // The assignee was created with no rights on the node, so being assigned doesn't depend on
   // holding any.
   auto [assigned, assignRow] = audited(manager, "POST", IncidentPath(id, "/assign"), R"({"userId":)" + std::to_string(assignee.id) + "}");
   EXPECT_EQ(assigned.status, 200);
   EXPECT_EQ(Integer(assigned.json.get(), "assignedUserId"), assignee.id);
   wchar_t name[64];
   // The expected text takes the user's name from the server's own lookup, so the check doesn't
   // depend on how the fixture names its users.
   ResolveUserId(assignee.id, name, true);
   EXPECT_EQ(assignRow.message, L"Incident " + tag + L" assigned to user " + name + L" [" + std::to_wstring(assignee.id) + L"]" + viaApi);
   // User 0 means no assignee and is accepted, with an audit text of its own. An identifier that
   // is merely unknown is refused in the test of refused fields.
   auto [cleared, clearRow] = audited(manager, "POST", IncidentPath(id, "/assign"), R"({"userId":0})");
   EXPECT_EQ(cleared.status, 200);
   EXPECT_EQ(Integer(cleared.json.get(), "assignedUserId"), 0);
   EXPECT_EQ(clearRow.message, L"Assignment cleared on incident " + tag + viaApi);

   auto [commented, commentRow] = audited(manager, "POST", IncidentPath(id, "/comments"), R"({"text":"vendor called"})");
   EXPECT_EQ(commented.status, 201);
   // Two comments: the one given at creation and this one.
   EXPECT_EQ(json_array_size(json_object_get(commented.json.get(), "comments")), 2u);
   EXPECT_EQ(commentRow.message, L"Comment added to incident " + tag + viaApi);

   std::string link = R"({"alarmId":)" + std::to_string(secondAlarm) + "}";
   auto [linked, linkRow] = audited(manager, "POST", IncidentPath(id, "/alarms"), link);
   EXPECT_EQ(linked.status, 200);
   EXPECT_EQ(linkRow.message, L"Alarm [" + std::to_wstring(secondAlarm) + L"] linked to incident " + tag + viaApi);
   // The same body again: repeating a link within one incident succeeds and leaves the list
   // unchanged. It is sent with plain Post, so nothing is claimed about an audit record for the
   // repeat.
   ApiReply twice = Post(manager, IncidentPath(id, "/alarms"), link);
   EXPECT_EQ(twice.status, 200);
   // The parentheses around the vector are needed, because the macro would otherwise split its
   // arguments at the comma inside the braces.
   EXPECT_EQ(LinkedAlarms(twice.json.get()), (std::vector<uint32_t>{sourceAlarm, secondAlarm})) << "an alarm is linked once";
   auto [unlinked, unlinkRow] = audited(manager, "DELETE", IncidentPath(id, "/alarms/") + std::to_string(secondAlarm), "");
   EXPECT_EQ(unlinked.status, 200);
   EXPECT_EQ(LinkedAlarms(unlinked.json.get()), std::vector<uint32_t>{sourceAlarm});
   EXPECT_EQ(unlinkRow.message, L"Alarm [" + std::to_wstring(secondAlarm) + L"] unlinked from incident " + tag + viaApi);
   EXPECT_EQ(Request(manager, "DELETE", IncidentPath(id, "/alarms/") + std::to_string(secondAlarm)).status, 200)
       << "unlinking an alarm not linked changes nothing";

   // A null stateName marks a step that must be refused; such a step carries the expected reason,
   // and an accepted one carries an empty reason.
   struct Step
   {
      std::string body;
      int status;
      const char *stateName;
      std::string reason;
   };
   // The steps run in order on the same incident, so each starts from the state the last accepted
   // one left. State 2 is tried first without a comment, then with one, which becomes the third
   // comment of the incident. State 7 is out of range, and "3" fails for being a string, although
   // state 3 itself is accepted next.
   for (const Step &step : std::vector<Step>{{R"({"state":1})", 200, "In Progress", ""},
                                             {R"({"state":2})", 400, nullptr, "Comment is required for this state change"},
                                             {R"({"state":2,"comment":"waiting for parts"})", 200, "Blocked", ""},
                                             {R"({"state":7})", 400, nullptr, "Invalid incident state"},
                                             {R"({"state":"3"})", 400, nullptr, "Missing or invalid state field"},
                                             {R"({"state":3})", 200, "Resolved", ""},
                                             {R"({"state":4})", 200, "Closed", ""}})
   {
      // A fresh mark for each step keeps the records of earlier accepted steps out of this step's
      // count.
      int32_t stepMark = AuditMark();
      ApiReply reply = Post(manager, IncidentPath(id, "/state"), step.body);
      EXPECT_EQ(reply.status, step.status) << step.body;
      EXPECT_EQ(Reason(reply), step.reason) << step.body;
      std::vector<AuditRow> rows = AuditSince(stepMark);
      // A refused step must leave no record. Leaving the loop body here also keeps the null name
      // away from the comparison and strlen below.
      if (step.stateName == nullptr)
      {
         EXPECT_TRUE(rows.empty()) << step.body;
         continue;
      }
      EXPECT_EQ(Text(reply.json.get(), "stateName"), step.stateName);
      // This has to be an ASSERT, since the message check below reads the first row and would run
      // off an empty vector.
      ASSERT_EQ(rows.size(), 1u) << step.body;
      // Widens the name one character at a time, which is right only for plain ASCII names such as
      // "In Progress".
      std::wstring wideName(step.stateName, step.stateName + strlen(step.stateName));
      EXPECT_EQ(rows[0].message, L"Incident " + tag + L" state changed to \"" + wideName + L"\"" + viaApi);
   }

   ApiReply closed = Get(manager, IncidentPath(id));
   ASSERT_EQ(closed.status, 200);
   // Closing must not wipe out who resolved the incident: both fields are still set after the last
   // state.
   EXPECT_EQ(Integer(closed.json.get(), "resolvedByUser"), manager.id);
   EXPECT_EQ(Integer(closed.json.get(), "closedByUser"), manager.id);
   EXPECT_TRUE(json_is_string(json_object_get(closed.json.get(), "closeTime")));
   // Three comments: the initial one, "vendor called", and "waiting for parts" from the change to
   // Blocked. The change refused for its missing comment added none.
   EXPECT_EQ(json_array_size(json_object_get(closed.json.get(), "comments")), 3u);

   int32_t closedMark = AuditMark();
   // No request here carries a body, so an answer of 409 and not 400 shows that the closed state
   // is checked first. A single mark covers the whole loop, and the check after it expects no
   // record from any of these requests.
   for (const auto &[method, path] : std::vector<std::pair<const char *, std::string>>{{"POST", IncidentPath(id, "/state")},
                                                                                       {"PUT", IncidentPath(id)},
                                                                                       {"POST", IncidentPath(id, "/assign")},
                                                                                       {"POST", IncidentPath(id, "/comments")},
                                                                                       {"POST", IncidentPath(id, "/alarms")},
                                                                                       {"DELETE", IncidentPath(id, "/alarms/1")}})
   {
      ApiReply refused = Request(manager, method, path);
      EXPECT_EQ(refused.status, 409) << method << " " << path << ": refused before the missing body is looked at";
      EXPECT_EQ(Reason(refused), "Incident is closed") << path;
   }
   EXPECT_TRUE(AuditSince(closedMark).empty());

   ApiReply activity = Get(manager, IncidentPath(id, "/activity"));
   ASSERT_EQ(activity.status, 200);
   // The types are kept in reply order so that both ends can be checked. Closing was the last
   // accepted change, so if one of the refused requests had logged an activity, the first entry
   // could be something else.
   std::vector<int64_t> types;
   size_t index;
   json_t *entry;
   json_array_foreach(activity.json.get(), index, entry)
   {
      types.push_back(Integer(entry, "activityType"));
   }
   ASSERT_FALSE(types.empty());
   EXPECT_EQ(types.front(), INCIDENT_ACTIVITY_STATE_CHANGED) << "newest first";
   EXPECT_EQ(types.back(), INCIDENT_ACTIVITY_CREATED);
   // Only the presence of each type is required; how often it occurs and where it stands between
   // the two ends are left open.
   for (int type : {INCIDENT_ACTIVITY_ASSIGNED, INCIDENT_ACTIVITY_ALARM_LINKED, INCIDENT_ACTIVITY_ALARM_UNLINKED,
                    INCIDENT_ACTIVITY_COMMENT_ADDED, INCIDENT_ACTIVITY_UPDATED})
      EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
}

TEST_F(IncidentLifeTest, AnAlarmOfAnotherIncidentIsNotLinked)
{
   ApiUser manager = SiteUser(MANAGE, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   uint32_t alarmId = Raise(sites().node1->getId());
   // The alarm becomes linked to this first incident through its creation. The identifier isn't
   // needed, because only the link matters to the second incident below.
   open(manager, R"(,"sourceAlarmId":)" + std::to_string(alarmId));
   uint32_t second = open(manager);
   // Linking an alarm twice to the same incident answers 200, but an alarm held by another
   // incident is a conflict, even for a manager who may see every alarm.
   ApiReply refused = Post(manager, IncidentPath(second, "/alarms"), R"({"alarmId":)" + std::to_string(alarmId) + "}");
   EXPECT_EQ(refused.status, 409);
   EXPECT_EQ(Reason(refused), "Alarm is already linked to another incident");
}

TEST_F(IncidentLifeTest, RequestsBeyondTheUsersRightsAreRefusedAndAudited)
{
   ApiUser manager = SiteUser(MANAGE, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   // The reader shows where the line lies between reading and changing: the incident and its
   // activity are open to this user, while creating and updating are refused in the table below.
   ApiUser reader = SiteUser(OBJECT_ACCESS_READ);
   ApiUser stranger = NewUser();
   uint32_t node = sites().node1->getId();
   uint32_t id = open(manager);
   // The alarm carries a category that admits nobody, so only the right to view all alarms would
   // open it. The restricted manager has the same object rights as the manager but lacks that
   // system right, which makes it the single cause of the refusal.
   uint32_t hiddenAlarm = Raise(sites().node2->getId(), {Category("incident-closed", {})});
   ApiUser restrictedManager = SiteUser(MANAGE);

   EXPECT_EQ(Get(reader, IncidentPath(id)).status, 200) << "reading needs only the read right";
   EXPECT_EQ(Get(reader, IncidentPath(id, "/activity")).status, 200);

   // auditObject is the object the denial is filed under. For an incident it is the incident's
   // source node; for the refused alarm it is node2, where the alarm was raised, and not the node
   // of the incident being changed.
   struct Case
   {
      const char *name;
      ApiUser user;
      const char *method;
      std::string path;
      std::string body;
      uint32_t auditObject;
      std::wstring auditText;
   };
   std::wstring denied = L"Access denied on incident [" + std::to_wstring(id) + L"] via REST API";
   for (const Case &c : std::vector<Case>{
            {"read without the read right", stranger, "GET", IncidentPath(id), "", node, denied},
            {"activity without the read right", stranger, "GET", IncidentPath(id, "/activity"), "", node, denied},
            {"change with the read right only", reader, "PUT", IncidentPath(id), R"({"title":"x"})", node, denied},
            {"create with the read right only", reader, "POST", "/v1/incidents",
             R"({"sourceObjectId":)" + std::to_string(node) + R"(,"title":"x"})", node, L"Access denied on creating incident via REST API"},
            {"link an alarm no category admits", restrictedManager, "POST", IncidentPath(id, "/alarms"),
             R"({"alarmId":)" + std::to_string(hiddenAlarm) + "}", sites().node2->getId(),
             L"Access denied on attaching alarm [" + std::to_wstring(hiddenAlarm) + L"] to incident via REST API"}})
   {
      int32_t mark = AuditMark();
      ApiReply reply = Request(c.user, c.method, c.path, c.body);
      EXPECT_EQ(reply.status, 403) << c.name;
      // A denial gives the client nothing but the status, unlike the refusals of bad fields, which
      // answer with a reason. What was denied can be read only in the audit record.
      EXPECT_TRUE(reply.body.empty()) << c.name << ": " << reply.body;
      AuditRow row = OnlyAuditSince(mark);
      EXPECT_FALSE(row.success) << c.name;
      EXPECT_EQ(row.objectId, c.auditObject) << c.name;
      EXPECT_EQ(row.message, c.auditText) << c.name;
   }
   // Reads the incident from the server directly and not through a route. The refused update tried
   // to set the title to "x", so "outage" proves it was stopped before changing anything.
   EXPECT_STREQ(LoadIncidentById(id)->getTitle().cstr(), L"outage");
}

TEST_F(IncidentLifeTest, RefusedFieldsAnswerTheirReasonsAndCreateNothing)
{
   ApiUser manager = SiteUser(MANAGE, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   uint32_t id = open(manager);
   std::string node = std::to_string(sites().node1->getId());
   // The listing is taken after the incident was opened and before the refused requests, so that
   // the comparison at the end can show only what those requests added.
   ApiReply before = Get(manager, "/v1/incidents");
   // Each row ends with the expected status and reason. An unknown source object or alarm answers
   // 404, but an unknown user answers 400. The rows using 999999 rely on no object, alarm, user or
   // incident having that number.
   ExpectRefusedWithoutRecord(
       {{"source object false", manager, "POST", "/v1/incidents", R"({"sourceObjectId":false,"title":"x"})", 400,
         "Missing or invalid sourceObjectId field"},
        {"no source object", manager, "POST", "/v1/incidents", R"({"title":"x"})", 400, "Missing or invalid sourceObjectId field"},
        {"unknown source object", manager, "POST", "/v1/incidents", R"({"sourceObjectId":999999,"title":"x"})", 404,
         "Source object not found"},
        {"empty title", manager, "POST", "/v1/incidents", R"({"sourceObjectId":)" + node + R"(,"title":""})", 400,
         "Incident title cannot be empty"},
        {"unknown source alarm", manager, "POST", "/v1/incidents",
         R"({"sourceObjectId":)" + node + R"(,"title":"x","sourceAlarmId":999999})", 404, "Alarm not found"},
        {"no document", manager, "POST", "/v1/incidents", "", 400, ""},
        {"title not a string", manager, "PUT", IncidentPath(id), R"({"title":5})", 400, "Incident title cannot be empty"},
        {"user not an integer", manager, "POST", IncidentPath(id, "/assign"), R"({"userId":"5"})", 400, "Missing or invalid userId field"},
        {"unknown user", manager, "POST", IncidentPath(id, "/assign"), R"({"userId":999999})", 400, "Invalid user ID"},
        {"empty comment", manager, "POST", IncidentPath(id, "/comments"), R"({"text":""})", 400, "Comment text cannot be empty"},
        {"alarm 0", manager, "POST", IncidentPath(id, "/alarms"), R"({"alarmId":0})", 400, "Missing or invalid alarmId field"},
        {"unknown alarm", manager, "POST", IncidentPath(id, "/alarms"), R"({"alarmId":999999})", 404, "Alarm not found"},
        {"unlink of alarm 0", manager, "DELETE", IncidentPath(id, "/alarms/0"), "", 400, ""},
        {"unknown incident", manager, "GET", IncidentPath(999999), "", 404, ""},
        {"incident not a number", manager, "GET", "/v1/incidents/x", "", 400, ""}});
   // Compares sets of identifiers, so an incident created by mistake in any of the create rows
   // would show up as an extra member.
   EXPECT_EQ(ids(Get(manager, "/v1/incidents").json.get()), ids(before.json.get())) << "nothing was created";
}

TEST_F(IncidentLifeTest, TheListFiltersByObjectStateAndTime)
{
   // This manager lacks the right to view all alarms, which listing and changing the state of
   // incidents don't need.
   ApiUser manager = SiteUser(MANAGE);
   ApiUser stranger = NewUser();
   uint32_t open1 = open(manager);
   uint32_t resolved = open(manager);
   // An open incident may go straight to Resolved, without passing through In Progress and without
   // a comment.
   ASSERT_EQ(Post(manager, IncidentPath(resolved, "/state"), R"({"state":3})").status, 200);
   // An incident on a different node, there to prove that the objectId filter leaves something
   // out.
   ApiReply onOther =
       Post(manager, "/v1/incidents", R"({"sourceObjectId":)" + std::to_string(sites().otherNode->getId()) + R"(,"title":"x"})");
   auto other = static_cast<uint32_t>(Integer(onOther.json.get(), "id"));
   std::string node = std::to_string(sites().node1->getId());

   ApiReply all = Get(manager, "/v1/incidents?objectId=" + node);
   ASSERT_EQ(all.status, 200);
   std::set<uint32_t> listed = ids(all.json.get());
   // Counting in a set gives 0 or 1, so a sum of 2 means both incidents are listed. It also means
   // the reply has the two entries compared below.
   EXPECT_EQ(listed.count(open1) + listed.count(resolved), 2u);
   EXPECT_EQ(listed.count(other), 0u);
   EXPECT_GT(Integer(json_array_get(all.json.get(), 0), "id"), Integer(json_array_get(all.json.get(), 1), "id")) << "newest first";

   // States joined by commas widen the filter: an incident matches if it is in any one of them.
   // Asking for 3 alone then drops the open incident.
   std::set<uint32_t> openOrResolved = ids(Get(manager, "/v1/incidents?state=0,3&objectId=" + node).json.get());
   EXPECT_EQ(openOrResolved.count(open1) + openOrResolved.count(resolved), 2u);
   std::set<uint32_t> resolvedOnly = ids(Get(manager, "/v1/incidents?state=3&objectId=" + node).json.get());
   EXPECT_EQ(resolvedOnly.count(resolved), 1u);
   EXPECT_EQ(resolvedOnly.count(open1), 0u);
   // The manager has at least two incidents to see, so a single entry shows that the limit cut the
   // list.
   EXPECT_EQ(json_array_size(Get(manager, "/v1/incidents?limit=1").json.get()), 1u);
   EXPECT_TRUE(ids(Get(stranger, "/v1/incidents").json.get()).empty()) << "incidents on objects the user may not read are left out";
   // Every incident here is newer than the year 2000. As the lower bound that date must leave the
   // list as it was, and as the upper bound it must empty it, so swapped bounds would fail both
   // checks.
   EXPECT_EQ(ids(Get(manager, "/v1/incidents?from=2000-01-01T00:00:00Z&objectId=" + node).json.get()), listed);
   EXPECT_TRUE(ids(Get(manager, "/v1/incidents?to=2000-01-01T00:00:00Z").json.get()).empty());

   // An empty item in the state list is refused at the end, at the start and in the middle, and
   // not skipped. State 5 is just past Closed, which is 4. A bad filter must answer 400 and not be
   // ignored, which would return a wider list than was asked for.
   for (const auto &[query, reason] :
        std::vector<std::pair<std::string, std::string>>{{"state=0,", "Invalid value for \"state\" parameter"},
                                                         {"state=,0", "Invalid value for \"state\" parameter"},
                                                         {"state=0,,3", "Invalid value for \"state\" parameter"},
                                                         {"state=5", "Invalid value for \"state\" parameter"},
                                                         {"state=x", "Invalid value for \"state\" parameter"},
                                                         {"from=garbage", "Invalid value for \"from\" parameter"},
                                                         {"to=garbage", "Invalid value for \"to\" parameter"}})
   {
      ApiReply reply = Get(manager, "/v1/incidents?" + query);
      EXPECT_EQ(reply.status, 400) << query;
      EXPECT_EQ(Reason(reply), reason) << query;
   }
}
