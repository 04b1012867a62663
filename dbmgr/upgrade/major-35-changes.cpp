// The changes of major 35 that major 40 repeats (major-35-changes.h): trap
// settings and flood detection, tunnel hooks, group identifiers, event
// processing settings and the columns added or moved.
#include "../dbmgr.h"
#include "major-35-changes.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include "steps-61-62.h"
#include <ovdbmgr.h>

namespace
{
// The columns that hold user or group identifiers.
const wchar_t *const s_groupIdColumns[][2] = {
    {L"user_groups", L"id"},        {L"user_group_members", L"group_id"}, {L"userdb_custom_attributes", L"object_id"},
    {L"acl", L"user_id"},           {L"dci_access", L"user_id"},          {L"alarm_category_acl", L"user_id"},
    {L"object_tools_acl", L"user_id"}, {L"graph_acl", L"user_id"},        {L"object_access_snapshot", L"user_id"},
    {L"responsible_users", L"user_id"},
};

// One line of the batch: a description of at most the 255 characters the
// column holds, as CreateConfigParam cuts them; a longer literal would fail
// the whole step on PostgreSQL.
String DescriptionUpdate(const wchar_t *assignments, const wchar_t *description, const wchar_t *name)
{
   // The assignments are spliced in right before description=, so they must be empty or end with a
   // comma, as units='minutes', does. The description has no quotes around its %ls because
   // DBPrepareString supplies them; the name is inserted as it stands. It is the name the row has
   // before the update, even where the assignments rename it.
   return String::format(L"UPDATE config SET %lsdescription=%ls WHERE var_name='%ls'\n", assignments,
                         DBPrepareString(g_dbHandle, description, 255).cstr(), name);
}

String TrapFloodDescription(const wchar_t *lead)
{
   // Both flood events share this parameter list. Parameter 1 is the value that %1 shows in the
   // message of SNMP_TRAP_FLOOD_DETECTED.
   return String(lead) + L"\r\nParameters:\r\n   1) SNMP traps per second\r\n   2) Duration\r\n   3) Threshold";
}

// A hook script that lists its global variables and ignores what it returns.
bool InsertHookScript(const wchar_t *guid, int32_t id, const wchar_t *name, const wchar_t *variables)
{
   // Each line in variables has to bring its own line break, because the next comment line is
   // appended directly after it.
   String code = String(L"/* Available global variables:\r\n") + variables +
                 L" *\r\n"
                 L" * Expected return value:\r\n"
                 L" *  none - returned value is ignored\r\n"
                 L" */\r\n";
   return InsertLibraryScript(id, guid, name, code.cstr());
}
} // namespace

bool AddRoamingServerSetting()
{
   return CreateStepVariables({{L"RoamingServer", L"0", 'B', nullptr, false,
                                L"Enable/disable roaming mode for server (when server can be disconnected from one network and connected "
                                L"to another or IP address of the server can change)."}});
}

bool AddTunnelHookScripts(const wchar_t *script23Name, const wchar_t *script24Name)
{
   const wchar_t *tunnel = L" *  $tunnel - incoming tunnel information (object of 'Tunnel' class)\r\n";
   // Identifiers and GUIDs are fixed; only the names come from the caller. The joined text for
   // script 24 is a temporary that lives until the whole expression ends, so the pointer from
   // cstr() stays valid during the call.
   return InsertHookScript(L"9c2dba59-493b-4645-9159-2ad7a28ea611", 23, script23Name, tunnel) &&
          InsertHookScript(L"64c90b92-27e9-4a96-98ea-d0e152d71262", 24, script24Name,
                           (String(L" *  $node - node this tunnel was bound to (object of 'Node' class)\r\n") + tunnel).cstr());
}

bool RenameBeaconAndTrapSettings()
{
   StringBuffer batch;
   batch.append(DescriptionUpdate(L"",
                                  L"A bitmask for encryption algorithms allowed in the server(sum the values to allow multiple algorithms at "
                                  L"once): 1 = AES256, 2 = Blowfish-256, 4 = IDEA, 8 = 3DES, 16 = AES128, 32 = Blowfish-128.",
                                  L"AllowedCiphers"));
   // This text is over 300 characters long, so only its first 255 are stored. The row is looked up
   // as BeaconHosts, so this update must come before the rename to Beacon.Hosts below; after it,
   // no row would match and the batch would still succeed.
   batch.append(DescriptionUpdate(L"",
                                  L"Comma-separated list of hosts to be used as beacons for checking Orvane server network connectivity. "
                                  L"Either DNS names or IP addresses can be used. This list is pinged by Orvane server and if none of the "
                                  L"hosts have responded, server considers that connection with network is lost and generates specific "
                                  L"event.",
                                  L"BeaconHosts"));
   batch.append(DescriptionUpdate(L"",
                                  L"The LdapConnectionString configuration parameter may be a comma- or whitespace-separated list of URIs "
                                  L"containing only the schema, the host, and the port fields. Format: schema://host:port.",
                                  L"LDAP.ConnectionString"));
   batch.append(DescriptionUpdate(L"units='minutes',",
                                  L"The synchronization interval (in minutes) between the Orvane server and the LDAP server. If the "
                                  L"parameter is set to 0, no synchronization will take place.",
                                  L"LDAP.SyncInterval"));
   // Renames and describes the setting in one update. default_value changes but var_value does
   // not, so a value already chosen stays in force.
   batch.append(DescriptionUpdate(L"var_name='Client.MinViewRefreshInterval',default_value='300',units='milliseconds',",
                                  L"Minimal interval between view refresh in milliseconds (hint for client).", L"MinViewRefreshInterval"));
   // Rows of config_values refer to a setting by its name, so the listener port is renamed in both
   // tables.
   batch.append(L"UPDATE config SET var_name='Beacon.Hosts' WHERE var_name='BeaconHosts'\n"
                L"UPDATE config SET var_name='Beacon.PollingInterval' WHERE var_name='BeaconPollingInterval'\n"
                L"UPDATE config SET var_name='Beacon.Timeout' WHERE var_name='BeaconTimeout'\n"
                L"UPDATE config SET var_name='SNMP.Traps.Enable' WHERE var_name='EnableSNMPTraps'\n"
                L"UPDATE config SET var_name='SNMP.Traps.ListenerPort' WHERE var_name='SNMPTrapPort'\n"
                L"UPDATE config_values SET var_name='SNMP.Traps.ListenerPort' WHERE var_name='SNMPTrapPort'\n");
   batch.append(DescriptionUpdate(L"var_name='SNMP.Traps.ProcessUnmanagedNodes',default_value='0',data_type='B',",
                                  L"Enable/disable processing of SNMP traps received from unmanaged nodes.",
                                  L"ProcessTrapsFromUnmanagedNodes"));
   batch.append(L"DELETE FROM config WHERE var_name='SNMPPorts'\n"
                L"DELETE FROM config_values WHERE var_name='SNMPPorts'\n");
   // The rename in the batch finds a row only where ProcessTrapsFromUnmanagedNodes exists;
   // creating the setting afterwards covers a database without it. Created first, it would claim
   // the name that the rename is about to give to the old row.
   return RunStepBatch(batch.cstr()) &&
          CreateStepVariables({{L"SNMP.Traps.ProcessUnmanagedNodes", L"0", 'B', nullptr, true,
                                L"Enable/disable processing of SNMP traps received from unmanaged nodes."}});
}

bool AddTrapFloodDetection(bool forceDurationUpdate)
{
   return CreateStepVariables({{L"SNMP.Traps.RateLimit.Threshold", L"0", 'I', L"seconds", false,
                                L"Threshold for number of SNMP traps per second that defines SNMP trap flood condition. Detection is "
                                L"disabled if 0 is set."}}) &&
          RunUnderSavepoint(
              [forceDurationUpdate]
              {
                 // Called directly because the duration needs the force flag, which the entries
                 // given to CreateStepVariables do not carry. With a threshold of 100, the rate
                 // has to stay above 100 traps per second for 15 seconds to count as a flood.
                 return CreateConfigParam(L"SNMP.Traps.RateLimit.Duration", L"15",
                                          L"Time period for SNMP traps per second to be above threshold that defines SNMP trap flood condition.",
                                          L"seconds", 'I', true, false, false, forceDurationUpdate);
              }) &&
          CreateStepEventTemplate(109, L"SNMP_TRAP_FLOOD_DETECTED", 3, L"6b2bb689-23b7-4e7c-9128-5102f658e450",
                                  L"SNMP trap flood detected (Traps per second: %1)",
                                  TrapFloodDescription(L"Generated when system detects an SNMP trap flood.")) &&
          CreateStepEventTemplate(110, L"SNMP_TRAP_FLOOD_ENDED", 0, L"f2c41199-9338-4c9a-9528-d65835c6c271", L"SNMP trap flood ended",
                                  TrapFloodDescription(L"Generated after SNMP trap flood state is cleared."));
}

bool ConvertGroupIdColumns()
{
   // The other tables refer to the identifiers kept in user_groups, so they are converted in the
   // same step; otherwise memberships and access lists would point at old numbers. The loop stops
   // at the first failure. A savepoint covers one pair, so undoing earlier pairs is left to the
   // caller.
   for (const auto &column : s_groupIdColumns)
   {
      if (!RunUnderSavepoint([&column] { return ConvertGroupIdColumn(column[0], column[1]); }))
         return false;
   }
   return true;
}

bool AddEventProcessorSettings()
{
   return CreateStepVariables({{L"Events.Processor.PoolSize", L"1", 'I', L"threads", true, L"Number of threads for parallel event processing."},
                               {L"Events.Processor.QueueSelector", L"%z", 'S', nullptr, true,
                                L"Queue selector for parallel event processing."}});
}

bool AddCipVendorCode()
{
   return AddStepColumnWithValue(L"nodes", L"cip_vendor_code", L"integer", L"0");
}

bool DropDirectNotificationsSetting()
{
   return RunStepQuery(L"DELETE FROM config WHERE var_name='AllowDirectNotifications'");
}

bool AddBlockingTimerKey()
{
   // The column has no default, so existing actions hold NULL here.
   return RunStepQuery(L"ALTER TABLE policy_action_list ADD blocking_timer_key varchar(127)");
}

bool MoveInterfaceAliases()
{
   // The order is add, copy, drop; dropping any earlier would lose the aliases. Object 100 gets
   // the alias of interface 100, and an object that is no interface gets NULL. The subquery relies
   // on interfaces.id being unique, since a second match would make the update fail.
   return RunStepQuery(L"ALTER TABLE object_properties ADD alias varchar(255)") &&
          RunStepQuery(L"UPDATE object_properties SET alias=(SELECT alias FROM interfaces WHERE interfaces.id=object_properties.object_id)") &&
          DropStepColumn(L"interfaces", L"alias");
}

bool RenameTrapFloodEndedEvent()
{
   // Matches by code, so it works whatever name the row holds. Where AddTrapFloodDetection created
   // event 110, the name is already this one and stays the same.
   return RunStepQuery(L"UPDATE event_cfg SET event_name='SNMP_TRAP_FLOOD_ENDED' WHERE event_code=110");
}
