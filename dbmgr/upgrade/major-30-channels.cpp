// Steps 30.87 to 31.0 of major version 30: events of network discovery
// de-duplication, wider inventory columns, ICMP poll statistics,
// notification channels in place of the single SMS driver, discovery
// intervals and schedule, related objects of collected data, chassis and
// PIC positions of interfaces, trap transformation scripts, the origin of
// logged events, the default map tile server, the agent information tools,
// and a repair of channels that still name an old SMS driver file.
#include "../dbmgr.h"
#include "major-30-helpers.h"
#include "major-30-steps.h"
#include "shared-routines.h"
#include "sms-driver-conversion.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

namespace
{
// The two former defaults of the tile server setting that give way to the system's own.
const wchar_t *const FORMER_TILE_SERVER_URL = L"http://tile.openstreetmap.org/";
const wchar_t *const FORMER_SECURE_TILE_SERVER_URL = L"https://maps.wikimedia.org/osm-intl/";

// The channel name is fixed as 'SMS' and name is the primary key of the table, so a second call on
// the same database would fail on the duplicate. The actions are pointed at that same literal
// afterwards, so the two have to change together.
bool InsertSmsChannel(const NotificationChannelSettings &channel)
{
   return RunBoundStatement(L"INSERT INTO notification_channels (name,driver_name,description,configuration) VALUES "
                            L"('SMS',?,'Automatically migrated SMS driver configuration',?)",
                            [&channel](db_statement_t *insert)
                            {
                               // The bound pointers lead into channel, which the caller holds
                               // until the whole call returns. Binding also spares the
                               // configuration text any quoting.
                               DBBind(insert, 1, DB_SQLTYPE_VARCHAR, channel.driverName.cstr(), DB_BIND_STATIC);
                               DBBind(insert, 2, DB_SQLTYPE_TEXT, channel.configuration.cstr(), DB_BIND_STATIC);
                            },
                            StatementKind::Checked);
}

bool MoveSmsDriverToChannel()
{
   String driver;
   if (!ReadFirstValue(L"SELECT var_value FROM config WHERE var_name='SMSDriver'", &driver) || driver.isEmpty() || (driver == L"<none>"))
      return true;
   String configuration;
   // The result is not tested, so a database without SMSDrvConfig still gets its channel.
   ReadFirstValue(L"SELECT var_value FROM config WHERE var_name='SMSDrvConfig'", &configuration);
   // The converted settings are a temporary that lives until the end of this full expression, long
   // enough for the insert. The actions are changed only after the insert reported success, so
   // that they do not name a channel whose creation failed.
   return InsertSmsChannel(ConvertSMSDriverConfiguration(driver, configuration)) &&
          RunStepQuery(L"UPDATE actions SET channel_name='SMS' WHERE action_type=3");
}

// The statement that points actions naming a channel driver at the channel
// itself. TimescaleDB takes the PostgreSQL form and Informix the subquery
// form, so that such actions can send there too.
const wchar_t *ActionChannelUpdate()
{
   // Each form replaces a driver name in an action by the name of the channel that uses the
   // driver. With a channel 'SMS' whose driver is 'GSM', an action that holds 'GSM' ends up with
   // 'SMS'; an action that matches no driver name is left as it is.
   switch (g_dbSyntax)
   {
      case DB_SYNTAX_MYSQL:
         return L"UPDATE actions INNER JOIN notification_channels ON actions.channel_name=notification_channels.driver_name SET "
                L"channel_name=notification_channels.name";
      case DB_SYNTAX_PGSQL:
      case DB_SYNTAX_TSDB:
         return L"UPDATE actions SET channel_name=notification_channels.name FROM notification_channels WHERE "
                L"actions.channel_name=notification_channels.driver_name";
      case DB_SYNTAX_MSSQL:
         return L"UPDATE actions SET actions.channel_name=notification_channels.name FROM actions INNER JOIN notification_channels ON "
                L"actions.channel_name=notification_channels.driver_name";
      default:
         // The WHERE clause is needed here: without it the subquery would yield NULL for an action
         // that matches no driver and wipe its channel name. The joined forms leave such rows out
         // by themselves.
         return L"UPDATE actions SET channel_name=(SELECT name FROM notification_channels WHERE driver_name=actions.channel_name) WHERE "
                L"channel_name IN (SELECT driver_name FROM notification_channels)";
   }
}

// Channel driver names begin with a capital letter; an old driver file name
// with a digit, a backslash or a lower-case letter.
bool IsOldDriverFileName(const wchar_t *name)
{
   // Only the first character is examined. A name that starts with 'g' counts as a file name,
   // while "GSM" does not. An empty name gives false, as its terminating zero lies in none of the
   // ranges.
   return ((name[0] >= L'0') && (name[0] <= L'9')) || (name[0] == L'\\') || ((name[0] >= L'a') && (name[0] <= L'z'));
}

// False when the read failed; the configuration is then empty.
bool ReadChannelConfiguration(const wchar_t *channel, String *configuration)
{
   *configuration = L"";
   db_statement_t *select = PrepareForStep(L"SELECT configuration FROM notification_channels WHERE name=?", false);
   if (select == nullptr)
      return false;
   DBBind(select, 1, DB_SQLTYPE_VARCHAR, channel, DB_BIND_STATIC);
   // Declared outside the lambda because the rows are read after the savepoint call has returned.
   // This pointer, not the return value of that call, tells below whether the read worked.
   db_result_t *result = nullptr;
   RunUnderSavepoint([select, &result] { return (result = DBSelectPrepared(select)) != nullptr; }, StatementKind::Unguarded);
   // Freed ahead of the test so that the failed path and the good one both release the statement.
   DBFreeStatement(select);
   if (result == nullptr)
      return false;
   // A channel without a row is no failure: the configuration stays empty and the result is still
   // true.
   if (DBGetNumRows(result) > 0)
   {
      // With no buffer given, the field comes back in allocated memory that belongs to this
      // function, hence the MemFree below. A null pointer leaves the configuration empty.
      wchar_t *text = DBGetField(result, 0, 0, nullptr, 0);
      if (text != nullptr)
         *configuration = text;
      MemFree(text);
   }
   DBFreeResult(result);
   return true;
}

bool RepairChannel(const wchar_t *driver, const wchar_t *channel)
{
   String configuration;
   // When errors are to be ignored, a failed read does not end the repair; the conversion then
   // works from the empty configuration.
   if (!ReadChannelConfiguration(channel, &configuration) && !g_ignoreErrors)
      return false;
   NotificationChannelSettings settings = ConvertSMSDriverConfiguration(driver, configuration);
   // The row is found by its name and the name is not changed, so actions that refer to the
   // channel still find it after the repair.
   return RunBoundStatement(L"UPDATE notification_channels SET driver_name=?,configuration=? WHERE name=?",
                            [&settings, channel](db_statement_t *update)
                            {
                               DBBind(update, 1, DB_SQLTYPE_VARCHAR, settings.driverName.cstr(), DB_BIND_STATIC);
                               DBBind(update, 2, DB_SQLTYPE_TEXT, settings.configuration.cstr(), DB_BIND_STATIC);
                               DBBind(update, 3, DB_SQLTYPE_VARCHAR, channel, DB_BIND_STATIC);
                            },
                            StatementKind::Checked);
}

// Only the first channel in the order read that still names a driver file is repaired.
bool RepairFirstOldDriverChannel()
{
   db_result_t *channels = SelectForStep(L"SELECT driver_name,name FROM notification_channels");
   // A failed read counts as success here, so the step goes on without a repair.
   if (channels == nullptr)
      return true;
   bool success = true;
   int count = DBGetNumRows(channels);
   for (int row = 0; row < count; row++)
   {
      // Both columns are varchar(63), so 64 characters hold the longest value and its terminator.
      wchar_t driver[64], channel[64];
      DBGetField(channels, row, 0, driver, 64);
      if (!IsOldDriverFileName(driver))
         continue;
      DBGetField(channels, row, 1, channel, 64);
      success = RepairChannel(driver, channel);
      // Leaving by break rather than by return keeps the outcome in success and lets the result
      // set be freed below.
      break;
   }
   DBFreeResult(channels);
   return success;
}
} // namespace

bool UpgradeFrom30_87To30_88()
{
   // The numbers in a message refer to the parameter list of its own description: in the first
   // event %5 is the duplicate node's name and %7 the reason. The chain of && ties the level to
   // the work, as in the other steps of this file: if a template fails, RecordStepMinor is not
   // reached and the database stays at 30.87.
   return CreateStepEventTemplate(100, L"SYS_DUPLICATE_NODE_DELETED", 1, L"b587cd90-d98b-432f-acfd-ff51f25c27d1",
                                  L"Duplicate node %5 is deleted (%7)",
                                  L"Generated when node is deleted by network discovery de-duplication process.\r\nParameters:\r\n   1) "
                                  L"Original node object ID\r\n   2) Original node name\r\n   3) Original node primary host name\r\n   4) "
                                  L"Duplicate node object ID\r\n   5) Duplicate node name\r\n   6) Duplicate node primary host name\r\n   7) "
                                  L"Reason") &&
          CreateStepEventTemplate(101, L"SYS_DUPLICATE_IP_ADDRESS", 1, L"f134169c-9f88-4390-9e0e-248b7f8a0013",
                                  L"IP address %1 already known on node %3 interface %4 with MAC %5 but found via %8 with MAC %6",
                                  L"Generated when possibly duplicate IP address is detected by network discovery process.\r\nParameters:\r\n"
                                  L"   1) IP address\r\n   2) Known node object ID\r\n   3) Known node name\r\n   4) Known interface name\r\n"
                                  L"   5) Known MAC address\r\n   6) Discovered MAC address\r\n   7) Discovery source node object ID\r\n"
                                  L"   8) Discovery source node name\r\n   9) Discovery data source") &&
          RecordStepMinor(88);
}

bool UpgradeFrom30_88To30_89()
{
   return ResizeStepColumn(L"software_inventory", L"version", 63, false) && ResizeStepColumn(L"mapping_data", L"md_value", 4000, true) &&
          RecordStepMinor(89);
}

bool UpgradeFrom30_89To30_90()
{
   return ResizeStepColumn(L"hardware_inventory", L"vendor", 127, true) && ResizeStepColumn(L"hardware_inventory", L"model", 127, true) &&
          ResizeStepColumn(L"hardware_inventory", L"part_number", 63, true) &&
          ResizeStepColumn(L"hardware_inventory", L"serial_number", 63, true) &&
          ResizeStepColumn(L"nodes", L"snmp_sys_location", 255, true) && RecordStepMinor(90);
}

bool UpgradeFrom30_90To30_91()
{
   // The renames change var_name alone, so values set by an administrator survive. The new column
   // of nodes is added as nullable, filled with '0' and only then made NOT NULL; in another order
   // the existing rows would still hold NULL and the constraint would be refused. The primary key
   // of icmp_statistics allows one row for each pair of object and poll target.
   return RunStepQuery(L"UPDATE config SET var_name='ICMP.PingSize' WHERE var_name='IcmpPingSize'") &&
          RunStepQuery(L"UPDATE config SET var_name='ICMP.PingTmeout' WHERE var_name='IcmpPingTimeout'") &&
          CreateStepVariables({{L"ICMP.CollectPollStatistics", L"1", 'B', nullptr, false,
                                L"Collect ICMP poll statistics for all nodes by default. When enabled ICMP ping is used on each status "
                                L"poll and response time and packet loss are collected."},
                               {L"ICMP.StatisticPeriod", L"60", 'I', L"polls", false,
                                L"Time period for collecting ICMP statistics (in number of polls)."},
                               {L"ICMP.PollingInterval", L"60", 'I', L"seconds", false, L"Interval between ICMP polls (in seconds)."}}) &&
          CreateStepTable(L"CREATE TABLE icmp_statistics (object_id integer not null, poll_target varchar(63) not null, min_response_time "
                          L"integer not null, max_response_time integer not null, avg_response_time integer not null, "
                          L"last_response_time integer not null, sample_count integer not null, raw_response_times $SQL:TEXT null, "
                          L"PRIMARY KEY(object_id,poll_target))") &&
          CreateStepTable(L"CREATE TABLE icmp_target_address_list (node_id integer not null, ip_addr varchar(48) not null, "
                          L"PRIMARY KEY(node_id,ip_addr))") &&
          RunStepQuery(L"ALTER TABLE nodes ADD icmp_poll_mode char(1)") && RunStepQuery(L"UPDATE nodes SET icmp_poll_mode='0'") &&
          SetStepNotNull(L"nodes", L"icmp_poll_mode") && RecordStepMinor(91);
}

bool UpgradeFrom30_91To30_92()
{
   // The order matters throughout. The channel table and the new column of actions must exist
   // before MoveSmsDriverToChannel writes to them, and that function reads SMSDriver and
   // SMSDrvConfig, so the batch that deletes both may run only after it. Statements of a batch are
   // parted by newlines and closed by <END>.
   return CreateStepTable(L"CREATE TABLE notification_channels (name varchar(63) not null, driver_name varchar(63) not null, description "
                          L"varchar(255) null, configuration $SQL:TEXT null, PRIMARY KEY(name))") &&
          RunStepQuery(L"ALTER TABLE actions ADD channel_name varchar(63)") && MoveSmsDriverToChannel() &&
          RunStepBatch(L"DELETE FROM config WHERE var_name='SMSDriver'\nDELETE FROM config WHERE var_name='SMSDrvConfig'\n"
                       L"UPDATE config SET var_name='AllowDirectNotifications',description='Allow/disallow sending of notification via "
                       L"Orvane server using ovnotify utility.' WHERE var_name='AllowDirectSMS'\n<END>") &&
          RecordStepMinor(92);
}

bool UpgradeFrom30_92To30_93()
{
   // Both intervals keep their values under the new names, while their restart flag is cleared.
   return RunStepQuery(L"UPDATE config SET need_server_restart=0,var_name='NetworkDiscovery.ActiveDiscovery.Interval' WHERE "
                       L"var_name='ActiveDiscoveryInterval'") &&
          RunStepQuery(L"UPDATE config SET need_server_restart=0,var_name='NetworkDiscovery.PassiveDiscovery.Interval' WHERE "
                       L"var_name='DiscoveryPollingInterval'") &&
          CreateStepVariables({{L"NetworkDiscovery.ActiveDiscovery.Schedule", L"", 'S', nullptr, false,
                                L"Schedule used to start active network discovery poll in cron format."}}) &&
          RecordStepMinor(93);
}

bool UpgradeFrom30_93To30_94()
{
   // Existing items and tables get 0 as their related object before the columns become NOT NULL.
   // The fill has to come first, because the added columns hold NULL in each old row.
   return RunStepBatch(L"ALTER TABLE items ADD related_object integer\nUPDATE items SET related_object=0\n"
                       L"ALTER TABLE dc_tables ADD related_object integer\nUPDATE dc_tables SET related_object=0\n<END>") &&
          SetStepNotNull(L"items", L"related_object") && SetStepNotNull(L"dc_tables", L"related_object") && RecordStepMinor(94);
}

bool UpgradeFrom30_94To30_95()
{
   // The rename keeps the slot numbers already stored, now under phy_module. Chassis and PIC have
   // no earlier source, so existing interfaces start with 0 in both.
   return RunStepBatch(L"ALTER TABLE interfaces ADD phy_chassis integer\nALTER TABLE interfaces ADD phy_pic integer\n"
                       L"UPDATE interfaces SET phy_chassis=0,phy_pic=0\n<END>") &&
          RenameStepColumn(L"interfaces", L"phy_slot", L"phy_module") && SetStepNotNull(L"interfaces", L"phy_chassis") &&
          SetStepNotNull(L"interfaces", L"phy_pic") && RecordStepMinor(95);
}

bool UpgradeFrom30_95To30_96()
{
   // The column stays nullable, so existing trap mappings need no fill and simply have no script.
   return RunStepQuery(L"ALTER TABLE snmp_trap_cfg ADD transformation_script $SQL:TEXT") && RecordStepMinor(96);
}

bool UpgradeFrom30_96To30_97()
{
   // Old events take their own event_timestamp as origin_timestamp, so that both times agree for
   // them instead of the new one being 0. The update touches each row of event_log and can run
   // long on a large log.
   return RunStepBatch(L"ALTER TABLE event_log ADD origin integer\nALTER TABLE event_log ADD origin_timestamp integer\n"
                       L"UPDATE event_log SET origin=0,origin_timestamp=event_timestamp\n<END>") &&
          SetStepNotNull(L"event_log", L"origin") && SetStepNotNull(L"event_log", L"origin_timestamp") && RecordStepMinor(97);
}

bool UpgradeFrom30_97To30_98()
{
   // The default and the value in use are handled apart. The update replaces the value only where
   // it equals one of the two former defaults in full, so an administrator's own server is kept,
   // and so is an address that differs from a former default by its closing slash.
   return SetTileServerDefault(L"TileServerURL") &&
          RunBoundStatement(L"UPDATE config SET var_value=? WHERE var_name='TileServerURL' AND var_value IN (?,?)",
                            [](db_statement_t *statement) {
                               // The first marker is the new value, the next two fill the IN list.
                               // The constants have static lifetime, so the lambda needs no
                               // capture and the pointers stay valid.
                               DBBind(statement, 1, DB_SQLTYPE_VARCHAR, SYSTEM_TILE_SERVER_URL, DB_BIND_STATIC);
                               DBBind(statement, 2, DB_SQLTYPE_VARCHAR, FORMER_TILE_SERVER_URL, DB_BIND_STATIC);
                               DBBind(statement, 3, DB_SQLTYPE_VARCHAR, FORMER_SECURE_TILE_SERVER_URL, DB_BIND_STATIC);
                            }) &&
          RecordStepMinor(98);
}

bool UpgradeFrom30_98To30_99()
{
   // The literals break after \x7F where "Agent" follows, because a hexadecimal escape takes in
   // each hex digit that comes next and would swallow the 'A'. "System" and '^' do not start with
   // a hex digit and need no break. Tools 8, 12 and 13 change to type 9 and lose their column
   // rows, while the new tool 23 is of type 3 and gets a column row and an access entry of its
   // own.
   return RunStepBatch(
              L"UPDATE object_tools SET tool_name='&Info->&Agent->&Loaded subagents',tool_type=9,tool_data='Loaded subagents\x7F"
              L"Agent.SubAgents',description='Show information about loaded subagents' WHERE tool_id=8\n"
              L"DELETE FROM object_tools_table_columns WHERE tool_id=8\n"
              L"UPDATE object_tools SET description='Show information about actions supported by agent' WHERE tool_id=11\n"
              L"UPDATE object_tools SET tool_type=9,description='Show information about ICMP targets configured on this agent' WHERE "
              L"tool_id=12\n"
              L"DELETE FROM object_tools_table_columns WHERE tool_id=12\n"
              L"UPDATE object_tools SET tool_name='&Info->&Current processes',tool_type=9,tool_data='Current processes\x7FSystem.Processes',"
              L"description='Show information about currently running processes' WHERE tool_id=13\n"
              L"DELETE FROM object_tools_table_columns WHERE tool_id=13\n"
              L"UPDATE object_tools SET description='Show information about active user sessions' WHERE tool_id=16\n"
              L"UPDATE object_tools SET tool_filter='<objectMenuFilter><flags>2</flags></objectMenuFilter>' WHERE tool_id=18\n"
              L"INSERT INTO object_tools (tool_id,guid,tool_name,tool_type,tool_data,flags,tool_filter,description,confirmation_text) "
              L"VALUES (23,'281e3601-1cc6-4969-93f2-dfb86f9380b9','&Info->&Agent->Supported &tables',3,'Supported tables\x7F"
              L"Agent.SupportedTables\x7F^(.*)',0,'<objectMenuFilter><flags>2</flags></objectMenuFilter>','Show list of tables supported "
              L"by agent','')\n"
              L"INSERT INTO object_tools_table_columns (tool_id,col_number,col_name,col_oid,col_format,col_substr)VALUES "
              L"(23,0,'Parameter','',0,1)\n"
              L"INSERT INTO object_tools_acl (tool_id,user_id) VALUES (23,-2147483648)\n<END>") &&
          RecordStepMinor(99);
}

bool UpgradeFrom30_99To30_100()
{
   // These are the same texts that the step to 30.99 writes, so a database that has just come
   // through it ends with unchanged values; the update matters where tools 8, 13 or 23 hold
   // something else. The literals are broken after \x7F for the same reason as there.
   return RunStepBatch(L"UPDATE object_tools SET tool_data='Loaded subagents\x7F"
                       L"Agent.SubAgents' WHERE tool_id=8\n"
                       L"UPDATE object_tools SET tool_data='Current processes\x7FSystem.Processes' WHERE tool_id=13\n"
                       L"UPDATE object_tools SET tool_data='Supported tables\x7F"
                       L"Agent.SupportedTables\x7F^(.*)' WHERE tool_id=23\n<END>") &&
          RecordStepMinor(100);
}

bool UpgradeFrom30_100To30_101()
{
   // The step to 30.92 already writes the plural name, so after it this update finds no row; it
   // acts on a database that holds the singular one.
   return RunStepQuery(L"UPDATE config SET var_name='AllowDirectNotifications' WHERE var_name='AllowDirectNotification'") &&
          RecordStepMinor(101);
}

bool UpgradeFrom30_101To30_102()
{
   // Actions are matched against the driver names as they stand after 'Generic' has become 'GSM'.
   // The repair comes last because it overwrites driver_name: an action that holds an old driver
   // file name can be matched with its channel only while the channel still carries that name.
   return RunStepQuery(L"UPDATE notification_channels SET driver_name='GSM' WHERE driver_name='Generic'") &&
          RunStepQuery(ActionChannelUpdate()) && RepairFirstOldDriverChannel() && RecordStepMinor(102);
}

bool UpgradeFrom30_102To31_0()
{
   // Nothing in the schema changes here; the step just moves the recorded level on to the next
   // major version.
   return RecordStepMajor(31);
}
