// The dashboard data source over the loaded module: request bodies as the
// tool's data source sends them (numbers as strings, booleans, nulls)
// replayed against the answers it is known to take, on the alarm sites with
// DCIs holding values, a stored summary table and a stored object query.
#include "alarm-api-fixture.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-summary-table.h>
#include <ovcore-script-objects-query-store.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>

#include <ovcp-fields.h>
#include <ovcp.h>

#include <algorithm>
#include <map>

namespace
{
// One request and the answer it must get. path, body and golden go through Filled() before use, so
// their ${...} marks must name keys that values holds by the time ReplayAll() runs.
struct Replay
{
   const char *name;
   const char *method;
   const char *path;
   // As recorded from the data source; "" sends no body.
   const char *body;
   int status;
   // The answer with ${...} for what the fixture made; "" for no body.
   const char *golden;
};

// Times change from run to run: every ISO 8601 text becomes "<time>". The
// rows of a table panel have no order the dashboard relies on, so arrays
// of objects are compared sorted.
json_t *Normalised(json_t *value)
{
   if (json_is_string(value))
   {
      // The length is tested first, so that indexes 4 and 10 exist. "2026-01-01T00:00:00Z" has
      // exactly 20 characters, with '-' at 4 and 'T' at 10. The "<time>" in a golden answer is
      // shorter and passes unchanged, so both sides end up the same.
      std::string text = json_string_value(value);
      bool isTime = (text.size() >= 20) && (text[4] == '-') && (text[10] == 'T');
      // Each branch returns a reference that the caller must release: a new string here, or the
      // same value with its count raised.
      return isTime ? json_string("<time>") : json_incref(value);
   }
   if (json_is_object(value))
   {
      // The copy leaves the reply itself untouched. json_object_set_new takes over the reference
      // that the recursive call returns, so nothing is released here.
      json_t *copy = json_object();
      const char *key;
      json_t *member;
      json_object_foreach(value, key, member)
         json_object_set_new(copy, key, Normalised(member));
      return copy;
   }
   if (json_is_array(value))
   {
      // Elements are sorted by their text, whatever their type. They are normalised first, so that
      // a time which differs between runs cannot change the order. Equal rows are all kept, so a
      // row that is missing or comes twice still shows as a difference.
      std::vector<std::string> texts;
      size_t index;
      json_t *element;
      json_array_foreach(value, index, element)
      {
         json_t *normal = Normalised(element);
         // Sorted keys give equal objects equal texts whatever the order of their members.
         // JSON_ENCODE_ANY is needed because an element may be a bare string or number, which
         // Jansson otherwise refuses to dump.
         char *text = json_dumps(normal, JSON_SORT_KEYS | JSON_COMPACT | JSON_ENCODE_ANY);
         texts.push_back(text);
         free(text);
         json_decref(normal);
      }
      std::sort(texts.begin(), texts.end());
      json_t *copy = json_array();
      for (const std::string &text : texts)
         json_array_append_new(copy, json_loads(text.c_str(), JSON_DECODE_ANY, nullptr));
      return copy;
   }
   // Numbers, booleans and null are compared as they are. A null pointer passes through too, and
   // Dump() turns it into an empty text.
   return json_incref(value);
}

// Gives two answers the same text when they differ only in times, member order or array order,
// which lets ReplayAll() compare them as strings.
std::string Dump(json_t *value)
{
   json_t *normal = Normalised(value);
   char *text = json_dumps(normal, JSON_SORT_KEYS | JSON_COMPACT | JSON_ENCODE_ANY);
   std::string result = (text != nullptr) ? text : "";
   free(text);
   json_decref(normal);
   return result;
}
} // namespace

// Users are assigned for each test, while the hidden node, the items, the summary table and the
// query are made once and shared by all tests of the class. A test must therefore not change or
// delete them.
class DataSourceTest : public AlarmApiTest
{
 protected:
   void SetUp() override
   {
      AlarmSites &s = sites();
      viewer = SiteUser(OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_ALARMS, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
      // Holds the system right to see all alarms but is given no right on an object here, so its
      // 403 answers come from the check on the root object.
      stranger = NewUser(SYSTEM_ACCESS_VIEW_ALL_ALARMS);
      resolver = SiteUser(UPDATE, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
      // Static, because the lists of summary tables and queries are expected to hold exactly one
      // entry each. Making them again in each SetUp would add a second one.
      static std::shared_ptr<Node> hidden;
      static uint32_t tableId = 0, queryId = 0;
      if (hidden == nullptr)
      {
         s.node1->setAlias(L"core");
         // One alias with text and one of blanks only: the first node is shown as "alarm-node-1
         // (core)", the second as plain "alarm-node-2".
         s.node2->setAlias(L"  ");
         // Linked below the same site as the two readable nodes and given a value of its own, so
         // that a listing which skipped the access check would show an extra row, such as one with
         // 99.
         hidden = insert(std::make_shared<Node>(L"hidden-node", InetAddress::parse("10.78.0.7"), 0));
         EXPECT_TRUE(NetObj::linkObjects(s.site, hidden));
         AddItem(s.node1, 91001, L"42");
         AddItem(s.node2, 91002, L"7");
         AddItem(hidden, 91003, L"99");
         // Table id 0 asks for a new table, whose id is written to tableId. The column text joins
         // heading and metric with "^#^": the metric is the one AddItem() gives its items, and
         // "CPU" is the member name in the expected rows.
         EXPECT_EQ(ModifySummaryTable(0, L"Reports", L"Load", nullptr, 0, L"CPU^#^System.CPU.Usage", nullptr, nullptr, &tableId),
                   static_cast<uint32_t>(RCC_SUCCESS));
         // The global variables become the columns of the answer, here label and peek, while o
         // stays inside the script. The class test at the end keeps the site itself out of the
         // rows. "none" tells that FindObject gave the script no object.
         queryId = StoreQuery(L"nodes with a peek", L"global label = $object->name; o = FindObject($INPUT[\"peek\"]); "
                                                    L"global peek = (o != null) ? o->name : \"none\"; return classof($object) == \"Node\";");
      }
      // An explicit entry without rights on the node, which would otherwise be readable through
      // the site. It stands outside the block above because viewer is assigned anew in each SetUp.
      hidden->setUserAccess(viewer.id, 0);
      // Its alias is not blank.
      values = {{"displayName1", "alarm-node-1 (core)"},
                {"site", std::to_string(s.site->getId())},
                {"otherSite", std::to_string(s.otherSite->getId())},
                {"node1", std::to_string(s.node1->getId())},
                {"node2", std::to_string(s.node2->getId())},
                {"otherNode", std::to_string(s.otherNode->getId())},
                {"hidden", std::to_string(hidden->getId())},
                {"status1", std::to_string(s.node1->getStatus())},
                {"status2", std::to_string(s.node2->getStatus())},
                {"statusOther", std::to_string(s.otherNode->getStatus())},
                {"table", std::to_string(tableId)},
                {"query", std::to_string(queryId)}};
   }

   // The caller chooses the id, so a golden answer can name it outright, as with 91001. The value
   // is handed straight to the item, which gives it a last value without any polling.
   static void AddItem(const std::shared_ptr<Node> &node, uint32_t id, const wchar_t *value)
   {
      auto item = new DCItem(id, L"System.CPU.Usage", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, node, L"CPU usage");
      EXPECT_TRUE(node->addDCObject(item, false, false));
      bool updateStatus;
      item->processNewValue(Timestamp::now(), value, &updateStatus, false);
   }

   // Stores the query through the same message a client would send: query id 0 asks for a new one,
   // whose id is returned. No parameters are declared, yet the script can still read $INPUT, which
   // the request's inputFields fill.
   static uint32_t StoreQuery(const wchar_t *name, const wchar_t *source)
   {
      OVCPMessage request;
      request.setField(VID_QUERY_ID, static_cast<uint32_t>(0));
      request.setField(VID_NAME, name);
      request.setField(VID_DESCRIPTION, L"");
      request.setField(VID_SCRIPT_CODE, source);
      request.setField(VID_NUM_PARAMETERS, static_cast<int32_t>(0));
      uint32_t id = 0;
      EXPECT_EQ(ModifyObjectQuery(request, &id), static_cast<uint32_t>(RCC_SUCCESS));
      return id;
   }

   // Replaces each mark that has a key in values and leaves unknown ones as they stand. The
   // closing brace is part of the mark, so "${site}" cannot match the start of a longer name.
   // Values go in without quotes or escaping, so the template decides whether an id becomes a
   // number or a text.
   std::string Filled(std::string text) const
   {
      for (const auto &[key, value] : values)
      {
         std::string mark = "${" + key + "}";
         // The search starts again from the beginning after each replacement, so a value must
         // never contain its own mark or the loop would not end.
         for (size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, mark.size(), value);
      }
      return text;
   }

   // A wrong status or body is recorded and the next replay still runs. A golden answer that does
   // not parse ends this call, but not the test that made it.
   void ReplayAll(const ApiUser &user, const std::vector<Replay> &replays)
   {
      for (const Replay &r : replays)
      {
         ApiReply reply = Request(user, r.method, Filled(r.path), Filled(r.body));
         EXPECT_EQ(reply.status, r.status) << r.name << ": " << reply.body;
         // An empty golden means that the reply must have no body at all. It is handled before
         // parsing, as an empty text is not JSON.
         if (*r.golden == 0)
         {
            EXPECT_EQ(reply.body, "") << r.name;
            continue;
         }
         JsonDocument golden(json_loads(Filled(r.golden).c_str(), JSON_DECODE_ANY, nullptr));
         ASSERT_NE(golden, nullptr) << r.name << ": golden answer is no JSON";
         // The message shows the body as received, since the compared texts have lost their times
         // and original order.
         EXPECT_EQ(Dump(reply.json.get()), Dump(golden.get())) << r.name << ": " << reply.body;
      }
   }

   ApiUser viewer, stranger, resolver;
   std::map<std::string, std::string> values;
};

// Three alarms are raised but only two may appear, because the third belongs to the hidden node.
TEST_F(DataSourceTest, AlarmPanelsShowTheAlarmsTheUserMaySee)
{
   AlarmSites &s = sites();
   uint32_t outstanding = Raise(s.node1->getId(), {}, L"fan stopped");
   uint32_t resolved = Raise(s.node2->getId(), {}, L"disk full");
   Raise(std::stoul(values["hidden"]), {}, L"not yours");
   // Resolved by another user than the viewer, so that "Ack/Resolve by" must show who resolved the
   // alarm and not who asks.
   ASSERT_EQ(Request(resolver, "POST", AlarmPath(resolved, "/resolve")).status, 204);
   wchar_t resolverName[64];
   char name[256];
   // The name comes back as wide characters, while the golden texts are narrow.
   snprintf(name, sizeof(name), "%ls", ResolveUserId(resolver.id, resolverName, true));
   // These ids exist only after the alarms are raised, so the marks are added here, before the
   // replays. Left unfilled, "Id":${outstanding} would make the golden answer invalid JSON.
   values["outstanding"] = std::to_string(outstanding);
   values["resolved"] = std::to_string(resolved);
   values["resolver"] = name;

   const char *siteRows = R"([
      {"Id":${outstanding},"Severity":"Major","State":"Outstanding","Source":"${displayName1}","Message":"fan stopped","Count":1,
       "Ack/Resolve by":"","Created":"<time>","Last Change":"<time>"},
      {"Id":${resolved},"Severity":"Major","State":"Resolved","Source":"alarm-node-2","Message":"disk full","Count":1,
       "Ack/Resolve by":"${resolver}","Created":"<time>","Last Change":"<time>"}])";
   // An omitted root, "0" and false all mean every alarm the user may see, whereas a request
   // without a body is refused. 4000000000 still fits an unsigned 32-bit id, so it is an unknown
   // object and not an overflow.
   ReplayAll(viewer, {
      {"all alarms, root omitted", "POST", "/v1/grafana/infinity/alarms", R"({})", 200, siteRows},
      {"all alarms, root 0", "POST", "/v1/grafana/infinity/alarms", R"({"rootObjectId":"0"})", 200, siteRows},
      {"all alarms, root false", "POST", "/v1/grafana/infinity/alarms", R"({"rootObjectId":false})", 200, siteRows},
      {"one node, root as text", "POST", "/v1/grafana/infinity/alarms", R"({"rootObjectId":"${node1}"})", 200,
       R"([{"Id":${outstanding},"Severity":"Major","State":"Outstanding","Source":"${displayName1}","Message":"fan stopped",
            "Count":1,"Ack/Resolve by":"","Created":"<time>","Last Change":"<time>"}])"},
      {"unknown root", "POST", "/v1/grafana/infinity/alarms", R"({"rootObjectId":4000000000})", 404, ""},
      {"empty request", "POST", "/v1/grafana/infinity/alarms", "", 400, ""},
   });
   ReplayAll(stranger, {{"root the user may not view", "POST", "/v1/grafana/infinity/alarms", R"({"rootObjectId":${site}})", 403, ""}});
}

// The hidden node must be missing from each list, and asking for its items directly gives 403.
TEST_F(DataSourceTest, ObjectStatusAndChoiceListsHoldOnlyReadableObjects)
{
   // Unlike the alarm panel, the status panel needs a root: null gives 400 with a reason. The
   // filter picks the kind of object, containers for "summary" and nodes for "dci", and an unknown
   // filter gives both kinds. Object 0 is refused with 400 as no valid id, before the question of
   // whether it exists.
   ReplayAll(viewer, {
      {"status below the site", "POST", "/v1/grafana/objects-status", R"({"rootObjectId":"${site}"})", 200,
       R"([{"Name":"${displayName1}","Status":${status1}},{"Name":"alarm-node-2","Status":${status2}}])"},
      {"status without root", "POST", "/v1/grafana/objects-status", R"({"rootObjectId":null})", 400, R"({"reason":"Invalid root object ID"})"},
      {"status of an unknown root", "POST", "/v1/grafana/objects-status", R"({"rootObjectId":4000000000})", 404, ""},
      {"status, empty request", "POST", "/v1/grafana/objects-status", "", 400, ""},
      {"containers for summary tables", "GET", "/v1/grafana/object-list?filter=summary", "", 200,
       R"({"objects":[{"name":"alarm-site","id":${site}},{"name":"other-site","id":${otherSite}}]})"},
      {"targets for DCIs", "GET", "/v1/grafana/object-list?filter=dci", "", 200,
       R"({"objects":[{"name":"${displayName1}","id":${node1}},{"name":"alarm-node-2","id":${node2}},
                      {"name":"other-node","id":${otherNode}}]})"},
      {"unknown filter lists all", "GET", "/v1/grafana/object-list?filter=everything", "", 200,
       R"({"objects":[{"name":"alarm-site","id":${site}},{"name":"other-site","id":${otherSite}},
                      {"name":"${displayName1}","id":${node1}},{"name":"alarm-node-2","id":${node2}},
                      {"name":"other-node","id":${otherNode}}]})"},
      {"DCIs of a node", "GET", "/v1/grafana/objects/${node1}/dci-list", "", 200, R"({"objects":[{"name":"CPU usage","id":91001}]})"},
      {"DCIs of a container", "GET", "/v1/grafana/objects/${site}/dci-list", "", 400, R"({"reason":"Object is not data collection target"})"},
      {"DCIs of an unreadable node", "GET", "/v1/grafana/objects/${hidden}/dci-list", "", 403, ""},
      {"DCIs of no object", "GET", "/v1/grafana/objects/0/dci-list", "", 400, ""},
      {"summary tables", "GET", "/v1/grafana/summary-table-list", "", 200, R"({"objects":[{"id":${table},"name":"Load"}]})"},
      {"object queries", "GET", "/v1/grafana/query-list", "", 200, R"({"objects":[{"id":${query},"name":"nodes with a peek"}]})"},
   });
   ReplayAll(stranger, {{"status of a root the user may not view", "POST", "/v1/grafana/objects-status", R"({"rootObjectId":${site}})", 403, ""}});
}

TEST_F(DataSourceTest, SummaryTablesAndObjectQueriesRunForTheUser)
{
   // The core admits no one to a table it does not hold.
   values["accessDenied"] = std::to_string(RCC_ACCESS_DENIED);
   // Ids come both as texts and as numbers, and limit "0" does not cut the rows. Summary rows
   // carry the plain node name without the alias. The peek at the hidden node gives "none"
   // although the node exists, as the script finds only what the viewer may read.
   ReplayAll(viewer, {
      {"summary table", "POST", "/v1/grafana/infinity/summary-table", R"({"rootObjectId":"${site}","tableId":"${table}"})", 200,
       R"([{"Node":"alarm-node-1","CPU":"42"},{"Node":"alarm-node-2","CPU":"7"}])"},
      {"no table", "POST", "/v1/grafana/infinity/summary-table", R"({"rootObjectId":"${site}","tableId":null})", 400,
       R"({"reason":"Invalid summary table ID"})"},
      {"table 0", "POST", "/v1/grafana/infinity/summary-table", R"({"rootObjectId":"${site}","tableId":0})", 400,
       R"({"reason":"Invalid summary table ID"})"},
      {"no root", "POST", "/v1/grafana/infinity/summary-table", R"({"rootObjectId":0,"tableId":${table}})", 400,
       R"({"reason":"Invalid root object ID"})"},
      {"unknown table, refused as any table the user may not run", "POST", "/v1/grafana/infinity/summary-table", R"({"rootObjectId":${site},"tableId":4000000})", 403,
       R"({"reason":"Query error","errorCode":${accessDenied}})"},
      {"object query peeking at an unreadable node", "POST", "/v1/grafana/infinity/object-query",
       R"({"rootObjectId":"${site}","queryId":"${query}","limit":"0","inputFields":{"peek":"${hidden}"}})", 200,
       R"([{"label":"alarm-node-1","peek":"none"},{"label":"alarm-node-2","peek":"none"}])"},
      {"unknown object query", "POST", "/v1/grafana/infinity/object-query", R"({"rootObjectId":"${site}","queryId":"4000000"})", 400,
       R"({"reason":"Invalid object query ID"})"},
   });
}

// Both nodes match the query, so a single row shows that the limit took effect. Which node fills
// it is left open: only peek is checked, as it is the same in every row. It also shows the
// readable counterpart to the "none" of the hidden node.
TEST_F(DataSourceTest, AnObjectQueryStopsAtItsLimit)
{
   std::string body = Filled(R"({"rootObjectId":"${site}","queryId":${query},"limit":1,"inputFields":{"peek":"${node1}"}})");
   ApiReply reply = Post(viewer, "/v1/grafana/infinity/object-query", body);
   ASSERT_EQ(reply.status, 200) << reply.body;
   ASSERT_EQ(json_array_size(reply.json.get()), 1u) << reply.body;
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(reply.json.get(), 0), "peek")), "alarm-node-1");
}
