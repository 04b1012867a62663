// Counters are process-wide and only grow, so the tests of this file run in
// file order on one database: the first meets the fresh schema.
#include "../ha-config.h"
#include "../id-marks.h"
#include "../id-spare-writer.h"
#include "../id-table-reset.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "refused-writes.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-events-log-counters.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-audit.h>
#include <ovconfig.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace
{
void InsertUser(uint32_t id)
{
   ExecuteSQL((L"INSERT INTO users (id,guid,name,password,system_access,flags,grace_logins,auth_method,cert_mapping_method,auth_failures,"
               L"last_passwd_change,min_passwd_length,disabled_until,last_login,created,tfa_grace_logins) VALUES (" +
               std::to_wstring(id) + L",'00000000-0000-0000-0000-000000000000','u" + std::to_wstring(id) +
               L"','$$',0,0,5,0,0,0,0,0,0,0,0,5)")
                  .c_str());
}

TEST(IdTable, FreshDatabaseStartsAtGroupStartsAndAfterSeededRows)
{
   TakeRecordedEvents();
   LogCapture log(0);
   ASSERT_TRUE(InitIdTable());
   // Tables of subsystems the schema does not have yet leave their counters quietly.
   EXPECT_EQ(log.errorLines(), 0u) << log.dump();
   for (const RecordedEvent &e : TakeRecordedEvents())
      ADD_FAILURE() << "driver event " << e.code << " for " << Narrow(e.query.c_str());

   EXPECT_EQ(CreateUniqueId(IDG_NETWORK_OBJECT), 100u);
   EXPECT_EQ(CreateUniqueId(IDG_NETWORK_OBJECT), 101u);
   EXPECT_EQ(CreateUniqueId(IDG_EVENT), 100000u);
   EXPECT_EQ(CreateUniqueId(IDG_SCRIPT), 10000u);
   EXPECT_EQ(CreateUniqueId(IDG_ITEM), 1u);
   // The schema seeds users 0..2 and the groups 0x40000000 and 0x40000001.
   EXPECT_EQ(CreateUniqueId(IDG_USER), 3u);
   EXPECT_EQ(CreateUniqueId(IDG_USER_GROUP), 0x40000002u);
   EXPECT_EQ(CreateUniqueId(NUMBER_OF_GROUPS), 0u);
   EXPECT_EQ(CreateUniqueId(-1), 0u);
}

// A row of the object table with what its columns require.
static void InsertObjectRow(uint32_t objectId)
{
   ExecuteSQL((L"INSERT INTO object_properties (object_id,guid,name,status,is_deleted,is_hidden,inherit_access_rights,last_modified,"
               L"status_calc_alg,status_prop_alg,status_fixed_val,status_shift,status_translation,status_single_threshold,"
               L"status_thresholds,location_type,location_accuracy,location_timestamp,drilldown_object_id,maint_event_id,"
               L"state_before_maint,maint_initiator,state,flags,creation_time,category,asset_id) VALUES (" +
               std::to_wstring(objectId) + L",'','',0,0,0,1,0,0,0,0,0,'',0,'',0,0,0,0,0,0,0,0,0,0,0,0)")
                 .c_str());
}

TEST(IdTable, SavedCounterAndStoredMaximumBothCount)
{
   struct Case
   {
      const wchar_t *savedFirstFree;
      uint32_t storedMaximum;
      uint32_t expected;
   } cases[] = {{L"5000", 4000, 5000}, {L"5000", 6000, 6001}};
   for (const Case &c : cases)
   {
      ASSERT_TRUE(ConfigWriteStr(L"FirstFreeObjectId", c.savedFirstFree, true, false, true));
      InsertObjectRow(c.storedMaximum);
      ASSERT_TRUE(InitIdTable());
      EXPECT_EQ(CreateUniqueId(IDG_NETWORK_OBJECT), c.expected) << c.storedMaximum;
   }
   ExecuteSQL(L"DELETE FROM object_properties");
}

TEST(IdTable, ClusterNodeLeavesAGapAfterRecordsTheOtherNodeMayHaveWritten)
{
   ExecuteSQL(L"INSERT INTO maintenance_journal (record_id,object_id,author,last_edited_by,creation_time,modification_time) "
              L"VALUES (41,0,0,0,0,0)");
   ExecuteSQL(L"INSERT INTO incidents (id,creation_time,last_change_time,state,assigned_user_id,source_alarm_id,source_object_id,"
              L"created_by_user,resolved_by_user,closed_by_user,resolve_time,close_time) VALUES (41,0,0,0,0,0,0,0,0,0,0,0)");
   LoadClusterMode(true);
   ASSERT_TRUE(InitIdTable());
   LoadClusterMode(false);
   EXPECT_EQ(CreateUniqueId(IDG_MAINTENANCE_JOURNAL), 42u + 2000u);
   EXPECT_EQ(CreateUniqueId(IDG_INCIDENT), 42u);
   ExecuteSQL(L"DELETE FROM maintenance_journal");
   ExecuteSQL(L"DELETE FROM incidents");
}

TEST(IdTable, SavingKeepsEveryCounterAndStoredWatermarks)
{
   ASSERT_TRUE(ConfigWriteStr(L"LastAuditRecordId", L"77", true, false, true));
   ASSERT_TRUE(ConfigWriteStr(L"LastNotificationId", L"123456789012", true, false, true));
   // The notification and audit record counters are live: they start from
   // the saved values.
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   InitLastNotificationId(hdb);
   DBConnectionPoolReleaseConnection(hdb);
   InitAuditLog();
   SaveIdCounters();
   // Each start above begins past the block of a hundred ids, and its spare
   // of a hundred more, that the one before reserved: object 6001 and item 1
   // were the last handed out.
   EXPECT_EQ(QueryValue(L"SELECT var_value FROM config WHERE var_name='FirstFreeObjectId'"), L"6201");
   EXPECT_EQ(QueryValue(L"SELECT var_value FROM config WHERE var_name='FirstFreeDCIId'"), L"201");
   EXPECT_EQ(QueryValue(L"SELECT var_value FROM config WHERE var_name='FirstFreeAlarmId'"), L"2001");
   EXPECT_EQ(QueryValue(L"SELECT var_value FROM config WHERE var_name='LastAuditRecordId'"), L"77");
   EXPECT_EQ(QueryValue(L"SELECT var_value FROM config WHERE var_name='LastNotificationId'"), L"123456789012");
   EXPECT_EQ(QueryValue(L"SELECT need_server_restart FROM config WHERE var_name='LastEventId'"), L"1");
   for (const wchar_t *name :
        {L"FirstFreeDeploymentJobId", L"LastSNMPTrapId", L"FirstFreeSyslogId", L"FirstFreeWinEventId", L"FirstFreeOtelLogId",
         L"LastActionExecutionLogRecordId", L"LastAssetChangeLogRecordId", L"AITask.LastLogRecordId"})
      EXPECT_NE(QueryValue((std::wstring(L"SELECT var_value FROM config WHERE var_name='") + name + L"'").c_str()), L"<none>")
          << Narrow(name);

   CreateUniqueId(IDG_ITEM);
   hdb = DBConnectionPoolAcquireConnection();
   SaveFirstFreeDCIId(hdb);
   DBConnectionPoolReleaseConnection(hdb);
   EXPECT_EQ(QueryValue(L"SELECT var_value FROM config WHERE var_name='FirstFreeDCIId'"), L"202");
}

uint64_t StoredMark(int group)
{
   std::wstring value =
       QueryValue((L"SELECT var_value FROM config WHERE var_name='IdHighWaterMark." + std::to_wstring(group) + L"'").c_str());
   return (value == L"<none>") ? 0 : std::stoull(value);
}

// What a server killed before it saved its counters finds when it starts
// again: nothing of this process's counters but what the database holds.
void RestartWithoutSaving()
{
   ForgetIdCounters();
   ASSERT_TRUE(InitIdTable());
}

TEST(IdTable, NoIdIsHandedOutAgainAfterARestartWithoutSavedCounters)
{
   std::vector<uint32_t> largest(NUMBER_OF_GROUPS, 0);
   std::vector<uint64_t> marks(NUMBER_OF_GROUPS, 0);
   for (int group = 0; group < NUMBER_OF_GROUPS; group++)
   {
      // Across a block's end, into its spare or a block of its own, with the
      // mark checked after every id while the spare's write may run.
      for (int i = 0; i < 150; i++)
      {
         uint32_t id = CreateUniqueId(group);
         ASSERT_NE(id, 0u) << "group " << group;
         uint64_t mark = StoredMark(group);
         ASSERT_GT(mark, id) << "group " << group;
         ASSERT_GE(mark, marks[group]) << "group " << group;
         largest[group] = id;
         marks[group] = mark;
      }
   }
   RestartWithoutSaving();
   for (int group = 0; group < NUMBER_OF_GROUPS; group++)
   {
      EXPECT_GE(StoredMark(group), marks[group]) << "group " << group;
      EXPECT_GT(CreateUniqueId(group), largest[group]) << "group " << group;
   }

   // Threads that share a group each get ids of their own, all below the mark.
   std::vector<std::vector<uint32_t>> taken(4);
   std::vector<std::thread> threads;
   for (std::vector<uint32_t> &ids : taken)
      threads.emplace_back(
          [&ids]
          {
             for (int i = 0; i < 250; i++)
                ids.push_back(CreateUniqueId(IDG_ALARM));
          });
   for (std::thread &t : threads)
      t.join();
   std::set<uint32_t> distinct;
   for (const std::vector<uint32_t> &ids : taken)
      distinct.insert(ids.begin(), ids.end());
   EXPECT_EQ(distinct.size(), 1000u);
   EXPECT_EQ(distinct.count(0), 0u);
   EXPECT_GT(StoredMark(IDG_ALARM), *distinct.rbegin());
   RestartWithoutSaving();
   EXPECT_GT(CreateUniqueId(IDG_ALARM), *distinct.rbegin());
}

// The first id after a start stores a block of a hundred and has its spare
// of a hundred more stored behind it. With the spare stored, the ids go on
// past the block's end while the database refuses every mark; the spare's
// own spare is refused, so the id after the spare stores its mark itself
// and is refused, as an id without a spare always was, and not used up.
TEST(IdTable, IdsGoOnIntoTheSpareWithoutAWriteAndAFailedSpareLeavesTheWriteToTheId)
{
   RestartWithoutSaving();
   const int group = IDG_ALARM_NOTE;
   uint32_t first = CreateUniqueId(group);
   ASSERT_NE(first, 0u);
   SettleSpareWriter();
   uint64_t mark = StoredMark(group);
   EXPECT_EQ(mark, first + 200u);
   LogCapture log;
   {
      RefusedIdMarks refused;
      for (uint32_t expected = first + 1; expected < first + 200; expected++)
         ASSERT_EQ(CreateUniqueId(group), expected);
      SettleSpareWriter();
      EXPECT_EQ(log.count(L"No spare identifier block for group \"Alarm Notes\": its high-water mark cannot be stored"), 1u)
          << log.dump();
      EXPECT_EQ(log.count(L"in group \"Alarm Notes\": its high-water mark cannot be stored"), 0u) << log.dump();
      EXPECT_EQ(CreateUniqueId(group), 0u);
   }
   EXPECT_EQ(log.count(L"Unable to assign unique ID to object in group \"Alarm Notes\": its high-water mark cannot be stored"), 1u);
   EXPECT_EQ(StoredMark(group), mark);
   EXPECT_EQ(CreateUniqueId(group), first + 200u);
   EXPECT_GT(StoredMark(group), first + 200u);
}

TEST(IdTable, ATakeoverContinuesAboveTheOldActiveMarksWithTheGapWhereItApplied)
{
   ForgetIdCounters();
   uint64_t alarmMark = StoredMark(IDG_ALARM);
   uint64_t objectMark = StoredMark(IDG_NETWORK_OBJECT);
   LoadClusterMode(true);
   ASSERT_TRUE(InitIdTable());
   LoadClusterMode(false);
   EXPECT_EQ(CreateUniqueId(IDG_ALARM), alarmMark + 2000);
   EXPECT_EQ(CreateUniqueId(IDG_NETWORK_OBJECT), objectMark);
}

TEST(IdTable, AnIdWhoseMarkCannotBeStoredIsNotHandedOut)
{
   RestartWithoutSaving();
   uint64_t mark = StoredMark(IDG_NETWORK_OBJECT);
   LogCapture log;
   {
      RefusedIdMarks refused;
      EXPECT_EQ(CreateUniqueId(IDG_NETWORK_OBJECT), 0u);
      EXPECT_EQ(CreateUniqueId(IDG_NETWORK_OBJECT), 0u);
   }
   EXPECT_EQ(log.count(L"Unable to assign unique ID to object in group \"Network Objects\": its high-water mark cannot be stored"), 2u);
   // The refused ids were not used up.
   EXPECT_EQ(CreateUniqueId(IDG_NETWORK_OBJECT), mark);
   EXPECT_GT(StoredMark(IDG_NETWORK_OBJECT), mark);
}

// A pooled connection's own SQLite connection, idle while the writing one
// made tables, reads the whole schema again before its next statement;
// an id block's mark is written where the tables were made. Triggers of
// the pooled connections' own (temporary) schemas refuse any other path.
TEST(IdTable, OnSQLiteAMarkIsWrittenByTheConnectionThatWritesTheSchema)
{
   if (CurrentBackend() != Backend::SQLite)
      GTEST_SKIP() << "one connection per client on PostgreSQL";
   uint64_t mark = StoredMark(IDG_NETWORK_OBJECT);
   for (const wchar_t *operation : {L"INSERT", L"UPDATE"})
      OnEveryPooledConnection((L"CREATE TEMP TRIGGER own_mark_" + std::wstring(operation) + L" BEFORE " + operation +
                               L" ON main.config BEGIN SELECT RAISE(ABORT,'written on a pooled connection of its own'); END"));
   EXPECT_TRUE(StoreIdMark(IDG_NETWORK_OBJECT, static_cast<uint32_t>(mark + 1000)));
   OnEveryPooledConnection(L"DROP TRIGGER temp.own_mark_INSERT");
   OnEveryPooledConnection(L"DROP TRIGGER temp.own_mark_UPDATE");
   EXPECT_EQ(StoredMark(IDG_NETWORK_OBJECT), mark + 1000);
}

// An id that needs a new block, asked for inside a write transaction that
// has written a configuration row and then rolls back. On PostgreSQL the
// mark is committed on a connection of its own and outlives the rollback.
// SQLite commits one write transaction at a time, and the caller holds it:
// the id is refused at once, rather than after the caller waited for
// itself, and is not used up.
TEST(IdTable, AnIdNeedingABlockInsideAWriteTransactionKeepsItsMarkOrIsRefusedAtOnce)
{
   // A stored mark, at which the restarted counter then stands.
   RestartWithoutSaving();
   ASSERT_NE(CreateUniqueId(IDG_NETWORK_OBJECT), 0u);
   RestartWithoutSaving();
   uint64_t mark = StoredMark(IDG_NETWORK_OBJECT);
   LogCapture log;
   uint32_t id = 0;
   EXPECT_FALSE(DBRunInTransaction(
       [&](db_handle_t *hdb)
       {
          EXPECT_TRUE(DBQuery(hdb, L"UPDATE config SET var_value=var_value WHERE var_name LIKE 'FirstFree%'"));
          id = CreateUniqueId(IDG_NETWORK_OBJECT);
          return false;
       }));
   if (CurrentBackend() == Backend::SQLite)
   {
      EXPECT_EQ(id, 0u);
      EXPECT_EQ(log.count(L"this thread already holds a write transaction of the database"), 1u) << log.dump();
      EXPECT_EQ(CreateUniqueId(IDG_NETWORK_OBJECT), mark);
   }
   else
   {
      EXPECT_EQ(id, mark);
   }
   EXPECT_GT(StoredMark(IDG_NETWORK_OBJECT), mark);
}

TEST(IdTable, ExhaustedGroupGivesZeroAtOrPastItsLimit)
{
   LogCapture log;
   // At the limit: the last identifier below it is handed out, then none.
   ASSERT_TRUE(ConfigWriteStr(L"FirstFreeAlarmId", L"4294967293", true, false, true));
   ASSERT_TRUE(InitIdTable());
   EXPECT_EQ(CreateUniqueId(IDG_ALARM), 0xFFFFFFFDu);
   EXPECT_EQ(CreateUniqueId(IDG_ALARM), 0u);
   EXPECT_EQ(CreateUniqueId(IDG_ALARM), 0u);
   EXPECT_EQ(log.count(L"Unable to assign unique ID to object in group \"Alarms\". You should perform database optimization to fix that."),
             2u);

   // Past the limit: a stored user identifier in the group range must not
   // push the user counter into the identifiers of user groups.
   InsertUser(0x3FFFFFFF);
   ASSERT_TRUE(InitIdTable());
   EXPECT_EQ(CreateUniqueId(IDG_USER), 0u);
   EXPECT_EQ(log.count(L"in group \"Users\""), 1u);
}
} // namespace
