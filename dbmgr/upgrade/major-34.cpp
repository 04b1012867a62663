// Schema upgrades of major version 34: plain text in place of the old escaped
// form, the audit log's value type and HMAC, the keys of the credential
// tables and SNMP ports set again, resolver, capability, SMTP and scheduler
// settings, the alarm state change hook, creation time and creator of user
// agent notifications, and the housekeeper interlock of the data writer.
#include "../dbmgr.h"
#include "major-30-helpers.h"
#include "majors-31-35.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>
#include <ctime>

namespace
{
// Hands back the result of ConvertStrings, run inside a savepoint. idColumn names the column that
// identifies a row, such as pkg_id for agent_pkg. One call covers one text column, so
// agent_configs takes three calls.
bool ConvertEscapedStrings(const wchar_t *table, const wchar_t *idColumn, const wchar_t *column)
{
   return RunUnderSavepoint([table, idColumn, column] { return ConvertStrings(table, idColumn, column); });
}

// The steps share this shape: the change comes first and the version is recorded last, behind &&.
// A change that returns false leaves the new minor unrecorded. Recording earlier would let the
// database claim a level it has not reached.
bool UpgradeFrom34_0To34_1()
{
   return ConvertEscapedStrings(L"agent_pkg", L"pkg_id", L"description") && RecordStepMinor(1);
}

bool UpgradeFrom34_1To34_2()
{
   return ConvertEscapedStrings(L"conditions", L"id", L"script") && ConvertEscapedStrings(L"agent_configs", L"config_id", L"config_name") &&
          ConvertEscapedStrings(L"agent_configs", L"config_id", L"config_file") &&
          ConvertEscapedStrings(L"agent_configs", L"config_id", L"config_filter") &&
          ConvertEscapedStrings(L"certificates", L"cert_id", L"subject") && ConvertEscapedStrings(L"certificates", L"cert_id", L"comments") &&
          RecordStepMinor(2);
}

bool UpgradeFrom34_2To34_3()
{
   if (!DropStepColumn(L"audit_log", L"value_diff"))
      return false;
   // Oracle takes both columns in one parenthesised ADD; the other databases get two statements,
   // one per line of the batch. Neither column has a default, so rows already in the log hold NULL
   // in both.
   bool added = (g_dbSyntax == DB_SYNTAX_ORACLE)
                    ? RunStepQuery(L"ALTER TABLE audit_log ADD (value_type char(1), hmac varchar(64))")
                    : RunStepBatch(L"ALTER TABLE audit_log ADD value_type char(1)\nALTER TABLE audit_log ADD hmac varchar(64)\n");
   return added && RecordStepMinor(3);
}

bool UpgradeFrom34_3To34_4()
{
   return ReplaceCredentialKeys() && RecordStepMinor(4);
}

bool UpgradeFrom34_4To34_5()
{
   return CreateStepVariables({{L"Objects.Nodes.FallbackToLocalResolver", L"0", 'B', nullptr, false,
                                L"Fallback to server's local resolver if node address cannot be resolved via zone proxy."}}) &&
          RecordStepMinor(5);
}

bool UpgradeFrom34_5To34_6()
{
   // Quotes inside the SQL literal are doubled: ''Alarm'' is stored as 'Alarm'. The literal also
   // holds line breaks, so it goes to RunStepQuery and not to RunStepBatch, which is given one
   // statement per line. The script body is only a comment, so the hook does nothing until code is
   // added to it.
   return RunStepQuery(L"INSERT INTO script_library (guid,script_id,script_name,script_code) VALUES "
                       L"('818f0711-1b0e-42ec-8d28-1298d18be2e9',22,'Hook::AlarmStateChange','/* Available global variables:\r\n"
                       L" *  $alarm - alarm being processed (object of ''Alarm'' class)\r\n"
                       L" *\r\n"
                       L" * Expected return value:\r\n"
                       L" *  none - returned value is ignored\r\n"
                       L" */\r\n')") &&
          RecordStepMinor(6);
}

// Every notification gets the upgrade time as its creation time: the server
// reads it only where end_time is 0, and the NOT NULL that follows would
// fail on any row left without one.
bool UpgradeFrom34_6To34_7()
{
   uint32_t now = static_cast<uint32_t>(time(nullptr));
   // The columns start out nullable, because a NOT NULL column without a default cannot be added
   // to a table that has rows. created_by is filled with a constant, creation_time through a bound
   // parameter with one timestamp for all rows, and only then do both become NOT NULL.
   return RunStepBatch(L"ALTER TABLE user_agent_notifications ADD creation_time integer\n"
                       L"ALTER TABLE user_agent_notifications ADD created_by integer\n"
                       L"UPDATE user_agent_notifications SET created_by=0\n") &&
          RunBoundStatement(L"UPDATE user_agent_notifications SET creation_time=?",
                            [now](db_statement_t *update) { DBBind(update, 1, DB_SQLTYPE_INTEGER, now); }) &&
          SetStepNotNull(L"user_agent_notifications", L"creation_time") && SetStepNotNull(L"user_agent_notifications", L"created_by") &&
          RecordStepMinor(7);
}

bool UpgradeFrom34_7To34_8()
{
   // The update leaves var_value alone, so a value set by an administrator survives the rename. If
   // the row is absent, the update matches nothing and still succeeds. The new grace period of
   // 3600 seconds is one hour.
   return RunStepQuery(L"UPDATE config SET var_name='Objects.Nodes.CapabilityExpirationTime',description='Time before capability (Orvane "
                       L"Agent, SNMP, EtherNet/IP) expires if node is not responding for requests via appropriate protocol.' WHERE "
                       L"var_name='CapabilityExpirationTime'") &&
          CreateStepVariables({{L"Objects.Nodes.CapabilityExpirationGracePeriod", L"3600", 'I', L"seconds", false,
                                L"Grace period for capability expiration after node recovered from unreachable state."}}) &&
          RecordStepMinor(8);
}

bool UpgradeFrom34_8To34_9()
{
   return RunStepQuery(L"UPDATE config SET var_name='SMTP.FromAddr' WHERE var_name='SMTPFromAddr'") &&
          RunStepQuery(L"UPDATE config SET var_name='SMTP.FromName' WHERE var_name='SMTPFromName'") &&
          RunStepQuery(L"UPDATE config SET var_name='SMTP.Port' WHERE var_name='SMTPPort'") &&
          RunStepQuery(L"UPDATE config SET var_name='SMTP.RetryCount' WHERE var_name='SMTPRetryCount'") &&
          RunStepQuery(L"UPDATE config SET var_name='SMTP.Server' WHERE var_name='SMTPServer'") &&
          CreateStepVariables({{L"SMTP.LocalHostName", L"", 'S', nullptr, false,
                                L"Local host name used in HELO command. If empty then fully qualified name of local system will be used."}}) &&
          RecordStepMinor(9);
}

bool UpgradeFrom34_9To34_10()
{
   return CreateStepVariables({{L"Scheduler.TaskRetentionTime", L"86400", 'I', L"seconds", false,
                                L"Retention time for completed non-recurrent scheduled tasks. Such tasks will be deleted automatically after "
                                L"given number of seconds since completion time."}}) &&
          RecordStepMinor(10);
}

bool UpgradeFrom34_10To34_11()
{
   // This level changes nothing in the schema. The step is still needed, because the one before it
   // ends at minor 11 and the one after it starts there.
   return RecordStepMinor(11);
}

bool UpgradeFrom34_11To34_12()
{
   return RunStepQuery(L"UPDATE config SET description='Allows/disallows conversion of SNMP trap OCTET STRING varbinds into hex strings if "
                       L"they contain non-printable characters.' WHERE var_name='AllowTrapVarbindsConversion'") &&
          RunStepQuery(L"UPDATE config SET description='Time when housekeeper starts. Housekeeper deletes expired log records and DCI data "
                       L"as well as cleans removed objects.' WHERE var_name='Housekeeper.StartTime'") &&
          RunStepQuery(L"DELETE FROM config WHERE var_name IN ('AnonymousFileAccess','LockTimeout')") && RecordStepMinor(12);
}

bool UpgradeFrom34_12To34_13()
{
   return AddPruneCustomAttributesFlag() && RecordStepMinor(13);
}

bool UpgradeFrom34_13To34_14()
{
   // With the zone in the key, one id may occur once in each zone: the pairs (1,0) and (1,5) can
   // both exist, but a second (1,0) is refused.
   return ReplaceStepPrimaryKey(L"snmp_ports", L"id,zone") && RecordStepMinor(14);
}

bool UpgradeFrom34_14To34_15()
{
   return AddHouseKeeperInterlockSetting() && RecordStepMinor(15);
}

bool UpgradeFrom34_15To34_16()
{
   return AddDciDeleteList() && RecordStepMinor(16);
}

bool UpgradeFrom34_16To35_0()
{
   return RecordStepMajor(35);
}

// Newest first; the first row of a minor wins.
const UpgradeStep s_major34Steps[] = {
    {16, 35, 0, UpgradeFrom34_16To35_0},   {15, 34, 16, UpgradeFrom34_15To34_16}, {14, 34, 15, UpgradeFrom34_14To34_15},
    {13, 34, 14, UpgradeFrom34_13To34_14}, {12, 34, 13, UpgradeFrom34_12To34_13}, {11, 34, 12, UpgradeFrom34_11To34_12},
    {10, 34, 11, UpgradeFrom34_10To34_11}, {9, 34, 10, UpgradeFrom34_9To34_10},   {8, 34, 9, UpgradeFrom34_8To34_9},
    {7, 34, 8, UpgradeFrom34_7To34_8},     {6, 34, 7, UpgradeFrom34_6To34_7},     {5, 34, 6, UpgradeFrom34_5To34_6},
    {4, 34, 5, UpgradeFrom34_4To34_5},     {3, 34, 4, UpgradeFrom34_3To34_4},     {2, 34, 3, UpgradeFrom34_2To34_3},
    {1, 34, 2, UpgradeFrom34_1To34_2},     {0, 34, 1, UpgradeFrom34_0To34_1},
};
} // namespace

// Stands outside the unnamed namespace because major 35 uses it too. The INSERT does not look for
// an existing row, so it is meant to run once per database; major 35 therefore calls it through
// RunBackPortedWork with level 34.13.
bool AddPruneCustomAttributesFlag()
{
   return RunStepQuery(L"INSERT INTO metadata (var_name,var_value) VALUES ('PruneCustomAttributes', '1')");
}

bool AddHouseKeeperInterlockSetting()
{
   // The values this setting can take are rows of config_values under the same name, so the
   // initial 0 means Auto. The last statement of the batch concerns another setting: it files the
   // choices of LdapUserDeleteAction under LDAP.UserDeleteAction.
   return CreateStepVariables({{L"DBWriter.HouseKeeperInterlock", L"0", 'C', nullptr, false,
                                L"Controls if server should block background write of collected performance data while housekeeper "
                                L"deletes expired records."}}) &&
          RunStepBatch(L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('DBWriter.HouseKeeperInterlock','0','Auto')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('DBWriter.HouseKeeperInterlock','1','Off')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('DBWriter.HouseKeeperInterlock','2','On')\n"
                       L"UPDATE config_values SET var_name='LDAP.UserDeleteAction' WHERE var_name='LdapUserDeleteAction'\n");
}

bool AddDciDeleteList()
{
   // CreateConfigParam is called directly here, so it gets a savepoint of its own. The key of the
   // new table allows one row per node and DCI.
   return RunUnderSavepoint([] { return CreateConfigParam(L"FirstFreeDCIId", L"1", false, true, false); }) &&
          CreateStepTable(L"CREATE TABLE dci_delete_list (node_id integer not null,dci_id integer not null,type char(1) not null,PRIMARY "
                          L"KEY (node_id,dci_id))");
}

bool UpgradeFromV34()
{
   // The row count is taken from the array itself, so adding a step to the table needs no change
   // here.
   return RunUpgradeSteps(34, s_major34Steps, sizeof(s_major34Steps) / sizeof(s_major34Steps[0]));
}
