// Schema upgrades of major version 41: certificate settings of agent
// tunnels, the XMPP settings moved into a notification channel, the
// maintenance journal, SSH reachability, the well-known ports, tags of
// responsible users, the network discovery filter split into a script and
// flags, the Jira settings renamed, and the back-ports of major 40's levels
// 100 to 103.
#include "../dbmgr.h"
#include "major-22-changes.h"
#include "major-39-changes.h"
#include "major-40-last.h"
#include "major-41-changes.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>
#include <ovstrmap.h>
#include <cwchar>

// Both statements touch default_value alone, so a size that was set in var_value stays as it is.
// The second runs only if the first reported success. The function takes no arguments and leaves
// the version to its caller, so step 41.18 can call it directly and step 42.2 can hand it to
// RunBackPortedWork.
bool RaiseDiscoveryThreadPoolDefaults()
{
   return RunStepQuery(L"UPDATE config SET default_value='8' WHERE var_name='ThreadPool.Discovery.BaseSize'") &&
          RunStepQuery(L"UPDATE config SET default_value='64' WHERE var_name='ThreadPool.Discovery.MaxSize'");
}

bool RaiseBusinessServiceHistoryRetention()
{
   // The second statement compares var_value with the exact text '1'. A database holding '1' ends
   // up at '90', while one holding '30' keeps '30' and sees only its default change.
   return RunStepQuery(L"UPDATE config SET default_value='90' WHERE var_name='BusinessServices.History.RetentionTime'") &&
          RunStepQuery(L"UPDATE config SET var_value='90' WHERE var_name='BusinessServices.History.RetentionTime' AND var_value='1'");
}

bool SetRawDataFlushIntervalInSeconds()
{
   // AddRawDataFlushInterval comes first because the UPDATE can only reach a row that exists. The
   // UPDATE then leaves var_value out of its list, so it changes the default and the attributes
   // but not the interval in force.
   return AddRawDataFlushInterval(L"seconds") &&
          RunStepQuery(L"UPDATE config SET default_value='30',units='seconds',data_type='I',need_server_restart=1,description='Interval "
                       L"between writes of accumulated raw DCI data to database.' WHERE var_name='DBWriter.RawDataFlushInterval'");
}

namespace
{
// Values typed by users stay out of the statement's text.
bool SetConfigValue(const wchar_t *name, const wchar_t *value)
{
   // Parameters are numbered as they stand in the statement, so the value is 1 and the name is 2,
   // the reverse of this function's arguments. Being a plain UPDATE, it never creates a variable;
   // an unknown name matches no row.
   return RunBoundStatement(L"UPDATE config SET var_value=? WHERE var_name=?",
                            [name, value](db_statement_t *update)
                            {
                               DBBind(update, 1, DB_SQLTYPE_VARCHAR, value, DB_BIND_STATIC);
                               DBBind(update, 2, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
                            });
}

// Turns the old settings into "key = value" lines. An absent setting gives no line at all, while
// one that is present but empty still gives its line with nothing after the equals sign. With only
// a server "chat" and port 5222 the result is "Server = chat" and "Port = 5222", each ended by a
// line feed.
String XmppChannelConfiguration(const StringMap &settings)
{
   StringBuffer text;
   auto line = [&text](const wchar_t *key, const wchar_t *value)
   {
      if (value != nullptr)
         text.append(String::format(L"%ls = %ls\n", key, value));
   };
   line(L"Server", settings.get(L"XMPP.Server"));
   // A missing port reads as 0 through the default argument, so missing and 0 are treated alike
   // and no Port line is written.
   uint32_t port = settings.getUInt32(L"XMPP.Port", 0);
   if (port != 0)
      text.append(String::format(L"Port = %u\n", port));
   line(L"Login", settings.get(L"XMPP.Login"));
   line(L"Password", settings.get(L"XMPP.Password"));
   return text;
}

// The configuration holds the password, so it is bound and never part of a printed statement.
bool CreateXmppChannel()
{
   // The lambda fills this pointer by reference, so the map outlives the guarded call and this
   // function has to delete it. The comparison with null inside the lambda is what reports a
   // failed read to the guard.
   StringMap *settings = nullptr;
   if (!RunUnderSavepoint([&settings] { return (settings = DBMgrGetConfigurationVariables(L"XMPP.%")) != nullptr; },
                          StatementKind::Checked))
      return false;
   // A null pointer at this point means the guard let a failed read pass. There is nothing to
   // build a channel from, so the step goes on without one instead of dereferencing null below.
   if (settings == nullptr)
      return true;
   // The text is built before the map is deleted, since it is made from the map's values. The
   // string itself must live until RunBoundStatement returns, because the binding lambda holds it
   // by reference.
   String configuration = XmppChannelConfiguration(*settings);
   delete settings;
   return RunBoundStatement(L"INSERT INTO notification_channels (name, driver_name, description, configuration) VALUES ('XMPP', "
                            L"'XMPP', 'Automatically generated XMPP notification channel based on old XMPP configuration', ?)",
                            [&configuration](db_statement_t *insert)
                            { DBBind(insert, 1, DB_SQLTYPE_TEXT, configuration.cstr(), DB_BIND_STATIC); },
                            StatementKind::Checked);
}

bool ClearXmppAccessBit()
{
   // The query returns the id first and the access mask second, while the UPDATE takes the mask
   // first. Field 1 therefore goes to parameter 1 and field 0 to parameter 2; keep the two orders
   // matched when changing either statement.
   return UpdateEachRow(L"SELECT id, system_access FROM users", L"UPDATE users SET system_access=? WHERE id=?", StatementKind::Guarded,
                        [](db_statement_t *update, db_result_t *rows, int row)
                        {
                           // The cast widens the constant before the complement is taken, so the
                           // mask has ones in its whole upper half and access bits above 31
                           // survive. For example 0x4000003 becomes 0x3, and a value without the
                           // bit is written back unchanged.
                           DBBind(update, 1, DB_SQLTYPE_BIGINT, DBGetFieldUInt64(rows, row, 1) & ~static_cast<uint64_t>(0x4000000));
                           DBBind(update, 2, DB_SQLTYPE_BIGINT, DBGetFieldUInt64(rows, row, 0));
                           return true;
                        });
}

bool GrantMaintenanceJournalAccess()
{
   // Both statements name the same user_id, so object_id alone is enough to lead each selected row
   // back to its own update.
   return UpdateEachRow(L"SELECT access_rights,object_id FROM acl WHERE user_id=1073741825",
                        L"UPDATE acl SET access_rights=? WHERE user_id=1073741825 AND object_id=?", StatementKind::Checked,
                        [](db_statement_t *update, db_result_t *rows, int row)
                        {
                           uint32_t rights = DBGetFieldUInt32(rows, row, 0);
                           // A row without bit 0 binds nothing and returns false; a row with it
                           // gets the new bit on top of what it had, so 0x1 becomes 0x80001. The
                           // OR gives the same result if the row already carries the bit.
                           if ((rights & 0x1) == 0)
                              return false;
                           DBBind(update, 1, DB_SQLTYPE_INTEGER, rights | 0x80000);
                           DBBind(update, 2, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 1));
                           return true;
                        });
}

// Bit 0 of the old flags becomes bit 8, bit 1 bit 9, either of them sets bit 0, and bit 2 becomes bit 1.
uint32_t ConvertDiscoveryFilterFlags(uint32_t old)
{
   // Old 1 gives 0x101 (257), old 2 gives 0x201 (513), old 4 gives 2, and old 7 gives 0x303 (771).
   // Bits above the lowest three are not carried over, so old 8 gives 0.
   uint32_t flags = ((old & 1) << 8) | ((old & 2) << 8) | ((old & 4) >> 1);
   return ((old & 3) != 0) ? (flags | 1) : flags;
}

// Settles script and flags together. "auto" has its flags converted and its script set to 'none';
// another script name is kept and its flags are replaced by 4; "none", or a missing variable,
// changes nothing. The names are compared without regard to case. It reads the variables under
// their new names, so the renames of step 41.11 must come first, or both reads would fall back to
// their defaults.
bool ConvertDiscoveryFilter()
{
   wchar_t script[2000];
   DBMgrConfigReadStr(L"NetworkDiscovery.Filter.Script", script, 2000, L"none");
   if (wcscasecmp(script, L"auto") == 0)
   {
      // The conversion must not be applied to its own result: old 2 gives 513, and 513 would give
      // 257. Setting the script to 'none' afterwards also takes the database out of this branch.
      uint32_t flags = ConvertDiscoveryFilterFlags(DBMgrConfigReadUInt32(L"NetworkDiscovery.Filter.Flags", 0));
      return SetConfigValue(L"NetworkDiscovery.Filter.Flags", String::format(L"%u", flags).cstr()) &&
             RunStepQuery(L"UPDATE config SET var_value='none' WHERE var_name='NetworkDiscovery.Filter.Script'");
   }
   if (wcscasecmp(script, L"none") != 0)
      return RunStepQuery(L"UPDATE config SET var_value='4' WHERE var_name='NetworkDiscovery.Filter.Flags'");
   return true;
}

bool UpgradeFrom41_0To41_1()
{
   return CreateStepVariables(
              {{L"AgentTunnels.Certificates.ReissueInterval", L"30", 'I', L"days", false,
                L"Interval in days between reissuing agent certificates."},
               {L"AgentTunnels.Certificates.ValidityPeriod", L"90", 'I', L"days", false,
                L"Validity period in days for newly issued agent certificates."}}) &&
          RecordStepMinor(1);
}

// The order matters: XMPP.Enable and the other XMPP settings are read before the DELETE removes
// them, so the channel has to be made first. With XMPP.Enable at 0 or missing, no channel is
// created. The actions of type 6 are then turned into type 3 and refer to the channel by the same
// name 'XMPP' that CreateXmppChannel inserts.
bool UpgradeFrom41_1To41_2()
{
   return DropStepColumn(L"users", L"xmpp_id") && ((DBMgrConfigReadInt32(L"XMPP.Enable", 0) == 0) || CreateXmppChannel()) &&
          RunStepQuery(L"DELETE FROM config WHERE var_name LIKE 'XMPP.%'") &&
          RunStepQuery(L"UPDATE actions SET action_type = 3,channel_name = 'XMPP' WHERE action_type = 6") && ClearXmppAccessBit() &&
          RecordStepMinor(2);
}

// The numbers name the level of major 40 that made the same change, here 40.100. The change itself
// is passed as a function, so RunBackPortedWork decides about running it, and this step records
// its own minor only after that call succeeds.
bool UpgradeFrom41_2To41_3()
{
   return RunBackPortedWork(40, 100, DropZmqSubscriptions) && RecordStepMinor(3);
}

bool UpgradeFrom41_3To41_4()
{
   return RunBackPortedWork(40, 101, CorrectDuplicateMacMessage) &&
          RecordStepMinor(4);
}

// The table is created with description as NOT NULL; step 41.15 lifts that constraint again, so a
// database passing through both ends up with a nullable column.
bool UpgradeFrom41_4To41_5()
{
   return RunStepQuery(L"CREATE TABLE maintenance_journal (record_id integer not null, object_id integer not null, author integer not null, "
                       L"last_edited_by integer not null, description $SQL:TEXT not null, creation_time integer not null, "
                       L"modification_time integer not null, PRIMARY KEY(record_id))") &&
          GrantMaintenanceJournalAccess() &&
          CreateStepVariables({{L"MaintenanceJournal.RetentionTime", L"1826", 'I', L"days", false,
                                L"Retention time in days for maintenance journal entries. All records older than specified will be deleted "
                                L"by housekeeping process."}}) &&
          RecordStepMinor(5);
}

bool UpgradeFrom41_5To41_6()
{
   return RunBackPortedWork(40, 102, AddLoginHookScript) &&
          RecordStepMinor(6);
}

bool UpgradeFrom41_6To41_7()
{
   return CreateStepVariables({{L"NotificationChannels.MaxRetryCount", L"3", 'I', L"", false,
                                L"Maximum count of retries to send a message for all notification channels."}}) &&
          RecordStepMinor(7);
}

bool UpgradeFrom41_7To41_8()
{
   return RunStepQuery(L"ALTER TABLE interfaces ADD if_alias varchar(255)") && RecordStepMinor(8);
}

bool UpgradeFrom41_8To41_9()
{
   return RunBackPortedWork(40, 103, MoveEscalationLevelsToTags) && RecordStepMinor(9);
}

// The tag column is added nullable, filled, and only then made NOT NULL, because the existing rows
// have no value for it at first. Every row of the renamed table came from the SNMP list, hence the
// one tag 'snmp'. Step 41.12 builds on this when it puts tag into the primary key.
bool UpgradeFrom41_9To41_10()
{
   return RunUnderSavepoint([] { return DBRenameTable(g_dbHandle, L"snmp_ports", L"well_known_ports"); }) &&
          RunStepQuery(L"ALTER TABLE well_known_ports ADD tag varchar(15)") && RunStepQuery(L"UPDATE well_known_ports SET tag='snmp'") &&
          SetStepNotNull(L"well_known_ports", L"tag") &&
          CreateStepVariables(
              {{L"NetworkDiscovery.ActiveDiscovery.EnableSNMPProbing", L"1", 'B', nullptr, false,
                L"Enable/disable SNMP probing during active network discovery. If enabled, server will send SNMP requests to detect devices "
                L"that repond to SNMP but not to ICMP pings."},
               {L"NetworkDiscovery.ActiveDiscovery.EnableTCPProbing", L"1", 'B', nullptr, false,
                L"Enable/disable TCP probing during active network discovery. If enabled, server will try to establish TCP connection to "
                L"list of well-known port to detect devices that are not responding to ICMP pings."}}) &&
          RecordStepMinor(10);
}

// The renames come first because ConvertDiscoveryFilter looks the variables up by their new names.
// In the batch each line is one statement and <END> closes the list.
bool UpgradeFrom41_10To41_11()
{
   return RunStepBatch(L"UPDATE config SET var_name='NetworkDiscovery.Filter.Script' WHERE var_name='NetworkDiscovery.Filter'\n"
                       L"UPDATE config SET var_name='NetworkDiscovery.Filter.Flags' WHERE var_name='NetworkDiscovery.FilterFlags'\n"
                       L"<END>") &&
          ConvertDiscoveryFilter() && RecordStepMinor(11);
}

// The old primary key must go before one with other columns can be added. With tag leading the new
// key, id has to be unique only within one tag and zone: id 1 in zone 0 can exist once for 'snmp'
// and once for another tag.
bool UpgradeFrom41_11To41_12()
{
   return CreateStepEventTemplate(131, L"SYS_SSH_OK", 0, L"7f6fb204-9334-4e67-9db6-1459af704bd2", L"Node responds to SSH",
                                  L"Generated when node becomes reachable by SSH.") &&
          CreateStepEventTemplate(132, L"SYS_SSH_UNREACHABLE", 3, L"55a6a26e-e1f0-4196-b325-833d8a1311fe", L"Node does not respond to SSH",
                                  L"Generated when node becomes unreachable by SSH.") &&
          RunStepQuery(L"CREATE TABLE ssh_credentials (zone_uin integer not null, id integer not null, login varchar(63) null, "
                       L"password varchar(63) null, key_id integer not null, PRIMARY KEY(zone_uin,id))") &&
          RunStepQuery(L"ALTER TABLE nodes ADD fail_time_ssh integer") && RunStepQuery(L"UPDATE nodes SET fail_time_ssh=0") &&
          SetStepNotNull(L"nodes", L"fail_time_ssh") &&
          RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"well_known_ports"); }) &&
          RunUnderSavepoint([] { return DBAddPrimaryKey(g_dbHandle, L"well_known_ports", L"tag,zone,id"); }) && RecordStepMinor(12);
}

bool UpgradeFrom41_12To41_13()
{
   return CreateStepVariables({{L"Server.Security.RestrictLocalConsoleAccess", L"1", 'B', nullptr, false,
                                L"If enabled, restrict access to local server console only to authenticated users with server console "
                                L"access rights."}}) &&
          RecordStepMinor(13);
}

// The renames change var_name in place, so the values in the rows stay with the settings. Login,
// password and server URL also have need_server_restart cleared, while the last three keep theirs.
bool UpgradeFrom41_13To41_14()
{
   return CreateStepVariables(
              {{L"Jira.Webhook.Path", L"/jira-webhook", 'S', nullptr, true, L"Path part of Jira webhook URL (must start with /)."},
               {L"Jira.Webhook.Port", L"8008", 'I', nullptr, true, L"Jira webhook listener port (0 to disable webhook)."},
               {L"Jira.ResolvedStatus", L"Done", 'S', nullptr, false,
                L"Comma separated list of issue status codes indicating that issue is resolved."}}) &&
          RunStepBatch(L"UPDATE config SET var_name='Jira.Login',need_server_restart='0' WHERE var_name='JiraLogin'\n"
                       L"UPDATE config SET var_name='Jira.Password',need_server_restart='0' WHERE var_name='JiraPassword'\n"
                       L"UPDATE config SET var_name='Jira.ServerURL',need_server_restart='0',default_value='https://jira.example.com' "
                       L"WHERE var_name='JiraServerURL'\n"
                       L"UPDATE config SET var_name='Jira.IssueType' WHERE var_name='JiraIssueType'\n"
                       L"UPDATE config SET var_name='Jira.ProjectCode' WHERE var_name='JiraProjectCode'\n"
                       L"UPDATE config SET var_name='Jira.ProjectComponent' WHERE var_name='JiraProjectComponent'\n"
                       L"<END>") &&
          RecordStepMinor(14);
}

bool UpgradeFrom41_14To41_15()
{
   return RunUnderSavepoint([] { return DBRemoveNotNullConstraint(g_dbHandle, L"maintenance_journal", L"description"); }) &&
          RecordStepMinor(15);
}

bool UpgradeFrom41_15To41_16()
{
   return RunStepBatch(L"UPDATE config SET units='bytes',description='Size of ICMP packets (in bytes, including IP header size) used for "
                       L"polls.',need_server_restart=0 WHERE var_name='ICMP.PingSize'\n"
                       L"UPDATE config SET need_server_restart=0 WHERE var_name='ICMP.PingTimeout'\n"
                       L"<END>") &&
          RecordStepMinor(16);
}

bool UpgradeFrom41_16To41_17()
{
   const wchar_t *description = L"Generated when SQL query to backend database failed.\r\nParameters:\r\n   1) Query (query)\r\n"
                                L"   2) Error message (message)\r\n   3) Connection loss indicator (connectionLost)\r\n   4) Query hash (hash)";
   return ReplaceEventDescription(52, description) && RecordStepMinor(17);
}

bool UpgradeFrom41_17To41_18()
{
   return RaiseDiscoveryThreadPoolDefaults() && RecordStepMinor(18);
}

bool UpgradeFrom41_18To41_19()
{
   return RaiseBusinessServiceHistoryRetention() && RecordStepMinor(19);
}

bool UpgradeFrom41_19To41_20()
{
   return SetRawDataFlushIntervalInSeconds() && RecordStepMinor(20);
}

// Crossing to the next major sets major and minor together, so this step calls
// SetMajorSchemaVersion instead of RecordStepMinor.
bool UpgradeFrom41_20To42_0()
{
   return RunUnderSavepoint([] { return SetMajorSchemaVersion(42, 0); });
}

// Each row holds the minor a step starts from, the major and minor it leads to, and its function.
// The target must agree with what the function records: the row {9, 41, 10} belongs to a function
// that ends in RecordStepMinor(10). A new step needs its row here, and the row that leaves major
// 41 must then start from the new last minor.
const UpgradeStep s_major41Steps[] = {
    {20, 42, 0, UpgradeFrom41_20To42_0},   {19, 41, 20, UpgradeFrom41_19To41_20}, {18, 41, 19, UpgradeFrom41_18To41_19},
    {17, 41, 18, UpgradeFrom41_17To41_18}, {16, 41, 17, UpgradeFrom41_16To41_17}, {15, 41, 16, UpgradeFrom41_15To41_16},
    {14, 41, 15, UpgradeFrom41_14To41_15}, {13, 41, 14, UpgradeFrom41_13To41_14}, {12, 41, 13, UpgradeFrom41_12To41_13},
    {11, 41, 12, UpgradeFrom41_11To41_12}, {10, 41, 11, UpgradeFrom41_10To41_11}, {9, 41, 10, UpgradeFrom41_9To41_10},
    {8, 41, 9, UpgradeFrom41_8To41_9},     {7, 41, 8, UpgradeFrom41_7To41_8},     {6, 41, 7, UpgradeFrom41_6To41_7},
    {5, 41, 6, UpgradeFrom41_5To41_6},     {4, 41, 5, UpgradeFrom41_4To41_5},     {3, 41, 4, UpgradeFrom41_3To41_4},
    {2, 41, 3, UpgradeFrom41_2To41_3},     {1, 41, 2, UpgradeFrom41_1To41_2},     {0, 41, 1, UpgradeFrom41_0To41_1},
};
} // namespace

bool UpgradeFromV41()
{
   // The row count is computed from the array, so adding a step changes nothing here. This works
   // only while s_major41Steps is visible as an array and not as a pointer.
   return RunUpgradeSteps(41, s_major41Steps, sizeof(s_major41Steps) / sizeof(s_major41Steps[0]));
}
