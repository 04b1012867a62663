// Log handles on a database made by the creation script: the event log
// paged in 500-row pages as the row limit grows, refreshes bounded by the
// record id of the query, hostile paging that cannot widen the buffered
// result, record details, the query's text in every dialect, and the
// object access constraint on queries and details.
#include "core-db-environment.h"
#include "netobj-test-object.h"

#include <ovcore-config-tools-logs.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-objects-indexes.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovtable.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <memory>
#include <string>

namespace
{
// The constraint tests give this user rights on single objects. READER + 1 is a user without any,
// and user 0 is not constrained.
const uint32_t READER = 7;

// A query message with no conditions, ordered by the given column.
std::unique_ptr<OVCPMessage> OrderedBy(const wchar_t *column, bool descending)
{
   auto msg = std::make_unique<OVCPMessage>();
   msg->setField(VID_NUM_FILTERS, static_cast<int32_t>(0));
   msg->setField(VID_NUM_ORDERING_COLUMNS, static_cast<int32_t>(1));
   // An ordering column takes two fields: its name, then 1 for descending or 0 for ascending.
   msg->setField(VID_LIST_BASE_4, column);
   msg->setField(VID_LIST_BASE_4 + 1, static_cast<uint16_t>(descending ? 1 : 0));
   return msg;
}

// Releases the string the message hands out. An absent field and an empty one both come back as an
// empty string, so a comparison cannot tell them apart.
std::wstring Text(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t *text = msg.getFieldAsString(fieldId);
   std::wstring result = (text != nullptr) ? text : L"";
   MemFree(text);
   return result;
}

// An open handle of one log, released with the test.
class OpenHandle
{
 public:
   explicit OpenHandle(const wchar_t *name, int32_t session = 1) : m_session(session)
   {
      uint32_t rcc;
      m_id = OpenLog(name, session, 0, 0, &rcc);
      m_handle = AcquireLogHandleObject(session, m_id);
   }
   ~OpenHandle()
   {
      // The handle stays locked from its acquisition in the constructor until here, and the lock
      // is given up before the log is closed.
      m_handle->unlock();
      CloseLog(m_session, m_id);
   }
   LogHandle *operator->() const { return m_handle.get(); }
   LogHandle &operator*() const { return *m_handle; }

   // The query's text, which carries the handle's current row limit.
   std::wstring sql(const OVCPMessage &msg, uint32_t userId = 0) const
   {
      // The filter is parsed afresh on each call, because query() takes ownership of the one it is
      // given. With -1 in place of a record id the text carries no record bound, as the exact
      // strings of the dialect test show.
      LogFilter filter(msg, *m_handle);
      LogQueryValues values;
      return m_handle->buildQuerySql(filter, -1, userId, &values).cstr();
   }

 private:
   int32_t m_session;
   int32_t m_id;
   std::shared_ptr<LogHandle> m_handle;
};

// Takes ownership of the table. A null table gives -1, so a failed read is not mistaken for an
// empty page, which gives 0.
int64_t RowsOf(Table *table)
{
   std::unique_ptr<Table> owned(table);
   return (owned != nullptr) ? owned->getNumRows() : -1;
}
} // namespace

// The 2500 events are inserted once per suite and shared by its tests, so a test that adds a row
// must take it out again. The derived fixture inherits this setup and fills the table for its own
// suite.
class LogHandleTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      ClearTables({L"event_log", L"maintenance_journal"});
      std::wstring insert;
      for (int i = 1; i <= 2500; i++)
      {
         insert += (insert.empty() ? L"INSERT INTO event_log (event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,"
                                     L"zone_uin,dci_id,event_severity,event_message,root_event_id,event_tags,raw_data) VALUES "
                                   : L",");
         // Sources rotate with the id: event 3 has source 100, event 4 has 101 and event 5 has
         // 102. The tests of access rights and of the JSON page count on this.
         insert += L"(" + std::to_wstring(i) + L",1," + std::to_wstring(1700000000 + i) + L",0,0," + std::to_wstring(100 + i % 3) +
                   L",0,0,2,'event " + std::to_wstring(i) + L"',0,'','{\"n\":" + std::to_wstring(i) + L"}')";
         // Rows go in as five statements of 500. The last batch is sent only because 2500 is a
         // multiple of 500; with a count of 2600 the final 100 rows would never be inserted.
         if (i % 500 == 0)
         {
            ExecuteSQL(insert.c_str());
            insert.clear();
         }
      }
   }
   static void TearDownTestSuite() { ClearTables({L"event_log", L"maintenance_journal"}); }
};

TEST_F(LogHandleTest, PagingGrowsTheRowLimitAndARefreshKeepsTheQuerysBound)
{
   OpenHandle log(L"EventLog");
   std::unique_ptr<OVCPMessage> msg = OrderedBy(L"EVENT_ID", true);
   int64_t rows = 0;
   ASSERT_TRUE(log->query(std::make_unique<LogFilter>(*msg, *log), &rows, 0));
   // The table holds 2500 rows, but the count stops at the initial row limit.
   EXPECT_EQ(rows, 1000);
   EXPECT_NE(log.sql(*msg).find(L" ORDER BY event_id DESC LIMIT 1000"), std::wstring::npos) << "the definition's spelling, not the client's";

   // Each step: the page's start, the rows it returns, the limit after it.
   const struct
   {
      int64_t start;
      int64_t rows;
      // The limit is the next full thousand that covers start + 500. Start 500 ends at exactly
      // 1000 and keeps the limit, while start 1000 ends at 1500 and raises it to 2000. The last
      // page ends at 3000, which still fits, and is empty because there are only 2500 rows.
      const wchar_t *limit;
   } steps[] = {{0, 500, L"LIMIT 1000"}, {500, 500, L"LIMIT 1000"}, {1000, 500, L"LIMIT 2000"}, {1500, 500, L"LIMIT 2000"},
                {2000, 500, L"LIMIT 3000"}, {2500, 0, L"LIMIT 3000"}};
   for (const auto &step : steps)
   {
      EXPECT_EQ(RowsOf(log->getData(step.start, 500, false, 0)), step.rows) << "start " << step.start;
      // The text must be built after getData, since it shows the limit that call left behind.
      EXPECT_NE(log.sql(*msg).find(step.limit), std::wstring::npos) << "start " << step.start;
   }

   // With descending order this newer row would come first in the refreshed page if the refresh
   // were not bound to the ids known when the query ran.
   ExecuteSQL(L"INSERT INTO event_log (event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,zone_uin,dci_id,"
              L"event_severity,event_message,root_event_id) VALUES (2501,1,1800000000,0,0,100,0,0,2,'late',0)");
   std::unique_ptr<Table> first(log->getData(0, 1, true, 0));
   ASSERT_EQ(first->getNumRows(), 1);
   EXPECT_STREQ(first->getAsString(0, 0), L"2500") << "records after the query stay out";
   ExecuteSQL(L"DELETE FROM event_log WHERE event_id=2501");
}

TEST_F(LogHandleTest, HostilePagesNeitherWrapNorWidenTheBufferedResult)
{
   OpenHandle log(L"EventLog");
   std::unique_ptr<OVCPMessage> msg = OrderedBy(L"event_id", false);
   int64_t rows = 0;
   ASSERT_TRUE(log->query(std::make_unique<LogFilter>(*msg, *log), &rows, 0));

   // The request is for 2^40 rows. All 2500 come back, yet the limit stops at 10000 instead of
   // following the requested size.
   EXPECT_EQ(RowsOf(log->getData(0, INT64_C(1) << 40, false, 0)), 2500) << "the page is clamped, not the whole table at once";
   EXPECT_NE(log.sql(*msg).find(L"LIMIT 10000"), std::wstring::npos);
   // Adding 500 to this start would overflow a signed 64-bit integer, so an unchecked end of page
   // could turn negative.
   EXPECT_EQ(RowsOf(log->getData(INT64_MAX - 10, 500, false, 0)), 0);
   // As a signed value this is -256. The page would end at 244, so checking only its end would let
   // it through.
   EXPECT_EQ(RowsOf(log->getData(static_cast<int64_t>(UINT64_C(0xFFFFFFFFFFFFFF00)), 500, false, 0)), 0) << "a start row above 2^63";
   // The same rule on the refresh path: a negative start gives an empty page, not a null table,
   // which RowsOf would report as -1.
   EXPECT_EQ(RowsOf(log->getData(-1, 500, true, 0)), 0);
   EXPECT_NE(log.sql(*msg).find(L"LIMIT 10000"), std::wstring::npos) << "no hostile page moved the limit";
}

TEST_F(LogHandleTest, DetailsComeFromTheDetailColumnsOnly)
{
   OpenHandle events(L"EventLog");
   OVCPMessage reply;
   // Names of the detail columns start at VID_LIST_BASE and their values at VID_LIST_BASE_2. The
   // ordinary columns of event 42 are not sent.
   events->getRecordDetails(42, &reply, 0);
   EXPECT_EQ(reply.getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(reply.getFieldAsUInt32(VID_NUM_COLUMNS), 1u);
   EXPECT_EQ(Text(reply, VID_LIST_BASE), L"raw_data");
   EXPECT_EQ(Text(reply, VID_LIST_BASE_2), L"{\"n\":42}");

   OVCPMessage missing;
   events->getRecordDetails(99999, &missing, 0);
   EXPECT_EQ(missing.getFieldAsUInt32(VID_RCC), RCC_NO_SUCH_LOG_RECORD);

   OpenHandle alarms(L"AlarmLog");
   OVCPMessage none;
   // This log has no detail columns, which is reported by a code of its own, distinct from that of
   // a missing record.
   alarms->getRecordDetails(1, &none, 0);
   EXPECT_EQ(none.getFieldAsUInt32(VID_RCC), RCC_LOG_DETAILS_NOT_AVAILABLE);
}

// Text of a JSON value as jansson writes it, for comparing.
std::string Json(json_t *value)
{
   // Sorted keys and compact form give one fixed text for equal values, so the tests can compare
   // strings. A value that cannot be written, null included, becomes "<null>".
   char *text = json_dumps(value, JSON_COMPACT | JSON_SORT_KEYS | JSON_ENCODE_ANY);
   std::string result = (text != nullptr) ? text : "<null>";
   free(text);
   // Json consumes the caller's reference, so the value must not be used after the call.
   json_decref(value);
   return result;
}

TEST_F(LogHandleTest, JsonFormsTypeEachValueByItsColumn)
{
   OpenHandle log(L"EventLog");
   std::string columns = Json(log->getColumnInfoAsJson());
   EXPECT_NE(columns.find(R"({"description":"ID","detail":false,"name":"event_id","recordId":false,"type":"integer"})"), std::string::npos);
   EXPECT_NE(columns.find(R"("name":"raw_data","recordId":false,"type":"jsonDetails")"), std::string::npos);
   EXPECT_EQ(columns.find("zone_uin"), std::string::npos) << "zoning is off";

   std::unique_ptr<OVCPMessage> msg = OrderedBy(L"event_id", false);
   LogFilter filter(*msg, *log);
   // Skips 10 rows and returns 2, hence ids 11 and 12. Event 11 has source 100 + 11 % 3 = 102 and
   // time 1700000011, which is 22:13:31 UTC. A zero origin_timestamp becomes null, and raw_data is
   // absent because it is a detail column.
   std::string page = Json(log->queryAsJson(filter, 10, 2, 0));
   EXPECT_EQ(page, R"([{"dci_id":0,"event_code":1,"event_id":11,"event_message":"event 11","event_severity":2,"event_source":102,)"
                   R"("event_tags":"","event_timestamp":"2023-11-14T22:13:31Z","origin":0,"origin_timestamp":null,"root_event_id":0},)"
                   R"({"dci_id":0,"event_code":1,"event_id":12,"event_message":"event 12","event_severity":2,"event_source":100,)"
                   R"("event_tags":"","event_timestamp":"2023-11-14T22:13:32Z","origin":0,"origin_timestamp":null,"root_event_id":0}])");

   json_t *record = nullptr;
   ASSERT_EQ(log->getRecordAsJson(42, &record, 0), RCC_SUCCESS);
   std::string text = Json(record);
   EXPECT_NE(text.find(R"("raw_data":{"n":42})"), std::string::npos) << text;
   // Details that parse as JSON are nested as an object, as for event 42; text that does not parse
   // is returned as a plain string. Event 43 keeps this text for the rest of the suite, and the
   // details test reads event 42.
   ExecuteSQL(L"UPDATE event_log SET raw_data='not json' WHERE event_id=43");
   ASSERT_EQ(log->getRecordAsJson(43, &record, 0), RCC_SUCCESS);
   EXPECT_NE(Json(record).find(R"("raw_data":"not json")"), std::string::npos);
   EXPECT_EQ(log->getRecordAsJson(99999, &record, 0), RCC_NO_SUCH_LOG_RECORD);
}

TEST_F(LogHandleTest, EachDialectGetsItsHeadAndTail)
{
   OpenHandle log(L"OpenTelemetryLog");
   std::unique_ptr<OVCPMessage> msg = OrderedBy(L"id", true);
   const wchar_t *const columns = L"id,log_timestamp,origin_timestamp,observed_timestamp,node_id,service_name,scope_name,severity_number,"
                                  L"severity_text,trace_id,span_id,flags,dropped_attributes_count,body";
   // Only the text is compared and nothing is executed, so one database serves for all dialects.
   // Oracle needs the inner select because ROWNUM is assigned before ORDER BY is applied.
   const struct
   {
      int syntax;
      std::wstring sql;
   } cases[] = {
       {DB_SYNTAX_MYSQL, std::wstring(L"SELECT ") + columns + L" FROM otel_log ORDER BY id DESC LIMIT 1000"},
       {DB_SYNTAX_PGSQL, std::wstring(L"SELECT ") + columns + L" FROM otel_log ORDER BY id DESC LIMIT 1000"},
       {DB_SYNTAX_MSSQL, std::wstring(L"SELECT TOP 1000 ") + columns + L" FROM otel_log ORDER BY id DESC"},
       {DB_SYNTAX_ORACLE, std::wstring(L"SELECT * FROM (SELECT ") + columns + L" FROM otel_log ORDER BY id DESC) WHERE ROWNUM<=1000"},
       {DB_SYNTAX_SQLITE, std::wstring(L"SELECT ") + columns + L" FROM otel_log ORDER BY id DESC LIMIT 1000"},
       {DB_SYNTAX_DB2, std::wstring(L"SELECT ") + columns + L" FROM otel_log ORDER BY id DESC FETCH FIRST 1000 ROWS ONLY"},
       {DB_SYNTAX_INFORMIX, std::wstring(L"SELECT FIRST 1000 ") + columns + L" FROM otel_log ORDER BY id DESC"},
       {DB_SYNTAX_TSDB, L"SELECT id,timestamptz_to_ms(log_timestamp),origin_timestamp,observed_timestamp,node_id,service_name,scope_name,"
                        L"severity_number,severity_text,trace_id,span_id,flags,dropped_attributes_count,body FROM otel_log ORDER BY id "
                        L"DESC LIMIT 1000"},
   };
   // The syntax is a global that later tests depend on, so it is put back at the end.
   int saved = g_dbSyntax;
   for (const auto &c : cases)
   {
      g_dbSyntax = c.syntax;
      EXPECT_EQ(log.sql(*msg), c.sql) << "syntax " << c.syntax;
   }
   g_dbSyntax = DB_SYNTAX_TSDB;
   OpenHandle events(L"EventLog");
   // The first 41 characters suffice to show that the id is selected as it is, while the timestamp
   // goes through date_part and not through the function used for the OpenTelemetry log.
   EXPECT_EQ(events.sql(*OrderedBy(L"event_id", false)).substr(0, 41), L"SELECT event_id,date_part('epoch',event_t");
   g_dbSyntax = saved;
}

TEST_F(LogHandleTest, AnEmptySetAtTheTopRestrictsNothing)
{
   OpenHandle log(L"EventLog");
   OVCPMessage msg;
   msg.setField(VID_NUM_FILTERS, static_cast<int32_t>(1));
   msg.setField(VID_LIST_BASE, L"event_severity");
   msg.setField(VID_LIST_BASE + 1, static_cast<uint16_t>(2));
   msg.setField(VID_LIST_BASE + 2, static_cast<int16_t>(1));
   msg.setField(VID_LIST_BASE + 3, static_cast<int16_t>(0));
   std::wstring sql = log.sql(msg);
   // An empty pair of parentheses would be invalid SQL, so the whole condition has to vanish,
   // together with its WHERE.
   EXPECT_EQ(sql.find(L"()"), std::wstring::npos) << sql;
   EXPECT_EQ(sql.find(L"WHERE"), std::wstring::npos) << sql;
   int64_t rows = 0;
   EXPECT_TRUE(log->query(std::make_unique<LogFilter>(msg, *log), &rows, 0));
   // As many rows as without a filter, up to the initial limit; an empty set taken as "matches
   // nothing" would give 0.
   EXPECT_EQ(rows, 1000);
}

// Event sources 100..102 hold the events; the reader may read 100 only.
class LogAccessConstraintTest : public LogHandleTest
{
 protected:
   void SetUp() override
   {
      for (uint32_t id = 100; id <= 102; id++)
         addSource(id, id == 100);
   }
   void TearDown() override
   {
      // The list keeps every id ever added, so an object that a test has already removed, such as
      // 102, is removed a second time here.
      for (uint32_t id : m_added)
         g_idxObjectById.remove(id);
      // The setting outlives the test, and the tests that follow start from it being off.
      ConfigWriteStr(L"Server.Security.ExtendedLogQueryAccessControl", L"0", true);
   }

   void addSource(uint32_t id, bool readable)
   {
      auto object = std::make_shared<TestObject>(id, L"source", OBJECT_CONTAINER);
      if (readable)
         object->setUserAccess(READER, OBJECT_ACCESS_READ);
      g_idxObjectById.put(id, object);
      m_added.push_back(id);
   }

   std::vector<uint32_t> m_added;
};

TEST_F(LogAccessConstraintTest, TheReadableIdsAreListedAndLongListsBecomeChainsOfInLists)
{
   EXPECT_EQ(BuildLogObjectAccessConstraint(L"c", READER).cstr(), std::wstring(L"c IN (100)"));
   // With nothing readable the condition is one that is false for every row, since an empty IN
   // list is not valid SQL everywhere.
   EXPECT_EQ(BuildLogObjectAccessConstraint(L"c", READER + 1).cstr(), std::wstring(L"1=0"));
   addSource(103, true);
   EXPECT_EQ(BuildLogObjectAccessConstraint(L"c", READER).cstr(), std::wstring(L"c IN (100,103)")) << "as many readable as not";
   // Adds 1001 ids to 100 and 103, which makes 1003. The first list takes 100, 103 and 1000 to
   // 1996, 999 in all, and the second takes the remaining four.
   for (uint32_t id = 1000; id < 2001; id++)
      addSource(id, true);
   std::wstring chain = BuildLogObjectAccessConstraint(L"c", READER).cstr();
   EXPECT_EQ(chain.substr(0, 21), L"(c IN (100,103,1000,1") << "1003 readable against 2 unreadable";
   EXPECT_NE(chain.find(L",1996) OR c IN (1997,1998,1999,2000))"), std::wstring::npos) << "999 ids a list";
   EXPECT_EQ(chain.find(L",101,"), std::wstring::npos);
   // Once 101 and 102 are readable too, no source is left to hide and the constraint is empty.
   for (uint32_t id : {101u, 102u})
      g_idxObjectById.get(id)->setUserAccess(READER, OBJECT_ACCESS_READ);
   EXPECT_EQ(BuildLogObjectAccessConstraint(L"c", READER).cstr(), std::wstring()) << "every source is readable";
   // The predicate accepts every object, yet the ids are still listed: a caller that narrows the
   // set needs the condition even when all of it is readable.
   std::wstring narrowed = BuildLogObjectAccessConstraint(L"c", READER, [](const NetObj &) { return true; }).cstr();
   EXPECT_EQ(narrowed.substr(0, 16), L"(c IN (100,101,1")
       << "a narrowed set is always listed";
}

// Events and journal entries of an object that was deleted while its rows
// were kept belong to no source the reader may read.
TEST_F(LogAccessConstraintTest, RowsOfObjectsGoneFromTheIndexStayHidden)
{
   // Another test of this suite leaves its journal rows behind, with the same record ids.
   ExecuteSQL(L"DELETE FROM maintenance_journal");
   ExecuteSQL(L"INSERT INTO maintenance_journal (record_id,object_id,author,last_edited_by,description,creation_time,modification_time) "
              L"VALUES (1,100,0,0,'seen',1,1),(2,102,0,0,'of a deleted object',1,1)");
   ConfigWriteStr(L"Server.Security.ExtendedLogQueryAccessControl", L"1", true);
   // Now three sources are readable and, with 102 gone, only 101 is known as unreadable. A
   // constraint that excluded the shorter list, 101, would let the rows of 102 through, so the
   // readable ids must be listed instead.
   addSource(103, true);
   addSource(104, true);
   g_idxObjectById.remove(102);
   struct Case
   {
      const wchar_t *log;
      const wchar_t *orderColumn;
      int64_t rows;
   };
   for (const Case &c : {Case{L"EventLog", L"event_id", 833}, Case{L"MaintenanceJournal", L"record_id", 1}})
   {
      OpenHandle log(c.log);
      std::unique_ptr<OVCPMessage> msg = OrderedBy(c.orderColumn, false);
      int64_t rows = 0;
      ASSERT_TRUE(log->query(std::make_unique<LogFilter>(*msg, *log), &rows, READER)) << c.log;
      EXPECT_EQ(rows, c.rows) << c.log << ": " << log.sql(*msg, READER);
   }
   ExecuteSQL(L"DELETE FROM maintenance_journal");
}

TEST_F(LogAccessConstraintTest, QueriesAndDetailsHideRowsOfUnreadableObjects)
{
   OpenHandle log(L"EventLog");
   std::unique_ptr<OVCPMessage> msg = OrderedBy(L"event_id", false);
   // The same open handle is used before and after the setting changes, so the setting has to take
   // effect when the text is built, not when the log is opened.
   EXPECT_EQ(log.sql(*msg, READER).find(L"event_source IN"), std::wstring::npos) << "the setting is off by default";

   ConfigWriteStr(L"Server.Security.ExtendedLogQueryAccessControl", L"1", true);
   EXPECT_NE(log.sql(*msg, READER).find(L"WHERE (event_source IN (100)) ORDER BY"), std::wstring::npos) << log.sql(*msg, READER);
   EXPECT_EQ(log.sql(*msg, 0).find(L"event_source IN"), std::wstring::npos) << "the system user sees everything";
   int64_t rows = 0;
   ASSERT_TRUE(log->query(std::make_unique<LogFilter>(*msg, *log), &rows, READER));
   // 2499 / 3 = 833, which is below the limit of 1000 and so is the full count.
   EXPECT_EQ(rows, 833) << "events 3, 6, ... 2499 come from source 100";

   OVCPMessage visible, hidden;
   log->getRecordDetails(3, &visible, READER);
   // Event 4 belongs to source 101. The reply is the one for a missing record, so it does not
   // reveal that the event exists.
   log->getRecordDetails(4, &hidden, READER);
   EXPECT_EQ(visible.getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(hidden.getFieldAsUInt32(VID_RCC), RCC_NO_SUCH_LOG_RECORD);
   json_t *record = nullptr;
   EXPECT_EQ(log->getRecordAsJson(4, &record, READER), RCC_NO_SUCH_LOG_RECORD);
   ASSERT_EQ(log->getRecordAsJson(3, &record, READER), RCC_SUCCESS);
   json_decref(record);
}

TEST_F(LogAccessConstraintTest, TheMaintenanceJournalIsAlwaysConstrained)
{
   ExecuteSQL(L"INSERT INTO maintenance_journal (record_id,object_id,author,last_edited_by,description,creation_time,modification_time) "
              L"VALUES (1,100,0,0,'seen',1,1),(2,101,0,0,'hidden',1,1)");
   OpenHandle journal(L"MaintenanceJournal");
   std::unique_ptr<OVCPMessage> msg = OrderedBy(L"record_id", false);
   int64_t rows = 0;
   // The access control setting is still off here, and the entry of object 101 is hidden all the
   // same.
   ASSERT_TRUE(journal->query(std::make_unique<LogFilter>(*msg, *journal), &rows, READER));
   EXPECT_EQ(rows, 1);
   std::unique_ptr<Table> table(journal->getData(0, 10, false, READER));
   ASSERT_EQ(table->getNumRows(), 1);
   EXPECT_STREQ(table->getAsString(0, 0), L"1");
}
