// The database steps of a housekeeper run: alarm history, log tables, audit
// log, business service history, downtime log and the clean-ups other
// subsystems own. A failing statement is logged by the database library and
// does not stop the run; only the throttle does.
#include "housekeeper-internal.h"

#include <ovcore-ai-observations.h>
#include <ovcore-business-observation-hosts.h>
#include <ovcore-config-tools-user-agent.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ha-journal.h>
#include <ovcore-security-trusted-devices.h>
#include <ovcore-sessions-reporting.h>
#include <ovdb.h>
#include <ovlog.h>

#include <algorithm>

// Deletes expired rows from the server's history and log tables, one step after another on a
// single connection. CleanHousekeeperTables fixes the order; the steps with a retention setting
// here turn its days into a cut-off counted back from the run's one start time, and zero days
// switches such a step off. Plain log tables are described by rows in two arrays and share one
// routine, while alarms, audit, service and downtime data have their own conditions. A false
// result means that the throttle wants the run to stop, and it is passed straight up, so the later
// steps are not started.
static constexpr int64_t SECONDS_PER_DAY = 86400;

// One log table to be cleaned by age. The table and column names are pasted into the SQL text, so
// they must be fixed identifiers and never come from input.
struct LogTable
{
   const wchar_t *displayName;
   const wchar_t *table;
   const wchar_t *column;
   const wchar_t *variable;
   // True when the column holds milliseconds, so that the cut-off in seconds has to be multiplied
   // by 1000 before comparing.
   bool milliseconds;
};

// Cleaned in this order, ahead of the AI operator observations. A further table that expires
// purely by age needs just a row in one of the two arrays.
static const LogTable s_logTablesBeforeObservations[] = {
    {L"event log", L"event_log", L"event_timestamp", L"Events.LogRetentionTime", false},
    {L"syslog", L"syslog", L"msg_timestamp", L"Syslog.RetentionTime", false},
    {L"windows event log", L"win_event_log", L"event_timestamp", L"WindowsEvents.LogRetentionTime", false},
    {L"opentelemetry log", L"otel_log", L"log_timestamp", L"OTLP.Logs.RetentionTime", true},
    {L"SNMP trap log", L"snmp_trap_log", L"trap_timestamp", L"SNMP.Traps.LogRetentionTime", false},
    {L"server action execution log", L"server_action_execution_log", L"action_timestamp", L"ActionExecutionLog.RetentionTime", false},
    {L"AI task execution log", L"ai_task_execution_log", L"execution_timestamp", L"AITaskExecutionLog.RetentionTime", false},
    {L"AI operator execution log", L"ai_operator_execution_log", L"execution_timestamp", L"AIOperatorExecutionLog.RetentionTime", false},
};

static const LogTable s_logTablesAfterObservations[] = {
    {L"notification log", L"notification_log", L"notification_timestamp", L"NotificationLog.RetentionTime", false},
    {L"maintenance journal", L"maintenance_journal", L"creation_time", L"MaintenanceJournal.RetentionTime", false},
    {L"asset change log", L"asset_change_log", L"operation_timestamp", L"AssetChangeLog.RetentionTime", false},
    {L"certificate action log", L"certificate_action_log", L"operation_timestamp", L"CertificateActionLog.RetentionTime", false},
    {L"package deployment log", L"package_deployment_log", L"execution_time", L"PackageDeployment.LogRetentionTime", false},
    {L"connection history", L"connection_history", L"event_timestamp", L"ConnectionHistory.RetentionTime", false},
};

// Returns false only when the throttle stops the run. With 90 days and a current time of
// 1700000000, the cut-off is 1700000000 - 7776000 = 1692224000, or 1692224000000 for a column in
// milliseconds.
bool CleanupLogTable(const wchar_t *displayName, const wchar_t *table, const wchar_t *column, const wchar_t *variable, db_handle_t *hdb,
                     time_t now, bool milliseconds, HousekeeperThrottle &throttle)
{
   uint32_t days = ConfigReadULong(variable, 90);
   // Zero keeps the rows forever; nothing was written, so the throttle is not asked either.
   if (days == 0)
      return true;
   ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Clearing %ls (retention time %u days)", displayName, days);

   // Widened before multiplying: in 32 bits the product would wrap from 49711 days on, and recent
   // rows would be deleted.
   int64_t cutoff = static_cast<int64_t>(now) - static_cast<int64_t>(days) * SECONDS_PER_DAY;
   wchar_t query[256];
   // drop_chunks removes whole chunks, so rows past the cut-off stay until everything in their
   // chunk is old enough. It is given a timestamp built from seconds, which is why the
   // milliseconds flag plays no part in this branch.
   if (g_dbSyntax == DB_SYNTAX_TSDB)
      swprintf(query, 256, L"SELECT drop_chunks('%ls', to_timestamp(%lld))", table, static_cast<long long>(cutoff));
   else
      swprintf(query, 256, L"DELETE FROM %ls WHERE %ls<%lld", table, column, static_cast<long long>(milliseconds ? cutoff * 1000 : cutoff));
   DBQuery(hdb, query);
   return throttle.check();
}

static bool CleanupLogTables(const LogTable *tables, size_t count, db_handle_t *hdb, time_t now, HousekeeperThrottle &throttle)
{
   for (size_t i = 0; i < count; i++)
   {
      const LogTable &t = tables[i];
      if (!CleanupLogTable(t.displayName, t.table, t.column, t.variable, hdb, now, t.milliseconds, throttle))
         return false;
   }
   return true;
}

// Runs one statement whose only parameter is the alarm's id. A statement that cannot be prepared
// is skipped, and the caller carries on with the next.
static void RunQueryWithId(db_handle_t *hdb, const wchar_t *query, uint32_t alarmId)
{
   db_statement_t *stmt = DBPrepare(hdb, query);
   if (stmt == nullptr)
      return;
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, alarmId);
   DBExecute(stmt);
   DBFreeStatement(stmt);
}

// Terminated alarms past their retention, with their notes, events and
// state changes. The cut-off is a 64-bit time, as the column holds. When the
// throttle stops the run part way, the alarms themselves stay, so that no
// notes, events or state changes are left without their alarm.
static bool CleanAlarmHistory(db_handle_t *hdb, time_t now, HousekeeperThrottle &throttle, const std::atomic<bool> &shutdown)
{
   uint32_t days = ConfigReadULong(L"Alarms.HistoryRetentionTime", 180);
   if (days == 0)
      return true;
   ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Clearing alarm log (retention time %u days)", days);
   int64_t cutoff = static_cast<int64_t>(now) - static_cast<int64_t>(days) * SECONDS_PER_DAY;

   db_statement_t *stmt = DBPrepare(hdb, L"SELECT alarm_id FROM alarms WHERE alarm_state=3 AND last_change_time<?");
   // True although nothing was cleaned: a database failure here must not keep the later steps from
   // running.
   if (stmt == nullptr)
      return true;
   DBBind(stmt, 1, DB_SQLTYPE_BIGINT, cutoff);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   if (result == nullptr)
      return true;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
   {
      uint32_t alarmId = DBGetFieldUInt32(result, i, 0);
      // The dependent rows go first and the alarm itself last, so an interrupted run still finds
      // the alarm by its id next time and can finish the work.
      for (const wchar_t *query : {L"DELETE FROM alarm_notes WHERE alarm_id=?", L"DELETE FROM alarm_events WHERE alarm_id=?",
                                   L"DELETE FROM alarm_state_changes WHERE alarm_id=?"})
      {
         RunQueryWithId(hdb, query, alarmId);
         // Asked after each statement rather than after each alarm, so that a long history cannot
         // keep the writers' queue waiting.
         if (!throttle.check())
         {
            DBFreeResult(result);
            return false;
         }
      }
   }
   DBFreeResult(result);

   // Shutdown may have come after the last check, or no alarm was found and no check was made. The
   // alarms left in place still match the SELECT in the next run.
   if (shutdown.load())
      return true;
   // The condition and cut-off must stay the same as in the SELECT above. A wider condition here
   // would delete alarms whose notes, events and state changes were not removed.
   stmt = DBPrepare(hdb, L"DELETE FROM alarms WHERE alarm_state=3 AND last_change_time<?");
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_BIGINT, cutoff);
      DBExecute(stmt);
      DBFreeStatement(stmt);
   }
   throttle.check();
   return true;
}

// Retention of the tables whose step runs only for a positive signed value.
static int32_t PositiveRetention(const wchar_t *variable, uint32_t defaultValue)
{
   // The setting is read unsigned, so values above 2147483647 turn negative here and switch the
   // step off: 4294967295 becomes -1.
   return static_cast<int32_t>(ConfigReadULong(variable, defaultValue));
}

// The format must hold exactly one %lld for the cut-off, and the finished statement must fit in
// 256 characters with its terminator.
static bool RunCutoffQuery(db_handle_t *hdb, const wchar_t *format, int64_t cutoff, HousekeeperThrottle &throttle)
{
   wchar_t query[256];
   swprintf(query, 256, format, static_cast<long long>(cutoff));
   DBQuery(hdb, query);
   return throttle.check();
}

static bool CleanAuditAndServiceHistory(db_handle_t *hdb, time_t now, HousekeeperThrottle &throttle)
{
   int32_t days = PositiveRetention(L"AuditLog.RetentionTime", 90);
   if (days > 0)
   {
      ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Clearing audit log (retention time %d days)", days);
      if (!RunCutoffQuery(hdb, L"DELETE FROM audit_log WHERE timestamp<%lld", now - days * SECONDS_PER_DAY, throttle))
         return false;
   }

   days = PositiveRetention(L"BusinessServices.History.RetentionTime", 90);
   if (days > 0)
   {
      ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Clearing business service history (retention time %d days)", days);
      int64_t cutoff = now - days * SECONDS_PER_DAY;
      // Rows with a zero closing time are kept whatever their age; without the first test, zero
      // would count as older than any positive cut-off. The second statement runs only if the
      // throttle lets the first one pass.
      if (!RunCutoffQuery(hdb, L"DELETE FROM business_service_tickets WHERE close_timestamp>0 AND close_timestamp<%lld", cutoff,
                          throttle) ||
          !RunCutoffQuery(hdb, L"DELETE FROM business_service_downtime WHERE to_timestamp>0 AND to_timestamp<%lld", cutoff, throttle))
         return false;
   }

   days = PositiveRetention(L"DowntimeLog.RetentionTime", 90);
   if (days > 0)
   {
      ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Clearing downtime log (retention time %d days)", days);
      if (!RunCutoffQuery(hdb, L"DELETE FROM downtime_log WHERE end_time>0 AND start_time<%lld", now - days * SECONDS_PER_DAY, throttle))
         return false;
   }

   days = PositiveRetention(L"UserAgent.RetentionTime", 30);
   if (days > 0)
   {
      ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Clearing user agent messages log (retention time %d days)", days);
      // Beyond about 136 years the seconds would wrap to a short retention.
      int64_t seconds = std::min<int64_t>(days * SECONDS_PER_DAY, UINT32_MAX);
      // This call takes an age in seconds, not a cut-off time. 49710 days give 4294944000, which
      // still fits; 49711 days give 4295030400 and are capped at 4294967295.
      DeleteExpiredUserAgentNotifications(hdb, static_cast<uint32_t>(seconds));
      if (!throttle.check())
         return false;
   }
   return true;
}

// True means that the run may go on to its object steps. Calls that return no verdict of their own
// are followed by an explicit throttle check, except for the last two, after which this function
// is done.
bool CleanHousekeeperTables(db_handle_t *hdb, time_t now, HousekeeperThrottle &throttle, const std::atomic<bool> &shutdown)
{
   if (!CleanAlarmHistory(hdb, now, throttle, shutdown))
      return false;
   if (!CleanupLogTables(s_logTablesBeforeObservations, countof(s_logTablesBeforeObservations), hdb, now, throttle))
      return false;
   CleanupAIOperatorObservations(hdb, now);
   if (!throttle.check())
      return false;
   if (!CleanupLogTables(s_logTablesAfterObservations, countof(s_logTablesAfterObservations), hdb, now, throttle))
      return false;
   HAJournalPrune(hdb);
   if (!throttle.check())
      return false;
   AgeOutObservationPointHosts(hdb, now);
   if (!throttle.check())
      return false;
   if (!CleanAuditAndServiceHistory(hdb, now, throttle))
      return false;
   ovlog_debug_tag(HOUSEKEEPER_DEBUG_TAG, 2, L"Cleaning up expired trusted device tokens");
   CleanupTrustedDevices(hdb);
   DropExpiredReportDataViews(hdb, now);
   return true;
}
