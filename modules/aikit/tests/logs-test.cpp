// The log frame: the statement pieces of all seven database syntaxes as
// golden texts with their bound values, the pieces run on SQLite and
// PostgreSQL (and the TimescaleDB forms on PostgreSQL with timestamp
// columns), the restriction
// to readable event sources for users who may read none, one and 1001 of
// them, the catalogue of logs with a module's log, and the time, limit and
// object conventions with their refusals.
#include "aikit-fixture.h"
#include "aikit.h"
#include "event-log-rows.h"
#include "logs.h"
#include "registration.h"

#include <ovcore-ai-skills.h>
#include <ovcore-config-tools-logs.h>
#include <ovcore-kernel-modules.h>
#include <ovsrv-query-limit.h>

#include <ctime>
#include <set>

namespace
{
// A module's log that asks for either of two rights, with a MAC address
// and a millisecond time column.
const OVCORE_LOG MODULE_LOGS[] = {
    {L"ModuleTrafficLog",
     L"module_traffic_log",
     L"id",
     nullptr,
     UINT64_C(0x2000) | UINT64_C(0x20000000),
     nullptr,
     {{L"id", L"ID", 6, LC_RECORD_ID}, {L"mac", L"MAC", 19, 0}, {L"seen", nullptr, 21, LC_PRIMARY_TIMESTAMP}, {nullptr, nullptr, 0, 0}}},
    {nullptr, nullptr, nullptr, nullptr, 0, nullptr, {{nullptr, nullptr, 0, 0}}}};

// Holds the characters that need care in a pattern: the apostrophe, the backslash, the wildcards %
// and _, the escape character | itself, and [, which opens a character set on SQL Server.
const char LIKE_TEXT[] = "a'b\\c%d_e|f[g";

// Gives the tests short forms of the statement builders. The builders follow the global
// g_dbSyntax, which tests overwrite, so the fixture saves it after the base setup and puts it back
// before the base teardown, which then works with the syntax of the real database again.
class LogFrameTest : public AIKitTest
{
 protected:
   void SetUp() override
   {
      AIKitTest::SetUp();
      m_syntax = g_dbSyntax;
   }
   void TearDown() override
   {
      g_dbSyntax = m_syntax;
      AIKitTest::TearDown();
   }

   static std::wstring Pattern(const char *text, bool prefixOnly) { return LikePattern(text, prefixOnly).cstr(); }
   // The leading AND lets the piece be appended to the "WHERE 1=1" of Count as it stands.
   static LogStatement Range(int64_t start, int64_t end)
   {
      LogStatement range(L" AND ");
      AppendTimeRange(range, L"event_timestamp", start, end);
      return range;
   }
   static std::wstring Limited(int limit)
   {
      StringBuffer query(L"SELECT event_id FROM event_log ORDER BY event_id");
      ApplyQueryRowLimit(query, limit);
      return query.cstr();
   }
   static std::wstring Constraint(uint32_t userId)
   {
      StringBuffer query;
      AddObjectAccessConstraint(query, userId, L"event_source");
      return query.cstr();
   }
   // Runs the condition behind "WHERE 1=1", so it must be empty or begin with AND. A failed query
   // gives -1, which no expected count equals; a broken statement thus cannot pass for one that
   // found no rows.
   static int Count(const LogStatement &condition)
   {
      LogStatement query(L"SELECT count(*) FROM event_log WHERE 1=1");
      query.append(condition);
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      db_result_t *result = query.select(hdb, "LogFrameTest");
      int count = (result != nullptr) ? DBGetFieldInt32(result, 0, 0) : -1;
      DBFreeResult(result);
      DBConnectionPoolReleaseConnection(hdb);
      return count;
   }
   // For conditions whose values are already part of the text; nothing is bound, so the text must
   // hold no placeholder.
   static int Count(const std::wstring &where) { return Count(LogStatement(where.c_str())); }

 private:
   int m_syntax = 0;
};

// Compares texts and bound values without executing a statement, which is why all seven syntaxes
// can be checked whatever database the tests run on.
TEST_F(LogFrameTest, StatementPiecesOfEverySyntaxAreGoldenTexts)
{
   struct Case
   {
      int syntax;
      const wchar_t *limited;
      const wchar_t *like;
      const wchar_t *range;
      const wchar_t *from;
      const wchar_t *seconds;
      const wchar_t *wide;
   };
   const wchar_t *plain = L"?,?,?", *postgres = L"?,CAST(? AS BIGINT),CAST(? AS BIGINT)";
   // Each %, _ and | of the text gets a | in front, while the outer % signs stay bare as
   // wildcards. The [ is escaped for SQL Server alone, hence the separate pattern in that row.
   const wchar_t *plainLike = L"%a'b\\c|%d|_e||f[g%";
   const Case cases[] = {
       {DB_SYNTAX_MYSQL, L"SELECT event_id FROM event_log ORDER BY event_id LIMIT 20", plainLike, L"event_timestamp BETWEEN ? AND ?",
        L"event_timestamp >= 100", L"event_timestamp", plain},
       {DB_SYNTAX_PGSQL, L"SELECT event_id FROM event_log ORDER BY event_id LIMIT 20", plainLike, L"event_timestamp BETWEEN ? AND ?",
        L"event_timestamp >= 100", L"event_timestamp", postgres},
       {DB_SYNTAX_MSSQL, L"SELECT TOP 20 event_id FROM event_log ORDER BY event_id", L"%a'b\\c|%d|_e||f|[g%",
        L"event_timestamp BETWEEN ? AND ?", L"event_timestamp >= 100", L"event_timestamp", plain},
       {DB_SYNTAX_ORACLE, L"SELECT * FROM (SELECT event_id FROM event_log ORDER BY event_id) WHERE ROWNUM<=20", plainLike,
        L"event_timestamp BETWEEN ? AND ?", L"event_timestamp >= 100", L"event_timestamp", plain},
       {DB_SYNTAX_SQLITE, L"SELECT event_id FROM event_log ORDER BY event_id LIMIT 20", plainLike,
        L"event_timestamp BETWEEN ? AND ?", L"event_timestamp >= 100", L"event_timestamp", plain},
       {DB_SYNTAX_DB2, L"SELECT event_id FROM event_log ORDER BY event_id FETCH FIRST 20 ROWS ONLY", plainLike,
        L"event_timestamp BETWEEN ? AND ?", L"event_timestamp >= 100", L"event_timestamp", plain},
       {DB_SYNTAX_TSDB, L"SELECT event_id FROM event_log ORDER BY event_id LIMIT 20", plainLike,
        L"event_timestamp BETWEEN to_timestamp(?) AND to_timestamp(?)", L"event_timestamp >= to_timestamp(100)",
        L"date_part('epoch',event_timestamp)::int AS event_timestamp", postgres},
   };
   for (const Case &c : cases)
   {
      g_dbSyntax = c.syntax;
      EXPECT_EQ(Limited(20), c.limited) << c.syntax;
      EXPECT_EQ(Pattern(LIKE_TEXT, false), c.like) << c.syntax;
      // A prefix pattern is the same text without its first %, so the golden text is derived by
      // dropping that one character; the closing % stays.
      EXPECT_EQ(Pattern(LIKE_TEXT, true), std::wstring(c.like).replace(0, 1, L"")) << c.syntax << " prefix only";
      LogStatement range = Range(100, 4000);
      EXPECT_EQ(std::wstring(range.text()), std::wstring(L" AND ") + c.range) << c.syntax;
      EXPECT_EQ(range.values(), (std::vector<std::wstring>{L"100", L"4000"})) << c.syntax;
      LogStatement wide;
      // The values lie on both sides of the 32-bit limits: 2147483647 still fits and keeps a plain
      // placeholder, while 2147483648 and -2147483649 are each one step outside and get the BIGINT
      // cast in the two PostgreSQL syntaxes.
      wide.bindInteger(INT32_MAX).append(L",").bindInteger(INT64_C(2147483648)).append(L",").bindInteger(INT64_C(-2147483649));
      EXPECT_EQ(std::wstring(wide.text()), c.wide) << c.syntax;
      EXPECT_EQ(wide.values(), (std::vector<std::wstring>{L"2147483647", L"2147483648", L"-2147483649"})) << c.syntax;
      // Unlike the range, this condition carries its time in the text, so 100 shows up in the
      // golden text and not among bound values.
      EXPECT_EQ(std::wstring(TimeFromCondition(L"event_timestamp", 100).cstr()), c.from) << c.syntax;
      EXPECT_EQ(std::wstring(TimeColumnAsSeconds(L"event_timestamp").cstr()), c.seconds) << c.syntax;
   }
}

// The escaped characters match only themselves: a "%" of the text is no
// wildcard, and the apostrophe is a character of the bound pattern.
TEST_F(LogFrameTest, LikePatternsMatchTheirTextOnlyOnTheDatabase)
{
   // Two apostrophes in these literals are stored as one. Row 1 holds the searched text in other
   // letter case with characters around it; row 2 has Z in place of the % and row 3 has X in place
   // of the _. If either wildcard were left unescaped, its row would match too and the count would
   // exceed 1.
   AddEventLogRow(1, 1, 1000, 4, L"xxA''B\\c%d_e|f[gyy");
   AddEventLogRow(2, 1, 1000, 4, L"a''b\\cZd_e|f[g");
   AddEventLogRow(3, 1, 1000, 4, L"a''b\\c%dXe|f[g");
   LogStatement like(L" AND LOWER(event_message) LIKE LOWER(");
   like.bindLikePattern(LIKE_TEXT, false).append(L") ESCAPE '|'");
   EXPECT_EQ(Count(like), 1);
   LogStatement prefix(L" AND event_message LIKE ");
   // The pattern becomes a'% and finds rows 2 and 3, which begin with that text. Row 1 begins with
   // xx and would need a leading wildcard.
   prefix.bindLikePattern("a'", true).append(L" ESCAPE '|'");
   EXPECT_EQ(Count(prefix), 2);
   ClearTables({L"event_log"});
}

TEST_F(LogFrameTest, TimeConditionsSelectTheRangeOnTheDatabaseAndOnTimescale)
{
   AddEventLogRow(1, 1, 1000);
   AddEventLogRow(2, 1, 2000);
   AddEventLogRow(3, 1, 3000);
   // Both ends of the range count: 1000 and 2000 are in, 3000 is out. The open condition below
   // also includes its bound and finds 2000 and 3000.
   EXPECT_EQ(Count(Range(1000, 2000)), 2);
   EXPECT_EQ(Count(L" AND " + std::wstring(TimeFromCondition(L"event_timestamp", 2000).cstr())), 2);
   if (CurrentBackend() == Backend::PostgreSQL)
   {
      // With the column turned into a real timestamp, plain PostgreSQL can run the TimescaleDB
      // forms. The type and the syntax must change together, since to_timestamp(?) does not
      // compare with an integer column; both are turned back afterwards because other tests store
      // integer seconds in this table.
      ExecuteSQL(L"ALTER TABLE event_log ALTER COLUMN event_timestamp TYPE timestamptz USING to_timestamp(event_timestamp)");
      g_dbSyntax = DB_SYNTAX_TSDB;
      EXPECT_EQ(Count(Range(1000, 2000)), 2);
      EXPECT_EQ(Count(L" AND " + std::wstring(TimeFromCondition(L"event_timestamp", 2000).cstr())), 2);
      std::wstring seconds = L"SELECT " + std::wstring(TimeColumnAsSeconds(L"event_timestamp").cstr()) +
                             L" FROM event_log WHERE event_id=3";
      EXPECT_EQ(QueryValue(seconds.c_str()), L"3000");
      g_dbSyntax = DB_SYNTAX_PGSQL;
      ExecuteSQL(L"ALTER TABLE event_log ALTER COLUMN event_timestamp TYPE integer USING date_part('epoch',event_timestamp)::int");
   }
   ClearTables({L"event_log"});
}

TEST_F(LogFrameTest, TheAccessConstraintKeepsRowsOfReadableSourcesOnly)
{
   std::vector<std::shared_ptr<Node>> nodes;
   // The last node, number 2002, is readable by none of the users below. The others form sets of
   // zero, one, 1001 and 2002 readable nodes.
   for (int i = 0; i < 2003; i++)
      nodes.push_back(AddNode((L"src-" + std::to_wstring(i)).c_str()));
   uint32_t none = NewUser(), one = NewUser(), many = NewUser(), most = NewUser();
   nodes[5]->setUserAccess(one, OBJECT_ACCESS_READ);
   for (int i = 0; i < 1001; i++)
      nodes[i]->setUserAccess(many, OBJECT_ACCESS_READ);
   for (int i = 0; i < 2002; i++)
      nodes[i]->setUserAccess(most, OBJECT_ACCESS_READ);
   AddEventLogRow(1, nodes[5]->getId(), 1000);
   AddEventLogRow(2, nodes[1000]->getId(), 1000);
   AddEventLogRow(3, nodes[2002]->getId(), 1000);
   AddEventLogRow(4, CreateUniqueId(IDG_NETWORK_OBJECT), 1000); // of a node deleted while its events were kept

   // User 0 stands for no restriction, so the text is empty. A user who can read nothing must not
   // get an empty text as well, as that would open the whole table; 1=0 selects no row instead.
   EXPECT_EQ(Constraint(0), L"");
   EXPECT_EQ(Constraint(none), L" AND (1=0)");
   EXPECT_EQ(Constraint(one), L" AND (event_source IN (" + std::to_wstring(nodes[5]->getId()) + L"))");
   // The ids are split into lists of 999: nodes 0 to 998 fill the first and nodes 999 and 1000 go
   // into the second. The outer parentheses hold the OR chain together, since a preceding AND
   // binds tighter and would otherwise apply to the first list only.
   std::wstring manyIds = Constraint(many);
   EXPECT_EQ(manyIds.rfind(L" AND ((event_source IN (" + std::to_wstring(nodes[0]->getId()) + L",", 0), 0u) << manyIds.substr(0, 80);
   EXPECT_NE(manyIds.find(std::to_wstring(nodes[998]->getId()) + L") OR event_source IN (" + std::to_wstring(nodes[999]->getId()) + L","),
             std::wstring::npos);
   struct Case
   {
      uint32_t user;
      int rows;
   };
   // User "many" gets rows 1 and 2, the second of them through the second id list. User "most"
   // also gets 2: node 2002 is not readable, and row 4 belongs to no existing node. A constraint
   // that merely excluded node 2002 would let row 4 in and give 3.
   for (const Case &c : {Case{0, 4}, Case{none, 0}, Case{one, 1}, Case{many, 2}, Case{most, 2}})
      EXPECT_EQ(Count(Constraint(c.user)), c.rows) << c.user;
   EXPECT_EQ(Count(L" AND event_id=2" + Constraint(many)), 1) << "the chain is one term";
   ClearTables({L"event_log"});
}

TEST_F(LogFrameTest, ListLogsShowsTheLogsTheUserHoldsARightFor)
{
   // The placeholder puts the module's log into the global module list. It is taken out again as
   // the last entry, so nothing may be added to the list after it.
   g_moduleList.addPlaceholder()->logs = MODULE_LOGS;
   auto listed = [](uint32_t user)
   {
      JsonDocument list = CallJson(F_ListLogs, "{}", user);
      std::set<std::string> names;
      size_t index;
      json_t *log;
      json_array_foreach(json_object_get(list.get(), "logs"), index, log) names.insert(Text(log, "name"));
      // The names are collected in a set, so a log listed twice would make the reported count
      // differ from its size.
      EXPECT_EQ(json_integer_value(json_object_get(list.get(), "count")), static_cast<json_int_t>(names.size()));
      return names;
   };
   std::set<std::string> plain = listed(NewUser());
   EXPECT_EQ(plain.count("MaintenanceJournal"), 1u);
   EXPECT_EQ(plain.count("EventLog"), 0u);
   EXPECT_EQ(plain.count("ModuleTrafficLog"), 0u);
   // Holds just one of the two rights in the mask of ModuleTrafficLog. A test for the full mask
   // would hide the log from this user and from the one with the other right below.
   std::set<std::string> traps = listed(NewUser(SYSTEM_ACCESS_AI_ASSISTANT | 0x2000));
   EXPECT_EQ(traps.count("ModuleTrafficLog"), 1u);
   EXPECT_EQ(traps.count("SnmpTrapLog"), 1u);
   EXPECT_EQ(traps.count("syslog"), 0u);
   EXPECT_EQ(listed(NewUser(SYSTEM_ACCESS_AI_ASSISTANT | 0x20000000)).count("ModuleTrafficLog"), 1u);

   JsonDocument list = CallJson(F_ListLogs, "{}", NewUser(SYSTEM_ACCESS_AI_ASSISTANT | 0x400));
   json_t *eventLog = nullptr;
   size_t index;
   json_t *log;
   // The entry is borrowed from the list document and stays valid only as long as that document
   // lives.
   json_array_foreach(json_object_get(list.get(), "logs"), index, log) if (Text(log, "name") == "EventLog") eventLog = log;
   ASSERT_NE(eventLog, nullptr);
   EXPECT_EQ(Text(eventLog, "objectColumn"), "event_source");
   EXPECT_NE(Text(eventLog, "description"), "<none>");
   g_moduleList.remove(g_moduleList.size() - 1);
}

TEST_F(LogFrameTest, GetLogSchemaFindsALogByNameOrTableAndNamesItsColumnTypes)
{
   g_moduleList.addPlaceholder()->logs = MODULE_LOGS;
   uint32_t syslogReader = NewUser(SYSTEM_ACCESS_AI_ASSISTANT | 0x20000000);
   // The log is found in any letter case, and the answer gives its registered name, not the
   // spelling that was asked for.
   for (const char *name : {"SYSLOG", "syslog"})
   {
      JsonDocument schema = CallJson(F_GetLogSchema, (std::string(R"({"log_name": ")") + name + "\"}").c_str(), syslogReader);
      EXPECT_EQ(Text(schema.get(), "name"), "syslog") << name;
      EXPECT_EQ(Text(schema.get(), "table"), "syslog") << name;
   }
   JsonDocument byTable = CallJson(F_GetLogSchema, R"({"log_name": "MODULE_traffic_log"})", syslogReader);
   EXPECT_EQ(Text(byTable.get(), "name"), "ModuleTrafficLog");
   // Null fields of the log definition are left out of the answer. A JSON null would be a non-null
   // pointer here and fail the check.
   EXPECT_EQ(json_object_get(byTable.get(), "description"), nullptr);
   EXPECT_EQ(json_object_get(byTable.get(), "objectColumn"), nullptr);
   // json_object_get only lends the array, which byTable owns, so the extra reference is for
   // JsonResult to use up. In the expected text the column without a description has no such key,
   // flags appear only where they are set, and the MAC type is reported as unknown.
   EXPECT_EQ(JsonResult(json_incref(json_object_get(byTable.get(), "columns"))),
             R"([{"name": "id", "description": "ID", "type": "integer", "isRecordId": true}, {"name": "mac", "description": "MAC", )"
             R"("type": "unknown"}, {"name": "seen", "type": "timestamp", "isPrimaryTimestamp": true}])");

   struct Refused
   {
      const char *arguments;
      uint32_t user;
      const char *answer;
   };
   uint32_t plain = NewUser();
   // A missing, empty or non-string name gets one and the same answer. An existing log without the
   // right to it is told apart from a name that matches no log.
   const Refused refused[] = {
       {"{}", plain, "Error: log_name parameter is required"},
       {R"({"log_name": ""})", plain, "Error: log_name parameter is required"},
       {R"({"log_name": 7})", plain, "Error: log_name parameter is required"},
       {R"({"log_name": "NoSuchLog"})", plain, "Error: Log \"NoSuchLog\" not found"},
       {R"({"log_name": "syslog"})", plain, "Error: User does not have permission to access this log"},
       {R"({"log_name": "ModuleTrafficLog"})", plain, "Error: User does not have permission to access this log"},
   };
   for (const Refused &r : refused)
      EXPECT_EQ(Call(F_GetLogSchema, r.arguments, r.user), r.answer) << r.arguments;
   std::string longName(600, 'x');
   std::string answer = Call(F_GetLogSchema, (R"({"log_name": ")" + longName + "\"}").c_str(), plain);
   // "Error: " makes 7 characters and the message behind it is cut to 511. In full it would have
   // 616: the 600 of the name and 16 for the words and quotes around it.
   EXPECT_EQ(answer.size(), 7u + 511u);
   g_moduleList.remove(g_moduleList.size() - 1);
}

TEST_F(LogFrameTest, TimeRangeLimitAndObjectFollowTheConventionsAndRefuseWhatNamesNothing)
{
   struct LimitCase
   {
      const char *arguments;
      int limit;
   };
   // The limit is held between 1 and 1000, with 100 when none is given. A string is read as a
   // number, hex included, so "0x10" gives 16, and true counts as 1. A fraction is not rounded:
   // 1.5 falls back to 100.
   const LimitCase limits[] = {{"{}", 100},           {R"({"limit": 0})", 1},      {R"({"limit": -5})", 1},
                               {R"({"limit": 5000})", 1000}, {R"({"limit": "0x10"})", 16}, {R"({"limit": true})", 1},
                               {R"({"limit": 1.5})", 100}};
   for (const LimitCase &c : limits)
   {
      JsonDocument arguments = Parse(c.arguments);
      EXPECT_EQ(ReadLogRowLimit(arguments.get()), c.limit) << c.arguments;
   }

   struct TimeCase
   {
      const char *arguments;
      const char *refusal;
      int64_t start; // -N: N seconds before now
      int64_t end;   // 0: now
   };
   // A positive time is absolute; zero and negative ones are offsets from now. The first row takes
   // its start from the default "-60m" passed below, which is 3600 seconds. The date without a
   // time means midnight UTC, 1715990400.
   const TimeCase times[] = {
       {"{}", "", -3600, 0},
       {R"({"time_from": "-1h", "time_to": "-30m"})", "", -3600, -1800},
       {R"({"time_from": "2024-05-17T08:30:00Z", "time_to": "2024-05-18"})", "", 1715934600, 1715990400},
       {R"({"time_from": "-24h"})", "", -86400, 0},
       {R"({"time_from": "yesterday"})", "Error: invalid time", 0, 0},
       {R"({"time_to": "soon"})", "Error: invalid time", 0, 0},
       {R"({"time_to": "-1x"})", "Error: invalid time", 0, 0},
   };
   for (const TimeCase &c : times)
   {
      JsonDocument arguments = Parse(c.arguments);
      int64_t start = 0, end = 0;
      // The clock may tick during the call, so it is read before and after. For "-30m" the result
      // must lie between before - 1800 and after - 1800.
      int64_t before = time(nullptr);
      std::string refusal = ReadLogTimeRange(arguments.get(), "-60m", &start, &end);
      int64_t after = time(nullptr);
      EXPECT_EQ(refusal, c.refusal) << c.arguments;
      if (!refusal.empty())
         continue;
      auto expect = [&](int64_t got, int64_t spec)
      {
         if (spec > 0)
            EXPECT_EQ(got, spec) << c.arguments;
         else
            EXPECT_TRUE((got >= before + spec) && (got <= after + spec)) << c.arguments << ": " << got;
      };
      expect(start, c.start);
      expect(end, c.end);
   }

   uint32_t user = NewUser();
   std::shared_ptr<Node> readable = AddNode(L"log-readable");
   readable->setUserAccess(user, OBJECT_ACCESS_READ);
   AddNode(L"log-hidden");
   struct ObjectCase
   {
      const char *arguments;
      const char *refusal;
      std::wstring condition;
      std::vector<std::wstring> values;
   };
   // Without an object every readable one: not the whole table.
   const ObjectCase objects[] = {
       {"{}", "", L"", {}},
       {R"({"object": ""})", "", L"", {}},
       {R"({"object": "log-readable"})", "", L" AND node_id=?", {std::to_wstring(readable->getId())}},
       {R"({"object": "log-hidden"})", "Error: Access denied", L"", {}},
       {R"({"object": "no-such-object-anywhere"})", "Error: Object not found", L"", {}},
       {R"({"object": 4000000000})", "Error: Object not found", L"", {}},
   };
   StringBuffer readableOnly;
   AddObjectAccessConstraint(readableOnly, user, L"node_id");
   // An empty constraint would mean no restriction, and the cases without an object would then
   // prove nothing.
   EXPECT_FALSE(readableOnly.isEmpty());
   for (const ObjectCase &c : objects)
   {
      JsonDocument arguments = Parse(c.arguments);
      std::shared_ptr<NetObj> object;
      EXPECT_EQ(ReadLogObject(arguments.get(), user, &object), c.refusal) << c.arguments;
      if (*c.refusal != 0)
      {
         // A refusal leaves the object unset, so a caller cannot go on with a node the user may
         // not read.
         EXPECT_EQ(object, nullptr) << c.arguments;
         continue;
      }
      LogStatement query;
      // A named object is bound as a single id. A null object gives the constraint to all objects
      // the user can read, with the ids in the text and no bound values.
      AddLogObjectCondition(query, L"node_id", object.get(), user);
      EXPECT_EQ(std::wstring(query.text()), c.condition.empty() ? std::wstring(readableOnly.cstr()) : c.condition) << c.arguments;
      EXPECT_EQ(query.values(), c.values) << c.arguments;
   }
}

TEST_F(LogFrameTest, TheLogAnalysisSkillOffersItsTenFunctionsInOrder)
{
   std::vector<std::string> names;
   // Vectors compare element by element, so a changed order fails as well as a missing or renamed
   // function. The lookup below then checks that the skill is registered with all ten.
   for (const AssistantFunction &function : LogAnalysisFunctions())
      names.push_back(function.name);
   EXPECT_EQ(names, (std::vector<std::string>{"list-logs", "get-log-schema", "search-log", "search-syslog", "search-windows-events",
                                              "search-snmp-traps", "search-events", "get-log-statistics", "correlate-logs",
                                              "analyze-log-patterns"}));
   std::shared_ptr<AssistantSkill> skill = FindAISkill("log-analysis");
   ASSERT_NE(skill, nullptr);
   EXPECT_EQ(skill->functions.size(), 10u);
}

TEST(StatusNameTest, StatusesAndSeveritiesHaveTheirWords)
{
   const wchar_t *expected[] = {L"normal", L"warning", L"minor", L"major", L"critical", L"unknown", L"unknown"};
   // 5 is the first value past the known words and 0xFFFFFFFF the largest possible; both must give
   // "unknown".
   const uint32_t values[] = {0, 1, 2, 3, 4, 5, 0xFFFFFFFF};
   for (size_t i = 0; i < 7; i++)
      EXPECT_STREQ(StatusName(values[i]), expected[i]) << values[i];
}
} // namespace
