// Log filters to the WHERE text they write: every filter type in JSON and
// message form, invalid values that never reach SQL, object subtrees,
// current periods around week and year ends, and the ordering clause.
#include "netobj-test-object.h"

#include <ovcore-config-tools-logs.h>
#include <ovcore-objects-indexes.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <functional>
#include <string>

namespace
{
// The condition of a request's single filter, or "<invalid>".
std::wstring Condition(const LogFilter &filter)
{
   // Validity is asked first, because a rejected filter has no column filter to write. The values
   // object receives what is bound to the question marks; the text itself shows only the markers.
   if (!filter.isValid())
      return L"<invalid>";
   LogQueryValues values;
   return filter.getColumnFilter(0).generateSql(&values).cstr();
}

// Builds a filter from a JSON document against the named log, whose definition supplies the column
// names and types. The JSON tree is released before the condition is generated, so the filter must
// not keep pointers into it.
std::wstring JsonCondition(const wchar_t *log, const char *document)
{
   LogHandle handle(FindLogDefinition(log));
   json_t *json = json_loads(document, 0, nullptr);
   EXPECT_NE(json, nullptr) << document;
   LogFilter filter(json, handle);
   json_decref(json);
   return Condition(filter);
}

// Writes the part common to all message filters: a count of one and the column name in the first
// list field. The callback gets the next field number and continues with the type code, the values
// and the negation flag.
std::wstring MessageCondition(const wchar_t *log, const wchar_t *column, const std::function<void(OVCPMessage &, uint32_t)> &fill)
{
   LogHandle handle(FindLogDefinition(log));
   OVCPMessage msg;
   msg.setField(VID_NUM_FILTERS, static_cast<int32_t>(1));
   msg.setField(VID_LIST_BASE, column);
   fill(msg, VID_LIST_BASE + 1);
   LogFilter filter(msg, handle);
   return Condition(filter);
}
} // namespace

TEST(LogFilterTest, JsonFiltersWriteTheirConditions)
{
   // Each row is a log, one filter and its condition. Names, types and "negated" are read in any
   // case, and 1 or "True" also negate. A date text means midnight UTC. LIKE patterns are bound,
   // so the quote in "it's%" never enters the SQL, and an empty pattern also matches NULL. Members
   // of a set take the set's column; they are joined by AND unless "operation" says OR, and a set
   // without conditions writes nothing.
   const struct
   {
      const wchar_t *log;
      const char *filter;
      const wchar_t *sql;
   } cases[] = {
       {L"EventLog", R"({"column":"event_severity","type":"equals","value":5})", L"event_severity = 5"},
       {L"EventLog", R"({"column":"EVENT_SEVERITY","type":"EQUALS","value":5,"negated":"True"})", L"NOT event_severity = 5"},
       {L"NotificationLog", R"({"column":"success","type":"equals","value":1})", L"success = '1'"},
       {L"EventLog", R"({"column":"event_timestamp","type":"range","from":"2024-05-17","to":20})", L"event_timestamp BETWEEN 1715904000 AND 20"},
       {L"EventLog", R"({"column":"event_severity","type":"less","value":3,"negated":1})", L"NOT event_severity < 3"},
       {L"EventLog", R"({"column":"event_severity","type":"greater","value":3})", L"event_severity > 3"},
       {L"EventLog", R"({"column":"event_message","type":"like","value":"it's%"})", L"event_message LIKE ?"},
       {L"EventLog", R"({"column":"event_message","type":"like","value":""})", L"(event_message IS NULL) OR (event_message = '')"},
       {L"EventLog", R"({"column":"event_message","type":"like","value":"","negated":true})",
        L"(event_message IS NOT NULL) AND (event_message <> '')"},
       {L"EventLog",
        R"({"column":"event_severity","type":"set","operation":"OR","filters":[{"type":"equals","value":1},
           {"type":"set","filters":[{"type":"equals","value":2},{"type":"greater","value":0}]}]})",
        L"(event_severity = 1) OR ((event_severity = 2) AND (event_severity > 0))"},
       {L"EventLog", R"({"column":"event_severity","type":"set","filters":[{"type":"set"}]})", L""},
       {L"EventLog", R"({"column":"event_severity","type":"set"})", L""},
       // Values that cannot be read make the filter invalid.
       {L"EventLog", R"({"column":"event_severity","type":"equals","value":true})", L"<invalid>"},
       {L"EventLog", R"({"column":"event_severity","type":"equals","value":"not a time"})", L"<invalid>"},
       {L"EventLog", R"({"column":"event_timestamp","type":"range","from":1})", L"<invalid>"},
       {L"EventLog", R"({"column":"event_message","type":"like","value":5})", L"<invalid>"},
       {L"EventLog", R"({"column":"event_timestamp","type":"relative","value":0,"unit":"day"})", L"<invalid>"},
       {L"EventLog", R"({"column":"event_timestamp","type":"relative","value":2,"unit":"fortnight"})", L"<invalid>"},
       {L"EventLog", R"({"column":"event_timestamp","type":"currentPeriod","period":"nextYear"})", L"<invalid>"},
       {L"EventLog", R"({"column":"event_severity","type":"between","value":1})", L"<invalid>"},
       {L"EventLog", R"({"column":"event_severity","value":1})", L"<invalid>"},
       {L"EventLog", R"({"column":"no_such_column","type":"equals","value":1})", L"<invalid>"},
       {L"EventLog", R"({"column":"event_severity","type":"set","filters":[{"type":"equals","value":[]}]})", L"<invalid>"},
   };
   for (const auto &c : cases)
   {
      // Wraps the single filter in the list form that the filter's constructor reads.
      std::string document = std::string(R"({"filters":[)") + c.filter + "]}";
      EXPECT_EQ(JsonCondition(c.log, document.c_str()), c.sql) << c.filter;
   }
}

TEST(LogFilterTest, TimesAreConvertedForTimescaleAndMillisecondColumns)
{
   // The syntax is a global that other tests depend on. The checks up to the restore are EXPECT,
   // not ASSERT, so a failure cannot skip it.
   int saved = g_dbSyntax;
   g_dbSyntax = DB_SYNTAX_TSDB;
   EXPECT_EQ(JsonCondition(L"EventLog", R"({"filters":[{"column":"event_timestamp","type":"range","from":1,"to":2}]})"),
             L"event_timestamp BETWEEN to_timestamp(1) AND to_timestamp(2)");
   EXPECT_EQ(JsonCondition(L"EventLog", R"({"filters":[{"column":"origin_timestamp","type":"less","value":1}]})"), L"origin_timestamp < 1")
       << "only the primary time column is a timestamp";
   // The amount as a text and the unit in another case are accepted as well.
   std::wstring relative =
       JsonCondition(L"OpenTelemetryLog", R"({"filters":[{"column":"log_timestamp","type":"relative","value":"2","unit":"Day"}]})");
   // The 37 characters are 17 for the column and operator, 18 for the function name with its
   // bracket, and the first two digits of the time in milliseconds. The remaining digits change
   // with the clock.
   EXPECT_EQ(relative.substr(0, 37), L"log_timestamp >= ms_to_timestamptz(17");
   g_dbSyntax = saved;

   // "log_timestamp >= " is 17 characters long, so the rest of the text is the bare number.
   int64_t since = std::stoll(
       JsonCondition(L"OpenTelemetryLog", R"({"filters":[{"column":"log_timestamp","type":"relative","value":2,"unit":"day"}]})").substr(17));
   // Two days are 172800 seconds, and the column holds milliseconds. The clock is read again after
   // the filter was written, so this value may be slightly later than the filter's, and up to five
   // seconds are allowed.
   int64_t expected = (static_cast<int64_t>(time(nullptr)) - 172800) * 1000;
   EXPECT_LE(expected - since, 5000);
   EXPECT_GE(expected - since, 0);
}

TEST(LogFilterTest, CurrentPeriodsStartAtTheUsersMidnight)
{
   // Periods 0 to 3 are today, yesterday, this week and this month, and the offset is in seconds
   // east of UTC. The end belongs to the next period. With now at 1716120000, noon UTC, and an
   // offset of 3600, the user's day began at 1716120000 - 43200 - 3600 = 1716073200 and ends 86400
   // later, at 1716159600.
   const struct
   {
      int period;
      int32_t offset;
      time_t now;
      int64_t start, end;
   } cases[] = {
       {2, 0, 1716120000, 1715558400, 1716163200},               // Sunday 2024-05-19: the week began on Monday the 13th
       {3, 0, 1734256800, 1733011200, 1735689600},               // December 2024 ends on the first of January 2025
       {0, 3600, 1716120000, 1716073200, 1716159600},            // today, one hour east of UTC
       {1, 0, 1716120000, 1716120000 - 43200 - 86400, 1716076800}, // yesterday
   };
   for (const auto &c : cases)
   {
      int64_t start, end;
      // The current time is passed in and not read from the clock, which is what lets the week and
      // year ends be tested with fixed numbers.
      CurrentPeriodWindow(c.period, c.offset, c.now, &start, &end);
      EXPECT_EQ(start, c.start) << "period " << c.period;
      EXPECT_EQ(end, c.end) << "period " << c.period;
   }
}

TEST(LogFilterTest, MessageFiltersTakeTheirFieldsInOrder)
{
   EXPECT_EQ(MessageCondition(L"EventLog", L"event_severity",
                              [](OVCPMessage &msg, uint32_t b)
                              {
                                 // Type 0 is "equals": the value follows as a 64-bit number, then
                                 // the negation flag.
                                 msg.setField(b, static_cast<uint16_t>(0));
                                 msg.setField(b + 1, static_cast<int64_t>(4));
                                 msg.setField(b + 2, true);
                              }),
             L"NOT event_severity = 4");
   std::wstring period = MessageCondition(L"EventLog", L"event_timestamp",
                                          [](OVCPMessage &msg, uint32_t b)
                                          {
                                             // Type 8 is the current period: the period number,
                                             // the user's offset in seconds, then the negation
                                             // flag.
                                             msg.setField(b, static_cast<uint16_t>(8));
                                             msg.setField(b + 1, static_cast<int16_t>(0));
                                             msg.setField(b + 2, static_cast<int32_t>(0));
                                             msg.setField(b + 3, false);
                                          });
   int64_t start, end;
   // The expected window comes from the same function the filter relies on, so this case checks
   // the order of the fields and the text. The numbers themselves are covered by the test above.
   CurrentPeriodWindow(0, 0, time(nullptr), &start, &end);
   EXPECT_EQ(period, L"(event_timestamp >= " + std::to_wstring(start) + L" AND event_timestamp < " + std::to_wstring(end) + L")");

   // A set, then a second filter whose column field follows the set's last
   // member.
   LogHandle handle(FindLogDefinition(L"EventLog"));
   OVCPMessage msg;
   // Only top-level filters are counted; the two members of the set are not.
   msg.setField(VID_NUM_FILTERS, static_cast<int32_t>(2));
   uint32_t f = VID_LIST_BASE;
   msg.setField(f, L"event_severity");
   // Type 2 is a set: its operation, where 1 is OR, and the number of members come next, and then
   // the members directly.
   msg.setField(f + 1, static_cast<uint16_t>(2));
   msg.setField(f + 2, static_cast<int16_t>(1));
   msg.setField(f + 3, static_cast<int16_t>(2));
   // A member has three fields, type, value and negation flag, and no column of its own. They
   // start at f + 4 and f + 7 and end at f + 9, so the next filter begins at f + 10. Reading one
   // field too many or too few would shift every filter after the set.
   for (uint32_t member = f + 4, value = 1; value <= 2; member += 3, value++)
   {
      msg.setField(member, static_cast<uint16_t>(0));
      msg.setField(member + 1, static_cast<int64_t>(value));
      msg.setField(member + 2, false);
   }
   msg.setField(f + 10, L"event_message");
   // Type 3 is "like", with its pattern as text.
   msg.setField(f + 11, static_cast<uint16_t>(3));
   msg.setField(f + 12, L"x%");
   msg.setField(f + 13, false);
   msg.setField(VID_NUM_ORDERING_COLUMNS, static_cast<int32_t>(2));
   // Ordering takes two fields per column, the name and a descending flag. The flag of the first
   // column is left out, which reads as ascending.
   msg.setField(VID_LIST_BASE_4, L"Event_ID");
   msg.setField(VID_LIST_BASE_4 + 2, L"event_timestamp");
   msg.setField(VID_LIST_BASE_4 + 3, static_cast<uint16_t>(1));
   LogFilter filter(msg, handle);
   ASSERT_TRUE(filter.isValid());
   ASSERT_EQ(filter.getNumColumnFilters(), 2u);
   // One values object serves both filters, so values are collected in the order in which the
   // conditions are generated. The markers in the final statement have to follow the same order.
   LogQueryValues values;
   EXPECT_EQ(std::wstring(filter.getColumnFilter(0).generateSql(&values).cstr()), L"(event_severity = 1) OR (event_severity = 2)");
   EXPECT_EQ(std::wstring(filter.getColumnFilter(1).generateSql(&values).cstr()), L"event_message LIKE ?");
   EXPECT_EQ(std::wstring(filter.buildOrderClause().cstr()), L" ORDER BY event_id,event_timestamp DESC");
}

TEST(LogFilterTest, JsonOrderingTakesTheDefinitionsSpelling)
{
   LogHandle handle(FindLogDefinition(L"EventLog"));
   // "descending" may be the text "TRUE" as well as a boolean. A column without it sorts
   // ascending.
   json_t *json = json_loads(R"({"orderBy":[{"column":"EVENT_ID"},{"column":"event_timestamp","descending":"TRUE"}]})", 0, nullptr);
   LogFilter filter(json, handle);
   json_decref(json);
   EXPECT_EQ(std::wstring(filter.buildOrderClause().cstr()), L" ORDER BY event_id,event_timestamp DESC");
   // Column names cannot be bound like values; they become part of the statement. Only a name
   // found in the log's definition is accepted, and then in the definition's spelling, so this
   // text makes the whole filter invalid.
   json = json_loads(R"({"orderBy":[{"column":"event_id; DROP TABLE event_log"}]})", 0, nullptr);
   LogFilter hostile(json, handle);
   json_decref(json);
   EXPECT_FALSE(hostile.isValid());
}

TEST(LogFilterTest, ChildOfListsTheSubtree)
{
   // The tree is 900 over 901, and 901 over the interface 902 and the container 903, so a search
   // from 900 must go down two levels.
   auto root = std::make_shared<TestObject>(900, L"root", OBJECT_CONTAINER);
   auto child = std::make_shared<TestObject>(901, L"child", OBJECT_CONTAINER);
   auto port = std::make_shared<TestObject>(902, L"port", OBJECT_INTERFACE);
   auto leaf = std::make_shared<TestObject>(903, L"leaf", OBJECT_CONTAINER);
   // The filter gets only an object number and looks it up in the global index, so each object has
   // to be entered there first.
   for (const auto &object : {root, child, port, leaf})
      g_idxObjectById.put(object->getId(), object);
   NetObj::linkObjects(root, child);
   NetObj::linkObjects(child, port);
   NetObj::linkObjects(child, leaf);

   // The starting object 900 is not part of its own subtree. The interface is left out for the
   // event source only; the journal's object column below keeps 902.
   EXPECT_EQ(JsonCondition(L"EventLog", R"({"filters":[{"column":"event_source","type":"childOf","value":900}]})"),
             L"event_source IN (901, 903)") << "interfaces are no event sources";
   EXPECT_EQ(JsonCondition(L"MaintenanceJournal", R"({"filters":[{"column":"object_id","type":"childOf","value":900}]})"),
             L"object_id IN (901, 902, 903)");
   EXPECT_EQ(MessageCondition(L"EventLog", L"event_source",
                              [](OVCPMessage &msg, uint32_t b)
                              {
                                 // Type 6 is "childOf": the object number, then the negation flag.
                                 msg.setField(b, static_cast<uint16_t>(6));
                                 msg.setField(b + 1, static_cast<int64_t>(900));
                                 msg.setField(b + 2, true);
                              }),
             L"NOT event_source IN (901, 903)");
   // An object without children and an unknown number both give an empty list. "0=1" stands in for
   // the empty IN list, which many databases reject. It matches no row, and negated it matches
   // every row.
   EXPECT_EQ(JsonCondition(L"EventLog", R"({"filters":[{"column":"event_source","type":"childOf","value":903}]})"), L"0=1");
   EXPECT_EQ(JsonCondition(L"EventLog", R"({"filters":[{"column":"event_source","type":"childOf","value":12345,"negated":true}]})"),
             L"NOT 0=1");

   // The links and the index hold shared pointers, so both are undone, the deepest links first.
   // Otherwise these objects would outlive the test and turn up in later lookups.
   NetObj::unlinkObjects(child, leaf);
   NetObj::unlinkObjects(child, port);
   NetObj::unlinkObjects(root, child);
   for (const auto &object : {root, child, port, leaf})
      g_idxObjectById.remove(object->getId());
}
