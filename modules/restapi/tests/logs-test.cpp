// Log parsers and logs from web clients: parser definitions read and
// replaced, log definitions listed by the caller's rights, and queries of
// five audit log rows this test writes (negative record identifiers, which
// the server's own audit writer never reaches) through filters, paging,
// the SQL text and single records, with the objects and users they name.
#include "audited-api-fixture.h"

#include <core-db-environment.h>

#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-insert.h>
#include <ovcore-security-system-rights.h>

#include <set>
#include <string>
#include <vector>

namespace
{
std::string Text(json_t *json, const char *member)
{
   const char *text = json_string_value(json_object_get(json, member));
   return (text != nullptr) ? text : "<none>";
}

// Keeps the order of the reply, so comparing with an expected list checks the sorting as well as
// the selection. A reply without "records" gives an empty list.
std::vector<json_int_t> RecordIds(json_t *answer)
{
   std::vector<json_int_t> ids;
   size_t index;
   json_t *record;
   json_array_foreach(json_object_get(answer, "records"), index, record)
       ids.push_back(json_integer_value(json_object_get(record, "record_id")));
   return ids;
}

// Returns a sorted set, so a comparison does not depend on the order in which the server wrote the
// members.
std::set<std::string> Keys(json_t *object)
{
   std::set<std::string> keys;
   const char *key;
   json_t *value;
   json_object_foreach(object, key, value) keys.insert(key);
   return keys;
}

// The test's rows, kept apart from any other by a range on the record id.
std::string SeededQuery(const std::string &filters, const std::string &paging = "")
{
   // The filters are spliced in behind the range and the paging behind "orderBy", so a non-empty
   // argument has to begin with its own comma, as in ,"limit":2. The range includes both ends, and
   // the ascending order puts record -5 first and -1 last, which the paging cases and the lookup
   // by index rely on.
   std::string query = R"({"filters":[{"column":"record_id","type":"range","from":-5,"to":-1})" + filters +
                       R"(],"orderBy":[{"column":"record_id","descending":false}])";
   return query + paging + "}";
}
} // namespace

class LogApiTest : public AuditedApiTest
{
 protected:
   // An identifier given to no user by this test. Row -4 carries it, so that a page has a user
   // whose name cannot be resolved. It fits a signed 32-bit column unchanged.
   static constexpr uint32_t UNKNOWN_USER = 0x3FFFFFF0;

   // The shared values live in function statics: they are made at first use, filled by
   // SetUpTestSuite and then seen by the tests of this suite through the returned reference.
   static ApiUser &reader()
   {
      static ApiUser user;
      return user;
   }
   static uint32_t &namedUser()
   {
      static uint32_t id = 0;
      return id;
   }
   static std::shared_ptr<Node> &readableNode()
   {
      static std::shared_ptr<Node> node;
      return node;
   }
   static std::shared_ptr<Node> &hiddenNode()
   {
      static std::shared_ptr<Node> node;
      return node;
   }

   static void SetUpTestSuite()
   {
      AuditedApiTest::SetUpTestSuite();
      // The suite setup can run more than once in a process, for example under --gtest_repeat, and
      // a second pass would insert the same record identifiers again. The base setup stays ahead
      // of this check and so runs every time.
      static bool seeded = false;
      if (seeded)
         return;
      seeded = true;
      reader() = NewUser(SYSTEM_ACCESS_VIEW_AUDIT_LOG);
      ASSERT_EQ(CreateNewUser(L"log-named-user", false, &namedUser()), RCC_SUCCESS);
      readableNode() = std::make_shared<Node>(L"log-readable-node", InetAddress::parse("10.79.0.1"), 0);
      // The hidden node differs from the readable one in its missing access right. Its absence
      // from "resolvedValues" therefore shows the rights check at work, not an unknown object.
      hiddenNode() = std::make_shared<Node>(L"log-hidden-node", InetAddress::parse("10.79.0.2"), 0);
      for (const auto &node : {readableNode(), hiddenNode()})
         NetObjInsert(node, true, false);
      // The right to view the audit log does not by itself let the reader see objects, so read
      // access to this node is granted separately.
      readableNode()->setUserAccess(reader().id, OBJECT_ACCESS_READ);

      // The rows are built for the cases below. -1 holds a quote and -2 a percent sign. -3 and -4
      // differ where "_" matches one character, so the pattern a_b finds both. The users are a
      // named one, -1, one without a name and 0; the objects are the readable node, the hidden
      // node and 0.
      struct
      {
         int recordId;
         const char *message;
         // 64 bits wide so that the list can hold both unsigned user identifiers and -1 without a
         // narrowing conversion.
         int64_t userId;
         uint32_t objectId;
      } rows[] = {{-1, "it's down", namedUser(), readableNode()->getId()},
                  {-2, "100% load", namedUser(), hiddenNode()->getId()},
                  {-3, "a_b", -1, 0},
                  {-4, "aXb", UNKNOWN_USER, readableNode()->getId()},
                  {-5, "plain", 0, 0}};
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      for (const auto &row : rows)
      {
         db_statement_t *statement = DBPrepare(hdb, L"INSERT INTO audit_log (record_id,timestamp,subsystem,success,user_id,workstation,"
                                                    L"session_id,object_id,message) VALUES (?,1700000000,'TEST',1,?,'127.0.0.1',0,?,?)");
         ASSERT_NE(statement, nullptr);
         DBBind(statement, 1, DB_SQLTYPE_INTEGER, row.recordId);
         // The column is bound as a signed 32-bit integer, so -1 is stored as -1. Read as an
         // unsigned user identifier it becomes 4294967295, which the page test expects to be left
         // out.
         DBBind(statement, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(row.userId));
         DBBind(statement, 3, DB_SQLTYPE_INTEGER, row.objectId);
         // The String is a temporary that is gone at the end of this line, before DBExecute runs,
         // so the binding has to be transient and keep its own copy.
         DBBind(statement, 4, DB_SQLTYPE_VARCHAR, String(row.message).cstr(), DB_BIND_TRANSIENT);
         EXPECT_TRUE(DBExecute(statement));
         DBFreeStatement(statement);
      }
      DBConnectionPoolReleaseConnection(hdb);
   }

   // Sends the body as it stands, even an empty one, and as the reader, who holds the audit log
   // right. The route switches between the records and the SQL text for the same document.
   static ApiReply Query(const std::string &body, const char *route = "query")
   {
      return Post(reader(), std::string("/v1/logs/AuditLog/") + route, body);
   }
};

TEST_F(LogApiTest, AParserDefinitionIsReadAndReplacedOnlyByAWellFormedParserDocument)
{
   ApiUser admin = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   // Nothing in this test has written this parser, and an unset definition is still a 200 with
   // empty content, not a 404.
   ApiReply empty = Get(admin, "/v1/log-parsers/windows-event");
   ASSERT_EQ(empty.status, 200);
   EXPECT_EQ(Text(empty.json.get(), "type"), "windows-event");
   EXPECT_EQ(Text(empty.json.get(), "content"), "");

   const std::string parser = "<parser><rules><rule><match>x</match></rule></rules></parser>";
   // The mark is taken just before the request, so the rows read afterwards are those the update
   // wrote, and exactly one is expected.
   int32_t mark = GetLastAuditRecordId();
   // The parser text goes into the JSON string without escaping, which works because it holds no
   // quote or backslash. A new sample text has to keep to that.
   EXPECT_EQ(Request(admin, "PUT", "/v1/log-parsers/syslog", R"({"content":")" + parser + "\"}").status, 204);
   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_EQ(rows[0].subsystem, L"SYSCFG");
   EXPECT_EQ(rows[0].message, L"Log parser \"syslog\" updated via REST API");

   // The refusals come from different steps: the JSON body, the type of "content", the XML syntax
   // and then the root element. "<rules/>" is well-formed XML and fails just on its root, while an
   // array around a valid text is not a string. A missing body gives a 400 without a reason.
   struct
   {
      const char *name;
      std::string body;
      std::string reason;
   } refused[] = {{"wrong root", R"({"content":"<rules/>"})", "Parser document root element must be <parser>"},
                  {"malformed", R"({"content":"<parser><rules></parser>"})", "Malformed parser XML"},
                  {"no text", R"({"content":["<parser/>"]})", "Missing or invalid required field (content)"},
                  {"no content", R"({"text":"<parser/>"})", "Missing or invalid required field (content)"},
                  {"no body", "", ""}};
   for (const auto &r : refused)
   {
      ApiReply reply = Request(admin, "PUT", "/v1/log-parsers/syslog", r.body);
      EXPECT_EQ(reply.status, 400) << r.name;
      EXPECT_EQ(Reason(reply), r.reason) << r.name << ": " << reply.body;
   }
   // The loop aimed every refused text at the parser stored above, so reading it back shows that a
   // check failed before anything was written.
   EXPECT_EQ(Text(Get(admin, "/v1/log-parsers/syslog").json.get(), "content"), parser) << "a refused text leaves the parser as it was";

   // Empty content is accepted although it has no <parser> root: it clears the definition.
   EXPECT_EQ(Request(admin, "PUT", "/v1/log-parsers/syslog", R"({"content":""})").status, 204);
   EXPECT_EQ(Text(Get(admin, "/v1/log-parsers/syslog").json.get(), "content"), "");

   // This user does hold a system right, but not the one for server configuration, so both reading
   // and writing are refused.
   ApiUser plain = NewUser(SYSTEM_ACCESS_MANAGE_USERS);
   EXPECT_EQ(Get(plain, "/v1/log-parsers/syslog").status, 403);
   EXPECT_EQ(Request(plain, "PUT", "/v1/log-parsers/syslog", R"({"content":""})").status, 403);
   // Parser names are a fixed set and are compared by case: "Syslog" is as unknown as "snmp". Log
   // names in the next test are more lenient.
   EXPECT_EQ(Get(admin, "/v1/log-parsers/snmp").status, 404);
   EXPECT_EQ(Request(admin, "PUT", "/v1/log-parsers/Syslog", R"({"content":""})").status, 404);
}

TEST_F(LogApiTest, LogsAreListedAndDescribedForTheirRightsOnly)
{
   ApiReply listed = Get(reader(), "/v1/logs");
   ASSERT_EQ(listed.status, 200);
   std::set<std::string> names;
   size_t index;
   json_t *log;
   json_array_foreach(listed.json.get(), index, log) names.insert(Text(log, "name"));
   EXPECT_EQ(names.count("AuditLog"), 1u);
   EXPECT_EQ(names.count("MaintenanceJournal"), 1u) << "a log that needs no right";
   EXPECT_EQ(names.count("EventLog"), 0u) << "the event log needs another right";

   // A log is found by its name in another case and also by its table name, and both answers give
   // the proper name "AuditLog".
   for (const char *name : {"auditlog", "audit_log"})
   {
      ApiReply details = Get(reader(), std::string("/v1/logs/") + name);
      ASSERT_EQ(details.status, 200) << name;
      EXPECT_EQ(Text(details.json.get(), "name"), "AuditLog");
      EXPECT_EQ(Text(details.json.get(), "recordIdColumn"), "record_id");
      EXPECT_EQ(Text(details.json.get(), "objectIdColumn"), "object_id");
      json_t *first = json_array_get(json_object_get(details.json.get(), "columns"), 0);
      EXPECT_EQ(Text(first, "name"), "record_id");
      EXPECT_TRUE(json_is_true(json_object_get(first, "recordId")));
   }

   // This user may view another log. The record route is asked for -1, which exists, so the 403
   // comes from the missing right and not from a failed lookup.
   ApiUser events = NewUser(SYSTEM_ACCESS_VIEW_EVENT_LOG);
   for (const char *route : {"", "/records/-1"})
   {
      ApiReply denied = Get(events, std::string("/v1/logs/AuditLog") + route);
      EXPECT_EQ(denied.status, 403) << route;
      EXPECT_EQ(Reason(denied), "Access denied") << route;
   }
   for (const char *route : {"query", "query-sql"})
   {
      EXPECT_EQ(Post(events, std::string("/v1/logs/AuditLog/") + route, "{}").status, 403) << route;
      // The reader asks here, and the body is a valid empty object, so neither rights nor the
      // document can be the cause of the 404.
      ApiReply unknown = Post(reader(), std::string("/v1/logs/NoSuchLog/") + route, "{}");
      EXPECT_EQ(unknown.status, 404) << route;
      EXPECT_EQ(Reason(unknown), "Unknown log name") << route;
   }
}

// A value reaches the database bound: a quote is a character, and "%" and
// "_" are the patterns' own wildcards.
TEST_F(LogApiTest, FiltersSelectTheRecordsTheyDescribe)
{
   // Each filter is added to the range over the five rows, so the expected identifiers are what
   // both conditions leave, in ascending order. The spliced SQL text would select rows if it
   // became part of the statement; bound as a value it matches none. "negated" arrives as the
   // string "true" and still counts. The last set names no operation and combines with "and":
   // below -1 and above -3 leaves -2.
   struct
   {
      const char *name;
      std::string filter;
      std::vector<json_int_t> ids;
   } cases[] = {
       {"no more filters", "", {-5, -4, -3, -2, -1}},
       {"like with a quote", R"(,{"column":"message","type":"like","value":"it's%"})", {-1}},
       {"like with %", R"(,{"column":"message","type":"like","value":"100%"})", {-2}},
       {"like with _", R"(,{"column":"message","type":"like","value":"a_b"})", {-4, -3}},
       {"like spliced as SQL", R"(,{"column":"message","type":"like","value":"x' OR '1'='1"})", {}},
       {"negated like", R"(,{"column":"message","type":"like","value":"a_b","negated":"true"})", {-5, -2, -1}},
       {"equals", R"(,{"column":"user_id","type":"equals","value":0})", {-5}},
       {"type in capitals", R"(,{"column":"record_id","type":"RANGE","from":-2,"to":-1})", {-2, -1}},
       {"set of either",
        R"(,{"column":"record_id","type":"set","operation":"or","filters":[{"type":"equals","value":-1},{"type":"equals","value":-5}]})",
        {-5, -1}},
       {"set of both",
        R"(,{"column":"record_id","type":"set","filters":[{"type":"less","value":-1},{"type":"greater","value":-3}]})",
        {-2}},
   };
   for (const auto &c : cases)
   {
      ApiReply reply = Query(SeededQuery(c.filter));
      ASSERT_EQ(reply.status, 200) << c.name << ": " << reply.body;
      EXPECT_EQ(RecordIds(reply.json.get()), c.ids) << c.name;
      // "count" is the number of records in this reply, so it has to agree with the list.
      EXPECT_EQ(json_integer_value(json_object_get(reply.json.get(), "count")), static_cast<json_int_t>(c.ids.size())) << c.name;
   }

   // Written out because SeededQuery fixes the ascending order. The column name is in capitals and
   // "descending" is the number 1, and both have to be understood for -1 to come first.
   ApiReply descending =
       Query(R"({"filters":[{"column":"record_id","type":"range","from":-3,"to":-1}],"orderBy":[{"column":"RECORD_ID","descending":1}]})");
   ASSERT_EQ(descending.status, 200) << descending.body;
   EXPECT_EQ(RecordIds(descending.json.get()), (std::vector<json_int_t>{-1, -2, -3}));

   // One fault per document: an unknown column, a time that cannot be read, an unknown filter
   // type, a range without "to" and an unknown sort column. The SQL text route has to refuse them
   // with the same reason as the query itself.
   for (const std::string &invalid : {std::string(R"({"filters":[{"column":"no_such_column","type":"equals","value":1}]})"),
                                      std::string(R"({"filters":[{"column":"timestamp","type":"equals","value":"not a time"}]})"),
                                      std::string(R"({"filters":[{"column":"record_id","type":"between","value":1}]})"),
                                      std::string(R"({"filters":[{"column":"record_id","type":"range","from":1}]})"),
                                      std::string(R"({"orderBy":[{"column":"no_such_column"}]})")})
   {
      for (const char *route : {"query", "query-sql"})
      {
         ApiReply reply = Query(invalid, route);
         EXPECT_EQ(reply.status, 400) << route << " " << invalid;
         EXPECT_EQ(Reason(reply), "Invalid filter definition") << route << " " << invalid;
      }
   }
   ApiReply empty = Query("");
   EXPECT_EQ(empty.status, 400);
   EXPECT_TRUE(empty.body.empty());
}

TEST_F(LogApiTest, OffsetAndLimitArePagedWithinTheirBounds)
{
   // Paging values are read leniently: "0x4" is offset 4, which leaves the fifth row, -1, and true
   // is offset 1, which starts at -4. An offset past the end is a valid empty page. The limit runs
   // from 1 to 10000, and offset plus limit may reach 100000: 99000 + 1000 passes, 99001 + 1000
   // does not. The largest 64-bit offset has to be refused as well, although adding a limit to it
   // would overflow.
   struct
   {
      const char *paging;
      int status;
      std::vector<json_int_t> ids;
   } cases[] = {
       {R"(,"offset":0,"limit":2)", 200, {-5, -4}},
       {R"(,"offset":"0x4","limit":"10")", 200, {-1}},
       {R"(,"offset":5,"limit":1)", 200, {}},
       {R"(,"offset":true,"limit":1)", 200, {-4}},
       {R"(,"limit":10000)", 200, {-5, -4, -3, -2, -1}},
       {R"(,"offset":99000,"limit":1000)", 200, {}},
       {R"(,"offset":99001,"limit":1000)", 400, {}},
       {R"(,"limit":0)", 400, {}},
       {R"(,"limit":10001)", 400, {}},
       {R"(,"offset":-1)", 400, {}},
       {R"(,"offset":9223372036854775807)", 400, {}},
   };
   for (const auto &c : cases)
   {
      ApiReply reply = Query(SeededQuery("", c.paging));
      ASSERT_EQ(reply.status, c.status) << c.paging << ": " << reply.body;
      if (c.status != 200)
      {
         EXPECT_EQ(Reason(reply), "Invalid offset or limit") << c.paging;
         // A refused request has no records to compare.
         continue;
      }
      EXPECT_EQ(RecordIds(reply.json.get()), c.ids) << c.paging;
   }
   ApiReply sql = Query(SeededQuery(""), "query-sql");
   ASSERT_EQ(sql.status, 200);
   EXPECT_NE(Text(sql.json.get(), "query").find("LIMIT 1000"), std::string::npos) << "no limit reads 1000: " << sql.body;
   ApiReply paged = Query(SeededQuery("", R"(,"offset":20,"limit":5)"), "query-sql");
   // The statement asks for offset plus limit rows, 20 + 5 = 25, so the rows before the page are
   // read too.
   EXPECT_NE(Text(paged.json.get(), "query").find("LIMIT 25"), std::string::npos) << paged.body;
}

TEST_F(LogApiTest, ARecordPageResolvesTheObjectsTheCallerMayReadAndTheUsersWithNames)
{
   ApiReply reply = Query(SeededQuery(""));
   ASSERT_EQ(reply.status, 200) << reply.body;
   json_t *answer = reply.json.get();
   EXPECT_EQ(json_integer_value(json_object_get(answer, "offset")), 0);
   // Index 4 is the last of the five rows in ascending order, record -1.
   json_t *record = json_array_get(json_object_get(answer, "records"), 4);
   EXPECT_EQ(Text(record, "message"), "it's down");
   EXPECT_EQ(json_object_get(record, "old_value"), nullptr) << "detail columns stay out of a page";
   EXPECT_TRUE(json_is_array(json_object_get(answer, "columns")));

   json_t *resolved = json_object_get(answer, "resolvedValues");
   json_t *objects = json_object_get(resolved, "objects");
   EXPECT_EQ(Keys(objects), std::set<std::string>{std::to_string(readableNode()->getId())})
       << "object 0 and the node the caller may not read stay out";
   EXPECT_EQ(Text(json_object_get(objects, std::to_string(readableNode()->getId()).c_str()), "name"), "log-readable-node");
   json_t *users = json_object_get(resolved, "users");
   // User 0 comes from row -5 and has a name. The other two identifiers that stay out are the -1
   // of row -3, seen as unsigned, and UNKNOWN_USER of row -4.
   EXPECT_EQ(Keys(users), (std::set<std::string>{"0", std::to_string(namedUser())}))
       << "4294967295 and a user without name stay out: " << reply.body;
   // A user resolves straight to its name, while an object resolves to a JSON object with a "name"
   // member.
   EXPECT_EQ(Text(users, std::to_string(namedUser()).c_str()), "log-named-user");
}

TEST_F(LogApiTest, ARecordIsReadWithItsDetailsByItsDecimalId)
{
   ApiReply found = Get(reader(), "/v1/logs/AuditLog/records/-3");
   ASSERT_EQ(found.status, 200) << found.body;
   EXPECT_EQ(Text(found.json.get(), "message"), "a_b");
   // The seeded rows set no old value, so the test asks just that the member is present; a JSON
   // null is not a null pointer.
   EXPECT_TRUE(json_object_get(found.json.get(), "old_value") != nullptr) << "a record shows its detail columns";

   // A well-formed identifier without a row is a 404, unlike the malformed ones below.
   ApiReply missing = Get(reader(), "/v1/logs/AuditLog/records/-99");
   EXPECT_EQ(missing.status, 404);
   EXPECT_EQ(Reason(missing), "Record not found");
   // The identifier in the path is read strictly, unlike offset and limit: no hexadecimal, no
   // trailing letters, no value beyond 64 bits and no leading space, which is what %20 decodes to.
   for (const char *id : {"0x1F", "12abc", "99999999999999999999", "%20-3"})
   {
      ApiReply invalid = Get(reader(), std::string("/v1/logs/AuditLog/records/") + id);
      EXPECT_EQ(invalid.status, 400) << id;
      EXPECT_EQ(Reason(invalid), "Invalid record ID") << id;
   }
}

TEST_F(LogApiTest, TheQueryTextShowsWhereValuesAreBound)
{
   ApiReply reply = Query(SeededQuery(R"(,{"column":"message","type":"like","value":"it's%"})"), "query-sql");
   ASSERT_EQ(reply.status, 200) << reply.body;
   std::string sql = Text(reply.json.get(), "query");
   // The value must not show up in the text; the filter appears with a placeholder in its place.
   EXPECT_EQ(sql.find("it's"), std::string::npos) << sql;
   EXPECT_NE(sql.find("message LIKE ?"), std::string::npos) << sql;
   EXPECT_NE(sql.find("FROM audit_log"), std::string::npos) << sql;
   ApiReply empty = Query("", "query-sql");
   EXPECT_EQ(empty.status, 400);
   EXPECT_TRUE(empty.body.empty());
}
