// The "traffic-analysis" skill through its table, on the test traffic
// connector (TRAFFICA) loaded by the server's module loader: two observers
// found by their configuration polls, one without the top-talker, DSCP and
// host breakdown capabilities, a point of each matched to nodes of which
// the user may read all but one, and the connector's answers and request
// log set and read by the test.
#include "aikit-fixture.h"
#include "classes-test-fixture.h"
#include "registration.h"
#include "traffic.h"

#include <ovcore-business-observation-hosts.h>
#include <ovcore-business-observationpoint.h>
#include <ovcore-business-trafficobserver.h>
#include <ovcore-business.h>
#include <ovcore-dc-services-data-types.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-poller-info.h>
#include <ovtable.h>

#include <cmath>

namespace
{
// Fetches a handler from the skill's own table, so the tests reach a function by the name it is
// registered under, without a conversation. An unknown name records a failure and yields a stub,
// so the caller still has something it can call.
AssistantFunctionHandler TrafficHandler(const char *name)
{
   for (const AssistantFunction &function : TrafficAnalysisFunctions())
      if (function.name == name)
         return function.handler;
   ADD_FAILURE() << "no function " << name;
   return [](json_t *, uint32_t) { return std::string("(no function)"); };
}

// The test connector's exported script.
struct TestConnector
{
   // The text is "id/name/state": "pa/edge-span/1" is later listed with the external id pa and the
   // name edge-span.
   void (*setPoints)(const char *points);
   // Hosts are separated by semicolons and their fields by bars, the key first, then the address;
   // the fourth field is the name and the last the VLAN. The text "NONE" makes the host listing
   // fail.
   void (*setPointHosts)(const char *pointId, const char *hosts);
   // The request is the text the connector logs, such as "pa|web-key|BytesIn". A result other than
   // 0 stands for a failure of the backend; otherwise either the value or the table is the answer.
   void (*setAnswer)(const wchar_t *request, uint32_t result, const wchar_t *value, const Table *table);
   // Tests that check the log take it once before the calls in question, so that earlier requests
   // do not show up in the comparison.
   const wchar_t *(*takeRequests)(bool forget);
};

const TestConnector &Connector()
{
   static const OVMODULE *loaded = nullptr;
   const OVMODULE &module = LoadTestModule(loaded, L"" TRAFFIC_MODULE, L"TRAFFICA");
   static bool registered = false;
   // Registration runs once per process and after the module is loaded, however many tests ask for
   // the connector.
   if (!registered)
   {
      InitTrafficConnectors();
      registered = true;
   }
   // A static object, because each test fixture keeps a reference to it for its lifetime.
   static const TestConnector connector = {
       TestModuleFunction<void (*)(const char *)>(module, "TrafficTestSetPoints"),
       TestModuleFunction<void (*)(const char *, const char *)>(module, "TrafficTestSetPointHosts"),
       TestModuleFunction<void (*)(const wchar_t *, uint32_t, const wchar_t *, const Table *)>(module, "TrafficTestSetAnswer"),
       TestModuleFunction<const wchar_t *(*)(bool)>(module, "TrafficTestTakeRequests")};
   return connector;
}

// Hosts of the first observer's point: readable nodes, one the user may not
// read, three whose keys would reshape a request, and two hosts no node
// stands for.
const char EDGE_HOSTS[] = "web-key|10.0.0.5|0|web-host|10;db-key|10.0.0.6|0|db-host|10;secret-key|10.0.0.7|0|secret-host|20;"
                          "a)b|10.0.0.11|0|odd-1|0;c,d|10.0.0.12|0|odd-2|0;e(f|10.0.0.13|0|odd-3|0;"
                          "stranger|10.9.9.9|0|printer-WEB|0;v6-key|fd00::5|0|v6-host|0";

std::string Id(const NetObj &object)
{
   return std::to_string(object.getId());
}

// The texts of one column of "entries", "-" for a row without it.
std::vector<std::string> Column(json_t *answer, const char *column)
{
   std::vector<std::string> texts;
   // Jansson gives size 0 for a missing array, so an answer without "entries" yields an empty
   // vector and shows up as a wrong size.
   json_t *entries = json_object_get(answer, "entries");
   for (size_t i = 0; i < json_array_size(entries); i++)
   {
      json_t *value = json_object_get(json_array_get(entries, i), column);
      // "-" also stands for null, booleans and real numbers, not just for a missing key.
      texts.push_back(json_is_string(value)    ? json_string_value(value)
                      : json_is_integer(value) ? std::to_string(json_integer_value(value))
                                               : "-");
   }
   return texts;
}

std::string Dump(json_t *value)
{
   // JSON_ENCODE_ANY lets a bare number or string be dumped, and the compact form fixes the
   // spacing the expected texts rely on. A null pointer gives "(none)", which tells a missing key
   // from a JSON null.
   char *text = json_dumps(value, JSON_ENCODE_ANY | JSON_COMPACT);
   std::string result = (text != nullptr) ? text : "(none)";
   free(text);
   return result;
}

// Finds a point's element by its id, so the tests do not depend on the order of the points. The
// result is a borrowed reference, valid only while the parsed answer lives, and is null when the
// point is absent.
json_t *ElementOfPoint(json_t *answer, const NetObj &point)
{
   json_t *elements = json_object_get(answer, "observation_points");
   for (size_t i = 0; i < json_array_size(elements); i++)
      if (json_integer_value(json_object_get(json_array_get(elements, i), "point_id")) == point.getId())
         return json_array_get(elements, i);
   return nullptr;
}
} // namespace

class TrafficTest : public AIKitTest
{
 protected:
   void SetUp() override
   {
      AIKitTest::SetUp();
      // Comes first because AddNode and AddObserver grant rights to this id.
      user = NewUser();
      web = AddNode(L"traffic-web", L"10.0.0.5", true);
      db = AddNode(L"traffic-db", L"10.0.0.6", true);
      // Matched to a host like the others but without the read right, to show that its identity
      // does not leak into answers.
      secret = AddNode(L"traffic-secret", L"10.0.0.7", false);
      // The addresses belong to the three hosts whose keys hold a bracket or a comma.
      odd = {AddNode(L"odd-a", L"10.0.0.11", true), AddNode(L"odd-b", L"10.0.0.12", true), AddNode(L"odd-c", L"10.0.0.13", true)};
      // 0xFF sets eight capability bits and 0x06 below sets two. The first test counts eight names
      // for edge and finds exactly host-peers and point-l7-breakdown for core.
      edge = AddObserver(L"edge", "pa/edge-span/1", 0xFF, &pa);
      core = AddObserver(L"core", "pb/core-span/1", 0x06, &pb);
      connector.setPointHosts("pa", EDGE_HOSTS);
      // The same address under another key, so the web node is seen by two points and each has to
      // be asked with its own key.
      connector.setPointHosts("pb", "web-b|10.0.0.5|0|web-host|0");
      // Matching comes last: it needs the nodes inserted, the points discovered and the host lists
      // scripted.
      MatchObservationPointHosts(pa.get());
      MatchObservationPointHosts(pb.get());
   }
   void TearDown() override
   {
      // The connector outlives the fixture, so it is told to forget here, before the next test
      // scripts it anew.
      connector.takeRequests(true);
      AIKitTest::TearDown();
   }

   std::shared_ptr<Node> AddNode(const wchar_t *name, const wchar_t *address, bool readable)
   {
      auto node = Insert(std::make_shared<Node>(name, Address(address), 0));
      if (readable)
         node->setUserAccess(user, OBJECT_ACCESS_READ);
      return node;
   }
   // An observer of the test connector after its discovery of one point,
   // which is put in scope.
   std::shared_ptr<TrafficObserver> AddObserver(const wchar_t *name, const char *point, uint64_t capabilities,
                                                std::shared_ptr<ObservationPoint> *found)
   {
      // The script has to be in place before the poll that discovers it. The next call replaces
      // it, which is how each observer ends up with a point of its own.
      connector.setPoints(point);
      json_t *definition = json_pack("{s:s}", "connectorName", "TRAFFICA");
      auto observer = Insert(std::make_shared<TrafficObserver>(name, definition));
      json_decref(definition);
      PollerMessages messages;
      observer->doForcedConfigurationPoll(RegisterPoller(PollType::CONFIGURATION, observer), &messages, 1);
      // Set after the poll, so that nothing the poll does can replace the bits chosen by the test.
      observer->setCapabilities(capabilities);
      observer->setUserAccess(user, OBJECT_ACCESS_READ);
      std::unique_ptr<SharedObjectArray<NetObj>> points(observer->getChildren(OBJECT_OBSERVATIONPOINT));
      // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
      EXPECT_EQ(points->size(), 1);
      *found = std::static_pointer_cast<ObservationPoint>(points->getShared(0));
      json_t *scope = json_pack("{s:b}", "inScope", true);
      EXPECT_EQ((*found)->modifyFromJSON(scope, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(scope);
      return observer;
   }
   // Scripts a single value, or a failure when the result is not 0. The overload below scripts a
   // table and always reports success.
   void answer(const std::wstring &request, const wchar_t *value, uint32_t result = 0)
   {
      connector.setAnswer(request.c_str(), result, value, nullptr);
   }
   void answer(const std::wstring &request, const Table &table) { connector.setAnswer(request.c_str(), 0, nullptr, &table); }
   std::string call(const char *function, const std::string &arguments, uint32_t userId = 0)
   {
      // A user id of 0 means the fixture's own user, so 0 itself cannot be passed as the asking
      // user.
      return Call(TrafficHandler(function), arguments.c_str(), (userId != 0) ? userId : user);
   }
   JsonDocument callJson(const char *function, const std::string &arguments) { return Parse(call(function, arguments)); }

   // Initialised when the fixture is constructed, so the module is loaded and registered before
   // SetUp uses it.
   const TestConnector &connector = Connector();
   uint32_t user = 0;
   std::shared_ptr<Node> web, db, secret;
   // Kept in the order of the odd keys in the host list; the test on host keys walks through them.
   std::vector<std::shared_ptr<Node>> odd;
   std::shared_ptr<TrafficObserver> edge, core;
   std::shared_ptr<ObservationPoint> pa, pb;
};

TEST_F(TrafficTest, ObserversAreListedWithWhatTheirAnalysersReport)
{
   // No connector name and a link to an id no object of this test holds: the least an observer can
   // be configured with.
   json_t *definition = json_pack("{s:I}", "linkedNodeId", static_cast<json_int_t>(999999));
   auto bare = Insert(std::make_shared<TrafficObserver>(L"bare", definition));
   json_decref(definition);
   bare->setUserAccess(user, OBJECT_ACCESS_READ);

   JsonDocument list = callJson("get-traffic-observers", "{}");
   // The two observers of SetUp and the bare one, listed in the order they were inserted; the
   // indexes below rely on it.
   ASSERT_EQ(json_array_size(list.get()), 3u);
   json_t *first = json_array_get(list.get(), 0);
   EXPECT_EQ(Text(first, "name"), "edge");
   EXPECT_EQ(Text(first, "connector"), "TRAFFICA");
   EXPECT_EQ(Text(first, "connection_state"), "CONNECTED");
   EXPECT_EQ(Text(first, "backend_product"), "Analyser");
   EXPECT_EQ(Text(first, "backend_edition"), "community");
   EXPECT_EQ(json_array_size(json_object_get(first, "capabilities")), 8u);
   EXPECT_TRUE(json_is_string(json_object_get(first, "last_discovery_time")));
   EXPECT_TRUE(json_is_true(json_object_get(first, "last_discovery_success")));
   EXPECT_EQ(json_integer_value(json_object_get(first, "observation_point_count")), 1);
   // An observer without a link has no such key, whereas the bare one further down keeps the id of
   // a node that cannot be found.
   EXPECT_EQ(json_object_get(first, "linked_node_id"), nullptr);
   // 0x06 has two bits set, hence two names.
   EXPECT_EQ(Dump(json_object_get(json_array_get(list.get(), 1), "capabilities")), R"(["host-peers","point-l7-breakdown"])");

   json_t *third = json_array_get(list.get(), 2);
   EXPECT_EQ(Text(third, "connector"), "") << "no connector is an empty name";
   EXPECT_EQ(Text(third, "connection_state"), "UNKNOWN");
   // An observer that was never polled keeps the key with a null value, unlike the link keys,
   // which are left out.
   EXPECT_TRUE(json_is_null(json_object_get(third, "last_discovery_time")));
   EXPECT_EQ(json_integer_value(json_object_get(third, "linked_node_id")), 999999);
   EXPECT_EQ(json_object_get(third, "linked_node_name"), nullptr) << "the linked node is gone";
   EXPECT_EQ(json_integer_value(json_object_get(third, "observation_point_count")), 0);

   // With nothing to list the answer is a plain sentence and not JSON, so it is compared as text.
   EXPECT_EQ(call("get-traffic-observers", "{}", NewUser()),
             "No traffic observers are configured or accessible. Traffic analysis tools are not available.");
}

TEST_F(TrafficTest, PointsAreListedPerObserverWithTheirMatchedHosts)
{
   json_t *definition = json_object();
   // An observer without points: it adds nothing to the full list and gives the "No observation
   // points found" answer when asked for alone.
   auto bare = Insert(std::make_shared<TrafficObserver>(L"bare", definition));
   json_decref(definition);
   bare->setUserAccess(user, OBJECT_ACCESS_READ);

   JsonDocument all = callJson("get-observation-points", "{}");
   ASSERT_EQ(json_array_size(all.get()), 2u);
   EXPECT_EQ(json_integer_value(json_object_get(json_array_get(all.get(), 1), "id")), pb->getId());

   // The id is passed as text here and as a number in later calls; both are accepted.
   JsonDocument one = callJson("get-observation-points", R"({"observer": ")" + Id(*edge) + "\"}");
   ASSERT_EQ(json_array_size(one.get()), 1u);
   json_t *point = json_array_get(one.get(), 0);
   EXPECT_EQ(Text(point, "name"), "edge-span");
   EXPECT_EQ(json_integer_value(json_object_get(point, "observer_id")), edge->getId());
   EXPECT_EQ(Text(point, "observer_name"), "edge");
   EXPECT_EQ(Text(point, "external_id"), "pa");
   EXPECT_EQ(Text(point, "state"), "ACTIVE");
   EXPECT_EQ(Text(point, "provider_state"), "up");
   EXPECT_TRUE(json_is_true(json_object_get(point, "in_scope")));
   EXPECT_EQ(json_integer_value(json_object_get(point, "zone_uin")), 0) << "the observer's zone";
   // Six of the eight scripted hosts have a node: web, db, secret and the three odd ones. The
   // secret node counts although this user may not read it.
   EXPECT_EQ(json_integer_value(json_object_get(point, "matched_node_count")), 6);

   struct Case
   {
      std::string arguments;
      std::string answer;
   };
   // An object of another class, a null and an empty text are all "not found". An observer with no
   // points is a valid question with an empty result, so its answer carries no "Error:" prefix.
   const Case refused[] = {
       {R"({"observer": ")" + Id(*web) + "\"}", "Error: Traffic observer not found"},
       {R"({"observer": null})", "Error: Traffic observer not found"},
       {R"({"observer": ""})", "Error: Traffic observer not found"},
       {R"({"observer": )" + Id(*bare) + "}", "No observation points found"},
   };
   for (const Case &c : refused)
      EXPECT_EQ(call("get-observation-points", c.arguments), c.answer) << c.arguments;
   // An object of the right class without rights is "Access denied", while one of the wrong class
   // is "not found" even when the user may read it.
   uint32_t stranger = NewUser();
   EXPECT_EQ(call("get-observation-points", R"({"observer": )" + Id(*edge) + "}", stranger), "Error: Access denied");
   EXPECT_EQ(call("get-observation-point-statistics", R"({"point": )" + Id(*pa) + "}", stranger), "Error: Access denied");
   EXPECT_EQ(call("get-observation-point-statistics", R"({"point": )" + Id(*web) + "}"), "Error: Observation point not found");
   EXPECT_EQ(call("get-node-traffic-context", R"({"object": )" + Id(*pa) + "}"), "Error: Node not found");
}

TEST_F(TrafficTest, PointStatisticsKeepTheFormTheirTextHas)
{
   struct Case
   {
      const wchar_t *metric;
      const char *key;
      uint32_t result;
      const wchar_t *value;
      const char *json;
   };
   // Text that reads as a number becomes one, with leading blanks allowed: " 42" gives 42. A
   // trailing blank, "n/a", "nan" and an empty text stay strings. A failed request gives null,
   // whatever its code.
   const Case cases[] = {
       {L"ThroughputIn", "throughput_in_bps", 0, L"12.5", "12.5"},
       {L"ThroughputOut", "throughput_out_bps", 0, L" 42", "42"},
       {L"BytesIn", "bytes_in", 0, L"42 ", "\"42 \""},
       {L"BytesOut", "bytes_out", 0, L"n/a", "\"n/a\""},
       {L"PacketsIn", "packets_in", 0, L"", "\"\""},
       {L"PacketsOut", "packets_out", 1, L"", "null"},
       {L"ActiveHosts", "active_hosts", 0, L"nan", "\"nan\""},
       {L"ActiveFlows", "active_flows", 0, L"-3", "-3"},
       {L"Drops", "dropped_packets", 0, L"0", "0"},
       {L"TcpRetransmits", "tcp_retransmits", 6, L"", "null"},
   };
   for (const Case &c : cases)
   {
      // The second point fails on the same ten metrics, which sets up the check of the note at the
      // end.
      answer(std::wstring(L"pa|") + c.metric, c.value, c.result);
      answer(std::wstring(L"pb|") + c.metric, L"", 1);
   }
   JsonDocument statistics = callJson("get-observation-point-statistics", R"({"point": ")" + Id(*pa) + "\"}");
   EXPECT_EQ(Text(statistics.get(), "external_id"), "pa");
   for (const Case &c : cases)
      EXPECT_EQ(Dump(json_object_get(json_object_get(statistics.get(), "statistics"), c.key)), c.json) << c.key;
   // Two failures out of ten are not enough for the note; it appears below, where no metric could
   // be read.
   EXPECT_EQ(json_object_get(statistics.get(), "note"), nullptr);
   EXPECT_TRUE(json_is_string(json_object_get(statistics.get(), "as_of")));

   JsonDocument silent = callJson("get-observation-point-statistics", R"({"point": )" + Id(*pb) + "}");
   EXPECT_EQ(Text(silent.get(), "note"), "Traffic analyzer backend did not return any statistics (backend unreachable or point inactive)");
}

TEST_F(TrafficTest, NodeContextReadsTheCountersOfEachPointThatSeesTheNode)
{
   // Host counters have the key between the point and the metric, as in "pa|web-key|BytesIn". A
   // metric left unscripted, such as PacketsOut, comes out as null.
   answer(L"pa|web-key|BytesIn", L"100");
   answer(L"pa|web-key|BytesOut", L"n/a");
   answer(L"pa|web-key|PacketsIn", L"", 4);
   answer(L"pa|web-key|ActiveFlows", L"", 1);
   // Blanks on both sides still give 7 here, while the point statistics keep a value with a
   // trailing blank as text.
   answer(L"pa|web-key|TcpRetransmits", L" 7 ");
   answer(L"pb|web-b|BytesIn", L"5");

   JsonDocument context = callJson("get-node-traffic-context", R"({"object": )" + Id(*web) + "}");
   EXPECT_TRUE(json_is_true(json_object_get(context.get(), "observed")));
   ASSERT_EQ(json_array_size(json_object_get(context.get(), "observation_points")), 2u);
   json_t *onEdge = ElementOfPoint(context.get(), *pa);
   ASSERT_NE(onEdge, nullptr);
   EXPECT_EQ(Text(onEdge, "point_name"), "edge-span");
   EXPECT_EQ(Text(onEdge, "observer_name"), "edge");
   EXPECT_EQ(Text(onEdge, "host_key"), "web-key");
   EXPECT_EQ(Text(json_object_get(onEdge, "ip_address"), "address"), "10.0.0.5");
   EXPECT_EQ(json_integer_value(json_object_get(onEdge, "vlan")), 10);
   // The instance joins the object id of the point and the host key with a colon.
   EXPECT_EQ(Text(onEdge, "dci_instance"), Id(*pa) + ":web-key");
   EXPECT_EQ(Dump(json_object_get(onEdge, "current_counters")),
             R"({"bytes_in":100,"bytes_out":null,"packets_in":null,"packets_out":null,"active_flows":null,"tcp_retransmits":7,)"
             R"("backend_alerts":null})")
       << "a counter that is no number is unknown, not 0";
   // PacketsIn fails with code 4 and ActiveFlows, read later, with code 1. The text belongs to
   // code 1.
   EXPECT_EQ(Text(onEdge, "counters_error"), "communication error with traffic analyzer backend") << "the last failure";
   json_t *onCore = ElementOfPoint(context.get(), *pb);
   ASSERT_NE(onCore, nullptr);
   EXPECT_EQ(json_integer_value(json_object_get(json_object_get(onCore, "current_counters"), "bytes_in")), 5);
   // Most counters of this host have no scripted answer, and that alone does not count as an
   // error.
   EXPECT_EQ(json_object_get(onCore, "counters_error"), nullptr);

   // A readable node whose address is in neither host list, so the answer is "not observed" and
   // not a refusal.
   auto lonely = AddNode(L"lonely", L"10.0.0.9", true);
   JsonDocument unseen = callJson("get-node-traffic-context", R"({"object": )" + Id(*lonely) + "}");
   EXPECT_TRUE(json_is_false(json_object_get(unseen.get(), "observed")));
   EXPECT_NE(Text(unseen.get(), "note").find("Node is not seen by any observation point"), std::string::npos);
   EXPECT_EQ(json_object_get(unseen.get(), "as_of"), nullptr);
}

TEST_F(TrafficTest, PointTablesAreRankedByTheirNumbersAndBounded)
{
   Table talkers;
   talkers.addColumn(L"HOST");
   // The two byte columns are integers that are summed for the ranking.
   talkers.addColumn(L"BYTES_SENT", DCI_DATA_TYPE_UINT64);
   talkers.addColumn(L"BYTES_RCVD", DCI_DATA_TYPE_COUNTER64);
   talkers.addColumn(L"RATIO", DCI_DATA_TYPE_FLOAT);
   talkers.addColumn(L"NOTE");
   // The ratio is the same in each row, so it cannot affect the order. NOTE is never set and has
   // to come back as null.
   auto addTalker = [&talkers](const std::wstring &host, uint64_t sent, uint64_t received)
   {
      talkers.addRow();
      talkers.set(0, host.c_str());
      talkers.set(1, sent);
      talkers.set(2, received);
      talkers.set(3, 0.5);
   };
   // Row 20 gets the value 21, the same as row 21, to make one tie. The other rows hold their own
   // index, in ascending order, so a table returned unsorted would fail.
   for (uint64_t i = 0; i < 58; i++)
      addTalker(L"10.1.0." + std::to_wstring(i), (i == 20) ? 21 : i, 0);
   // The sum is 1001 against 500 for the next host, although its first column is just 1.
   addTalker(L"10.0.0.5", 1, 1000);
   addTalker(L"10.0.0.7", 500, 0);
   answer(L"pa|TopTalkers", talkers);

   JsonDocument top = callJson("get-observation-point-top-talkers", R"({"point": )" + Id(*pa) + "}");
   // 58 + 2 = 60 rows are available, and without a limit 50 are returned, hence truncated.
   EXPECT_EQ(json_integer_value(json_object_get(top.get(), "total_available")), 60);
   EXPECT_TRUE(json_is_true(json_object_get(top.get(), "truncated")));
   std::vector<std::string> hosts = Column(top.get(), "HOST");
   ASSERT_EQ(hosts.size(), 50u);
   EXPECT_EQ(hosts[0], "10.0.0.5") << "the larger sum wins over the larger first column";
   EXPECT_EQ(hosts[1], "10.0.0.7");
   EXPECT_EQ(hosts[2], "10.1.0.57");
   // After the two large hosts a value v sits at index 59 - v: 57 at 2 and 22 at 37. The two rows
   // of value 21 follow at 38 and 39, the one added first in front.
   EXPECT_EQ(hosts[38], "10.1.0.20") << "equal sums keep the connector's order";
   EXPECT_EQ(hosts[39], "10.1.0.21");
   EXPECT_EQ(Column(top.get(), "node_id")[0], Id(*web));
   EXPECT_EQ(Column(top.get(), "node_name")[0], "traffic-web");
   EXPECT_EQ(Column(top.get(), "node_id")[1], "-") << "a node the user may not read";
   json_t *row = json_array_get(json_object_get(top.get(), "entries"), 2);
   // Counters come back as numbers, and a host without a node gets no node keys at all.
   EXPECT_EQ(Dump(row), R"({"HOST":"10.1.0.57","BYTES_SENT":57,"BYTES_RCVD":0,"RATIO":0.5,"NOTE":null})");
   EXPECT_EQ(json_integer_value(json_object_get(top.get(), "point_id")), pa->getId());
   EXPECT_TRUE(json_is_string(json_object_get(top.get(), "as_of")));

   struct Limit
   {
      const char *limit;
      size_t entries;
   };
   // Hexadecimal text is read, so "0x20" gives 32 rows, and true counts as 1. Zero, a negative, a
   // fraction and null fall back to the default of 50. 5000 returns all 60 rows there are.
   const Limit limits[] = {{R"("0x20")", 32}, {"0", 50}, {"-5", 50}, {"2.5", 50}, {"null", 50}, {"true", 1}, {"5000", 60}};
   for (const Limit &l : limits)
   {
      JsonDocument limited = callJson("get-observation-point-top-talkers", R"({"point": )" + Id(*pa) + R"(, "limit": )" + l.limit + "}");
      EXPECT_EQ(Column(limited.get(), "HOST").size(), l.entries) << l.limit;
   }

   Table applications;
   applications.addColumn(L"APPLICATION");
   applications.addColumn(L"BYTES", DCI_DATA_TYPE_INT64);
   // One row more than the ceiling of 1000 that a limit of 5000 is cut to. The values run from 0
   // to 1000, so the row with 0 is the one left out.
   for (int i = 0; i < 1001; i++)
   {
      applications.addRow();
      applications.set(0, L"app");
      applications.set(1, static_cast<int64_t>(i));
   }
   answer(L"pb|L7Breakdown", applications);
   JsonDocument most = callJson("get-observation-point-l7-breakdown", R"({"point": )" + Id(*pb) + R"(, "limit": 5000})");
   EXPECT_EQ(Column(most.get(), "BYTES").size(), 1000u);
   EXPECT_EQ(Column(most.get(), "BYTES")[0], "1000");
   EXPECT_TRUE(json_is_true(json_object_get(most.get(), "truncated")));

   // A table with columns and no rows is a good answer: an empty array and a total of 0, with no
   // error.
   Table empty;
   empty.addColumn(L"DSCP");
   answer(L"pa|DSCPBreakdown", empty);
   JsonDocument none = callJson("get-observation-point-dscp-breakdown", R"({"point": )" + Id(*pa) + "}");
   EXPECT_EQ(Dump(json_object_get(none.get(), "entries")), "[]");
   EXPECT_EQ(json_integer_value(json_object_get(none.get(), "total_available")), 0);
   EXPECT_TRUE(json_is_false(json_object_get(none.get(), "truncated")));
}

TEST_F(TrafficTest, PointTablesTheAnalyserCannotGiveAreRefused)
{
   answer(L"pa|L7Breakdown", L"", 6);
   // Created without an observer, which is what the "not attached" refusal needs.
   auto loose = Insert(std::make_shared<ObservationPoint>(L"loose"));
   loose->setUserAccess(user, OBJECT_ACCESS_READ);
   // Empties the log of earlier requests, since the last check compares it as a whole.
   connector.takeRequests(false);

   EXPECT_EQ(call("get-observation-point-top-talkers", R"({"point": )" + Id(*pb) + "}"),
             "Error: Traffic analyzer backend does not support this query");
   EXPECT_EQ(call("get-observation-point-dscp-breakdown", R"({"point": )" + Id(*pb) + "}"),
             "Error: Traffic analyzer backend does not support this query");
   // This point has the capability, so the query does go out, and the failure comes from the
   // backend with code 6.
   EXPECT_EQ(call("get-observation-point-l7-breakdown", R"({"point": )" + Id(*pa) + "}"),
             "Error: Cannot retrieve data: access denied by traffic analyzer backend");
   EXPECT_EQ(call("get-observation-point-top-talkers", R"({"point": )" + Id(*loose) + "}"),
             "Error: Observation point is not attached to a traffic observer");
   EXPECT_EQ(call("get-observation-point-top-talkers", "{}"), "Error: Observation point not found");
   // Of the five calls just this one was sent. Each logged request ends with a line break.
   EXPECT_EQ(std::wstring(connector.takeRequests(false)), L"pa|L7Breakdown\n") << "a refused query never reaches the connector";
}

TEST_F(TrafficTest, PeersOfANodeAreAnnotatedWithTheNodesTheUserMayRead)
{
   Table peers;
   peers.addColumn(L"PEER");
   peers.addColumn(L"ROLE");
   peers.addColumn(L"BYTES", DCI_DATA_TYPE_UINT64);
   // Given out of order on purpose: 50, 900, 10 has to come back as 900, 50, 10. The largest
   // belongs to the node the user may not read.
   const std::pair<const wchar_t *, uint64_t> rows[] = {{L"10.0.0.6", 50}, {L"10.0.0.7", 900}, {L"10.9.9.9", 10}};
   for (const auto &peer : rows)
   {
      peers.addRow();
      peers.set(0, peer.first);
      peers.set(1, L"client");
      peers.set(2, peer.second);
   }
   answer(L"pa|web-key|Peers", peers);
   answer(L"pb|web-b|Peers", L"", 1);

   // The node is named by its object name here; the calls below use its id.
   JsonDocument found = callJson("get-node-traffic-peers", R"({"object": "traffic-web"})");
   EXPECT_EQ(Text(found.get(), "node_name"), "traffic-web");
   ASSERT_EQ(json_array_size(json_object_get(found.get(), "observation_points")), 2u);
   json_t *onEdge = ElementOfPoint(found.get(), *pa);
   EXPECT_EQ(Column(onEdge, "PEER"), (std::vector<std::string>{"10.0.0.7", "10.0.0.6", "10.9.9.9"}));
   EXPECT_EQ(Column(onEdge, "node_id"), (std::vector<std::string>{"-", Id(*db), "-"})) << "no node keys for a node the user may not read";
   EXPECT_EQ(Column(onEdge, "node_name")[1], "traffic-db");
   // The row of the unreadable node is still listed and counted; only the node keys are held back.
   EXPECT_EQ(json_integer_value(json_object_get(onEdge, "total_available")), 3);
   EXPECT_EQ(Text(onEdge, "host_key"), "web-key");
   EXPECT_EQ(Text(ElementOfPoint(found.get(), *pb), "error"), "communication error with traffic analyzer backend")
       << "one point's failure leaves the others";

   // The point argument narrows the answer to one element, and the limit of 1 then cuts its three
   // rows to one.
   JsonDocument onePoint =
       callJson("get-node-traffic-peers", R"({"object": )" + Id(*web) + R"(, "point": )" + Id(*pa) + R"(, "limit": 1})");
   ASSERT_EQ(json_array_size(json_object_get(onePoint.get(), "observation_points")), 1u);
   EXPECT_EQ(Column(json_array_get(json_object_get(onePoint.get(), "observation_points"), 0), "PEER").size(), 1u);

   // A point that exists and may be read but does not see the node gives the same sentence as a
   // node seen nowhere. A point that cannot be found has an error of its own.
   auto loose = Insert(std::make_shared<ObservationPoint>(L"loose"));
   loose->setUserAccess(user, OBJECT_ACCESS_READ);
   EXPECT_EQ(
       call("get-node-traffic-peers", R"({"object": )" + Id(*web) + R"(, "point": )" + Id(*loose) + "}"),
       "Error: Node is not seen by any observation point (or not by the requested one). Traffic data is not available for this node.");
   EXPECT_EQ(call("get-node-traffic-peers", R"({"object": )" + Id(*web) + R"(, "point": "nowhere-at-all"})"),
             "Error: Observation point not found");
   EXPECT_EQ(call("get-node-traffic-peers", R"({"object": )" + Id(*secret) + "}"), "Error: Access denied");
}

TEST_F(TrafficTest, NodeApplicationBreakdownNeedsTheCapabilityOfEachPoint)
{
   Table applications;
   applications.addColumn(L"APPLICATION");
   applications.addColumn(L"BYTES", DCI_DATA_TYPE_COUNTER32);
   applications.addRow();
   applications.set(0, L"HTTPS");
   applications.set(1, static_cast<uint32_t>(4000));
   // Only the first point is scripted, since the second has to be refused before it is asked.
   answer(L"pa|web-key|L7Breakdown", applications);
   connector.takeRequests(false);

   JsonDocument found = callJson("get-node-traffic-l7-breakdown", R"({"object": )" + Id(*web) + "}");
   EXPECT_EQ(Column(ElementOfPoint(found.get(), *pa), "APPLICATION"), (std::vector<std::string>{"HTTPS"}));
   EXPECT_EQ(Column(ElementOfPoint(found.get(), *pa), "node_id"), (std::vector<std::string>{"-"})) << "only peers are annotated";
   // Core has point-l7-breakdown but not the capability for a single host: the two are separate,
   // and the one does not stand in for the other.
   EXPECT_EQ(Text(ElementOfPoint(found.get(), *pb), "error"), "Traffic analyzer backend does not support this query");
   EXPECT_EQ(std::wstring(connector.takeRequests(false)), L"pa|web-key|L7Breakdown\n");
}

TEST_F(TrafficTest, HostKeysThatWouldReshapeARequestNeverReachTheConnector)
{
   // The setup may have left requests in the log, and the check after the loop expects it to be
   // empty.
   connector.takeRequests(false);
   for (const std::shared_ptr<Node> &node : odd)
   {
      std::string object = R"({"object": )" + Id(*node) + "}";
      JsonDocument context = callJson("get-node-traffic-context", object);
      json_t *element = ElementOfPoint(context.get(), *pa);
      ASSERT_NE(element, nullptr) << Dump(context.get());
      // The host is still reported with its key, and the reason stands where a backend failure
      // would.
      EXPECT_EQ(Text(element, "counters_error"), TRAFFIC_UNUSABLE_HOST_KEY) << Text(element, "host_key");
      EXPECT_EQ(Text(json_object_get(element, "current_counters"), "bytes_in"), "<none>");
      JsonDocument peers = callJson("get-node-traffic-peers", object);
      // The peers query applies the same check to the key, this time as the error of the point's
      // element.
      EXPECT_EQ(Text(ElementOfPoint(peers.get(), *pa), "error"), TRAFFIC_UNUSABLE_HOST_KEY);
   }
   EXPECT_EQ(std::wstring(connector.takeRequests(false)), L"");

   // The answer is not looked at, since nothing was scripted for it; the log alone shows that the
   // key was passed on unchanged.
   call("get-node-traffic-peers", R"({"object": )" + Id(*db) + "}");
   EXPECT_EQ(std::wstring(connector.takeRequests(false)), L"pa|db-key|Peers\n") << "an ordinary key is asked for as it stands";
}

TEST_F(TrafficTest, ActiveHostsAreFilteredByAddressSubnetOrName)
{
   struct Case
   {
      const char *arguments;
      const char *hosts;
   };
   // The /30 block covers web, db and secret, and a prefix of 40 on an IPv4 address still matches
   // the one host. Names match in part and in either case, against the host's name or its node's:
   // "traffic-db" occurs only as a node name. The secret host counts as unmatched, because this
   // user may not read its node. "TRUE" switches the flag on, "yes" does not, and an empty filter
   // lets every host through.
   const Case cases[] = {
       {R"("filter": "10.0.0.5")", "web-key"},
       {R"("filter": "10.0.0.4/30")", "web-key,db-key,secret-key"},
       {R"("filter": "10.0.0.5/40")", "web-key"},
       {R"("filter": "wEb")", "web-key,stranger"},
       {R"("filter": "traffic-db")", "db-key"},
       {R"("filter": "fd00::/64")", "v6-key"},
       {R"("filter": "fd00::5")", "v6-key"},
       {R"("unmatched_only": true)", "secret-key,stranger,v6-key"},
       {R"("filter": "10.0.0.0/8", "unmatched_only": "TRUE")", "secret-key,stranger"},
       {R"("unmatched_only": "yes")", "web-key,db-key,secret-key,a)b,c,d,e(f,stranger,v6-key"},
       {R"("filter": "", "limit": 2)", "web-key,db-key"},
   };
   for (const Case &c : cases)
   {
      JsonDocument hosts = callJson("get-observation-point-active-hosts", R"({"point": )" + Id(*pa) + ", " + c.arguments + "}");
      std::string keys;
      // The keys are joined with commas, and one key holds a comma itself: "c,d" in the expected
      // text is a single host.
      for (const std::string &key : Column(hosts.get(), "HOST_KEY"))
         keys += (keys.empty() ? "" : ",") + key;
      EXPECT_EQ(keys, c.hosts) << c.arguments;
      // This total counts the hosts before the filter, so it stays at 8 in each case;
      // total_available, checked below, counts those left after it.
      EXPECT_EQ(json_integer_value(json_object_get(hosts.get(), "total_active_hosts")), 8) << c.arguments;
   }
   JsonDocument web = callJson("get-observation-point-active-hosts", R"({"point": )" + Id(*pa) + R"(, "filter": "10.0.0.5"})");
   json_t *row = json_array_get(json_object_get(web.get(), "entries"), 0);
   EXPECT_EQ(Text(row, "NAME"), "web-host");
   // The local document hides the fixture's member of the same name, hence this->.
   EXPECT_EQ(json_integer_value(json_object_get(row, "NODE_ID")), this->web->getId());
   EXPECT_EQ(Text(row, "NODE"), "traffic-web");
   EXPECT_EQ(json_integer_value(json_object_get(web.get(), "total_available")), 1);

   // No digits, nothing after the slash, a negative number and trailing characters are refused,
   // unlike the prefix of 40 above, which is too long but still a number.
   for (const char *filter : {"10.0.0.0/x", "10.0.0.0/", "10.0.0.0/-8", "10.0.0.0/8x", "fd00::/y"})
      EXPECT_EQ(call("get-observation-point-active-hosts", R"({"point": )" + Id(*pa) + R"(, "filter": ")" + filter + "\"}"),
                "Error: invalid CIDR")
          << filter;

   auto loose = Insert(std::make_shared<ObservationPoint>(L"loose"));
   loose->setUserAccess(user, OBJECT_ACCESS_READ);
   // A point without an observer reads here as a missing capability, while the table queries call
   // it "not attached".
   EXPECT_EQ(call("get-observation-point-active-hosts", R"({"point": )" + Id(*loose) + "}"),
             "Error: Traffic analyzer backend does not support active host listing");
   // The failing listing is scripted only now, after SetUp has matched the hosts of this point.
   connector.setPointHosts("pb", "NONE");
   EXPECT_EQ(call("get-observation-point-active-hosts", R"({"point": )" + Id(*pb) + "}"),
             "Error: Cannot retrieve active host list from traffic analyzer backend");
}

TEST_F(TrafficTest, TheSkillIsOfferedInAChatAndOnlyReads)
{
   // Goes through the whole table, so a function added to the skill later is held to this too.
   for (const AssistantFunction &function : TrafficAnalysisFunctions())
      EXPECT_TRUE(function.safeForBackground) << function.name;
   // The skill is loaded first, and the function it brings is called next, this time through the
   // chat and not through its handler.
   Conversation talk = Converse(user,
                                {{"load-skill", R"({"name": "traffic-analysis"})"},
                                 {"get-observation-point-active-hosts", R"({"point": ")" + Id(*pa) + R"(", "filter": "10.0.0.6"})"}},
                                "Done");
   EXPECT_EQ(talk.answer, "Done");
   // Guards the index below: result 0 belongs to the loading of the skill, result 1 to the host
   // listing.
   ASSERT_EQ(talk.toolResults.size(), 2u);
   JsonDocument hosts = Parse(talk.toolResults[1]);
   EXPECT_EQ(Column(hosts.get(), "HOST_KEY"), (std::vector<std::string>{"db-key"})) << talk.toolResults[1];
}
