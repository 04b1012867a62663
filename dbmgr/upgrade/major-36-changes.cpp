// The changes of major 36 that major 40 repeats (major-36-changes.h): map
// names, agent tunnel and certificate settings, SNMP trap and syslog
// settings, the Windows event store and mobile device columns.
#include "../dbmgr.h"
#include "major-36-changes.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

namespace
{
// The built-in administrators' group, in the group identifier form of this major.
const wchar_t *const ADMIN_GROUP = L"id=1073741825";

// Builds the table in one of two shapes that hold the same columns. They differ in the type of
// event_timestamp and in the primary key, so a column added to one text has to be added to the
// other as well.
bool CreateWindowsEventLog()
{
   // TimescaleDB requires the partitioning column in every unique key of a hypertable, so the key
   // here is (id,event_timestamp) and the database does not enforce that id alone is unique. The
   // conversion runs straight after the CREATE, while the table is still empty. Chunks span 86400
   // seconds, which is one day of events. Only event_timestamp becomes timestamptz;
   // origin_timestamp stays an integer.
   if (g_dbSyntax == DB_SYNTAX_TSDB)
      return CreateStepTable(L"CREATE TABLE win_event_log (id $SQL:INT64 not null, event_timestamp timestamptz not null, node_id integer not null, "
                             L"zone_uin integer not null, origin_timestamp integer not null, log_name varchar(63) null, event_source "
                             L"varchar(127) null, event_severity integer not null, event_code integer not null, message varchar(2000) null, "
                             L"raw_data $SQL:TEXT null, PRIMARY KEY(id,event_timestamp))") &&
             RunStepQuery(L"SELECT create_hypertable('win_event_log', 'event_timestamp', chunk_time_interval => interval '86400 seconds')");
   // With the other syntaxes both times are integers and id alone is the key. The $SQL: type
   // markers occur just in texts given to CreateStepTable, so a statement that uses them should go
   // the same way.
   return CreateStepTable(L"CREATE TABLE win_event_log (id $SQL:INT64 not null, event_timestamp integer not null, node_id integer not null, "
                          L"zone_uin integer not null, origin_timestamp integer not null, log_name varchar(63) null, event_source "
                          L"varchar(127) null, event_severity integer not null, event_code integer not null, message varchar(2000) null, "
                          L"raw_data $SQL:TEXT null, PRIMARY KEY(id))");
}
// Codes 111 to 113 follow the trap flood events 109 and 110, which AddGeolocationEventsAndAreas
// renames just before calling this. The codes and GUIDs are constants, so an event gets the same
// identity whichever major creates it.
bool CreateGeolocationEvents()
{
   // A %n in the message refers to the parameter with that number in the description, so the two
   // texts have to change together. The messages show the textual coordinates %3 and %4, not the
   // degrees in 1 and 2. Parameter 5 depends on the event: it is the previous latitude for 111 and
   // the area name for 112, while 113 stops at 4.
   return CreateStepEventTemplate(111, L"SYS_GEOLOCATION_CHANGED", 0, L"2c2f40d4-91d3-441e-92d4-62a32e98a341",
                                  L"Device geolocation changed to %3 %4 (was %7 %8)",
                                  L"Generated when device geolocation change is detected.\r\nParameters:\r\n"
                                  L"   1) Latitude of new location in degrees\r\n   2) Longitude of new location in degrees\r\n"
                                  L"   3) Latitude of new location in textual form\r\n   4) Longitude of new location in textual form\r\n"
                                  L"   5) Latitude of previous location in degrees\r\n   6) Longitude of previous location in degrees\r\n"
                                  L"   7) Latitude of previous location in textual form\r\n"
                                  L"   8) Longitude of previous location in textual form") &&
          CreateStepEventTemplate(112, L"SYS_GEOLOCATION_INSIDE_RESTRICTED_AREA", 1, L"94d7a94b-a289-4cbe-8a83-a9c52b36c650",
                                  L"Device geolocation %3 %4 is within restricted area %5",
                                  L"Generated when new device geolocation is within restricted area.\r\nParameters:\r\n"
                                  L"   1) Latitude of new location in degrees\r\n   2) Longitude of new location in degrees\r\n"
                                  L"   3) Latitude of new location in textual form\r\n   4) Longitude of new location in textual form\r\n"
                                  L"   5) Area name\r\n   6) Area ID") &&
          CreateStepEventTemplate(113, L"SYS_GEOLOCATION_OUTSIDE_ALLOWED_AREA", 1, L"24dcb315-a5cc-41f5-a813-b0a5f8c31e7d",
                                  L"Device geolocation %3 %4 is outside allowed area",
                                  L"Generated when new device geolocation is within restricted area.\r\nParameters:\r\n"
                                  L"   1) Latitude of new location in degrees\r\n   2) Longitude of new location in degrees\r\n"
                                  L"   3) Latitude of new location in textual form\r\n   4) Longitude of new location in textual form");
}

// Variables moved to dotted names, descriptions rewritten, and the choices of the status calculation.
const wchar_t *const s_serverSettingRenames =
    L"UPDATE config SET var_name='Alarms.HistoryRetentionTime',units='days' WHERE var_name='AlarmHistoryRetentionTime'\n"
    L"UPDATE config SET var_name='DBConnectionPool.CooldownTime',description='Inactivity time (in seconds) after which database "
    L"connection will be closed.' WHERE var_name='DBConnectionPoolCooldownTime'\n"
    L"UPDATE config SET var_name='DBConnectionPool.MaxLifetime',description='Maximum lifetime (in seconds) for a database connection.' "
    L"WHERE var_name='DBConnectionPoolMaxLifetime'\n"
    L"UPDATE config SET var_name='DBConnectionPool.BaseSize' WHERE var_name='DBConnectionPoolBaseSize'\n"
    L"UPDATE config SET var_name='DBConnectionPool.MaxSize' WHERE var_name='DBConnectionPoolMaxSize'\n"
    L"UPDATE config SET description='Name of discovery filter script from script library.' WHERE var_name='DiscoveryFilter'\n"
    L"UPDATE config SET description='Discovery filter settings.' WHERE var_name='DiscoveryFilterFlags'\n"
    L"UPDATE config SET description='Enable/disable reporting server.' WHERE var_name='EnableReportingServer'\n"
    L"UPDATE config SET description='Enable/disable ability to acknowledge an alarm for a specific time.' WHERE "
    L"var_name='EnableTimedAlarmAck'\n"
    L"UPDATE config SET description='Enable/disable TAB and new line characters replacement by escape sequence in \"execute command on "
    L"management server\" actions.' WHERE var_name='EscapeLocalCommands'\n"
    L"UPDATE config SET description='Retention time in days for the records in event log. All records older than specified will be "
    L"deleted by housekeeping process.' WHERE var_name='EventLogRetentionTime'\n"
    L"UPDATE config SET description='Value for status propagation if StatusPropagationAlgorithm server configuration parameter is set to "
    L"2 (Fixed).' WHERE var_name='FixedStatusValue'\n"
    L"UPDATE config SET description='Helpdesk driver name. If set to none, then no helpdesk driver is in use.' WHERE "
    L"var_name='HelpDeskLink'\n"
    L"UPDATE config SET description='Number of incorrect password attempts after which a user account is temporarily locked.' WHERE "
    L"var_name='IntruderLockoutThreshold'\n"
    L"UPDATE config SET description='Duration of user account temporarily lockout (in minutes) if allowed number of incorrect password "
    L"attempts was exceeded.' WHERE var_name='IntruderLockoutTime'\n"
    L"UPDATE config SET description='Jira issue type' WHERE var_name='JiraIssueType'\n"
    L"UPDATE config SET description='Jira project component' WHERE var_name='JiraProjectComponent'\n"
    L"UPDATE config SET description='Unique identifier for LDAP group object. If not set, LDAP users are identified by DN.' WHERE "
    L"var_name='LDAP.GroupUniqueId'\n"
    L"UPDATE config SET description='Unique identifier for LDAP user object. If not set, LDAP users are identified by DN.' WHERE "
    L"var_name='LDAP.UserUniqueId'\n"
    L"UPDATE config SET description='Listener port for connections from mobile agent.' WHERE var_name='MobileDeviceListenerPort'\n"
    L"UPDATE config SET description='Time (in seconds) to wait for output of a local command object tool.' WHERE "
    L"var_name='ServerCommandOutputTimeout'\n"
    L"UPDATE config SET description='Default algorithm for calculation object status from it''s DCIs, alarms and child objects.' WHERE "
    L"var_name='StatusCalculationAlgorithm'\n"
    L"UPDATE config SET description='Status shift value for Relative propagation algorithm.' WHERE var_name='StatusShift'\n"
    L"UPDATE config SET description='Threshold value for Single threshold status calculation algorithm.' WHERE "
    L"var_name='StatusSingleThreshold'\n"
    L"UPDATE config SET description='Threshold values for Multiple thresholds status calculation algorithm.' WHERE "
    L"var_name='StatusThresholds'\n"
    L"UPDATE config SET description='Values for Translated status propagation algorithm.' WHERE var_name='StatusTranslation'\n"
    L"UPDATE config_values SET var_description='IP, then hostname' WHERE var_name='Syslog.NodeMatchingPolicy' AND var_value='0'\n"
    L"DELETE FROM config_values WHERE var_name='StatusPropagationAlgorithm' AND var_value='0'\n"
    L"UPDATE config SET data_type='C' WHERE var_name='StatusCalculationAlgorithm'\n"
    L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('StatusCalculationAlgorithm','1','Most critical')\n"
    L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('StatusCalculationAlgorithm','2','Single threshold')\n"
    L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('StatusCalculationAlgorithm','3','Multiple thresholds')\n"
    L"UPDATE config_values SET var_name='Objects.Interfaces.DefaultExpectedState' WHERE var_name='DefaultInterfaceExpectedState'\n";
} // namespace

// The column is nullable and gets no value here, so existing objects hold null in it after the
// upgrade and readers of the column must accept that.
bool AddNameOnMap()
{
   return RunStepQuery(L"ALTER TABLE object_properties ADD name_on_map varchar(63)");
}

// The description is a parameter because the calling steps word it differently; the default and
// the choices stay shared and cannot drift apart between the majors.
bool AddTunnelTlsSetting(const wchar_t *description)
{
   // The stored value is an index, not a protocol version: the default 2 selects the row labelled
   // 1.2, and 3 would select 1.3. A default without a matching config_values row would leave the
   // setting on a value that is not among its choices.
   return CreateStepVariables({{L"AgentTunnels.TLS.MinVersion", L"2", 'C', nullptr, false, description}}) &&
          RunStepBatch(L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('AgentTunnels.TLS.MinVersion','0','1.0')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('AgentTunnels.TLS.MinVersion','1','1.1')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('AgentTunnels.TLS.MinVersion','2','1.2')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('AgentTunnels.TLS.MinVersion','3','1.3')\n");
}

// The rows go with the table and nothing here copies them, so a change that needs this data has to
// read it before this call.
bool DropCertificates()
{
   return RunStepQuery(L"DROP TABLE certificates");
}

// Both columns are nullable and stay null for existing nodes. The method is a single character,
// and the data that belongs to it may take up to 500.
bool AddAgentCertMapping()
{
   return RunStepQuery(L"ALTER TABLE nodes ADD agent_cert_mapping_method char(1)") &&
          RunStepQuery(L"ALTER TABLE nodes ADD agent_cert_mapping_data varchar(500)");
}

// Major 36 passes this function to RunBackPortedWork by name, so it has to keep its form without
// parameters and must not record a version itself.
bool MoveTrapLoggingSettings()
{
   // Renaming the row instead of replacing it keeps the value an administrator has set. The third
   // setting already has its dotted name, so only its restart flag changes. A second run would
   // leave the same result, because the old names no longer match a row and the last statement
   // writes the same flag.
   return RunStepQuery(L"UPDATE config SET var_name='SNMP.Traps.LogAll',need_server_restart=0,description='Log all SNMP traps (even those "
                       L"received from addresses not belonging to any known node).' WHERE var_name='LogAllSNMPTraps'") &&
          RunStepQuery(L"UPDATE config SET var_name='SNMP.Traps.AllowVarbindsConversion',need_server_restart=0 WHERE "
                       L"var_name='AllowTrapVarbindsConversion'") &&
          RunStepQuery(L"UPDATE config SET need_server_restart=0 WHERE var_name='SNMP.Traps.ProcessUnmanagedNodes'");
}

// The retention variable is created under its undotted name on purpose:
// AddWindowsEventStorageSwitch looks for exactly this name later and renames it. Changing the name
// here alone would leave that later update without a row to match.
bool AddWindowsEventLog()
{
   // The table has to exist before its indexes. In both shapes the primary key begins with id, so
   // it does not help searches by time or by node; the two indexes cover those. The retention
   // starts at 90 days.
   return CreateStepVariables({{L"WinEventLogRetentionTime", L"90", 'I', L"days", false,
                                L"Retention time in days for records in windows event log. All records older than specified will be deleted "
                                L"by housekeeping process."}}) &&
          CreateWindowsEventLog() && RunStepQuery(L"CREATE INDEX idx_win_event_log_timestamp ON win_event_log(event_timestamp)") &&
          RunStepQuery(L"CREATE INDEX idx_win_event_log_node ON win_event_log(node_id)");
}

// Existing devices keep null here, unlike the columns of AddMobileDeviceMotion, which are filled
// and then made not null.
bool AddMobileDeviceProtocol()
{
   return RunStepQuery(L"ALTER TABLE mobile_devices ADD comm_protocol varchar(31)");
}

// Works in three stages: add the columns as nullable, fill the existing rows, then forbid null.
// With the constraint set before the UPDATE, a table that already has devices would be refused.
bool AddMobileDeviceMotion()
{
   // Speed is a text column, so its value is the quoted '-1', while direction takes the number -1.
   // A device that was already stored ends up with speed '-1', direction -1 and altitude 0.
   return RunStepBatch(L"ALTER TABLE mobile_devices ADD speed varchar(20)\n"
                       L"ALTER TABLE mobile_devices ADD direction integer\n"
                       L"ALTER TABLE mobile_devices ADD altitude integer\n"
                       L"UPDATE mobile_devices SET speed='-1',direction=-1,altitude=0\n") &&
          SetStepNotNull(L"mobile_devices", L"speed") && SetStepNotNull(L"mobile_devices", L"direction") &&
          SetStepNotNull(L"mobile_devices", L"altitude");
}

// RenameServerSettings later changes a choice of Syslog.NodeMatchingPolicy by its dotted name, so
// this function has to run before it.
bool RenameSyslogSettings()
{
   // Choices in config_values are tied to their setting by var_name, so the listen port and the
   // matching policy are renamed in both tables; otherwise their choices would stay behind under
   // the old name. The description of the retention time is set last because it looks for the new
   // name, which exists only after the rename above it. Storage of messages starts switched on.
   return RunStepBatch(L"UPDATE config SET var_name='Syslog.IgnoreMessageTimestamp' WHERE var_name='SyslogIgnoreMessageTimestamp'\n"
                       L"UPDATE config SET var_name='Syslog.ListenPort' WHERE var_name='SyslogListenPort'\n"
                       L"UPDATE config_values SET var_name='Syslog.ListenPort' WHERE var_name='SyslogListenPort'\n"
                       L"UPDATE config SET var_name='Syslog.NodeMatchingPolicy' WHERE var_name='SyslogNodeMatchingPolicy'\n"
                       L"UPDATE config_values SET var_name='Syslog.NodeMatchingPolicy' WHERE var_name='SyslogNodeMatchingPolicy'\n"
                       L"UPDATE config SET var_name='Syslog.RetentionTime' WHERE var_name='SyslogRetentionTime'\n"
                       L"UPDATE config SET var_name='Syslog.EnableListener' WHERE var_name='EnableSyslogReceiver'\n"
                       L"UPDATE config SET description='Retention time in days for stored syslog messages. All messages older than "
                       L"specified will be deleted by housekeeping process.' WHERE var_name='Syslog.RetentionTime'\n") &&
          CreateStepVariables({{L"Syslog.EnableStorage", L"1", 'B', nullptr, false,
                                L"Enable/disable local storage of received syslog messages in Orvane database."}});
}

// Existing objects get category 0, which has no row in object_categories because that table starts
// empty. Code that looks up a category must therefore cope with finding none.
bool AddObjectCategories()
{
   // The rename to map_image gives objects and categories the same column name for the map
   // picture. The right is a single bit written in decimal, 2^44, which does not fit in 32 bits.
   return AddStepColumnWithValue(L"object_properties", L"category", L"integer", L"0") &&
          RenameStepColumn(L"object_properties", L"image", L"map_image") &&
          CreateStepTable(L"CREATE TABLE object_categories (id integer not null, name varchar(63) not null, icon varchar(36) null, "
                          L"map_image varchar(36) null, PRIMARY KEY(id))") &&
          GrantSystemAccessBit(L"user_groups", ADMIN_GROUP, L"17592186044416");
}

// Nodes that exist at the upgrade hold null here, as no value is derived for them.
bool AddSnmpEngineId()
{
   return RunStepQuery(L"ALTER TABLE nodes ADD snmp_engine_id varchar(255)");
}

// The trap flood events are found by code and not by name, so the rename works whatever they were
// called before, and repeating it changes nothing.
bool AddGeolocationEventsAndAreas()
{
   // Only id and name are required for an area; comments and configuration may be null.
   return RunStepBatch(L"UPDATE event_cfg SET event_name='SYS_SNMP_TRAP_FLOOD_DETECTED' WHERE event_code=109\n"
                       L"UPDATE event_cfg SET event_name='SYS_SNMP_TRAP_FLOOD_ENDED' WHERE event_code=110\n") &&
          CreateGeolocationEvents() &&
          CreateStepTable(L"CREATE TABLE geo_areas (id integer not null, name varchar(127) not null, comments $SQL:TEXT null, "
                          L"configuration $SQL:TEXT null, PRIMARY KEY(id))");
}

// Creates the table empty and copies no existing objects into it. AddTargetGeolocationControl
// alters this table, so it can only run afterwards.
bool AddDataCollectionTargets()
{
   // Both poll timestamps are not null and have no default, so every INSERT has to supply them.
   return CreateStepTable(L"CREATE TABLE dc_targets (id integer not null, config_poll_timestamp integer not null, "
                          L"instance_poll_timestamp integer not null, PRIMARY KEY(id))");
}

// The mode is filled with 0 before it becomes not null, for rows written since
// AddDataCollectionTargets created the table. The area list stays nullable.
bool AddTargetGeolocationControl()
{
   // The right is the bit 2^45, the one above the 2^44 granted in AddObjectCategories. A group
   // holding just these two would have the value 52776558133248.
   return RunStepBatch(L"ALTER TABLE dc_targets ADD geolocation_ctrl_mode integer\n"
                       L"ALTER TABLE dc_targets ADD geo_areas varchar(2000)\n"
                       L"UPDATE dc_targets SET geolocation_ctrl_mode=0\n") &&
          SetStepNotNull(L"dc_targets", L"geolocation_ctrl_mode") && GrantSystemAccessBit(L"user_groups", ADMIN_GROUP, L"35184372088832");
}

// The batch runs before the new variable is created, and most of its statements only rename a
// setting or reword its description, which leaves configured values alone. The status calculation
// changes in two parts that belong together: its data type becomes 'C' and the choices 1 to 3 are
// inserted. Unlike the updates, those inserts would be attempted again on a second run.
bool RenameServerSettings()
{
   return RunStepBatch(s_serverSettingRenames) &&
          CreateStepVariables({{L"OVSL.EnableContainerFunctions", L"1", 'B', nullptr, false,
                                L"Enable/disable server-side OVSL functions for containers (such as CreateContainer, BindObject, etc.)."}});
}

// Continues AddWindowsEventLog, which creates the setting under the old name. If that had not run,
// the UPDATE would match no row and still succeed as SQL, leaving the database without a retention
// setting.
bool AddWindowsEventStorageSwitch()
{
   // Only the name and description change, so a retention altered from 90 to 30 days stays at 30.
   // Storage starts switched on.
   return RunStepQuery(L"UPDATE config SET var_name='WindowsEvents.LogRetentionTime',description='Retention time in days for records in "
                       L"Windows event log. All records older than specified will be deleted by housekeeping process.' WHERE "
                       L"var_name='WinEventLogRetentionTime'") &&
          CreateStepVariables({{L"WindowsEvents.EnableStorage", L"1", 'B', nullptr, false,
                                L"Enable/disable local storage of received Windows events in Orvane database."}});
}

// The switch to method 5 goes by the flag bit and ignores the method a user had before. Flags of
// 130 contain 128, so the test gives 128 and the user is changed; flags of 2 give 0 and the user
// is left as is.
bool AddLdapUserAuthMethod()
{
   // Flag 0x80 marks a user synchronized from LDAP.
   String ldapUsers = String(L"UPDATE users SET auth_method=5 WHERE ") + BitAndTest(L"flags", L"128") + L"<>0";
   // The default 5, the choice labelled LDAP password and the auth_method written to existing
   // users are the same number and have to stay equal; otherwise users synchronized before and
   // after the upgrade would authenticate differently. Existing users are updated last, once the
   // setting and its choices are in place.
   return CreateStepVariables({{L"LDAP.NewUserAuthMethod", L"5", 'C', nullptr, false,
                                L"Authentication method to be set for user objects created by LDAP synchronization process."}}) &&
          RunStepBatch(L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('LDAP.NewUserAuthMethod','0','Local password')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('LDAP.NewUserAuthMethod','1','RADIUS password')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('LDAP.NewUserAuthMethod','2','Certificate')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('LDAP.NewUserAuthMethod','3','Certificate or "
                       L"local password')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('LDAP.NewUserAuthMethod','4','Certificate or "
                       L"RADIUS password')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('LDAP.NewUserAuthMethod','5','LDAP password')\n") &&
          RunStepQuery(ldapUsers.cstr());
}
