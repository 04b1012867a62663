// The observations of AI operators through the web API, over rows written
// to their table: the list narrowed by operator, object, review state and
// time, cut at its limit by rows the user may see, every column in its JSON
// form; refused filters; the review state changed under the observed
// object's rights, audited either way. And the text of the select in each
// dialect, whose filter values are always parameters.
#include "ai-operators.h"
#include "audit-rows.h"
#include "restapi-server-fixture.h"

#include <lookup-tree.h>

#include <ovcore-objects-access-rights.h>
#include <ovcore-security-system-rights.h>

#include <ovdb.h>

#include <string>
#include <vector>

namespace
{
// 2026-01-01 00:00:00 UTC.
constexpr int64_t T0 = 1767225600;
// None of the eight hand-written rows uses this instance, so filtering by it isolates the bulk
// rows.
constexpr uint32_t BULK_INSTANCE = 7;
// Must stay above the default limit of 100 that the list test expects; with 100 rows or fewer that
// test could not see the cut.
constexpr int BULK_ROWS = 105;

// One row as it is bound to the insert, in stored form and not in the form the API answers with.
// That allows values the API has to cope with, such as references that are not JSON.
struct ObservationRow
{
   int64_t id;
   int64_t timestamp;
   uint32_t instanceId;
   int severity;
   const char *title;
   const char *body; // null: NULL
   // 0 stands for an observation about no object; such rows are listed without any object access,
   // and their state is changed under a system right instead.
   uint32_t objectId;
   const char *references;
   // Stored code: "0" is answered as new, "1" as acknowledged, "2" as dismissed, and another value
   // such as "x" as unknown.
   const char *state;
};

// The rows are written once and shared by the tests of the suite. Only rows 7 and 8, both of
// instance 3, have their state changed, so no other test may rely on the state of these two; the
// present ones do not, and so can run in any order.
class AIObservationApiTest : public RestApiServerTest
{
 protected:
   static inline std::shared_ptr<Node> s_seen, s_hidden;
   static inline ApiUser s_reader, s_triager, s_manager;

   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      StartDBWriter();
      s_seen = Insert(std::make_shared<Node>(L"observed", InetAddress::parse("10.88.0.1"), 0));
      s_hidden = Insert(std::make_shared<Node>(L"hidden", InetAddress::parse("10.88.0.2"), 0));
      // The three users separate the rights: the reader may only look, the triager may also update
      // alarms on the observed node, and the manager holds the system right for AI operators but
      // only read access to the node. None is granted anything on s_hidden here.
      s_reader = NewUser(SYSTEM_ACCESS_VIEW_EVENT_LOG);
      s_triager = NewUser(SYSTEM_ACCESS_VIEW_EVENT_LOG);
      s_manager = NewUser(SYSTEM_ACCESS_VIEW_EVENT_LOG | SYSTEM_ACCESS_AI_OPERATORS);
      s_seen->setUserAccess(s_reader.id, OBJECT_ACCESS_READ);
      s_seen->setUserAccess(s_triager.id, OBJECT_ACCESS_READ | OBJECT_ACCESS_UPDATE_ALARMS);
      s_seen->setUserAccess(s_manager.id, OBJECT_ACCESS_READ);
      uint32_t seen = s_seen->getId(), hidden = s_hidden->getId();
      // Rows 3 and 5 are about the hidden node and sit among visible rows of instances 2 and 1.
      // Row 5 is the newest of instance 1, so with limit=1 the list must pass over it and still
      // answer row 2.
      std::vector<ObservationRow> rows = {
          {1, T0, 1, 2, "Disk filling", "90% used", 0, R"([{"type":"object","id":5}])", "0"},
          {2, T0 + 10, 1, 3, "Router's link flaps", nullptr, seen, "", "1"},
          {3, T0 + 20, 2, 1, "hidden one", "", hidden, "", "0"},
          {4, T0 + 30, 2, 1, "dismissed one", "", seen, "not json", "2"},
          {5, T0 + 40, 1, 1, "hidden two", "", hidden, "", "0"},
          {6, T0 + 50, 2, 0, "odd state", "", 0, "", "x"},
          {7, T0 + 60, 3, 1, "to triage", "", seen, "", "0"},
          {8, T0 + 70, 3, 1, "about nothing", "", 0, "", "0"},
      };
      // Gives ids 1000 to 1104 and times T0+100 to T0+204, so the bulk rows are newer than the
      // eight above both by id and by time.
      for (int i = 0; i < BULK_ROWS; i++)
         rows.push_back({1000 + i, T0 + 100 + i, BULK_INSTANCE, 0, "bulk", "", 0, "", "0"});
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      for (const ObservationRow &row : rows)
         ASSERT_TRUE(DBExecuteBound(
             hdb,
             L"INSERT INTO ai_operator_observations (id,observation_timestamp,instance_id,severity,title,body,object_id,refs,state) "
             L"VALUES (?,?,?,?,?,?,?,?,?)",
             [&](db_statement_t *statement)
             {
                DBBind(statement, 1, DB_SQLTYPE_BIGINT, row.id);
                // The time is narrowed to 32 bits for the integer column; the latest value, T0 +
                // 204 = 1767225804, is below the limit of 2147483647.
                DBBind(statement, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(row.timestamp));
                DBBind(statement, 3, DB_SQLTYPE_INTEGER, row.instanceId);
                DBBind(statement, 4, DB_SQLTYPE_INTEGER, static_cast<int32_t>(row.severity));
                // The cast is there because the bind takes a pointer to non-const. The texts are
                // string literals, which live as long as the program, so a static binding cannot
                // outlive them.
                DBBind(statement, 5, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, const_cast<char *>(row.title), DB_BIND_STATIC);
                DBBind(statement, 6, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>(row.body), DB_BIND_STATIC);
                // A null pointer is passed on for row 2, whose body is later expected as JSON
                // null; row 3 has an empty string instead.
                DBBind(statement, 7, DB_SQLTYPE_INTEGER, row.objectId);
                DBBind(statement, 8, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>(row.references), DB_BIND_STATIC);
                DBBind(statement, 9, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, const_cast<char *>(row.state), DB_BIND_STATIC);
             }))
             << row.id;
      DBConnectionPoolReleaseConnection(hdb);
   }
   static void TearDownTestSuite() { StopDBWriter(); }

   // Keeps the order of the reply, so comparing with a vector checks the sorting too. A reply that
   // is not an array has size 0 and gives an empty vector, so the status has to be checked
   // separately.
   static std::vector<int64_t> Ids(const ApiReply &reply)
   {
      std::vector<int64_t> ids;
      for (size_t i = 0; i < json_array_size(reply.json.get()); i++)
         ids.push_back(json_integer_value(json_object_get(json_array_get(reply.json.get(), i), "id")));
      return ids;
   }

   // The result is a borrowed reference into the reply and is valid only while the reply lives. It
   // is null when no entry has the id.
   static json_t *Find(const ApiReply &reply, int64_t id)
   {
      for (size_t i = 0; i < json_array_size(reply.json.get()); i++)
      {
         json_t *observation = json_array_get(reply.json.get(), i);
         if (json_integer_value(json_object_get(observation, "id")) == id)
            return observation;
      }
      return nullptr;
   }

   static std::string Dump(json_t *value)
   {
      char *text = json_dumps(value, JSON_COMPACT | JSON_ENCODE_ANY);
      std::string result = (text != nullptr) ? text : "<none>";
      free(text);
      return result;
   }

   // Takes the id as text so that malformed ones such as "7x" can be sent.
   static std::string StatePath(const std::string &id) { return "/v1/ai/observations/" + id + "/state"; }
};

TEST_F(AIObservationApiTest, FiltersNarrowTheListNewestFirstAndUnreadableObjectsNeverCount)
{
   // The node gets its id when it is inserted, so the object filters have to be put together at
   // run time.
   std::string seen = std::to_string(s_seen->getId());
   // The since cases pin the bound as inclusive: row 4 is at T0+30 and is kept by 00:00:30Z, but
   // dropped by T0+31, which leaves row 6 at T0+50. They also show that both ISO dates and plain
   // seconds are accepted.
   struct Case
   {
      std::string query;
      std::vector<int64_t> ids;
   } cases[] = {
       {"?instance=1", {2, 1}},
       {"?instance=1&limit=1", {2}},
       {"?instance=2", {6, 4}},
       {"?object=" + seen, {7, 4, 2}},
       {"?object=" + seen + "&state=acknowledged", {2}},
       {"?instance=1&state=new", {1}},
       {"?instance=2&state=dismissed", {4}},
       {"?instance=2&since=2026-01-01T00:00:30Z", {6, 4}},
       {"?instance=2&since=" + std::to_string(T0 + 31), {6}},
       {"?instance=1&object=" + seen + "&state=acknowledged&since=2026-01-01", {2}},
       {"?instance=99", {}},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Get(s_reader, "/v1/ai/observations" + c.query);
      // Has to stop the test on a failure: an error reply yields no ids and would otherwise pass
      // for the correct empty answer of instance 99.
      ASSERT_EQ(reply.status, 200) << c.query << " " << reply.body;
      EXPECT_EQ(Ids(reply), c.ids) << c.query;
   }

   ApiReply bulk = Get(s_reader, "/v1/ai/observations?instance=" + std::to_string(BULK_INSTANCE));
   ASSERT_EQ(json_array_size(bulk.json.get()), 100u) << "the default limit";
   // The newest bulk row has id 1000 + 105 - 1 = 1104. It must come first, so the limit cuts off
   // the oldest rows and not the newest.
   EXPECT_EQ(Ids(bulk).front(), 1000 + BULK_ROWS - 1);
   // A limit of 0 means no limit: all 105 rows come back instead of 100.
   EXPECT_EQ(json_array_size(Get(s_reader, "/v1/ai/observations?limit=0&instance=" + std::to_string(BULK_INSTANCE)).json.get()),
             static_cast<size_t>(BULK_ROWS));
   // Without a limit the reader gets 105 bulk rows and 6 of the other 8, 111 in all.
   ApiReply all = Get(s_reader, "/v1/ai/observations?limit=0");
   EXPECT_EQ(json_array_size(all.json.get()), static_cast<size_t>(BULK_ROWS + 6)) << "all but the two hidden";
}

TEST_F(AIObservationApiTest, EachColumnHasItsJsonForm)
{
   // The limit has to be lifted here: rows 1 to 8 are older than the 105 bulk rows, so the default
   // 100 would not reach them.
   ApiReply reply = Get(s_reader, "/v1/ai/observations?limit=0");
   ASSERT_EQ(reply.status, 200);
   json_t *first = Find(reply, 1);
   ASSERT_NE(first, nullptr);
   // The whole object is compared as text, so an added, missing, renamed or moved member fails the
   // test. The references must come back as parsed JSON and not as a quoted string.
   EXPECT_EQ(Dump(first), R"({"id":1,"timestamp":"2026-01-01T00:00:00Z","instanceId":1,"severity":2,"title":"Disk filling",)"
                          R"("body":"90% used","objectId":0,"references":[{"type":"object","id":5}],"state":"new"})");
   json_t *second = Find(reply, 2);
   ASSERT_NE(second, nullptr);
   EXPECT_EQ(Dump(json_object_get(second, "title")), R"("Router's link flaps")");
   EXPECT_EQ(Dump(json_object_get(second, "body")), "null");
   EXPECT_EQ(Dump(json_object_get(second, "references")), "null") << "empty";
   EXPECT_EQ(Dump(json_object_get(second, "state")), R"("acknowledged")");
   EXPECT_EQ(Dump(json_object_get(Find(reply, 4), "references")), "null") << "not JSON";
   EXPECT_EQ(Dump(json_object_get(Find(reply, 4), "state")), R"("dismissed")");
   EXPECT_EQ(Dump(json_object_get(Find(reply, 6), "state")), R"("unknown")");
}

TEST_F(AIObservationApiTest, RefusedListRequests)
{
   // Holds the right to manage AI operators but not the one to view the event log, which shows
   // that the first does not open the list.
   ApiUser noLog = NewUser(SYSTEM_ACCESS_AI_OPERATORS);
   struct Case
   {
      const ApiUser *user;
      std::string query;
      int status;
      const char *reason;
   } cases[] = {
       {&noLog, "", 403, ""},
       {&s_reader, "?state=New", 400, R"(Invalid "state" parameter (must be "new", "acknowledged", or "dismissed"))"},
       {&s_reader, "?state=", 400, R"(Invalid "state" parameter (must be "new", "acknowledged", or "dismissed"))"},
       {&s_reader, "?since=yesterday", 400, R"(Invalid "since" parameter)"},
       {&s_reader, "?since=0", 400, R"(Invalid "since" parameter)"},
       {&s_reader, "?state=bad&since=bad", 400, R"(Invalid "state" parameter (must be "new", "acknowledged", or "dismissed"))"},
       {&s_reader, "?object=99999999", 404, "Object not found"},
       {&s_reader, "?object=" + std::to_string(s_hidden->getId()), 403, ""},
   };
   // The cases fix some fine points: an empty state is refused and not taken as no filter, since=0
   // is refused, and state is checked before since. An object that does not exist answers 404, an
   // existing but unreadable one 403 without a reason.
   for (const Case &c : cases)
   {
      ApiReply reply = Get(*c.user, "/v1/ai/observations" + c.query);
      EXPECT_EQ(reply.status, c.status) << c.query;
      EXPECT_EQ(Reason(reply), c.reason) << c.query;
   }
}

TEST_F(AIObservationApiTest, TheReviewStateChangesUnderTheObservedObjectsRights)
{
   std::string seen = std::to_string(s_seen->getId());
   int32_t mark = GetLastAuditRecordId();
   // The reader sees observation 7 but lacks the right to update alarms on its node, so reading
   // alone must not allow a change. The refusal is recorded under OBJECTS with the node's id.
   EXPECT_EQ(Request(s_reader, "PUT", StatePath("7"), R"({"state":"acknowledged"})").status, 403);
   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_EQ(rows[0].message, L"Access denied on changing state of AI operator observation [7]");
   EXPECT_FALSE(rows[0].success);
   EXPECT_EQ(rows[0].subsystem, L"OBJECTS");
   EXPECT_EQ(rows[0].objectId, s_seen->getId());

   mark = GetLastAuditRecordId();
   // The triager has no system right for AI operators; the access to the node is enough here.
   EXPECT_EQ(Request(s_triager, "PUT", StatePath("7"), R"({"state":"acknowledged"})").status, 204);
   rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_EQ(rows[0].message, L"AI operator observation [7] state changed to acknowledged");
   EXPECT_TRUE(rows[0].success);
   EXPECT_EQ(rows[0].objectId, s_seen->getId());
   // Row 8 belongs to the same instance and is still new at this point, so only 7 may be listed.
   EXPECT_EQ(Ids(Get(s_reader, "/v1/ai/observations?instance=3&state=acknowledged")), (std::vector<int64_t>{7}));

   // About no object, the right to manage AI operators decides.
   EXPECT_EQ(Request(s_triager, "PUT", StatePath("8"), R"({"state":"dismissed"})").status, 403);
   // The same request that was refused to the triager succeeds for the manager, and the list after
   // it confirms the stored state.
   EXPECT_EQ(Request(s_manager, "PUT", StatePath("8"), R"({"state":"dismissed"})").status, 204);
   EXPECT_EQ(Ids(Get(s_reader, "/v1/ai/observations?instance=3&state=dismissed")), (std::vector<int64_t>{8}));
}

TEST_F(AIObservationApiTest, RefusedStateChanges)
{
   struct Case
   {
      std::string id;
      std::string body;
      int status;
      const char *reason;
   } cases[] = {
       {"7", "", 400, "Request body is required"},
       {"7", R"({"state":"New"})", 400, R"(Invalid or missing "state" field (must be "new", "acknowledged", or "dismissed"))"},
       {"7", R"({"state":1})", 400, R"(Invalid or missing "state" field (must be "new", "acknowledged", or "dismissed"))"},
       {"abc", R"({"state":"new"})", 400, "Invalid observation ID"},
       {"0", R"({"state":"new"})", 400, "Invalid observation ID"},
       {"7x", R"({"state":"new"})", 400, "Invalid observation ID"},
       {"99999", R"({"state":"new"})", 404, "Observation not found"},
   };
   // No case gets as far as changing a row. An id must be a positive number in full, so "0", "abc"
   // and "7x" get 400, while 99999 is well formed but unknown and gets 404.
   for (const Case &c : cases)
   {
      ApiReply reply = Request(s_manager, "PUT", StatePath(c.id), c.body);
      EXPECT_EQ(reply.status, c.status) << c.id << " " << c.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.id << " " << c.body;
   }
}

// Needs neither server nor database, since only the text of the query is compared. That way
// dialects the other tests do not run on can be covered as well.
TEST(AIObservationQueryText, EachFilterAddsItsConditionWithAParameterInEveryDialect)
{
   // The constant condition 1=1 lets each filter be added as " AND ...", whichever of them comes
   // first or is missing.
   const std::wstring columns = L",instance_id,severity,title,body,object_id,refs,state FROM ai_operator_observations WHERE 1=1";
   AIObservationFilter none;
   AIObservationFilter every;
   // The values are easy to spot: if 4242 or 5151 were written into the text in place of a
   // question mark, the comparison would fail.
   every.instanceId = 4242;
   every.objectId = 5151;
   every.state = '2';
   every.since = T0;
   AIObservationFilter sinceOnly;
   sinceOnly.since = T0;
   // In the TSDB dialect the time column is converted to seconds when selected and the since
   // parameter is converted with to_timestamp; in the other two, column and parameter are used as
   // plain numbers.
   struct Case
   {
      int syntax;
      AIObservationFilter filter;
      std::wstring query;
   } cases[] = {
       {DB_SYNTAX_SQLITE, none, L"SELECT id,observation_timestamp" + columns + L" ORDER BY id DESC"},
       {DB_SYNTAX_PGSQL, every,
        L"SELECT id,observation_timestamp" + columns +
            L" AND instance_id=? AND object_id=? AND state=? AND observation_timestamp>=? ORDER BY id DESC"},
       {DB_SYNTAX_TSDB, none, L"SELECT id,date_part('epoch',observation_timestamp)::int" + columns + L" ORDER BY id DESC"},
       {DB_SYNTAX_TSDB, sinceOnly,
        L"SELECT id,date_part('epoch',observation_timestamp)::int" + columns +
            L" AND observation_timestamp>=to_timestamp(?) ORDER BY id DESC"},
       {DB_SYNTAX_TSDB, every,
        L"SELECT id,date_part('epoch',observation_timestamp)::int" + columns +
            L" AND instance_id=? AND object_id=? AND state=? AND observation_timestamp>=to_timestamp(?) ORDER BY id DESC"},
   };
   // None of the expected texts has a LIMIT clause, in keeping with the list test, where rows the
   // user may not see do not count towards the limit.
   for (const Case &c : cases)
      EXPECT_EQ(std::wstring(AIObservationQuery(c.syntax, c.filter).cstr()), c.query);
}
} // namespace
