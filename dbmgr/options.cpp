// The manager's command-line options, including the log names of -L and -Z, each standing for
// the tables that hold that log, and the checked numbers of -j and -T.
#include "dbmgr.h"
#include <ovdbmgr.h>
#include <ovgetopt.h>
#include <ovunicode.h>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <ovterminal.h>
#include <strings.h>

DBMgrOptions g_options;

namespace
{
struct LogTables
{
   const char *name;
   const wchar_t *const *tables; // null-terminated
};

const wchar_t *const s_actionLog[] = {L"server_action_execution_log", nullptr};
const wchar_t *const s_aiLog[] = {L"ai_operator_execution_log", L"ai_operator_observations", L"ai_task_execution_log", nullptr};
const wchar_t *const s_alarmLog[] = {L"alarms", L"alarm_events", L"alarm_notes", L"alarm_state_changes", nullptr};
const wchar_t *const s_assetLog[] = {L"asset_change_log", nullptr};
const wchar_t *const s_auditLog[] = {L"audit_log", nullptr};
const wchar_t *const s_certificateLog[] = {L"certificate_action_log", nullptr};
const wchar_t *const s_deploymentLog[] = {L"package_deployment_log", nullptr};
const wchar_t *const s_downtimeLog[] = {L"downtime_log", nullptr};
const wchar_t *const s_eventLog[] = {L"event_log", nullptr};
const wchar_t *const s_incidentLog[] = {L"incident_activity_log", nullptr};
const wchar_t *const s_maintenanceLog[] = {L"maintenance_journal", nullptr};
const wchar_t *const s_notificationLog[] = {L"notification_log", nullptr};
const wchar_t *const s_otelLog[] = {L"otel_log", nullptr};
const wchar_t *const s_snmpTrapLog[] = {L"snmp_trap_log", nullptr};
const wchar_t *const s_syslog[] = {L"syslog", nullptr};
const wchar_t *const s_winEventLog[] = {L"win_event_log", nullptr};

// "all" walks this table, so each log appears here exactly once.
const LogTables s_logs[] = {
    {"action", s_actionLog},
    {"ai", s_aiLog},
    {"alarm", s_alarmLog},
    {"asset", s_assetLog},
    {"audit", s_auditLog},
    {"certificate", s_certificateLog},
    {"deployment", s_deploymentLog},
    {"downtime", s_downtimeLog},
    {"event", s_eventLog},
    {"incident", s_incidentLog},
    {"maintenance", s_maintenanceLog},
    {"notification", s_notificationLog},
    {"otel", s_otelLog},
    {"snmptrap", s_snmpTrapLog},
    {"syslog", s_syslog},
    {"winevent", s_winEventLog},
};

void AddTables(StringList *list, const wchar_t *const *tables)
{
   for (; *tables != nullptr; tables++)
      list->add(*tables);
}

wchar_t *WideArgument(const char *argument)
{
   return WideStringFromMBString(argument);
}

void CopyArgument(wchar_t *buffer, size_t size, const char *argument)
{
   wchar_t *text = WideArgument(argument);
   wcsncpy(buffer, text, size - 1);
   buffer[size - 1] = 0;
   MemFree(text);
}

// Splits "login/password" at the first "/"; no "/" means an empty password.
void SetDBACredentials(const char *argument)
{
   wchar_t *text = WideArgument(argument);
   wchar_t *slash = wcschr(text, L'/');
   if (slash != nullptr)
   {
      *slash = 0;
      g_options.dbaPassword = MemCopyStringW(slash + 1);
   }
   else
   {
      g_options.dbaPassword = MemCopyStringW(L"");
   }
   g_options.dbaLogin = text;
}

int NumberInRange(const char *text, int minValue, int maxValue, int defaultValue, const wchar_t *warning)
{
   char *end;
   long value = strtol(text, &end, 0);
   if (*text != 0 && *end == 0 && value >= minValue && value <= maxValue)
      return static_cast<int>(value);
   WriteToTerminalEx(L"%ls", warning);
   return defaultValue;
}
} // namespace

void AddLogTables(StringList *list, const char *logName)
{
   if (!strcasecmp(logName, "all"))
   {
      for (const LogTables &log : s_logs)
         AddTables(list, log.tables);
      return;
   }
   if (!strcasecmp(logName, "opentelemetry"))
      logName = "otel";
   for (const LogTables &log : s_logs)
   {
      if (!strcasecmp(logName, log.name))
      {
         AddTables(list, log.tables);
         return;
      }
   }
}

int ParseCommandLine(int argc, char *argv[])
{
   bool stop = false;
   opterr = 1;
   int ch;
   while ((ch = getoptA(argc, argv, "c:C:dDe:EfF:GhIj:L:mMNop:PqsStT:vxXY:Z:")) != -1)
   {
      switch (ch)
      {
      case 'c':
         CopyArgument(g_options.configFile, MAX_PATH, optarg);
         break;
      case 'C':
         MemFree(g_options.dbaLogin);
         MemFree(g_options.dbaPassword);
         SetDBACredentials(optarg);
         break;
      case 'd':
         g_options.checkCollectedData = true;
         break;
      case 'D':
         g_options.migrateCollectedDataOnly = true;
         break;
      case 'e':
         g_options.excludeTables.addPreallocated(WideArgument(optarg));
         break;
      case 'E':
         SetDBMgrFailOnFixMode(true);
         break;
      case 'f':
         SetDBMgrForcedConfirmationMode(true);
         break;
      case 'F':
         CopyArgument(g_options.fallbackSyntax, 32, optarg);
         break;
      case 'G':
         SetDBMgrGUIMode(true);
         break;
      case 'h':
         PrintBanner();
         PrintUsage();
         stop = true;
         break;
      case 'I':
         SetTableSuffix(L" ENGINE=InnoDB");
         break;
      case 'j':
         g_options.migrationWorkers = NumberInRange(optarg, 1, 64, 4, L"WARNING: invalid number of migration workers, reset to default\n");
         break;
      case 'L':
         AddLogTables(&g_options.includeTables, optarg);
         break;
      case 'm':
         g_options.machineReadable = true;
         break;
      case 'M':
         SetTableSuffix(L" ENGINE=MyISAM");
         break;
      case 'N':
         g_options.replaceValue = false;
         break;
      case 'o':
         g_options.showSelectOutput = true;
         break;
      case 'p':
         MemFree(g_options.adminPassword);
         g_options.adminPassword = WideArgument(optarg);
         break;
      case 'P':
         g_options.pauseOnError = true;
         break;
      case 'q':
         g_options.quiet = true;
         break;
      case 's':
         g_options.skipCollectedData = true;
         break;
      case 'S':
         g_options.skipCollectedData = true;
         g_options.keepDataTables = true;
         break;
      case 't':
         SetQueryTraceMode(true);
         break;
      case 'T':
         g_options.migrationTransactionSize =
             NumberInRange(optarg, 1, 100000, 4096, L"WARNING: invalid transaction size, reset to default");
         break;
      case 'v':
         PrintBanner();
         stop = true;
         break;
      case 'x':
         break;
      case 'X':
         g_ignoreErrors = true;
         break;
      case 'Y':
         g_options.includeTables.addPreallocated(WideArgument(optarg));
         break;
      case 'Z':
         AddLogTables(&g_options.excludeTables, optarg);
         break;
      default:
         stop = true;
         break;
      }
   }
   return stop ? EXIT_USAGE : -1;
}
