// Schema upgrades of major version 51: circuit and responsible-user events,
// 64-bit node capabilities with remote desktop settings, downtime rules,
// path checks, 64-bit scheduled task identifiers, and the back-ports of
// major 50's levels 44 to 49.
#include "../dbmgr.h"
#include "majors-50-52-shared.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>

namespace
{
// The order of these pairs matters: the messages below address them by position, so %2 is the
// interface name, %4 the circuit name and %6 the node name. A pair inserted in the middle would
// shift the later numbers.
#define CIRCUIT_PARAMETERS                                                                                                                  \
   {L"interfaceId", L"Interface ID"}, {L"interfaceName", L"Interface name"}, {L"circuitId", L"Circuit ID"},                               \
       {L"circuitName", L"Circuit name"}, {L"nodeId", L"Interface owning node ID"}, {L"nodeName", L"Interface owning node name"}

bool UpgradeFrom51_0To51_1()
{
   // The && chain records the new level last, so a failure in either template leaves the database
   // at 51.0. The other steps here are built the same way.
   return CreateStepEventTemplate(143, L"SYS_CIRCUIT_AUTOBIND", 0, L"53372caa-f00b-40d9-961b-ca41109c91c7",
                                  L"Interface %2 on node %6 automatically bound to circuit %4",
                                  EventDescription(L"Generated when interface bound to circuit by autobind rule.", {CIRCUIT_PARAMETERS})) &&
          CreateStepEventTemplate(144, L"SYS_CIRCUIT_AUTOUNBIND", 0, L"bc04d7c0-f2f6-4558-9842-6f751c3657b1",
                                  L"Interface %2 on node %6 automatically unbound from circuit %4",
                                  EventDescription(L"Generated when interface unbound from circuit by autobind rule.", {CIRCUIT_PARAMETERS})) &&
          RecordStepMinor(1);
}

bool UpgradeFrom51_1To51_2()
{
   // A database without this variable matches no row, which SQL does not treat as an error, so the
   // level is still recorded.
   return RunStepQuery(L"UPDATE config SET need_server_restart=0 WHERE var_name='AgentPolicy.MaxFileSize'") && RecordStepMinor(2);
}

bool UpgradeFrom51_2To51_3()
{
   return CreateStepVariables({{L"Topology.AdHocRequest.IncludePhysicalLinks", L"0", 'B', nullptr, false,
                                L"If set to true, physical links will be added to ad-hoc L2 maps.", true}}) &&
          RecordStepMinor(3);
}

// Also called by the step to 51.21, for databases that lack the column at that point.
bool AddAccessPointDownSince()
{
   // The column starts out nullable, existing rows are filled with 0, and only then is NOT NULL
   // set; with nulls still present the constraint would be refused.
   return RunStepBatch(L"ALTER TABLE access_points ADD down_since integer\nUPDATE access_points SET down_since=0\n") &&
          SetStepNotNull(L"access_points", L"down_since");
}

bool UpgradeFrom51_3To51_4()
{
   return AddAccessPointDownSince() && RecordStepMinor(4);
}

bool UpgradeFrom51_4To51_5()
{
   return CreateStepVariables({{L"Objects.Interfaces.ClearPeerOnUnmanage", L"0", 'B', nullptr, false,
                                L"If set to true, interface peer will be cleared when interface is unmanaged."}}) &&
          RecordStepMinor(5);
}

// The old column is signed: a flag word with bit 31 set reads negative, and
// copied as it stands it would set bits 32 to 63 as well; 2^32 added back
// gives the unsigned word it holds.
bool WidenNodeCapabilities()
{
   // The old column is renamed first to free its name and dropped last, once the new one is
   // filled. The correction runs on the 64-bit copy because its result does not fit a signed
   // 32-bit column: a stored -2147483647 becomes 2147483649.
   return RunUnderSavepoint([] { return DBRenameColumn(g_dbHandle, L"nodes", L"capabilities", L"capabilities_32bit"); }) &&
          RunStepQuery(L"ALTER TABLE nodes ADD capabilities $SQL:INT64") && RunStepQuery(L"UPDATE nodes SET capabilities=capabilities_32bit") &&
          RunStepQuery(L"UPDATE nodes SET capabilities=capabilities+4294967296 WHERE capabilities<0") &&
          SetStepNotNull(L"nodes", L"capabilities") &&
          RunUnderSavepoint([] { return DBDropColumn(g_dbHandle, L"nodes", L"capabilities_32bit"); });
}

bool UpgradeFrom51_5To51_6()
{
   // Credentials are keyed by zone and id together, so the same id may occur in several zones. Of
   // the three new node columns, port and proxy are filled with 0 and made NOT NULL, while the
   // password stays nullable and needs no fill.
   return WidenNodeCapabilities() &&
          CreateStepTable(L"CREATE TABLE vnc_credentials (zone_uin integer not null, id integer not null, password varchar(63) null, "
                          L"PRIMARY KEY(zone_uin,id))") &&
          RunStepBatch(L"ALTER TABLE nodes ADD vnc_password varchar(63)\nALTER TABLE nodes ADD vnc_port integer\n"
                       L"ALTER TABLE nodes ADD vnc_proxy integer\nUPDATE nodes SET vnc_port=0,vnc_proxy=0\n") &&
          SetStepNotNull(L"nodes", L"vnc_port") && SetStepNotNull(L"nodes", L"vnc_proxy") && RecordStepMinor(6);
}

bool UpgradeFrom51_6To51_7()
{
   // The pair 50, 44 names the level of major 50 that brings the same variable. A database that
   // reached 51.0 through the major 50 steps has already passed that level, so the pair must stay
   // in line with the step it mirrors.
   return CreateBackPortedVariables(50, 44,
                                    {{L"AgentTunnels.BindByIPAddress", L"0", 'B', nullptr, false,
                                      L"Enable/disable agent tunnel binding by IP address. If enabled and agent certificate is not provided, "
                                      L"tunnel will be bound to node with IP address matching tunnel source IP address."}}) &&
          RecordStepMinor(7);
}

bool UpgradeFrom51_7To51_8()
{
   // The column stays nullable, so existing rows simply hold null and no fill is needed.
   return RunStepQuery(L"ALTER TABLE software_inventory ADD uninstall_key varchar(255)") && RecordStepMinor(8);
}

bool UpgradeFrom51_8To51_9()
{
   return CreateStepVariables({{L"Client.ObjectOverview.ShowCommentsOnlyIfPresent", L"1", 'B', nullptr, false,
                                L"If enabled, comments section in object overview will only be shown when object comments are not empty."}}) &&
          RecordStepMinor(9);
}

bool UpgradeFrom51_9To51_10()
{
   // Here the back-ported change is a function rather than a list of variables; it is handed over
   // uncalled, together with its level 50.45.
   return RunBackPortedWork(50, 45, CollapseRepeatedLinkStyles) && RecordStepMinor(10);
}

bool UpgradeFrom51_10To51_11()
{
   // Existing actions are marked '1' before the constraint is set, so every one of them starts
   // with the same value.
   return RunStepBatch(L"ALTER TABLE policy_action_list ADD active char(1)\nUPDATE policy_action_list SET active='1'\n") &&
          SetStepNotNull(L"policy_action_list", L"active") && RecordStepMinor(11);
}

// Nothing changes in the schema, but the step must exist: the table needs a row leading from minor
// 11 to 12.
bool UpgradeFrom51_11To51_12()
{
   return RecordStepMinor(12);
}

bool UpgradeFrom51_12To51_13()
{
   // The variable's definition is a named constant here, not spelled out as in the step to 51.7;
   // 50.46 is the matching level.
   return CreateBackPortedVariables(50, 46, {CLIENT_INACTIVITY_TIMEOUT}) && RecordStepMinor(13);
}

bool UpgradeFrom51_13To51_14()
{
   return CreateStepVariables({{L"Client.ObjectBrowser.ShowTargetsUnderTemplates", L"0", 'B', nullptr, false,
                                L"If enabled, template target objects (nodes, access points, etc.) will be shown under templates applied to "
                                L"those objects."}}) &&
          RecordStepMinor(14);
}

bool UpgradeFrom51_14To51_15()
{
   // The fourth value is the unit, minutes here; the on/off variables in this file pass nullptr.
   return CreateStepVariables({{L"Client.DefaultLineChartPeriod", L"60", 'I', L"minutes", false,
                                L"Default period (in minutes) to display collected data for when opening ad-hoc line chart."}}) &&
          RecordStepMinor(15);
}

bool UpgradeFrom51_15To51_16()
{
   // Any template already stored under code 30 is removed first, since the new one is inserted
   // under that same code. Its message refers to parameters by name, as in %<dciName>, so those
   // names must match the list passed with the description.
   return RunStepQuery(L"DELETE FROM event_cfg WHERE event_code=30") &&
          CreateStepEventTemplate(
              30, L"SYS_ALL_THRESHOLDS_REARMED", 0, L"12ecc8fa-e39e-497b-ad9f-a7786fcbcf46",
              L"All thresholds rearmed for data collection item %<dciDescription> (Metric: %<dciName>)",
              EventDescription(L"Generated when all thresholds are rearmed for specific data collection item.\r\n"
                               L"Parameters are accessible via %<...> and can have \"m\" or \"multipliers\" and \"u\" or \"units\" format "
                               L"modifiers for value formatting (for example %<{m,u}currentValue>).\r\n",
                               {{L"dciName", L"Metric name"},
                                {L"dciDescription", L"Data collection item description"},
                                {L"dciId", L"Data collection item ID"},
                                {L"instance", L"Instance"},
                                {L"dciValue", L"Last collected DCI value"}})) &&
          RunStepBatch(L"ALTER TABLE items ADD all_rearmed_event integer\nUPDATE items SET all_rearmed_event=0\n") &&
          SetStepNotNull(L"items", L"all_rearmed_event") && RecordStepMinor(16);
}

bool UpgradeFrom51_16To51_17()
{
   // Existing items all receive the value 6 before NOT NULL is set.
   return RunStepBatch(L"ALTER TABLE items ADD transformed_datatype integer\nUPDATE items SET transformed_datatype=6\n") &&
          SetStepNotNull(L"items", L"transformed_datatype") && RecordStepMinor(17);
}

bool UpgradeFrom51_17To51_18()
{
   // Each resize has its own savepoint, and the second is attempted only if the first succeeded.
   return RunUnderSavepoint([] { return DBResizeColumn(g_dbHandle, L"access_points", L"mac_address", 16, true); }) &&
          RunUnderSavepoint([] { return DBResizeColumn(g_dbHandle, L"interfaces", L"mac_addr", 16, true); }) && RecordStepMinor(18);
}

bool UpgradeFrom51_18To51_19()
{
   // All three columns are added before a single UPDATE fills them, so the table is rewritten
   // once; the constraints follow when no nulls are left.
   return RunStepBatch(L"ALTER TABLE nodes ADD path_check_reason integer\nALTER TABLE nodes ADD path_check_node_id integer\n"
                       L"ALTER TABLE nodes ADD path_check_iface_id integer\n"
                       L"UPDATE nodes SET path_check_reason=0,path_check_node_id=0,path_check_iface_id=0\n") &&
          SetStepNotNull(L"nodes", L"path_check_reason") && SetStepNotNull(L"nodes", L"path_check_node_id") &&
          SetStepNotNull(L"nodes", L"path_check_iface_id") && RecordStepMinor(19);
}

// Adds one policy rule with an empty filter script. The texts are placed between single quotes as
// they stand, so callers must pass strings that contain no apostrophe.
bool InsertRule(uint32_t id, const wchar_t *guid, uint32_t flags, const wchar_t *comments, int severity, const wchar_t *key,
                const wchar_t *downtimeTag)
{
   // A null tag leaves downtime_tag out of the column list, so that column takes its default. The
   // doubled percent sign makes the formatter leave a plain %m in the stored alarm message.
   String insert =
       (downtimeTag == nullptr)
           ? String::format(L"INSERT INTO event_policy (rule_id,rule_guid,flags,comments,alarm_message,alarm_severity,alarm_key,filter_script,"
                            L"alarm_timeout,alarm_timeout_event) VALUES (%u,'%ls',%u,'%ls','%%m',%d,'%ls','',0,43)",
                            id, guid, flags, comments, severity, key)
           : String::format(L"INSERT INTO event_policy (rule_id,rule_guid,flags,comments,alarm_message,alarm_severity,alarm_key,filter_script,"
                            L"alarm_timeout,alarm_timeout_event,downtime_tag) VALUES (%u,'%ls',%u,'%ls','%%m',%d,'%ls','',0,43,'%ls')",
                            id, guid, flags, comments, severity, key, downtimeTag);
   return RunStepQuery(insert.cstr());
}

// Ties one event code to a rule; a rule that reacts to several events needs one call for each.
bool InsertRuleEvent(uint32_t id, int32_t eventCode)
{
   return RunStepQuery(String::format(L"INSERT INTO policy_event_list (rule_id,event_code) VALUES (%u,%d)", id, eventCode).cstr());
}

// Whether the rule that ends thread-hang alarms after a restart is missing; a
// failed look-up under -X counts as missing.
bool ThreadHangRuleMissing(bool *missing)
{
   // The rule is looked up by its GUID because its numeric id is assigned from the free ones and
   // can differ between databases.
   db_result_t *rows = SelectForStep(L"SELECT rule_id FROM event_policy WHERE rule_guid='b76f142a-6932-499e-aa6e-ac16cf8effb1'");
   if (rows == nullptr)
   {
      *missing = true;
      return g_ignoreErrors;
   }
   *missing = (DBGetNumRows(rows) == 0);
   DBFreeResult(rows);
   return true;
}

bool UpgradeFrom51_19To51_20()
{
   // The free id is read once, before any insert, and counted on locally. If it is 120 and the
   // thread-hang rule is missing, the three rules get 120, 121 and 122; if that rule exists, the
   // downtime rules get 120 and 121.
   uint32_t id = NextFreeEPPruleID();
   bool missing;
   // ThreadHangRuleMissing sets the flag on every path, including the failed look-up, so it is
   // never read uninitialised below.
   if (!ThreadHangRuleMissing(&missing))
      return false;
   if (missing)
   {
      if (!InsertRule(id, L"b76f142a-6932-499e-aa6e-ac16cf8effb1", 7976,
                      L"Terminate alarms for hanged or unexpectedly stopped system threads that could have been created prior to server "
                      L"restart",
                      6, L"SYS_THREAD_HANG_.*", nullptr) ||
          !InsertRuleEvent(id, 97))
         return false;
      // Moves on only when the id was really used, which keeps the numbering free of gaps.
      id++;
   }
   // Events 28 and 68 start the downtime and event 29 ends it. Both rules carry the tag NODE_DOWN;
   // it must stay identical in the two, as it is what links the end to the start.
   return InsertRule(id, L"202d5b85-48fc-4b6e-9da9-53a6eb9a341d", 89856, L"Start downtime", 5, L"", L"NODE_DOWN") &&
          InsertRuleEvent(id, 28) && InsertRuleEvent(id, 68) &&
          InsertRule(id + 1, L"256c2abd-3e14-4e02-9606-7c78c77e1a78", 139008, L"End downtime", 5, L"", L"NODE_DOWN") &&
          InsertRuleEvent(id + 1, 29) && RecordStepMinor(20);
}

bool UpgradeFrom51_20To51_21()
{
   wchar_t type[256];
   // Only the return value matters, the type text is not used. A database that ran the step to
   // 51.4 already has the column, and adding it again would fail, so it is added only when the
   // look-up does not find it.
   if (!DBGetColumnDataType(g_dbHandle, L"access_points", L"down_since", type, 256) && !AddAccessPointDownSince())
      return false;
   return RecordStepMinor(21);
}

bool UpgradeFrom51_21To51_22()
{
   // Mirrors level 50.47 in the same way as the step to 51.7 mirrors 50.44.
   return CreateBackPortedVariables(50, 47, {REPORTING_JDBC_PROPERTIES}) && RecordStepMinor(22);
}

bool UpgradeFrom51_22To51_23()
{
   return CreateBackPortedVariables(50, 48, {CLIENT_MIN_VERSION_WITHOUT_STOP}) && RecordStepMinor(23);
}

bool UpgradeFrom51_23To51_24()
{
   // No major 50 level is passed, unlike in the two steps before: this variable is created as a
   // plain addition.
   return CreateStepVariables({ALWAYS_CHECK_SNMP}) && RecordStepMinor(24);
}

bool UpgradeFrom51_24To51_25()
{
   // Another step without schema work, kept so that the chain from 24 to 25 is unbroken.
   return RecordStepMinor(25);
}

bool UpgradeFrom51_25To51_26()
{
   return WidenScheduledTaskIds() && RecordStepMinor(26);
}

bool UpgradeFrom51_26To51_27()
{
   // 50.49 is the last level of major 50, and this is the last back-port before the move to 52.0.
   return RunBackPortedWork(50, 49, CreateResponsibleUserEvents) && RecordStepMinor(27);
}

bool UpgradeFrom51_27To52_0()
{
   // Sets major and minor together, because RecordStepMinor takes only a minor. The values must
   // agree with the target in the table row for minor 27.
   return RunUnderSavepoint([] { return SetMajorSchemaVersion(52, 0); });
}

// Newest first; the first row of a minor wins.
const UpgradeStep s_major51Steps[] = {
    {27, 52, 0, UpgradeFrom51_27To52_0},   {26, 51, 27, UpgradeFrom51_26To51_27}, {25, 51, 26, UpgradeFrom51_25To51_26},
    {24, 51, 25, UpgradeFrom51_24To51_25}, {23, 51, 24, UpgradeFrom51_23To51_24}, {22, 51, 23, UpgradeFrom51_22To51_23},
    {21, 51, 22, UpgradeFrom51_21To51_22}, {20, 51, 21, UpgradeFrom51_20To51_21}, {19, 51, 20, UpgradeFrom51_19To51_20},
    {18, 51, 19, UpgradeFrom51_18To51_19}, {17, 51, 18, UpgradeFrom51_17To51_18}, {16, 51, 17, UpgradeFrom51_16To51_17},
    {15, 51, 16, UpgradeFrom51_15To51_16}, {14, 51, 15, UpgradeFrom51_14To51_15}, {13, 51, 14, UpgradeFrom51_13To51_14},
    {12, 51, 13, UpgradeFrom51_12To51_13}, {11, 51, 12, UpgradeFrom51_11To51_12}, {10, 51, 11, UpgradeFrom51_10To51_11},
    {9, 51, 10, UpgradeFrom51_9To51_10},   {8, 51, 9, UpgradeFrom51_8To51_9},     {7, 51, 8, UpgradeFrom51_7To51_8},
    {6, 51, 7, UpgradeFrom51_6To51_7},     {5, 51, 6, UpgradeFrom51_5To51_6},     {4, 51, 5, UpgradeFrom51_4To51_5},
    {3, 51, 4, UpgradeFrom51_3To51_4},     {2, 51, 3, UpgradeFrom51_2To51_3},     {1, 51, 2, UpgradeFrom51_1To51_2},
    {0, 51, 1, UpgradeFrom51_0To51_1},
};
} // namespace

// The table covers minors 0 to 27, and its row for 27 leads out to 52.0. A new step needs its
// function above the table and a row in it, with the target minor equal to the one the function
// records.
bool UpgradeFromV51()
{
   // The count comes from the array, 28 rows now, and follows the table when rows are added.
   return RunUpgradeSteps(51, s_major51Steps, sizeof(s_major51Steps) / sizeof(s_major51Steps[0]));
}
