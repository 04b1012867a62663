// Steps 40.88 to 41.0 of major version 40: notification channel health
// events and their alarm rules, text timer delays of policy actions, events
// of files watched by agents, the instance name macro of performance tabs,
// autobind settings, web service request methods, state flags of collected
// items, prototypes of business service checks, the alarm state history,
// the login hook, the responsible-user tags of major 39 and the move to 41.0.
#include "major-40-last.h"
#include "../dbmgr.h"
#include "major-39-changes.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

namespace
{
// Ends both event descriptions of step 40.89. The leading line break puts the list below the
// sentence it is appended to. Parameter 1 is the %1 of that step's messages and alarm keys, so its
// place in the list matters.
const wchar_t *const NOTIFICATION_CHANNEL_PARAMETERS =
    L"\r\nParameters:\r\n   1) Notification channel name\r\n   2) Notification channel driver name\r\n";

// Every "{instance}" of the stored settings (empty when NULL) becomes "{instance-name}".
bool BindRenamedInstanceMacro(db_statement_t *update, db_result_t *rows, int row)
{
   // With a null buffer DBGetField allocates the text, which is freed once settings holds its own
   // copy. Columns 0 and 1 follow the SELECT of step 40.92: item ID, then settings.
   wchar_t *stored = DBGetField(rows, row, 1, nullptr, 0);
   StringBuffer settings((stored != nullptr) ? stored : L"");
   MemFree(stored);
   // "CPU {instance}" becomes "CPU {instance-name}". The new macro does not contain the old one,
   // so text already converted would pass through unchanged.
   settings.replace(L"{instance}", L"{instance-name}");
   // The statement runs after this function has returned and settings is gone, so
   // DB_BIND_TRANSIENT has the text copied at once. Positions 1 and 2 follow the question marks of
   // the UPDATE.
   DBBind(update, 1, DB_SQLTYPE_TEXT, settings.cstr(), DB_BIND_TRANSIENT);
   DBBind(update, 2, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 0));
   return true;
}
} // namespace

// The && chain stops at the first failure, so level 89 is recorded only after both events and both
// rules are in. The other steps keep this order too: the level comes last.
bool UpgradeFrom40_88To40_89()
{
   // The events come first because the rules refer to their codes. Both rules use the same key,
   // which ties the end of an alarm to its start: for a channel named Mail it is
   // NOTIFICATION_CHANNEL_DOWN_Mail, raised by 125 and ended by 126.
   return CreateStepEventTemplate(125, L"SYS_NOTIFICATION_CHANNEL_DOWN", 3, L"5696d263-0a1c-4c3b-b5bb-d6be8993ac0d",
                                  L"Notification channel %1 is down",
                                  String(L"Generated when notification channel fails health check.") + NOTIFICATION_CHANNEL_PARAMETERS) &&
          CreateStepEventTemplate(126, L"SYS_NOTIFICATION_CHANNEL_UP", 0, L"19536ccb-96ed-417a-8695-94dc6d504d73",
                                  L"Notification channel %1 is up",
                                  String(L"Generated when notification channel passes health check.") + NOTIFICATION_CHANNEL_PARAMETERS) &&
          AddStepAlarmRule(L"96061edf-a46f-407a-a049-a55fa1ffb7e8", L"Generated alarm when notification channel is down",
                           L"NOTIFICATION_CHANNEL_DOWN_%1", 125) &&
          AddStepAlarmRule(L"75640293-d630-4bfc-9b5e-9655cf59fd00",
                           L"Terminate notificaion channel down alarm when notification channel is back up",
                           L"NOTIFICATION_CHANNEL_DOWN_%1", 126, 6) &&
          RecordStepMinor(89);
}

// Turns two integer columns into text by way of temporary columns, so that a delay of 300 becomes
// '300' and the old values survive the change of type.
bool UpgradeFrom40_89To40_90()
{
   // The target type of CAST differs by database: MySQL takes char but not varchar here, and
   // Oracle wants a length with varchar. The remaining databases accept varchar without one.
   const wchar_t *copyAsText =
       (g_dbSyntax == DB_SYNTAX_MYSQL)
           ? L"UPDATE policy_action_list SET timer_delay_text=CAST(timer_delay AS char),snooze_time_text=CAST(snooze_time AS char)"
       : (g_dbSyntax == DB_SYNTAX_ORACLE) ? L"UPDATE policy_action_list SET timer_delay_text=CAST(timer_delay AS varchar(127)),"
                                            L"snooze_time_text=CAST(snooze_time AS varchar(127))"
                                          : L"UPDATE policy_action_list SET timer_delay_text=CAST(timer_delay AS varchar),"
                                            L"snooze_time_text=CAST(snooze_time AS varchar)";
   // The order is fixed: the copy needs both the old and the new columns, and the new ones can
   // take the final names only after the old ones are dropped.
   return RunStepBatch(L"ALTER TABLE policy_action_list ADD timer_delay_text varchar(127)\n"
                       L"ALTER TABLE policy_action_list ADD snooze_time_text varchar(127)\n") &&
          RunStepQuery(copyAsText) && DropStepColumn(L"policy_action_list", L"timer_delay") &&
          DropStepColumn(L"policy_action_list", L"snooze_time") &&
          RenameStepColumn(L"policy_action_list", L"timer_delay_text", L"timer_delay") &&
          RenameStepColumn(L"policy_action_list", L"snooze_time_text", L"snooze_time") && RecordStepMinor(90);
}

bool UpgradeFrom40_90To40_91()
{
   return CreateStepEventTemplate(127, L"SYS_AGENT_FILE_CHANGED", 1, L"04c3e538-a668-4c27-a238-d1891b34f3df", L"File %1 changed",
                                  L"Generated when agent monitored file is changed.\r\nParameters:\r\n   1) Path to changed file") &&
          CreateStepEventTemplate(
              128, L"SYS_AGENT_FILE_ADDED", 1, L"2f139a92-cb1c-4974-8a7c-0ad714a04394", L"File %1 added",
              L"Generated when new file in agent monitored directory is created.\r\nParameters:\r\n   1) Path to new file") &&
          CreateStepEventTemplate(129, L"SYS_AGENT_FILE_DELETED", 1, L"11c6a29d-94e8-4eb6-a177-deece3a83483", L"File %1 deleted",
                                  L"Generated when agent monitored file is deleted.\r\nParameters:\r\n   1) Path to deleted file") &&
          RecordStepMinor(91);
}

bool UpgradeFrom40_91To40_92()
{
   // The LIKE test leaves out NULL settings and those without the macro, so untouched items are
   // not rewritten. The order of the selected columns and of the question marks must match what
   // BindRenamedInstanceMacro reads and binds.
   return UpdateEachRow(L"SELECT item_id,perftab_settings FROM items WHERE perftab_settings LIKE '%{instance}%'",
                        L"UPDATE items SET perftab_settings=? WHERE item_id=?", StatementKind::Checked, BindRenamedInstanceMacro) &&
          RecordStepMinor(92);
}

bool UpgradeFrom40_92To40_93()
{
   return CreateStepEventTemplate(130, L"SYS_TOO_MANY_SCRIPT_ERRORS", 1, L"c71f2aa6-9345-43d4-90da-c5c3ee55f30d",
                                  L"Too many script errors - script error reporting temporarily suspended",
                                  L"Generated when there are too many script errors within short time period.") &&
          RecordStepMinor(93);
}

bool UpgradeFrom40_93To40_94()
{
   // The UPDATE statements use the dotted names, since step 40.82 has already renamed the two
   // polling intervals. A setting that does not exist matches no row, which is not an error.
   return CreateStepVariables({{L"BusinessServices.Check.AutobindClassFilter", L"AccessPoint,Cluster,Interface,NetworkService,Node", 'S',
                                nullptr, false, L"Class filter for automatic creation of business service checks."},
                               {L"Objects.AutobindPollingInterval", L"3600", 'I', L"seconds", false,
                                L"Interval in seconds between automatic object binding polls."}}) &&
          RunStepBatch(
              L"UPDATE config SET need_server_restart=0 WHERE var_name IN ('BusinessServices.Check.Threshold.DataCollection',"
              L"'BusinessServices.Check.Threshold.Objects','Objects.ConfigurationPollingInterval','Objects.StatusPollingInterval')\n"
              L"UPDATE config SET data_type='S' WHERE var_name='SNMP.Codepage' OR var_name='Syslog.Codepage'\n") &&
          RecordStepMinor(94);
}

bool UpgradeFrom40_94To40_95()
{
   // A new column is NULL in existing rows, so it must be filled with 0 before it can be made NOT
   // NULL. The column request_data gets no value and may stay NULL.
   return RunStepBatch(L"ALTER TABLE websvc_definitions ADD http_request_method integer\n"
                       L"ALTER TABLE websvc_definitions ADD request_data varchar(4000)\n"
                       L"UPDATE websvc_definitions SET http_request_method=0\n") &&
          SetStepNotNull(L"websvc_definitions", L"http_request_method") && RecordStepMinor(95);
}

bool UpgradeFrom40_95To40_96()
{
   // Items and tables get the same column in the same way: added, set to 0 in existing rows, then
   // made NOT NULL.
   return RunStepBatch(L"ALTER TABLE items ADD state_flags integer\nALTER TABLE dc_tables ADD state_flags integer\n"
                       L"UPDATE items SET state_flags=0\nUPDATE dc_tables SET state_flags=0\n") &&
          SetStepNotNull(L"items", L"state_flags") && SetStepNotNull(L"dc_tables", L"state_flags") && RecordStepMinor(96);
}

bool UpgradeFrom40_96To40_97()
{
   // An existing check names its own service as the prototype's service and has 0 for the
   // prototype check. A check of service 512, for example, gets 512 and 0.
   return RunStepBatch(L"ALTER TABLE business_service_checks ADD prototype_service_id integer\n"
                       L"ALTER TABLE business_service_checks ADD prototype_check_id integer\n"
                       L"UPDATE business_service_checks SET prototype_service_id=service_id,prototype_check_id=0\n") &&
          SetStepNotNull(L"business_service_checks", L"prototype_service_id") &&
          SetStepNotNull(L"business_service_checks", L"prototype_check_id") && RecordStepMinor(97);
}

bool UpgradeFrom40_97To40_98()
{
   return RunStepQuery(L"UPDATE config SET var_name='ICMP.PingTimeout' WHERE var_name='ICMP.PingTmeout'") && RecordStepMinor(98);
}

bool UpgradeFrom40_98To40_99()
{
   // The history starts empty; alarms already present get no records in it. Their
   // last_state_change_time starts as last_change_time, which also fills the column before it
   // becomes NOT NULL.
   return CreateStepTable(L"CREATE TABLE alarm_state_changes (record_id $SQL:INT64 not null, alarm_id integer not null, prev_state integer "
                          L"not null, new_state integer not null, change_time integer not null, prev_state_duration integer not null, "
                          L"change_by integer not null, PRIMARY KEY(record_id))") &&
          RunStepBatch(L"CREATE INDEX idx_alarm_state_changes_by_id ON alarm_state_changes(alarm_id)\n"
                       L"ALTER TABLE alarms ADD last_state_change_time integer\n"
                       L"UPDATE alarms SET last_state_change_time=last_change_time\n") &&
          SetStepNotNull(L"alarms", L"last_state_change_time") && RecordStepMinor(99);
}

bool UpgradeFrom40_99To40_100()
{
   return DropZmqSubscriptions() && RecordStepMinor(100);
}

bool CorrectDuplicateMacMessage()
{
   // The old text is part of the condition, so a second run finds nothing to change. This lets
   // major 41 call the function again.
   return RunStepQuery(L"UPDATE event_cfg SET message='Duplicate MAC address found (%1 on %2)' WHERE "
                       L"guid='c19fbb37-98c9-43a5-90f2-7a54ba9116fa' AND message='Duplicate MAC address found (%1on %2)'");
}

bool UpgradeFrom40_100To40_101()
{
   return CorrectDuplicateMacMessage() && RecordStepMinor(101);
}

bool AddLoginHookScript()
{
   // Doubled quotes are SQL escapes: ''User'' is stored as 'User'. The line breaks belong to the
   // script text, so the statement goes to RunStepQuery and not into a batch, where a line break
   // separates statements.
   return RunStepQuery(L"INSERT INTO script_library (guid,script_id,script_name,script_code) VALUES "
                       L"('f8bfa009-d4e4-4443-8bad-3ded09bdeb92',26,'Hook::Login','/* Available global variables:\r\n"
                       L" *  $user - user object (object of ''User'' class)\r\n"
                       L" *  $session - session object (object of ''ClientSession'' class)\r\n"
                       L" *\r\n"
                       L" * Expected return value:\r\n"
                       L" *  true/false - boolean - whether login for this session should continue\r\n"
                       L" */\r\n')");
}

bool UpgradeFrom40_101To40_102()
{
   return AddLoginHookScript() && RecordStepMinor(102);
}

bool UpgradeFrom40_102To40_103()
{
   // The work is that of level 16 of major 39, and the same function serves both majors, so a
   // change to it affects both upgrade paths.
   return RunBackPortedWork(39, 16, MoveEscalationLevelsToTags) && RecordStepMinor(103);
}

bool UpgradeFrom40_103To41_0()
{
   // Changes no table: it records the new major version in place of a minor level.
   return RecordStepMajor(41);
}
