// The maintenance journal on a SQLite file, then on the PostgreSQL test
// server: entries added, edited only through their own object, read newest
// first with limits and creation time bounds, every stored change announced
// and a failed one not; the select in each database's form, and the
// TimescaleDB forms run for real on PostgreSQL with timestamp columns.
#include "core-db-environment.h"

#include <ovcore-config-tools-client-notice.h>
#include <ovcore-config-tools-maintenance-journal.h>
#include <ovcore-kernel-ids.h>

#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Guards s_notices on both the recording and the taking side, so notices may arrive from another
// thread.
std::mutex s_noticeLock;
std::vector<std::pair<uint32_t, uint32_t>> s_notices;

void RecordNotice(uint32_t code, uint32_t data)
{
   std::lock_guard<std::mutex> guard(s_noticeLock);
   s_notices.emplace_back(code, data);
}

// Hands over the notices and empties the list in one step under the lock, so each call returns
// only what came since the previous one.
std::vector<std::pair<uint32_t, uint32_t>> TakeNotices()
{
   std::lock_guard<std::mutex> guard(s_noticeLock);
   return std::exchange(s_notices, {});
}

// A notice carries the id of the object whose journal changed, not the id of the entry.
const std::pair<uint32_t, uint32_t> JournalNotice(uint32_t objectId)
{
   return {NOTIFY_MAINTENANCE_JOURNAL_CHANGED, objectId};
}

// The record and the object are given separately and may disagree, which the test of edits through
// another object relies on.
OVCPMessage Edit(uint32_t recordId, uint32_t objectId, const wchar_t *text)
{
   OVCPMessage request;
   request.setField(VID_RECORD_ID, recordId);
   request.setField(VID_OBJECT_ID, objectId);
   request.setField(VID_DESCRIPTION, text);
   return request;
}

// Zero means no limit for max and an open side for start and end. A failed read is reported with
// EXPECT_TRUE, as the ASSERT macros cannot be used in a function that returns a value.
std::vector<MaintenanceJournalRecord> Read(std::vector<uint32_t> objects, uint32_t max = 0, int64_t start = 0, int64_t end = 0)
{
   std::vector<MaintenanceJournalRecord> records;
   EXPECT_TRUE(ReadMaintenanceJournalRecords(objects, max, start, end, &records));
   return records;
}

class MaintenanceJournalTest : public testing::Test
{
 protected:
   // Entries are written without the caller giving a record id, so the id table is set up before
   // the first write.
   static void SetUpTestSuite() { ASSERT_TRUE(InitIdTable()); }
   void SetUp() override
   {
      ClearTables({L"maintenance_journal"});
      SetClientNoticeSender(RecordNotice);
      TakeNotices();
   }
   void TearDown() override
   {
      // A failed ASSERT can leave a test with another dialect selected, so the real one is
      // restored before the table is cleared.
      g_dbSyntax = (CurrentBackend() == Backend::PostgreSQL) ? DB_SYNTAX_PGSQL : DB_SYNTAX_SQLITE;
      SetClientNoticeSender(nullptr);
      ClearTables({L"maintenance_journal"});
   }

   // Entries of the object with creation times 1000, 1010, ... in id order.
   void seed(uint32_t objectId, int count)
   {
      // Inserts directly, so the times are known and no notice is sent. Ids start at 9000 whatever
      // the object, so two seeds with entries in one test would use the same ids.
      for (int i = 0; i < count; i++)
         ExecuteSQL((L"INSERT INTO maintenance_journal (record_id,object_id,author,last_edited_by,description,creation_time,"
                     L"modification_time) VALUES (" +
                     std::to_wstring(9000 + i) + L"," + std::to_wstring(objectId) + L",5,5,'entry " + std::to_wstring(i) + L"'," +
                     std::to_wstring(1000 + 10 * i) + L"," + std::to_wstring(1000 + 10 * i) + L")")
                        .c_str());
   }
};
} // namespace

TEST_F(MaintenanceJournalTest, AnAddedEntryIsReadBackAndAnnounced)
{
   OVCPMessage request;
   request.setField(VID_OBJECT_ID, 41u);
   request.setField(VID_DESCRIPTION, L"fan replaced");
   ASSERT_EQ(WriteMaintenanceJournalFromMessage(request, 7), RCC_SUCCESS);
   EXPECT_TRUE(WriteMaintenanceJournal(42, 8, L"other object"));
   // One notice per entry, in the order of the writes, whether the entry came from a message or
   // from a direct call.
   EXPECT_EQ(TakeNotices(), (std::vector<std::pair<uint32_t, uint32_t>>{JournalNotice(41), JournalNotice(42)}));

   OVCPMessage reply;
   ASSERT_EQ(ReadMaintenanceJournal({41}, &reply, 0), RCC_SUCCESS);
   ASSERT_EQ(reply.getFieldAsInt32(VID_NUM_ELEMENTS), 1);
   // After the record id at VID_LIST_BASE come the object, author, last editor, description,
   // creation time and modification time. A new entry has its author as last editor and the same
   // value for both times.
   EXPECT_EQ(reply.getFieldAsUInt32(VID_LIST_BASE + 1), 41u);
   EXPECT_EQ(reply.getFieldAsUInt32(VID_LIST_BASE + 2), 7u);
   EXPECT_EQ(reply.getFieldAsUInt32(VID_LIST_BASE + 3), 7u);
   wchar_t text[64];
   EXPECT_STREQ(reply.getFieldAsString(VID_LIST_BASE + 4, text, 64), L"fan replaced");
   int64_t created = reply.getFieldAsInt64(VID_LIST_BASE + 5);
   EXPECT_GT(created, 1700000000);
   EXPECT_EQ(reply.getFieldAsInt64(VID_LIST_BASE + 6), created);
}

TEST_F(MaintenanceJournalTest, AnEntryIsEditedOnlyThroughItsOwnObject)
{
   ASSERT_TRUE(WriteMaintenanceJournal(41, 7, L"first text"));
   uint32_t recordId = Read({41})[0].id;
   // Drops the notice of the added entry, so that the final check sees those of the two edits
   // only.
   TakeNotices();

   // No entry has both this id and object 99, so nothing is changed. The call still reports
   // success and announces object 99, which the last check expects.
   EXPECT_EQ(UpdateMaintenanceJournalRecord(Edit(recordId, 99, L"through another object"), 9), RCC_SUCCESS);
   EXPECT_EQ(Read({41})[0].description, String(L"first text"));
   EXPECT_EQ(UpdateMaintenanceJournalRecord(Edit(recordId, 41, L"second text"), 9), RCC_SUCCESS);
   MaintenanceJournalRecord edited = Read({41})[0];
   EXPECT_EQ(edited.description, String(L"second text"));
   EXPECT_EQ(edited.author, 7u);
   EXPECT_EQ(edited.lastEditedBy, 9u);
   // Both times are whole seconds, so an edit within the second of creation gives equal values.
   EXPECT_GE(edited.modificationTime, edited.creationTime);
   EXPECT_EQ(TakeNotices(), (std::vector<std::pair<uint32_t, uint32_t>>{JournalNotice(99), JournalNotice(41)}));
}

TEST_F(MaintenanceJournalTest, ReadsAreNewestFirstWithinTheLimitAndTheInclusiveBounds)
{
   // Gives ids 9000 to 9029 with times 1000 to 1290. Object 43 has no entries, so reading it
   // together with 41 must add nothing.
   seed(41, 30);
   seed(43, 0);
   struct Case
   {
      const char *what;
      uint32_t max;
      int64_t start, end;
      size_t count;
      uint32_t firstId, lastId;
   } cases[] = {
       {"limit 10", 10, 0, 0, 10, 9029, 9020},
       {"no limit", 0, 0, 0, 30, 9029, 9000},
       {"both bounds included", 0, 1050, 1100, 6, 9010, 9005},
       {"start only", 0, 1280, 0, 2, 9029, 9028},
       {"end only, limited", 3, 0, 1100, 3, 9010, 9008},
       {"a negative bound is open", 0, -5, -5, 30, 9029, 9000},
   };
   for (const Case &c : cases)
   {
      std::vector<MaintenanceJournalRecord> records = Read({41, 43}, c.max, c.start, c.end);
      ASSERT_EQ(records.size(), c.count) << c.what;
      EXPECT_EQ(records.front().id, c.firstId) << c.what;
      EXPECT_EQ(records.back().id, c.lastId) << c.what;
   }
   OVCPMessage reply;
   ASSERT_EQ(ReadMaintenanceJournal({41}, &reply, 10), RCC_SUCCESS);
   EXPECT_EQ(reply.getFieldAsInt32(VID_NUM_ELEMENTS), 10);
   EXPECT_EQ(reply.getFieldAsUInt32(VID_LIST_BASE), 9029u);
   // Entries in the reply are ten fields apart, so the tenth starts at 9 * 10 = 90.
   EXPECT_EQ(reply.getFieldAsUInt32(VID_LIST_BASE + 90), 9020u);
}

TEST_F(MaintenanceJournalTest, AFailedChangeAnnouncesNothing)
{
   // With the table away every statement on it fails. The checks up to the second rename are
   // EXPECT, since an ASSERT would return early and leave the table missing for later tests.
   ExecuteSQL(L"ALTER TABLE maintenance_journal RENAME TO maintenance_journal_away");
   EXPECT_FALSE(WriteMaintenanceJournal(41, 7, L"lost"));
   EXPECT_EQ(UpdateMaintenanceJournalRecord(Edit(1, 41, L"lost"), 7), RCC_DB_FAILURE);
   OVCPMessage reply;
   EXPECT_EQ(ReadMaintenanceJournal({41}, &reply, 0), RCC_DB_FAILURE);
   ExecuteSQL(L"ALTER TABLE maintenance_journal_away RENAME TO maintenance_journal");
   EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(MaintenanceJournalTest, TheSelectTakesEachDatabasesLimitForm)
{
   const std::wstring body = L" record_id,object_id,author,last_edited_by,description,creation_time,modification_time FROM "
                             L"maintenance_journal WHERE object_id IN (4,5) ORDER BY record_id DESC";
   struct Case
   {
      int syntax;
      std::wstring expected;
   } cases[] = {
       {DB_SYNTAX_DB2, L"SELECT" + body + L" FETCH FIRST 10 ROWS ONLY"},
       {DB_SYNTAX_ORACLE, L"SELECT * FROM (SELECT" + body + L") WHERE ROWNUM <= 10"},
       {DB_SYNTAX_MSSQL, L"SELECT TOP 10" + body},
       {DB_SYNTAX_MYSQL, L"SELECT" + body + L" LIMIT 10"},
       {DB_SYNTAX_SQLITE, L"SELECT" + body + L" LIMIT 10"},
   };
   for (const Case &c : cases)
   {
      g_dbSyntax = c.syntax;
      EXPECT_EQ(std::wstring(MaintenanceJournalQuery({4, 5}, 10, 0, 0).cstr()), c.expected) << c.syntax;
   }
   // Oracle's limit needs an enclosing select, so this shows that the enclosing select disappears
   // too when the limit is 0.
   g_dbSyntax = DB_SYNTAX_ORACLE;
   EXPECT_EQ(std::wstring(MaintenanceJournalQuery({4, 5}, 0, 0, 0).cstr()), L"SELECT" + body) << "no limit, no limit form";
   // Times are converted to whole seconds in the select list, while the bounds are converted the
   // other way, so the column itself is compared as a timestamp.
   g_dbSyntax = DB_SYNTAX_TSDB;
   EXPECT_EQ(std::wstring(MaintenanceJournalQuery({4}, 0, 100, 200).cstr()),
             L"SELECT record_id,object_id,author,last_edited_by,description,date_part('epoch',creation_time)::bigint,"
             L"date_part('epoch',modification_time)::bigint FROM maintenance_journal WHERE object_id IN (4) AND "
             L"creation_time>=to_timestamp(100) AND creation_time<=to_timestamp(200) ORDER BY record_id DESC");
}

// On TimescaleDB the two times are timestamps with time zone; PostgreSQL
// with such columns runs the same statements.
TEST_F(MaintenanceJournalTest, OnTimescaleTheTimesAreTimestampsWrittenAndReadAsWholeSeconds)
{
   if (CurrentBackend() != Backend::PostgreSQL)
      GTEST_SKIP() << "the TimescaleDB forms need PostgreSQL";
   ExecuteSQL(L"ALTER TABLE maintenance_journal ALTER COLUMN creation_time TYPE timestamptz USING to_timestamp(creation_time)");
   ExecuteSQL(L"ALTER TABLE maintenance_journal ALTER COLUMN modification_time TYPE timestamptz USING to_timestamp(modification_time)");
   g_dbSyntax = DB_SYNTAX_TSDB;
   EXPECT_TRUE(WriteMaintenanceJournal(41, 7, L"on timescale"));
   // A start of 1 excludes nothing, but it puts the to_timestamp condition into the statement that
   // runs; the later read does the same for the end bound.
   std::vector<MaintenanceJournalRecord> records = Read({41}, 5, 1, 0);
   ASSERT_EQ(records.size(), 1u);
   EXPECT_EQ(UpdateMaintenanceJournalRecord(Edit(records[0].id, 41, L"edited"), 9), RCC_SUCCESS);
   records = Read({41}, 0, 1, static_cast<int64_t>(time(nullptr)) + 10);
   ASSERT_EQ(records.size(), 1u);
   EXPECT_EQ(records[0].description, String(L"edited"));
   EXPECT_GT(records[0].creationTime, 1700000000);
   EXPECT_GE(records[0].modificationTime, records[0].creationTime);
   g_dbSyntax = DB_SYNTAX_PGSQL;
   // The columns go back to bigint, the type that the other tests' plain numbers need.
   ExecuteSQL(L"ALTER TABLE maintenance_journal ALTER COLUMN creation_time TYPE bigint USING date_part('epoch',creation_time)::bigint");
   ExecuteSQL(
       L"ALTER TABLE maintenance_journal ALTER COLUMN modification_time TYPE bigint USING date_part('epoch',modification_time)::bigint");
}

// Past 2106 as well, where 32 bits without a sign end too; on TimescaleDB
// the times are read from timestamps.
TEST_F(MaintenanceJournalTest, TimesPast2038AreReadWhole)
{
   // The time is inserted as SQL text, so the same statement can carry a bare number or a
   // to_timestamp call.
   const wchar_t *insert = L"INSERT INTO maintenance_journal (record_id,object_id,author,last_edited_by,description,creation_time,"
                           L"modification_time) VALUES (9100,43,5,5,'late',%ls,%ls)";
   struct
   {
      bool timescale;
      // 4400000000 is above 2^32 = 4294967296; cut to 32 bits it would read back as 105032704.
      const wchar_t *time;
   } cases[] = {{false, L"4400000000"}, {true, L"to_timestamp(4400000000)"}};
   for (const auto &c : cases)
   {
      if (c.timescale && (CurrentBackend() != Backend::PostgreSQL))
         continue;
      if (c.timescale)
      {
         ExecuteSQL(L"ALTER TABLE maintenance_journal ALTER COLUMN creation_time TYPE timestamptz USING to_timestamp(creation_time)");
         ExecuteSQL(L"ALTER TABLE maintenance_journal ALTER COLUMN modification_time TYPE timestamptz USING to_timestamp(modification_time)");
         g_dbSyntax = DB_SYNTAX_TSDB;
      }
      wchar_t query[512];
      swprintf(query, 512, insert, c.time, c.time);
      ExecuteSQL(query);
      std::vector<MaintenanceJournalRecord> records = Read({43});
      ASSERT_EQ(records.size(), 1u) << c.timescale;
      EXPECT_EQ(records[0].creationTime, INT64_C(4400000000)) << c.timescale;
      EXPECT_EQ(records[0].modificationTime, INT64_C(4400000000)) << c.timescale;
      // Both cases insert record 9100, so the first row must be gone before the second case runs.
      ClearTables({L"maintenance_journal"});
   }
   // The columns were changed on PostgreSQL only, so only there are they changed back.
   if (CurrentBackend() == Backend::PostgreSQL)
   {
      g_dbSyntax = DB_SYNTAX_PGSQL;
      ExecuteSQL(L"ALTER TABLE maintenance_journal ALTER COLUMN creation_time TYPE bigint USING date_part('epoch',creation_time)::bigint");
      ExecuteSQL(
          L"ALTER TABLE maintenance_journal ALTER COLUMN modification_time TYPE bigint USING date_part('epoch',modification_time)::bigint");
   }
}
