// The changes of major 39 that major 40 repeats (major-39-changes.h): object
// queries, input fields of more owners than object tools, LDAP mapping
// variables and the synchronization hook, the duplicate MAC address event,
// nodes deleted from network maps, the new notification and server action
// logs, the escalation level of responsible users, region and district of
// objects, and the type and command of agent packages.
#include "../dbmgr.h"
#include "major-39-changes.h"
#include "step-helpers.h"
#include <ovdbmgr.h>
#include <cwchar>
#include <memory>

namespace
{
using HeapText = std::unique_ptr<wchar_t, decltype(&MemFree)>;

// Flag 1 marks a field whose password is to be validated; the test is exact, letter case included.
int32_t InputFieldFlags(const wchar_t *config)
{
   // The null test must come first, since wcsstr cannot take a null pointer. A field without
   // configuration thus gets 0.
   return ((config != nullptr) && (wcsstr(config, L"<validatePassword>true</validatePassword>") != nullptr)) ? 1 : 0;
}

// The row is found by its bound key, so that no stored text becomes part of the statement.
bool BindInputFieldFlags(db_statement_t *update, db_result_t *fields, int row)
{
   // Column numbers follow the SELECT in AddInputFieldFlags: category 0, owner_id 1, name 2,
   // config 3. Changing that list means changing the numbers here. The configuration is only read,
   // so HeapText frees it on return.
   HeapText config(DBGetField(fields, row, 3, nullptr, 0), MemFree);
   DBBind(update, 1, DB_SQLTYPE_INTEGER, InputFieldFlags(config.get()));
   // Category and name are not freed here: DB_BIND_DYNAMIC hands the strings over with the
   // binding. Wrapping them in HeapText as well would free them twice.
   DBBind(update, 2, DB_SQLTYPE_VARCHAR, DBGetField(fields, row, 0, nullptr, 0), DB_BIND_DYNAMIC);
   DBBind(update, 3, DB_SQLTYPE_INTEGER, DBGetFieldInt32(fields, row, 1));
   DBBind(update, 4, DB_SQLTYPE_VARCHAR, DBGetField(fields, row, 2, nullptr, 0), DB_BIND_DYNAMIC);
   // No row is turned down. Fields without the mark are written with 0, so that flags can become
   // NOT NULL afterwards.
   return true;
}

bool DropTableWhereItExists(const wchar_t *table)
{
   // Only a clear yes leads to the drop, so a failed check counts as absent here, the reverse of
   // DropTableUnlessAbsent in major 38.
   if (DBIsTableExist(g_dbHandle, table) != 1)
      return true;
   return RunUnderSavepoint([table] { return SQLQueryFormatted(L"DROP TABLE %ls", table); }, StatementKind::Checked);
}

bool CreateNotificationLog()
{
   // TimescaleDB requires the partitioning column in every unique key, hence the timestamp in the
   // primary key beside the id. The table is turned into a hypertable while it is still empty,
   // with chunks of 86400 seconds, one day each.
   if (g_dbSyntax == DB_SYNTAX_TSDB)
      return CreateStepTable(L"CREATE TABLE notification_log (id $SQL:INT64 not null, notification_timestamp timestamptz not null, "
                             L"notification_channel varchar(63) not null, recipient varchar(2000) null, subject varchar(2000) null, "
                             L"message varchar(2000) null, success char(1) not null, PRIMARY KEY(id,notification_timestamp))") &&
             RunStepQuery(L"SELECT create_hypertable('notification_log', 'notification_timestamp', chunk_time_interval => interval '86400 "
                          L"seconds')");
   // Other engines keep the time as an integer, and the id alone is the key.
   return CreateStepTable(L"CREATE TABLE notification_log (id $SQL:INT64 not null, notification_channel varchar(63) not null, "
                          L"notification_timestamp integer not null, recipient varchar(2000) null, subject varchar(2000) null, "
                          L"message varchar(2000) null, success char(1) not null, PRIMARY KEY(id))");
}

bool CreateServerActionLog()
{
   // The scheme is that of notification_log, partitioned by action_timestamp. A column added to
   // one of the two CREATE statements has to be added to the other, or the schema would differ
   // between engines.
   if (g_dbSyntax == DB_SYNTAX_TSDB)
      return CreateStepTable(
                 L"CREATE TABLE server_action_execution_log (id $SQL:INT64 not null, action_timestamp timestamptz not null, "
                 L"action_id integer not null, action_name varchar(63) null, channel_name varchar(63) null, recipient "
                 L"varchar(2000) null, subject varchar(2000) null, action_data varchar(2000) null, event_id $SQL:INT64 not null, "
                 L"event_code integer not null, success char(1) not null, PRIMARY KEY(id,action_timestamp))") &&
             RunStepQuery(L"SELECT create_hypertable('server_action_execution_log', 'action_timestamp', chunk_time_interval => interval "
                          L"'86400 seconds')");
   return CreateStepTable(L"CREATE TABLE server_action_execution_log (id $SQL:INT64 not null, action_timestamp integer not null, "
                          L"action_id integer not null, action_name varchar(63) null, channel_name varchar(63) null, recipient "
                          L"varchar(2000) null, subject varchar(2000) null, action_data varchar(2000) null, event_id $SQL:INT64 not null, "
                          L"event_code integer not null, success char(1) not null, PRIMARY KEY(id))");
}
} // namespace

bool AddObjectQueries()
{
   return CreateStepTable(L"CREATE TABLE object_queries (id integer not null, guid varchar(36) not null, name varchar(63) not null, "
                          L"description varchar(255) null, script $SQL:TEXT null, PRIMARY KEY(id))");
}

bool DropZmqSubscriptions()
{
   // Any answer but 1, a failed check included, skips the drop and counts as success.
   return (DBIsTableExist(g_dbHandle, L"zmq_subscription") != 1) || RunStepQuery(L"DROP TABLE zmq_subscription");
}

// The old key goes first because it covers tool_id, which is about to be renamed, and the column
// is renamed under the new table name. Existing rows are marked 'T' before category becomes NOT
// NULL and joins the key. The category is needed there because owners of different kinds may share
// an id: owner 5 of category 'T' and owner 5 of another category can then both have a field of the
// same name.
bool GeneralizeInputFields()
{
   return RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"object_tools_input_fields"); }) &&
          RunUnderSavepoint([] { return DBRenameTable(g_dbHandle, L"object_tools_input_fields", L"input_fields"); }) &&
          RunUnderSavepoint([] { return DBRenameColumn(g_dbHandle, L"input_fields", L"tool_id", L"owner_id"); }) &&
          RunStepQuery(L"ALTER TABLE input_fields ADD category char(1)") && RunStepQuery(L"UPDATE input_fields SET category='T'") &&
          SetStepNotNull(L"input_fields", L"category") &&
          RunUnderSavepoint([] { return DBAddPrimaryKey(g_dbHandle, L"input_fields", L"category,owner_id,name"); });
}

// GeneralizeInputFields must have run, as the statements use input_fields, category and owner_id.
// The config column is the only source of the flags, so it is dropped last.
bool AddInputFieldFlags()
{
   if (!RunStepQuery(L"ALTER TABLE input_fields ADD flags integer"))
      return false;
   db_result_t *fields = SelectForStep(L"SELECT category,owner_id,name,config FROM input_fields");
   // A null result means that the query failed, while an empty table gives a result without rows.
   // When errors are ignored, the step goes on without filling the flags.
   if ((fields == nullptr) && !g_ignoreErrors)
      return false;
   // The question marks stand in the order in which BindInputFieldFlags binds them: flags,
   // category, owner_id, name. The last three form the primary key, so each update hits one row.
   if ((fields != nullptr) && !UpdateEachRow(fields, L"UPDATE input_fields SET flags=? WHERE category=? AND owner_id=? AND name=?",
                                             StatementKind::Checked, BindInputFieldFlags))
      return false;
   return SetStepNotNull(L"input_fields", L"flags") &&
          RunUnderSavepoint([] { return DBDropColumn(g_dbHandle, L"input_fields", L"config"); });
}

bool AddGeolocationHistoryRetention()
{
   return CreateStepVariables(
       {{L"Geolocation.History.RetentionTime", L"90", 'I', L"days", false,
         L"Retention time in days for object's geolocation history. All records older than specified will be deleted "
         L"by housekeeping process."}});
}

// The script goes in by a plain insert: a script 25 already stored makes it fail.
bool AddLdapMappingsAndSyncHook()
{
   // The renames touch var_name alone, so values already set are kept, and a variable that is
   // absent is passed over. The script is inserted by RunStepQuery because its text contains line
   // breaks, which separate the statements in RunStepBatch. Doubled quotes in it are stored as
   // single ones.
   return CreateStepVariables(
              {{L"LDAP.Mapping.Email", L"", 'S', nullptr, false, L"The name of an attribute whose value will be used as a user's email."},
               {L"LDAP.Mapping.PhoneNumber", L"", 'S', nullptr, false,
                L"The name of an attribute whose value will be used as a user's phone number."}}) &&
          RunStepBatch(L"UPDATE config SET var_name='LDAP.Mapping.Description' WHERE var_name='LDAP.MappingDescription'\n"
                       L"UPDATE config SET var_name='LDAP.Mapping.FullName' WHERE var_name='LDAP.MappingFullName'\n"
                       L"UPDATE config SET var_name='LDAP.Mapping.GroupName' WHERE var_name='LDAP.GroupMappingName'\n"
                       L"UPDATE config SET var_name='LDAP.Mapping.UserName' WHERE var_name='LDAP.UserMappingName'\n") &&
          RunStepQuery(L"INSERT INTO script_library (guid,script_id,script_name,script_code) VALUES "
                       L"('4fae91b5-8802-4f6c-aace-a03f9f7fa8ef',25,'Hook::LDAPSynchronization','/* Available global variables:\r\n"
                       L" *  $ldapObject - LDAP object being synchronized (object of ''LDAPObject'' class)\r\n *\r\n"
                       L" * Expected return value:\r\n"
                       L" *  true/false - boolean - whether processing of this LDAP object should continue\r\n */\r\n')");
}

// The alarm key holds %1, the MAC address, and not the interface list, so the key stays the same
// when the list for that address changes.
bool AddDuplicateMacAddressEvent()
{
   return CreateStepEventTemplate(119, L"SYS_DUPLICATE_MAC_ADDRESS", 3, L"c19fbb37-98c9-43a5-90f2-7a54ba9116fa",
                                  L"Duplicate MAC address found (%1 on %2)",
                                  L"Generated when duplicate MAC address found.\r\nParameters:\r\n   1) MAC address\r\n"
                                  L"   2) List of interfaces where MAC address was found") &&
          AddStepAlarmRule(L"fb915441-f9d8-4dab-b9e6-1296f3f8ec9f", L"Generate alarm when duplicate MAC address detected",
                           L"DUPLICATE_MAC_ADDRESS_%1", 119);
}

// The key allows an object once on each map, so a single last position is kept for it there.
bool AddDeletedMapNodes()
{
   return CreateStepTable(L"CREATE TABLE network_map_deleted_nodes (map_id integer not null, object_id integer not null, element_index "
                          L"integer not null, position_x integer not null, position_y integer not null, PRIMARY KEY(map_id,object_id))");
}

// The old tables must go before new ones can take their names, and their indexes go with them,
// which frees the index names too. Each index follows the creation of its table, on TimescaleDB
// after the hypertable is made. The final DELETE repeats DropJobHistoryRetentionSetting and
// matches nothing where that has already run.
bool ReplaceNotificationAndActionLogs()
{
   return DropTableWhereItExists(L"notification_log") && DropTableWhereItExists(L"server_action_execution_log") &&
          CreateNotificationLog() &&
          RunStepQuery(L"CREATE INDEX idx_notification_log_timestamp ON notification_log(notification_timestamp)") &&
          CreateServerActionLog() &&
          RunStepQuery(L"CREATE INDEX idx_srv_action_log_timestamp ON server_action_execution_log(action_timestamp)") &&
          CreateStepVariables({{L"ActionExecutionLog.RetentionTime", L"90", 'I', L"days", false,
                                L"Retention time in days for the records in server action execution log. All records older than specified "
                                L"will be deleted by housekeeping process."},
                               {L"NotificationLog.RetentionTime", L"90", 'I', L"days", false,
                                L"Retention time in days for the records in notification log. All records older than specified will be "
                                L"deleted by housekeeping process."}}) &&
          RunStepQuery(L"DELETE FROM config WHERE var_name='JobHistoryRetentionTime'");
}

// There is no existence check for the column, so nodes must still have status_poll_type.
bool DropStatusPollType()
{
   return RunUnderSavepoint([] { return DBDropColumn(g_dbHandle, L"nodes", L"status_poll_type"); }, StatementKind::Checked);
}

// Users already assigned get level 0 before the column becomes NOT NULL.
bool AddResponsibleUserEscalationLevel()
{
   return RunStepQuery(L"ALTER TABLE responsible_users ADD escalation_level integer") &&
          RunStepQuery(L"UPDATE responsible_users SET escalation_level=0") && SetStepNotNull(L"responsible_users", L"escalation_level");
}

// Both columns stay nullable and are not filled, so existing objects have NULL in them.
bool AddObjectRegionAndDistrict()
{
   return RunStepBatch(L"ALTER TABLE object_properties ADD region varchar(63)\nALTER TABLE object_properties ADD district varchar(63)\n");
}

// The lines run in order, and the UPDATE needs pkg_type to be there. Stored packages keep NULL as
// their command, and neither column is made NOT NULL.
bool AddAgentPackageTypeAndCommand()
{
   return RunStepBatch(L"ALTER TABLE agent_pkg ADD pkg_type varchar(15)\n"
                       L"ALTER TABLE agent_pkg ADD command varchar(255)\n"
                       L"UPDATE agent_pkg SET pkg_type='agent-installer'\n");
}
