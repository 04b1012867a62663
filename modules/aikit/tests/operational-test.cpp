// operational-status on a fixture server: two sites, east with five nodes
// down since known times (loaded from their rows, as the server loads
// them), a critical node still reachable, a node in maintenance and a
// healthy node with anomalous metrics; west with a node down longest and
// thirty recent critical events that must not crowd out east's three.
// Seen by an administrator, a user of east alone and a user without the
// event log right; the event section's failure when its table is missing,
// and the TimescaleDB statement on PostgreSQL with a timestamp column.
#include "aikit-fixture.h"
#include "aikit.h"
#include "event-log-rows.h"
#include "operational-filter.h"
#include "operational.h"
#include "persist-test-object.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-objects-insert.h>

#include <ctime>
#include <set>

namespace
{
// A node whose status, state word and maintenance a test sets, as polls
// and the maintenance operations would.
class TriageNode : public Node
{
 public:
   // Makes the blank object that Down fills from a database row.
   TriageNode() = default;
   // Sets the id before the object is saved, so that its row in the nodes table can be found again
   // by that id. The address is what a full listing must show as primary_ip.
   TriageNode(uint32_t objectId, const wchar_t *objectName) : Node(objectName, Address(L"10.90.0.1"), 0) { id = objectId; }
   void setStatus(int status) { m_status = status; }
   void setState(uint32_t state) { m_state = state; }
   void setMaintenance(uint64_t eventId) { m_maintenanceEventId = eventId; }
};

// Bits of the state word, which setState overwrites as a whole. In full detail the wording of
// status_reason depends on which of them are set.
const uint32_t UNREACHABLE = 0x1;
const uint32_t PATH_PROBLEM = 0x2;
const uint32_t AGENT_DOWN = 0x10000;
const uint32_t SNMP_DOWN = 0x20000;

// One data set, built anew for each test, from which the expected counts are worked out by hand: a
// node, alarm, event or metric added to SetUp shifts the numbers in several tests. The helpers
// store nodes and judged metrics, call the function and read its JSON answer.
class OperationalStatusTest : public AIKitTest
{
 protected:
   void SetUp() override
   {
      AIKitTest::SetUp();
      // Read once, so that a row's time and the text a test expects for it agree to the second,
      // however long the set-up takes.
      now = time(nullptr);
      east = Insert(std::make_shared<Container>(L"dc-east"));
      west = Insert(std::make_shared<Container>(L"dc-west"));
      for (int i = 1; i <= 5; i++)
      {
         // e-down-1 gets 0x1 | 0x10000 | 0x20000 = 0x30001, e-down-2 gets 0x1 | 0x2 = 0x3 and the
         // other three 0x1, so each special status_reason belongs to one known node.
         uint32_t state = UNREACHABLE | ((i == 1) ? AGENT_DOWN | SNMP_DOWN : 0) | ((i == 2) ? PATH_PROBLEM : 0);
         // The outages run from 5000 s for e-down-1 to 1000 s for e-down-5, so the
         // longest-down-first order is also the order of the names.
         eastDown.push_back(Down((L"e-down-" + std::to_wstring(i)).c_str(), east, now - (6 - i) * 1000, state, STATUS_CRITICAL));
      }
      // Critical with an outage time of 0 and no state bit: it counts as down, is listed after the
      // nodes that have a time, and drops out once "since" is given.
      eastCritical = Down(L"e-critical", east, 0, 0, STATUS_CRITICAL);
      // The shortest outage of all. With include_quiet it therefore comes sixth, after e-down-5
      // and before e-critical.
      eastQuiet = Down(L"e-maint", east, now - 100, UNREACHABLE, STATUS_CRITICAL);
      eastQuiet->setMaintenance(1);
      eastHealthy = Down(L"e-ok", east, 0, 0, STATUS_NORMAL);
      westDown = Down(L"w-down", west, now - 7000, UNREACHABLE, STATUS_CRITICAL);

      // Seven alarms on one node make one group; the numbered texts show which five of them a full
      // listing keeps.
      for (int i = 0; i < 7; i++)
         Raise(*eastHealthy, {}, 3, (L"queue slow " + std::to_wstring(i)).c_str());
      // Below the default minimum of "major", so it counts only when a test asks for "warning": 7
      // + 1 = 8 alarms.
      Raise(*eastHealthy, {}, 1, L"just a warning");
      // One critical alarm here against two on w-down lets the order of the alarm groups be told
      // by their counts.
      Raise(*eastDown[0], {}, 4, L"node down");
      Raise(*westDown, {}, 4, L"node down");
      Raise(*westDown, {}, 4, L"uplink down");
      // Left out of the critical count, which stays 1 + 2 = 3, unless include_quiet is set.
      Raise(*eastQuiet, {}, 4, L"down in maintenance");

      uint64_t eventId = 1;
      // The newest rows, 60 to 89 seconds old. They outnumber the 20 rows a summary reads, so a
      // filter applied only after reading would find none of east's.
      for (int i = 0; i < 30; i++)
         AddEventLogRow(eventId++, westDown->getId(), now - 60 - i);
      // Twenty minutes old, so inside the default hour. The 250 characters exceed the 200 that a
      // full listing keeps of a message.
      for (int i = 0; i < 3; i++)
         AddEventLogRow(eventId++, eastHealthy->getId(), now - 1200 - i, 4, std::wstring(250, L'm'));
      // Two rows that must not count: this one is two hours old and outside the hour, the next is
      // recent but of severity 3, where the statement asks for 4 or more.
      AddEventLogRow(eventId++, eastHealthy->getId(), now - 7200);
      AddEventLogRow(eventId++, eastHealthy->getId(), now - 300, 3);

      // Of these six metrics four are expected by default: disk.free has no finding and m.cpu sits
      // on the node in maintenance. The tags differ in case, and one is empty, for the pattern
      // test.
      Anomalous(eastHealthy, L"cpu.load", L"cpu-load", Detector::BOTH);
      Anomalous(eastHealthy, L"cpu.user", L"CPU.user", Detector::AI);
      Anomalous(eastHealthy, L"mem.free", L"", Detector::STATISTICAL);
      Anomalous(eastHealthy, L"disk.free", L"disk", Detector::NONE);
      Anomalous(westDown, L"w.cpu", L"cpu", Detector::STATISTICAL);
      Anomalous(eastQuiet, L"m.cpu", L"cpu", Detector::STATISTICAL);

      // Both accounts have the same system rights; what sets admin apart from eastUser is the
      // access to dc-west given below.
      admin = NewUser(SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_VIEW_EVENT_LOG);
      eastUser = NewUser(SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_VIEW_EVENT_LOG);
      noEventLog = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
      // Access is granted on the two containers alone. The nodes are reached through the link that
      // Down makes, so a node outside both sites would be readable to none of these users.
      for (const auto &site : {east, west})
      {
         site->setUserAccess(admin, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_ALARMS);
         site->setUserAccess(noEventLog, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_ALARMS);
      }
      east->setUserAccess(eastUser, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_ALARMS);
   }
   void TearDown() override
   {
      // SetUp numbers its events from 1 again for the next test, and rows left here would be
      // counted along with the new ones.
      ClearTables({L"event_log"});
      AIKitTest::TearDown();
   }

   // A node stored with its outage time and loaded from its row, below the
   // site, with the status and state word given.
   std::shared_ptr<TriageNode> Down(const wchar_t *name, const std::shared_ptr<Container> &site, time_t downSince, uint32_t state,
                                    int status)
   {
      uint32_t nodeId = CreateUniqueId(IDG_NETWORK_OBJECT);
      TriageNode stored(nodeId, name);
      // Marks everything as changed, so that the save writes the complete object and the load
      // below finds all it needs.
      stored.setModified(CHANGE_ALL, false);
      EXPECT_TRUE(SaveInTransaction(stored));
      // The outage time goes straight into the row and has to be there before the load, which is
      // how the node comes to know it. A downSince of 0 means no outage time.
      ExecuteSQL((L"UPDATE nodes SET down_since=" + std::to_wstring(downSince) + L" WHERE id=" + std::to_wstring(nodeId)).c_str());
      auto node = std::make_shared<TriageNode>();
      {
         // The inner block hands the pooled connection back before the node is inserted and
         // linked.
         PooledConnection hdb;
         StatementCache cache;
         EXPECT_TRUE(node->loadFromDatabase(hdb, nodeId, cache.slots));
      }
      NetObjInsert(node, false, false);
      NetObj::linkObjects(site, node);
      // Set last, so that the values asked for replace whatever loading and linking left in the
      // object.
      node->setStatus(status);
      node->setState(state);
      return node;
   }

   // Which detectors are to have flagged a metric; the answer names them in detected_by as
   // "statistical", "ai" or "both".
   enum class Detector
   {
      NONE,
      STATISTICAL,
      AI,
      BOTH
   };
   // A metric of the node whose newest value the detectors judged so.
   void Anomalous(const std::shared_ptr<TriageNode> &node, const wchar_t *name, const wchar_t *tag, Detector detector)
   {
      auto item = new DCItem(CreateUniqueId(IDG_ITEM), name, DCI_ORIGIN_PUSH, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, node, L"metric");
      item->setUserTag(tag);
      item->setInstanceName(L"inst");
      item->setUnitName(L"%");
      // A failed ASSERT leaves only this helper, which must return void for it; SetUp would go on
      // with its next line.
      ASSERT_TRUE(node->addDCObject(item, false, false));
      Timestamp at = Timestamp::now();
      if ((detector == Detector::AI) || (detector == Detector::BOTH))
      {
         // The flag and the profile must be in place before the value arrives. With bounds of 0 to
         // 10 the value 99 is out of range, and this step alone is what a test expects to read as
         // "both".
         item->setFlags(item->getFlags() | DCItem::ANOMALY_DETECTION_AI);
         JsonDocument profile = Parse(R"({"hardBounds": {"enabled": true, "min": 0, "max": 10}})");
         item->setAnomalyProfile(profile.get());
         bool updateStatus = false;
         EXPECT_EQ(item->processNewValue(at, L"99", &updateStatus, false), DCE_SUCCESS);
      }
      // A peer value with a last argument of false follows, after which the metric is expected as
      // "ai" alone. It is dated 60000 ms later so that it is newer than the value just processed.
      if (detector == Detector::AI)
         item->feedValueFromPeer(Timestamp::fromMilliseconds(at.asMilliseconds() + 60000), L"99", L"99", false, false);
      // No profile and no processNewValue here, only a peer value with a last argument of true.
      // Such a metric is listed without last_value and its timestamp, as the summary test checks
      // on mem.free.
      if (detector == Detector::STATISTICAL)
         item->feedValueFromPeer(at, L"5", L"5", false, true);
   }

   // An answer that is not a JSON object, such as an "Error: ..." text, fails here with the text
   // printed. The check does not end the test, so callers that changed the database still get to
   // restore it.
   JsonDocument Status(const std::string &arguments, uint32_t user)
   {
      std::string answer = Call(F_OperationalStatus, arguments.c_str(), user);
      JsonDocument document = Parse(answer);
      EXPECT_TRUE(json_is_object(document.get())) << answer;
      return document;
   }
   // A missing or null member also reads as 0, so a test that must tell null from zero looks at
   // the member itself.
   static json_int_t Headline(json_t *document, const char *member)
   {
      return json_integer_value(json_object_get(json_object_get(document, "headline"), member));
   }
   // A missing member reads as false.
   static bool Truncated(json_t *document, const char *member)
   {
      return json_is_true(json_object_get(json_object_get(document, "truncated"), member));
   }
   // Collects one member from each entry, in the order listed, so a comparison checks order and
   // number at once. The first argument may be any object with an array in it, such as one alarm
   // group; a missing section gives an empty vector.
   static std::vector<std::string> Names(json_t *document, const char *section, const char *member = "name")
   {
      std::vector<std::string> names;
      size_t index;
      json_t *entry;
      json_array_foreach(json_object_get(document, section), index, entry) names.push_back(Text(entry, member));
      return names;
   }
   // json_object_get only lends its result, so a reference is added for JsonResult to use up and
   // the document stays whole. Comparing the text also fixes the order of the members.
   static std::string Member(json_t *object, const char *member) { return JsonResult(json_incref(json_object_get(object, member))); }

   time_t now = 0;
   std::shared_ptr<Container> east, west;
   std::vector<std::shared_ptr<TriageNode>> eastDown;
   std::shared_ptr<TriageNode> eastCritical, eastQuiet, eastHealthy, westDown;
   uint32_t admin = 0, eastUser = 0, noEventLog = 0;
};

TEST_F(OperationalStatusTest, SummaryForTheWholeInfrastructureCountsAllAndListsAFew)
{
   JsonDocument status = Status("{}", admin);
   json_t *doc = status.get();
   EXPECT_EQ(Member(doc, "scope"), R"({"type": "infrastructure"})");
   EXPECT_EQ(Member(doc, "filters"), R"({"detail": "summary", "min_severity": "major", "event_window_minutes": 60, "include_quiet": false})");
   // Five e-down nodes, e-critical and w-down; e-maint is quiet. The headline counts all seven
   // while the list stops at five.
   EXPECT_EQ(Headline(doc, "down_nodes"), 7);
   // Longest outage first: 7000, 5000, 4000, 3000 and 2000 seconds. e-down-5 with 1000 and
   // e-critical without a time fall off the end.
   EXPECT_EQ(Names(doc, "down_nodes"), (std::vector<std::string>{"w-down", "e-down-1", "e-down-2", "e-down-3", "e-down-4"}));
   EXPECT_TRUE(Truncated(doc, "down_nodes"));
   json_t *first = json_array_get(json_object_get(doc, "down_nodes"), 0);
   EXPECT_EQ(Text(first, "status"), "Critical");
   EXPECT_EQ(Text(first, "since"), FormatISO8601Timestamp(now - 7000));
   EXPECT_EQ(json_object_get(first, "status_reason"), nullptr) << "summary";

   EXPECT_EQ(Headline(doc, "critical_alarms"), 3);
   EXPECT_EQ(Headline(doc, "major_alarms"), 7);
   // w-down, e-down-1 and e-ok, one alarm group each.
   EXPECT_EQ(Headline(doc, "affected_sources"), 3);
   EXPECT_EQ(Names(doc, "alarm_groups", "worst_severity"), (std::vector<std::string>{"critical", "critical", "major"}));
   json_t *groups = json_object_get(doc, "alarm_groups");
   EXPECT_EQ(Text(json_object_get(json_array_get(groups, 0), "source"), "name"), "w-down") << "two critical alarms before one";
   EXPECT_EQ(json_integer_value(json_object_get(json_array_get(groups, 2), "alarm_count")), 7);
   EXPECT_FALSE(Truncated(doc, "alarm_groups"));

   // 33 rows match, but the statement reads at most 4 * 5 = 20 and the headline counts the rows
   // read.
   EXPECT_EQ(Headline(doc, "recent_critical_events"), 20) << "four times the sample cap";
   EXPECT_EQ(json_array_size(json_object_get(doc, "recent_events")), 5u);
   EXPECT_TRUE(Truncated(doc, "recent_events"));
   // Newest first, so a row of w-down from 60 seconds ago leads.
   json_t *event = json_array_get(json_object_get(doc, "recent_events"), 0);
   EXPECT_EQ(Text(event, "source_object_name"), "w-down");
   EXPECT_EQ(Text(event, "severity"), "critical");
   EXPECT_EQ(json_object_get(event, "message"), nullptr);
   EXPECT_EQ(json_object_get(event, "event_code"), nullptr);

   EXPECT_EQ(Headline(doc, "dci_anomalies"), 4);
   EXPECT_EQ(Names(doc, "dci_anomalies"), (std::vector<std::string>{"cpu.load", "cpu.user", "mem.free", "w.cpu"}));
   EXPECT_EQ(Names(doc, "dci_anomalies", "detected_by"), (std::vector<std::string>{"both", "ai", "statistical", "statistical"}));
   json_t *both = json_array_get(json_object_get(doc, "dci_anomalies"), 0);
   EXPECT_EQ(Text(both, "last_value"), "99");
   EXPECT_NE(Text(both, "last_value_timestamp"), "<none>");
   EXPECT_EQ(json_object_get(both, "unit"), nullptr) << "summary";
   // mem.free has an empty tag and no value of its own: such members are left out, not written as
   // empty strings.
   json_t *noValue = json_array_get(json_object_get(doc, "dci_anomalies"), 2);
   EXPECT_EQ(json_object_get(noValue, "last_value"), nullptr);
   EXPECT_EQ(json_object_get(noValue, "tag"), nullptr);
   EXPECT_EQ(json_object_get(noValue, "last_value_timestamp"), nullptr);
}

// A busy neighbour's thirty newer events leave east's three to be counted.
TEST_F(OperationalStatusTest, FullDetailOfAScopeListsItsOwnEventsAndExtraFields)
{
   JsonDocument status = Status(R"({"detail": "FULL", "scope": "dc-east"})", admin);
   json_t *doc = status.get();
   EXPECT_EQ(Text(json_object_get(doc, "scope"), "type"), "object");
   EXPECT_EQ(Text(json_object_get(doc, "scope"), "name"), "dc-east");
   // Full detail has room for all six. e-critical has no outage time and comes last.
   EXPECT_EQ(Names(doc, "down_nodes"), (std::vector<std::string>{"e-down-1", "e-down-2", "e-down-3", "e-down-4", "e-down-5", "e-critical"}));
   json_t *nodes = json_object_get(doc, "down_nodes");
   EXPECT_EQ(Text(json_array_get(nodes, 0), "status_reason"), "unreachable: agent/SNMP unreachable");
   EXPECT_EQ(Text(json_array_get(nodes, 1), "status_reason"), "unreachable; network path problem");
   EXPECT_EQ(Text(json_array_get(nodes, 5), "status_reason"), "status Critical");
   EXPECT_EQ(json_object_get(json_array_get(nodes, 5), "since"), nullptr);
   EXPECT_EQ(Member(json_array_get(nodes, 0), "parents"), R"(["dc-east"])");
   EXPECT_EQ(Text(json_array_get(nodes, 0), "primary_ip"), "10.90.0.1");
   EXPECT_TRUE(json_is_array(json_object_get(json_array_get(nodes, 0), "pollStates")));

   json_t *groups = json_object_get(doc, "alarm_groups");
   // e-down-1 with its critical alarm, then e-ok with its major ones. The ASSERT guards the
   // indexes used below.
   ASSERT_EQ(json_array_size(groups), 2u);
   json_t *queue = json_array_get(groups, 1);
   EXPECT_EQ(json_integer_value(json_object_get(queue, "alarm_count")), 7);
   // The total stays 7 although only five alarms are listed below it.
   EXPECT_EQ(json_integer_value(json_object_get(queue, "total_in_group")), 7);
   EXPECT_EQ(Names(queue, "alarms", "message"),
             (std::vector<std::string>{"queue slow 0", "queue slow 1", "queue slow 2", "queue slow 3", "queue slow 4"}));

   EXPECT_EQ(Headline(doc, "recent_critical_events"), 3);
   EXPECT_FALSE(Truncated(doc, "recent_events"));
   json_t *event = json_array_get(json_object_get(doc, "recent_events"), 0);
   EXPECT_EQ(Text(event, "source_object_name"), "e-ok");
   EXPECT_EQ(json_integer_value(json_object_get(event, "event_code")), 28);
   // Cut from 250 characters to 200.
   EXPECT_EQ(Text(event, "message"), std::string(200, 'm'));

   EXPECT_EQ(Headline(doc, "dci_anomalies"), 3);
   json_t *anomaly = json_array_get(json_object_get(doc, "dci_anomalies"), 0);
   EXPECT_EQ(Text(anomaly, "instance"), "inst");
   EXPECT_EQ(Text(anomaly, "unit"), "%");
   EXPECT_EQ(Text(json_object_get(anomaly, "object"), "name"), "e-ok");
}

TEST_F(OperationalStatusTest, QuietObjectsAreLeftOutUnlessAskedFor)
{
   // The flag is given as text and in capitals, yet must be read as true.
   JsonDocument status = Status(R"({"scope": "dc-east", "include_quiet": "TRUE", "detail": "full"})", admin);
   json_t *doc = status.get();
   EXPECT_EQ(Names(doc, "down_nodes").back(), "e-critical");
   EXPECT_EQ(Headline(doc, "down_nodes"), 7);
   // Its outage of 100 seconds puts it after the five others and before e-critical, which has
   // none.
   EXPECT_EQ(Names(doc, "down_nodes")[5], "e-maint");
   // e-down-1's alarm and the one raised on e-maint.
   EXPECT_EQ(Headline(doc, "critical_alarms"), 2);
   EXPECT_EQ(Headline(doc, "dci_anomalies"), 4);
   EXPECT_EQ(Text(json_object_get(doc, "filters"), "detail"), "full");
   EXPECT_TRUE(json_is_true(json_object_get(json_object_get(doc, "filters"), "include_quiet")));
}

TEST_F(OperationalStatusTest, DeltaModeReportsWhatWentDownAndWasRaisedSinceTheTime)
{
   // Falls between the outages of e-down-3, 3000 seconds ago, and e-down-4, 2000 seconds ago.
   std::string since = FormatISO8601Timestamp(now - 2500);
   JsonDocument status = Status(R"({"since": ")" + since + R"("})", admin);
   json_t *doc = status.get();
   // "since" takes the place of event_window_minutes among the filters reported.
   EXPECT_EQ(Member(doc, "filters"), R"({"detail": "summary", "min_severity": "major", "since": ")" + since + R"(", "include_quiet": false})");
   EXPECT_EQ(Names(doc, "down_nodes"), (std::vector<std::string>{"e-down-4", "e-down-5"})) << "reachable critical nodes have no down time";
   EXPECT_EQ(Headline(doc, "critical_alarms"), 3) << "raised just now";
   EXPECT_EQ(Headline(doc, "recent_critical_events"), 20);

   // A relative time is accepted too. 3600 seconds take in e-down-3, e-down-4 and e-down-5 but not
   // e-down-2 at 4000, and east's three events but not the one from two hours ago.
   JsonDocument later = Status(R"({"since": "-1h", "scope": "dc-east"})", admin);
   EXPECT_EQ(Headline(later.get(), "recent_critical_events"), 3);
   EXPECT_EQ(Headline(later.get(), "down_nodes"), 3);
   // A time still to come is no error; it leaves each section checked here at zero.
   JsonDocument future = Status(R"({"since": ")" + FormatISO8601Timestamp(now + 3600) + R"("})", admin);
   EXPECT_EQ(Headline(future.get(), "critical_alarms"), 0);
   EXPECT_EQ(Headline(future.get(), "down_nodes"), 0);
   EXPECT_EQ(Headline(future.get(), "recent_critical_events"), 0);
}

TEST_F(OperationalStatusTest, ARestrictedUserSeesItsSiteAndIsRefusedTheOther)
{
   JsonDocument status = Status("{}", eastUser);
   json_t *doc = status.get();
   EXPECT_EQ(Headline(doc, "down_nodes"), 6);
   EXPECT_EQ(Names(doc, "down_nodes")[0], "e-down-1");
   EXPECT_EQ(Headline(doc, "critical_alarms"), 1);
   EXPECT_EQ(Headline(doc, "recent_critical_events"), 3) << "west's rows are left out by the statement";
   EXPECT_EQ(Headline(doc, "dci_anomalies"), 3);
   EXPECT_EQ(Call(F_OperationalStatus, R"({"scope": "dc-west"})", eastUser), "Error: Access denied");
   // The same forbidden scope with an unreadable time gives the time error, so "since" is checked
   // before the scope's access.
   EXPECT_EQ(Call(F_OperationalStatus, R"({"scope": "dc-west", "since": "whenever"})", eastUser), "Error: invalid \"since\" timestamp");

   // Without the event log right the section is an empty list and not an error, and the other
   // sections keep their full counts.
   JsonDocument noRights = Status(R"({"detail": "full"})", noEventLog);
   EXPECT_EQ(Member(noRights.get(), "recent_events"), "[]");
   EXPECT_EQ(Headline(noRights.get(), "recent_critical_events"), 0);
   EXPECT_FALSE(Truncated(noRights.get(), "recent_events"));
   EXPECT_EQ(Headline(noRights.get(), "down_nodes"), 7);
   EXPECT_EQ(Headline(noRights.get(), "critical_alarms"), 3);
}

// A node deleted while its events were kept is in no site and readable to no one.
TEST_F(OperationalStatusTest, EventsOfADeletedSourceAreCountedNowhere)
{
   // The id is reserved but no object is ever made for it, and 1000 is clear of the 35 ids from
   // SetUp. As the newest row it would be first to show if it were counted.
   AddEventLogRow(1000, CreateUniqueId(IDG_NETWORK_OBJECT), now - 30);
   struct Case
   {
      const char *arguments;
      uint32_t user;
      json_int_t events;
   };
   // Each case must stay at east's three; one more would mean the orphaned row got through the
   // user's rights or the scope.
   for (const Case &c : {Case{"{}", eastUser, 3}, Case{R"({"scope": "dc-east"})", eastUser, 3}, Case{R"({"scope": "dc-east"})", admin, 3}})
      EXPECT_EQ(Headline(Status(c.arguments, c.user).get(), "recent_critical_events"), c.events) << c.arguments << " by " << c.user;
}

TEST_F(OperationalStatusTest, ArgumentsAreReadLenientlyAndClamped)
{
   struct Case
   {
      const char *arguments;
      const char *filters;
   };
   // The window is held between 5 and 1440 minutes and accepts numeric text, hexadecimal included.
   // What cannot be used, such as 1.5, a numeric "since" or an unknown word, falls back to the
   // default instead of failing the call.
   const Case cases[] = {
       {R"({"event_window_minutes": 3})", R"("event_window_minutes": 5)"},
       {R"({"event_window_minutes": 2000})", R"("event_window_minutes": 1440)"},
       {R"({"event_window_minutes": "90"})", R"("event_window_minutes": 90)"},
       {R"({"event_window_minutes": "0x10"})", R"("event_window_minutes": 16)"},
       {R"({"event_window_minutes": 1.5})", R"("event_window_minutes": 60)"},
       {R"({"since": 12345})", R"("event_window_minutes": 60)"},
       {R"({"since": ""})", R"("event_window_minutes": 60)"},
       {R"({"detail": "verbose"})", R"("detail": "summary")"},
       {R"({"min_severity": "normal"})", R"("min_severity": "major")"},
       {R"({"min_severity": "Critical"})", R"("min_severity": "critical")"},
       {R"({"min_severity": "warning"})", R"("min_severity": "warning")"},
       {R"({"scope": "no-such-site-at-all"})", R"("detail": "summary")"},
       {R"({"dci_tag": "cpu*"})", R"("dci_tag": "cpu*")"},
   };
   for (const Case &c : cases)
   {
      JsonDocument status = Status(c.arguments, admin);
      EXPECT_NE(Member(status.get(), "filters").find(c.filters), std::string::npos) << c.arguments << ": " << Member(status.get(), "filters");
   }
   JsonDocument critical = Status(R"({"min_severity": "critical"})", admin);
   EXPECT_EQ(Headline(critical.get(), "major_alarms"), 0);
   // w-down and e-down-1; e-ok drops out with its major alarms.
   EXPECT_EQ(Headline(critical.get(), "affected_sources"), 2);
   // A single node serves as scope as well as a site does.
   JsonDocument warning = Status(R"({"min_severity": "warning", "scope": "e-ok"})", admin);
   EXPECT_EQ(json_integer_value(json_object_get(json_array_get(json_object_get(warning.get(), "alarm_groups"), 0), "alarm_count")), 8);
   // An unknown name widens the answer to the whole infrastructure, whereas a site the user may
   // not read is refused.
   JsonDocument unknownScope = Status(R"({"scope": "no-such-site-at-all"})", admin);
   EXPECT_EQ(Member(unknownScope.get(), "scope"), R"({"type": "infrastructure"})");
}

TEST_F(OperationalStatusTest, ATagPatternKeepsTheMetricsWhoseTagMatches)
{
   JsonDocument cpu = Status(R"({"dci_tag": "cpu*"})", admin);
   // The pattern is held against the tag and not the name: w.cpu is kept for its tag "cpu", and
   // "CPU.user" matches despite its case.
   EXPECT_EQ(Names(cpu.get(), "dci_anomalies"), (std::vector<std::string>{"cpu.load", "cpu.user", "w.cpu"}));
   JsonDocument any = Status(R"({"dci_tag": "*"})", admin);
   EXPECT_EQ(Headline(any.get(), "dci_anomalies"), 4) << "an empty tag matches \"*\"";
   // Without a wildcard the whole tag must match, again regardless of case.
   JsonDocument exact = Status(R"({"dci_tag": "CPU-LOAD"})", admin);
   EXPECT_EQ(Names(exact.get(), "dci_anomalies"), (std::vector<std::string>{"cpu.load"}));
}

// The other sections still answer; the events are no count at all rather
// than a quiet hour.
TEST_F(OperationalStatusTest, AFailedEventQueryIsReportedInItsSection)
{
   ExecuteSQL(L"ALTER TABLE event_log RENAME TO event_log_away");
   JsonDocument status = Status("{}", admin);
   // Renamed back before anything is checked, so the table is there for TearDown whatever the
   // checks find.
   ExecuteSQL(L"ALTER TABLE event_log_away RENAME TO event_log");
   json_t *doc = status.get();
   EXPECT_EQ(Member(doc, "recent_events"), R"({"error": "database query failed"})");
   // Null and not 0; Headline would read both as 0, hence the direct look.
   EXPECT_TRUE(json_is_null(json_object_get(json_object_get(doc, "headline"), "recent_critical_events")));
   EXPECT_FALSE(Truncated(doc, "recent_events"));
   EXPECT_EQ(Headline(doc, "down_nodes"), 7);
   EXPECT_EQ(Headline(doc, "dci_anomalies"), 4);
}

TEST_F(OperationalStatusTest, OnTimescaleTheEventQueryReadsTimestampsAsSeconds)
{
   if (CurrentBackend() != Backend::PostgreSQL)
      GTEST_SKIP() << "the TimescaleDB forms need PostgreSQL";
   // Column type and g_dbSyntax must change together, as the statement is chosen by the syntax and
   // compares with to_timestamp. Both are put back before the checks.
   ExecuteSQL(L"ALTER TABLE event_log ALTER COLUMN event_timestamp TYPE timestamptz USING to_timestamp(event_timestamp)");
   g_dbSyntax = DB_SYNTAX_TSDB;
   JsonDocument status = Status(R"({"scope": "dc-east"})", admin);
   g_dbSyntax = DB_SYNTAX_PGSQL;
   ExecuteSQL(L"ALTER TABLE event_log ALTER COLUMN event_timestamp TYPE integer USING date_part('epoch',event_timestamp)::int");
   EXPECT_EQ(Headline(status.get(), "recent_critical_events"), 3);
   json_t *event = json_array_get(json_object_get(status.get(), "recent_events"), 0);
   // The column is selected as epoch seconds, so the newest of east's rows gives back exactly the
   // time it was stored with.
   EXPECT_EQ(Text(event, "timestamp"), FormatISO8601Timestamp(now - 1200));
}

TEST_F(OperationalStatusTest, TheEventStatementOfEverySyntaxIsAGoldenText)
{
   const std::wstring columns = L"event_source,event_code,event_severity,event_message FROM event_log WHERE ";
   const std::wstring plain = L"SELECT event_id,event_timestamp," + columns +
                              L"event_timestamp >= 1000 AND event_severity >= 4 ORDER BY event_timestamp DESC";
   const std::wstring top = L"SELECT TOP 20 event_id,event_timestamp," + columns +
                            L"event_timestamp >= 1000 AND event_severity >= 4 ORDER BY event_timestamp DESC";
   // The row limit has its own form in each dialect. Oracle needs the sorted query inside, because
   // ROWNUM is assigned before an ORDER BY of the same level and would otherwise pick 20 arbitrary
   // rows.
   const std::pair<int, std::wstring> cases[] = {
       {DB_SYNTAX_MYSQL, plain + L" LIMIT 20"},
       {DB_SYNTAX_PGSQL, plain + L" LIMIT 20"},
       {DB_SYNTAX_MSSQL, top},
       {DB_SYNTAX_ORACLE, L"SELECT * FROM (" + plain + L") WHERE ROWNUM<=20"},
       {DB_SYNTAX_SQLITE, plain + L" LIMIT 20"},
       {DB_SYNTAX_DB2, plain + L" FETCH FIRST 20 ROWS ONLY"},
       {DB_SYNTAX_TSDB, L"SELECT event_id,date_part('epoch',event_timestamp)::int AS event_timestamp," + columns +
                            L"event_timestamp >= to_timestamp(1000) AND event_severity >= 4 ORDER BY event_timestamp DESC LIMIT 20"},
   };
   int syntax = g_dbSyntax;
   // A filter left at its defaults, without user or scope, gives the bare statement with the
   // summary's limit of 20.
   TriageFilter filter;
   for (const auto &[dialect, expected] : cases)
   {
      g_dbSyntax = dialect;
      EXPECT_EQ(std::wstring(RecentEventsQuery(filter, 1000).cstr()), expected) << dialect;
   }
   // Back to the real syntax before the scoped statement, which is built from objects of the
   // fixture.
   g_dbSyntax = syntax;
   filter.userId = eastUser;
   filter.full = true;
   // The scope is a node, so the list of sources holds just its own id. Full detail raises the
   // limit to 80.
   filter.scope = eastHealthy;
   std::wstring scoped = RecentEventsQuery(filter, 1000).cstr();
   EXPECT_NE(scoped.find(L" AND event_severity >= 4 AND (event_source IN (" + std::to_wstring(eastHealthy->getId()) +
                         L")) ORDER BY event_timestamp DESC LIMIT 80"),
             std::wstring::npos)
       << scoped;
}

TEST_F(OperationalStatusTest, TheModelCallsItAsAGlobalFunction)
{
   // The closing sentence is scripted for the fake model; the count of 6 is read from the tool's
   // result, e-critical included.
   Conversation talk = Converse(eastUser, {{"operational-status", R"({"scope": "dc-east"})"}}, "Five nodes are down");
   ASSERT_EQ(talk.toolResults.size(), 1u);
   JsonDocument result = Parse(talk.toolResults[0]);
   EXPECT_EQ(Headline(result.get(), "down_nodes"), 6);
}
} // namespace
