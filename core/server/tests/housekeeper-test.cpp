// A housekeeper run on a database made by the creation script. Some tables
// it cleans belong to subsystems that are not in the schema yet, so the
// test creates them with the columns the housekeeper reads.
#include "capturing-console.h"
#include "../housekeeper-internal.h"
#include "core-db-environment.h"
#include "log-capture.h"

#include <ovcore-classes-container.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-insert.h>
#include <ovcore-server-housekeeper.h>
#include <ovdirs.h>
#include <ovsrvconsole.h>
#include <ovsrvflags.h>
#include <ovthread.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace
{
// Timestamps in these tests are in seconds, so an age is written as a product: 100 * DAY is
// 8640000 seconds. The constant is 64 bits wide, which keeps larger products such as 50000 * DAY
// (4320000000) whole.
constexpr int64_t DAY = 86400;

std::wstring Number(int64_t value)
{
   return std::to_wstring(value);
}

// Without a condition the clause 1=1 matches each row, so the result is the size of the whole
// table. An answer that is not a number makes std::stoll throw, and the test fails instead of
// comparing with a made-up count.
int64_t Count(const std::wstring &table, const std::wstring &condition = L"1=1")
{
   return std::stoll(QueryValue((L"SELECT count(*) FROM " + table + L" WHERE " + condition).c_str()));
}

// Each test fills tables with rows on both sides of a retention limit, calls run() on its own
// thread and counts what is left. GoogleTest builds a new fixture per test, so the flags, the
// throttle and the id counters start afresh, while the database, the settings, the module list and
// the object indexes are shared by the tests of the process and have to be put back.
class HousekeeperRun : public ::testing::Test
{
 protected:
   Condition m_wakeup{false};
   std::atomic<bool> m_shutdown{false};
   // The queue always measures 0, so the throttle has no reason to pause and a run goes straight
   // through. It refers to m_wakeup and m_shutdown, which therefore have to be declared above it.
   // A test stops a run by setting m_shutdown.
   HousekeeperThrottle m_throttle{m_wakeup, m_shutdown, [] { return uint64_t(0); }};
   // Taken once, so that inserted timestamps and later expectations agree to the second. The
   // housekeeper may read the clock a little later, which is why rows lie days away from a cut-off
   // and not right at it.
   int64_t m_now = time(nullptr);
   // One counter per log table, raised before each insert, so the first row gets id 1 and two rows
   // of a test never share an id.
   int64_t m_lastEventId = 0;
   int64_t m_lastOtelLogId = 0;
   int64_t m_lastSyslogId = 0;
   int64_t m_lastWinEventId = 0;
   int64_t m_lastAuditRecordId = 0;
   int64_t m_lastConnectionRecordId = 0;
   int64_t m_lastAssetChangeId = 0;
   // The process id keeps test programs running side by side apart. The fixture only makes up the
   // path: unless a test creates the folder, run() is given one that does not exist and still has
   // to succeed.
   std::string m_scriptFolder = "/tmp/ovhk-run-" + std::to_string(getpid());

   // GoogleTest calls this even after a failed ASSERT has left the test body. Rows left behind
   // would spoil the next test's counts, many of which cover a whole table. Settings are not reset
   // here, so a test that picks an unusual value writes a normal one back itself.
   void TearDown() override
   {
      ClearTables({L"alarms", L"alarm_notes", L"alarm_events", L"alarm_state_changes", L"event_log", L"syslog", L"win_event_log", L"otel_log",
                   L"connection_history", L"audit_log", L"downtime_log"});
      system(("rm -rf " + m_scriptFolder).c_str());
   }

   // The alarm tables are the creation script's, whose other columns must
   // be filled too.
   void insertAlarm(int id, int state, int64_t lastChange)
   {
      // The same number serves as the alarm's id and as the id of its note, event and state
      // change. Each alarm thus has exactly one row in each dependent table, and a count there can
      // be compared directly with the count of alarms.
      std::wstring n = Number(id);
      // Only last_change_time carries the age. The creation and last state change times stay 0, so
      // a cut-off applied to either of them would also remove alarms that a test means to be
      // recent.
      ExecuteSQL((L"INSERT INTO alarms (alarm_id,parent_alarm_id,creation_time,last_change_time,last_state_change_time,source_object_id,"
                  L"zone_uin,source_event_code,source_event_id,original_severity,current_severity,alarm_state,ack_by,resolved_by,term_by,"
                  L"hd_state,repeat_count,timeout,timeout_event,ack_timeout,dci_id) VALUES (" +
                  n + L",0,0," + Number(lastChange) + L",0,0,0,0,0,0,0," + Number(state) + L",0,0,0,0,1,0,0,0,0)")
                     .c_str());
      ExecuteSQL((L"INSERT INTO alarm_notes (note_id,alarm_id,change_time,user_id) VALUES (" + n + L"," + n + L",0,0)").c_str());
      ExecuteSQL((L"INSERT INTO alarm_events (alarm_id,event_id,event_code,severity,source_object_id,event_timestamp) VALUES (" + n +
                  L"," + n + L",0,0,0,0)")
                     .c_str());
      ExecuteSQL((L"INSERT INTO alarm_state_changes (record_id,alarm_id,prev_state,new_state,change_time,prev_state_duration,change_by) "
                  L"VALUES (" +
                  n + L"," + n + L",0,0,0,0,0)")
                     .c_str());
   }

   // The event log is the creation script's table, whose other columns
   // must be filled too.
   void insertRow(const std::wstring &table, int64_t timestamp)
   {
      // Each branch names the columns it fills, and the timestamp is the only value besides the id
      // that differs between rows. It is stored as given: the caller passes seconds, or
      // milliseconds for otel_log.
      if (table == L"event_log")
         ExecuteSQL((L"INSERT INTO event_log (event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,zone_uin,dci_id,"
                     L"event_severity,root_event_id) VALUES (" +
                     Number(++m_lastEventId) + L",0," + Number(timestamp) + L",0,0,0,0,0,0,0)")
                        .c_str());
      else if (table == L"syslog")
         ExecuteSQL((L"INSERT INTO syslog (msg_id,msg_timestamp,facility,severity,source_object_id,zone_uin) VALUES (" +
                     Number(++m_lastSyslogId) + L"," + Number(timestamp) + L",0,0,0,0)")
                        .c_str());
      else if (table == L"win_event_log")
         ExecuteSQL((L"INSERT INTO win_event_log (id,event_timestamp,node_id,zone_uin,origin_timestamp,event_severity,event_code) VALUES (" +
                     Number(++m_lastWinEventId) + L"," + Number(timestamp) + L",0,0,0,0,0)")
                        .c_str());
      else if (table == L"otel_log")
         ExecuteSQL((L"INSERT INTO otel_log (id,log_timestamp,origin_timestamp,observed_timestamp,node_id,zone_uin,severity_number,flags,"
                     L"dropped_attributes_count) VALUES (" +
                     Number(++m_lastOtelLogId) + L"," + Number(timestamp) + L",0,0,0,0,0,0,0)")
                        .c_str());
      else if (table == L"audit_log")
         ExecuteSQL((L"INSERT INTO audit_log (record_id,timestamp,subsystem,success,user_id,workstation,session_id,object_id) VALUES (" +
                     Number(++m_lastAuditRecordId) + L"," + Number(timestamp) + L",'SECURITY',1,0,'SYSTEM',0,0)")
                        .c_str());
      else if (table == L"connection_history")
         ExecuteSQL((L"INSERT INTO connection_history (record_id,event_timestamp,mac_address,node_id,switch_id,interface_id,vlan_id,"
                     L"event_type,old_switch_id,old_interface_id) VALUES (" +
                     Number(++m_lastConnectionRecordId) + L"," + Number(timestamp) + L",'001122334455',0,0,0,0,0,0,0)")
                        .c_str());
      else if (table == L"asset_change_log")
         ExecuteSQL((L"INSERT INTO asset_change_log (record_id,operation_timestamp,asset_id,operation,user_id,linked_object_id) VALUES (" +
                     Number(++m_lastAssetChangeId) + L"," + Number(timestamp) + L",0,0,0,0)")
                        .c_str());
      else
         ExecuteSQL((L"INSERT INTO " + table + L" VALUES (" + Number(timestamp) + L")").c_str());
   }

   // Runs one pass synchronously, with no housekeeper thread involved. False means that shutdown
   // cut the pass short; failed SQL statements still give true.
   bool run() { return RunHousekeeperPass(m_throttle, m_shutdown, String(m_scriptFolder.c_str())); }
};
} // namespace

TEST_F(HousekeeperRun, TerminatedAlarmsPastRetentionGoWithTheirRows)
{
   ASSERT_TRUE(ConfigWriteInt(L"Alarms.HistoryRetentionTime", 180, true));
   insertAlarm(1, 3, m_now - 200 * DAY); // terminated, expired
   insertAlarm(2, 3, m_now - 10 * DAY);  // terminated, recent
   // Older than the expired alarm, yet it has to stay: age counts only for alarms in state 3.
   insertAlarm(3, 1, m_now - 400 * DAY); // still outstanding
   ASSERT_TRUE(run());
   EXPECT_EQ(0, Count(L"alarms", L"alarm_id=1"));
   EXPECT_EQ(2, Count(L"alarms"));
   // Dependent rows have to go with alarm 1 and with no other. The first check finds orphans, the
   // second finds rows taken from alarms 2 and 3.
   for (const wchar_t *table : {L"alarm_notes", L"alarm_events", L"alarm_state_changes"})
   {
      EXPECT_EQ(0, Count(table, L"alarm_id=1")) << table;
      EXPECT_EQ(2, Count(table)) << table;
   }
}

TEST_F(HousekeeperRun, AlarmCutoffBeyondThirtyTwoBitsIsNotTruncated)
{
   // 50000 days before now lies below -2^31 seconds; cut to 32 bits it would
   // wrap to about ten months ago and take this two-year-old alarm with it.
   ASSERT_TRUE(ConfigWriteInt(L"Alarms.HistoryRetentionTime", 50000, true));
   // In numbers: 50000 days are 4320000000 seconds, and wrapping adds 4294967296, so the cut-off
   // would land 25032704 seconds, or about 290 days, before now. At 730 days the alarm is older
   // than that but far younger than the real limit.
   insertAlarm(1, 3, m_now - 730 * DAY);
   ASSERT_TRUE(run());
   EXPECT_EQ(1, Count(L"alarms"));
   EXPECT_EQ(1, Count(L"alarm_notes"));
   // The setting outlives the fixture, so the 180 days the other alarm test uses are put back.
   ASSERT_TRUE(ConfigWriteInt(L"Alarms.HistoryRetentionTime", 180, true));
}

TEST_F(HousekeeperRun, LogTablesKeepRowsWithinRetentionAndZeroSkipsATable)
{
   ASSERT_TRUE(ConfigWriteInt(L"Events.LogRetentionTime", 30, true));
   ASSERT_TRUE(ConfigWriteInt(L"Syslog.RetentionTime", 0, true));
   for (const wchar_t *table : {L"event_log", L"syslog", L"connection_history"})
   {
      // One row is past retention and one within it, so the count tells the outcome: 1 means
      // cleaned, 2 skipped, 0 that too much was deleted.
      insertRow(table, m_now - 100 * DAY);
      insertRow(table, m_now - 20 * DAY);
   }
   // Milliseconds: a cut-off in seconds would keep both rows.
   insertRow(L"otel_log", (m_now - 100 * DAY) * 1000);
   insertRow(L"otel_log", (m_now - 20 * DAY) * 1000);

   LogCapture log(2);
   ASSERT_TRUE(run());
   EXPECT_EQ(1, Count(L"event_log"));
   // With a retention of 0 even the row of 100 days stays. Taken as a period of zero days, the
   // setting would have emptied the table.
   EXPECT_EQ(2, Count(L"syslog"));
   EXPECT_EQ(1, Count(L"connection_history")); // a table after the skipped one is still cleaned
   // The condition is in milliseconds as well. Together with the next count it shows that the
   // survivor is the row of 20 days and not the one of 100.
   EXPECT_EQ(1, Count(L"otel_log", L"log_timestamp>" + Number(m_now * 1000 - 30 * DAY * 1000)));
   EXPECT_EQ(1, Count(L"otel_log"));
   EXPECT_TRUE(log.contains(L"Clearing event log (retention time 30 days)")) << log.dump();
   EXPECT_FALSE(log.contains(L"Clearing syslog"));
   EXPECT_TRUE(log.contains(L"Housekeeper run completed"));
   ASSERT_TRUE(ConfigWriteInt(L"Syslog.RetentionTime", 90, true));
}

TEST_F(HousekeeperRun, AuditAndDowntimeLogsFollowTheirRetention)
{
   ASSERT_TRUE(ConfigWriteInt(L"AuditLog.RetentionTime", 90, true));
   insertRow(L"audit_log", m_now - 100 * DAY);
   insertRow(L"audit_log", m_now - 10 * DAY);
   // Open downtime (end 0) stays however old it is.
   for (int64_t end : {m_now - 99 * DAY, int64_t(0)})
      ExecuteSQL((L"INSERT INTO downtime_log (object_id,start_time,end_time,downtime_tag) VALUES (1," + Number(m_now - 100 * DAY) + L"," +
                  Number(end) + L",'default')")
                     .c_str());
   ASSERT_TRUE(run());
   EXPECT_EQ(1, Count(L"audit_log"));
   // An end time of 0 is numerically below any cut-off, so a plain comparison by age would delete
   // the open downtime first. This count and the next show that only the closed one went.
   EXPECT_EQ(1, Count(L"downtime_log", L"end_time=0"));
   EXPECT_EQ(1, Count(L"downtime_log"));
}

TEST_F(HousekeeperRun, LocationHistoryKeepsStaysWithinRetention)
{
   ASSERT_TRUE(ConfigWriteInt(L"Geolocation.History.RetentionTime", 30, true));
   // The history lives in a table of the object's own, named after its id, so the housekeeper has
   // to find it through the object. That is why the container is inserted before the run.
   auto object = std::make_shared<Container>(L"truck");
   NetObjInsert(object, false, false);
   object->updateGeoLocationHistory(GeoLocation(GL_GPS, 10, 10, 0, m_now - 100 * DAY));
   object->updateGeoLocationHistory(GeoLocation(GL_GPS, 20, 20, 0, m_now - 10 * DAY));
   ASSERT_TRUE(run());
   std::wstring table = L"gps_history_" + Number(object->getId());
   EXPECT_EQ(1, Count(table));
   EXPECT_EQ(1, Count(table, L"start_timestamp=" + Number(m_now - 10 * DAY)));
   // The indexes are global and would keep the container for later tests, so it is taken out by
   // hand.
   NetObjDeleteFromIndexes(*object);
   g_idxObjectById.remove(object->getId());
}

TEST_F(HousekeeperRun, ShutdownStopsTheRunAtTheFirstThrottleCheck)
{
   insertRow(L"event_log", m_now - 100 * DAY);
   insertRow(L"syslog", m_now - 100 * DAY);
   // Set before the run, so the first throttle check already answers stop. No pause is needed for
   // that.
   m_shutdown = true;
   LogCapture log(2);
   EXPECT_FALSE(run());
   EXPECT_FALSE(log.contains(L"Housekeeper run completed"));
   EXPECT_EQ(1, Count(L"syslog")); // the run ended before the second table
}

// The operator must learn from the run's last line that its statements failed.
TEST_F(HousekeeperRun, FailedStatementsAreLoggedAndTheRunSaysItHadErrors)
{
   mkdir(m_scriptFolder.c_str(), 0700);
   std::string script = m_scriptFolder + "/broken.sql";
   // The stream is a temporary that is destroyed at the end of this statement, so the file is
   // flushed and closed before the run reads it. Each of the two statements names a missing table,
   // so each fails by itself.
   std::ofstream(script) << "UPDATE no_such_table SET x=1;\nDELETE FROM no_such_either;\n";
   chmod(script.c_str(), 0600);

   LogCapture log(0);
   // Failed statements do not abort the pass. The second is still tried after the first fails,
   // hence two logged errors and a total of 2 in the last line.
   ASSERT_TRUE(run());
   EXPECT_EQ(2u, log.messagesStartingWith(L"E [db] SQL query failed (").size()) << log.dump();
   EXPECT_FALSE(log.contains(L"Housekeeper run completed")) << log.dump();
   EXPECT_EQ(1u, log.messagesStartingWith(L"E [housekeeper] Housekeeper run finished with errors (2 failed SQL statements, elapsed time ")
                     .size())
       << log.dump();
}

namespace
{
// The hook is a plain function pointer and can capture nothing, so what it writes to must have
// static storage.
CapturingConsole s_consoleDuringRun(false);

int s_hookCalls = 0;
void CountingHousekeeperHook()
{
   s_hookCalls++;
}
} // namespace

TEST_F(HousekeeperRun, ModuleHooksRunUnlessShutdownHasBegun)
{
   OVMODULE *module = g_moduleList.addPlaceholder();
   wcscpy(module->name, L"HOOKED");
   module->pfHousekeeperHook = CountingHousekeeperHook;
   g_moduleList.addPlaceholder(); // a module without the hook
   LogCapture log(3);
   ASSERT_TRUE(run());
   EXPECT_EQ(1, s_hookCalls);
   EXPECT_EQ(1u, log.count(L"Housekeeper: calling hook in module HOOKED"));

   // This is the process-wide server flag, not the fixture's m_shutdown. The pass still runs to
   // its end and returns true; only the hooks are left out, so the call count stays at 1. The flag
   // has to be cleared again for later tests.
   SetServerFlag(AF_SHUTDOWN);
   ASSERT_TRUE(run());
   ClearServerFlag(AF_SHUTDOWN);
   EXPECT_EQ(1, s_hookCalls);
   g_moduleList.clear();
}

// Unlike the tests above, this one drives the real thread: start it, request a run from a console,
// wait for the completion line, then stop it. The start time has an hour and a minute out of
// range, and each falls back to 0, giving 00:00.
TEST(Housekeeper, ConsoleRunWakesTheThreadAndStopEndsItsSleep)
{
   std::string dataFolder = "/tmp/ovhk-data-" + std::to_string(getpid());
   mkdir(dataFolder.c_str(), 0700);
   SetOrvaneDataDirectory(String(dataFolder.c_str()));
   ASSERT_TRUE(ConfigWriteStr(L"Housekeeper.StartTime", L"25:70", true));

   LogCapture log(2);
   // A module hook runs inside the run, where a second request is refused.
   OVMODULE *module = g_moduleList.addPlaceholder();
   // The hook runs on the housekeeper thread while the first request is still being served, so the
   // refusal needs no timing. It has its own console, which keeps the two replies apart.
   module->pfHousekeeperHook = [] { RunHouseKeeper(&s_consoleDuringRun); };
   StartHouseKeeper();
   CapturingConsole console(false);
   RunHouseKeeper(&console);
   EXPECT_EQ(L"Starting housekeeper\n", console.output);
   // Waits at most 6000 times 10 ms, about a minute. Stopping earlier could end the run before its
   // hook is called, and the refusal checked below would be missing.
   for (int i = 0; i < 6000 && !log.contains(L"Housekeeper run completed"); i++)
      ThreadSleepMs(10);
   StopHouseKeeper();
   EXPECT_TRUE(log.contains(L"Housekeeper run completed")) << log.dump();
   EXPECT_TRUE(log.contains(L"Invalid hour value 25"));
   EXPECT_TRUE(log.contains(L"Invalid minute value 70"));
   EXPECT_TRUE(log.contains(L"Wakeup time is 00:00"));
   EXPECT_TRUE(log.contains(L"Housekeeper thread terminated"));
   EXPECT_EQ(L"Housekeeper process already running\n", s_consoleDuringRun.output);
   // Cleared only after the stop, because the running thread goes through this list to call the
   // hooks.
   g_moduleList.clear();
   SetOrvaneDataDirectory(nullptr);
   system(("rm -rf " + dataFolder).c_str());
}
