// Schema upgrades of major version 32: root cause and impact of alarms,
// object creation times, the physical container of nodes with their device
// identity and EtherNet/IP settings, the SNMP version of each collected
// item, web service definitions, CAS settings under their new names and two
// active discovery variables.
#include "../dbmgr.h"
#include "majors-31-35.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>

namespace
{
bool UpgradeFrom32_0To32_1()
{
   // Existing alarms get parent 0 before the column is made NOT NULL; the constraint would fail on
   // the nulls that ADD leaves behind. The script name may stay null, so it needs no value.
   return RunStepBatch(L"ALTER TABLE alarms ADD parent_alarm_id integer\n"
                       L"UPDATE alarms SET parent_alarm_id=0\n"
                       L"ALTER TABLE event_policy ADD rca_script_name varchar(255)\n") &&
          SetStepNotNull(L"alarms", L"parent_alarm_id") && RecordStepMinor(1);
}

bool UpgradeFrom32_1To32_2()
{
   // All three columns are nullable, so existing alarms and policy rules need no filling and no
   // constraint follows.
   return RunStepBatch(L"ALTER TABLE alarms ADD rca_script_name varchar(255)\n"
                       L"ALTER TABLE alarms ADD impact varchar(1000)\n"
                       L"ALTER TABLE event_policy ADD alarm_impact varchar(1000)\n") &&
          RecordStepMinor(2);
}

bool UpgradeFrom32_2To32_3()
{
   // The startup flag belongs to 31.10, and a database that left major 31 before that minor does
   // not have it yet. The numbers 31 and 10 name the step that already did the work, so they have
   // to match the step in major 31 that calls the same function.
   return RunBackPortedWork(31, 10, AddUserAgentNotificationStartupFlag) && RecordStepMinor(3);
}

bool UpgradeFrom32_3To32_4()
{
   // Objects that exist at the time of the upgrade get 0, as their real creation time was not
   // recorded in this column.
   return AddStepColumnWithValue(L"object_properties", L"creation_time", L"integer", L"0") && RecordStepMinor(4);
}

bool UpgradeFrom32_4To32_5()
{
   // The rack column is renamed, not dropped and added, so each node keeps the identifier it had
   // there and a node in a rack stays in it. The values of chassis_id are not carried over: the
   // column is dropped with what it holds. The placement configuration starts as null.
   return DropStepColumn(L"nodes", L"chassis_id") &&
          RenameStepColumn(L"nodes", L"rack_id", L"physical_container_id") &&
          RunStepQuery(L"ALTER TABLE nodes ADD chassis_placement_config varchar(2000)") && RecordStepMinor(5);
}

// Items of the retired data source 3 become SNMP items of version 0 on port 260.
bool UpgradeFrom32_5To32_6()
{
   // The order of the updates matters. Every row first gets version 127, and then those of source
   // 3 are overwritten. A row with source 3 ends as source 2, version 0 and port 260, while a row
   // with source 2 keeps its port and has version 127. The other way round, the 127 would wipe out
   // the 0, and the converted rows could no longer be told apart by their source. The NOT NULL
   // constraints come last, when no row is without a version.
   return RunStepBatch(L"DELETE FROM config WHERE var_name='EnableCheckPointSNMP'\n"
                       L"ALTER TABLE items ADD snmp_version integer\n"
                       L"ALTER TABLE dc_tables ADD snmp_version integer\n"
                       L"UPDATE items SET snmp_version=127\n"
                       L"UPDATE dc_tables SET snmp_version=127\n"
                       L"UPDATE items SET source=2,snmp_version=0,snmp_port=260 WHERE source=3\n"
                       L"UPDATE dc_tables SET source=2,snmp_version=0,snmp_port=260 WHERE source=3\n") &&
          SetStepNotNull(L"items", L"snmp_version") && SetStepNotNull(L"dc_tables", L"snmp_version") && RecordStepMinor(6);
}

// The password as long text, as the server stores it encrypted.
bool UpgradeFrom32_6To32_7()
{
   // $SQL:TEXT is a placeholder for the long text type of the database in use, so one text serves
   // all of them. Headers are keyed by definition and name, so one definition can hold a header
   // name only once, while two definitions can both use it.
   return CreateStepTable(L"CREATE TABLE websvc_definitions (id integer not null,guid varchar(36) not null,name varchar(63) not null,url "
                          L"varchar(4000) null,auth_type integer not null,login varchar(255) null,password $SQL:TEXT null,"
                          L"cache_retention_time integer not null,request_timeout integer not null,PRIMARY KEY(id))") &&
          CreateStepTable(L"CREATE TABLE websvc_headers (websvc_id integer not null,name varchar(63) not null,value varchar(2000) "
                          L"null,PRIMARY KEY(websvc_id,name))") &&
          RecordStepMinor(7);
}

bool UpgradeFrom32_7To32_8()
{
   // The text columns stay nullable, as nothing is known about existing nodes. The three integer
   // ones get 0 in a single UPDATE, which has to run before the constraints below, since these
   // would fail on nulls.
   return RunStepBatch(L"ALTER TABLE websvc_definitions ADD description varchar(2000)\n"
                       L"ALTER TABLE nodes ADD vendor varchar(127)\n"
                       L"ALTER TABLE nodes ADD product_name varchar(127)\n"
                       L"ALTER TABLE nodes ADD product_version varchar(15)\n"
                       L"ALTER TABLE nodes ADD product_code varchar(31)\n"
                       L"ALTER TABLE nodes ADD serial_number varchar(31)\n"
                       L"ALTER TABLE nodes ADD cip_device_type integer\n"
                       L"ALTER TABLE nodes ADD cip_status integer\n"
                       L"ALTER TABLE nodes ADD cip_state integer\n"
                       L"UPDATE nodes SET cip_device_type=0,cip_status=0,cip_state=0\n") &&
          SetStepNotNull(L"nodes", L"cip_device_type") && SetStepNotNull(L"nodes", L"cip_status") &&
          SetStepNotNull(L"nodes", L"cip_state") && RecordStepMinor(8);
}

// Existing nodes get 44818, the registered EtherNet/IP port, and 0 as proxy before both columns
// become NOT NULL. The two event templates form a pair, one for the loss of connectivity and one
// for its return.
bool UpgradeFrom32_8To32_9()
{
   // The GUID of 102 is one digit short; databases carry it in this form.
   return RunStepBatch(L"ALTER TABLE nodes ADD eip_port integer\n"
                       L"ALTER TABLE nodes ADD eip_proxy integer\n"
                       L"UPDATE nodes SET eip_port=44818,eip_proxy=0\n") &&
          SetStepNotNull(L"nodes", L"eip_port") && SetStepNotNull(L"nodes", L"eip_proxy") &&
          CreateStepEventTemplate(102, L"SYS_ETHERNET_IP_UNREACHABLE", 3, L"3fbbe8da-70cf-449d-9c6c-64333c6ff60",
                                  L"EtherNet/IP connectivity failed",
                                  L"Generated when node is not responding to EtherNet/IP requests.\r\nParameters:\r\n"
                                  L"   No message-specific parameters") &&
          CreateStepEventTemplate(103, L"SYS_ETHERNET_IP_OK", 0, L"25c7104e-168b-4845-8c96-28edf715785f", L"EtherNet/IP connectivity restored",
                                  L"Generated when EtherNet/IP connectivity with the node is restored.\r\nParameters:\r\n"
                                  L"   No message-specific parameters") &&
          RecordStepMinor(9);
}

bool UpgradeFrom32_9To32_10()
{
   // The renames set the name, description and default but not var_value, so configured values
   // survive. The list after them names the same five variables again, so that a database without
   // the old rows has them as well, and adds CAS.AllowedProxies, which has no older name. The
   // renames have to come first: once the new names exist as fresh rows, the old rows could not
   // simply take them over.
   return RunStepBatch(
              L"UPDATE config SET var_name='CAS.Host',description='CAS server DNS name or IP address.',default_value='localhost' "
              L"WHERE var_name='CASHost'\n"
              L"UPDATE config SET var_name='CAS.Port',description='CAS server TCP port number.',default_value='8443',data_type='I' "
              L"WHERE var_name='CASPort'\n"
              L"UPDATE config SET var_name='CAS.Service',description='Service to validate (usually Orvane web UI URL).',"
              L"default_value='https://127.0.0.1/ovmc' WHERE var_name='CASService'\n"
              L"UPDATE config SET var_name='CAS.TrustedCACert',description='File system path to CAS server trusted CA certificate.',"
              L"default_value='' WHERE var_name='CASTrustedCACert'\n"
              L"UPDATE config SET var_name='CAS.ValidateURL',description='URL for service validation on CAS server.',"
              L"default_value='/cas/serviceValidate' WHERE var_name='CASValidateURL'\n") &&
          CreateStepVariables({{L"CAS.AllowedProxies", L"", 'S', nullptr, false, L"Comma-separated list of allowed CAS proxies."},
                               {L"CAS.Host", L"localhost", 'S', nullptr, false, L"CAS server DNS name or IP address."},
                               {L"CAS.Port", L"8443", 'I', nullptr, false, L"CAS server TCP port number."},
                               {L"CAS.Service", L"https://127.0.0.1/ovmc", 'S', nullptr, false,
                                L"Service to validate (usually Orvane web UI URL)."},
                               {L"CAS.TrustedCACert", L"", 'S', nullptr, false, L"File system path to CAS server trusted CA certificate."},
                               {L"CAS.ValidateURL", L"/cas/serviceValidate", 'S', nullptr, false,
                                L"URL for service validation on CAS server."}}) &&
          RecordStepMinor(10);
}

bool UpgradeFrom32_10To32_11()
{
   // Values are given as text even for the integer type 'I', and the fourth entry is the unit.
   // With these defaults the scan goes through 1024 addresses at a time and does not wait between
   // blocks.
   return CreateStepVariables({{L"NetworkDiscovery.ActiveDiscovery.BlockSize", L"1024", 'I', L"addresses", false,
                                L"Block size for active discovery."},
                               {L"NetworkDiscovery.ActiveDiscovery.InterBlockDelay", L"0", 'I', L"milliseconds", false,
                                L"Interval in milliseconds between scanning address blocks during active discovery."}}) &&
          RecordStepMinor(11);
}

bool UpgradeFrom32_11To32_12()
{
   // Lists the permitted values of a variable that got this name in the step from 31.5 to 31.6.
   // The rows refer to it by name alone, so the spelling has to match that rename exactly. The
   // order of the words tells 2 from 3: 2 puts the name first, 3 the alias.
   return RunStepBatch(L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('Objects.Interfaces.UseAliases','0','Always "
                       L"use name')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('Objects.Interfaces.UseAliases','1','Use "
                       L"alias when available')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('Objects.Interfaces.UseAliases','2',"
                       L"'Concatenate alias with name')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES ('Objects.Interfaces.UseAliases','3',"
                       L"'Concatenate name with alias')\n") &&
          RecordStepMinor(12);
}

// Changes nothing but the recorded version, which goes from 32.12 to 33.0; the steps of major 33
// take over from there.
bool UpgradeFrom32_12To33_0()
{
   return RecordStepMajor(33);
}

// Newest first; the first row of a minor wins.
const UpgradeStep s_major32Steps[] = {
    {12, 33, 0, UpgradeFrom32_12To33_0}, {11, 32, 12, UpgradeFrom32_11To32_12}, {10, 32, 11, UpgradeFrom32_10To32_11},
    {9, 32, 10, UpgradeFrom32_9To32_10}, {8, 32, 9, UpgradeFrom32_8To32_9},     {7, 32, 8, UpgradeFrom32_7To32_8},
    {6, 32, 7, UpgradeFrom32_6To32_7},   {5, 32, 6, UpgradeFrom32_5To32_6},     {4, 32, 5, UpgradeFrom32_4To32_5},
    {3, 32, 4, UpgradeFrom32_3To32_4},   {2, 32, 3, UpgradeFrom32_2To32_3},     {1, 32, 2, UpgradeFrom32_1To32_2},
    {0, 32, 1, UpgradeFrom32_0To32_1},
};
} // namespace

bool UpgradeFromV32()
{
   // The count comes from the array, so the table can grow without an edit here. The 32 has to be
   // the major version that the rows of the table start from.
   return RunUpgradeSteps(32, s_major32Steps, sizeof(s_major32Steps) / sizeof(s_major32Steps[0]));
}
