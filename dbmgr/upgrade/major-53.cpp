// Schema upgrades of major version 53: interface peers and their retention,
// the interface state before maintenance, an end time for disabled
// thresholds, threshold event descriptions, dashboard templates, and the
// back-ports of major 52's levels 20 to 23. The last step moves to 60.0.
#include "../dbmgr.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <vector>

namespace
{
// The statements that number the rule actions from 1, in the order the dialect's statement gives; none where it has no such statement.
std::vector<const wchar_t *> RuleActionNumbering()
{
   switch (g_dbSyntax)
   {
   case DB_SYNTAX_MYSQL:
      return {L"SET @rownum := 0", L"UPDATE policy_action_list SET record_id = (@rownum := @rownum + 1)"};
   case DB_SYNTAX_PGSQL:
   case DB_SYNTAX_TSDB:
      return {L"UPDATE policy_action_list SET record_id = sub.rn FROM (SELECT ctid, ROW_NUMBER() OVER (ORDER BY rule_id, action_id) AS rn "
              L"FROM policy_action_list) sub WHERE policy_action_list.ctid = sub.ctid"};
   case DB_SYNTAX_MSSQL:
      return {L"WITH numbered AS (SELECT ROW_NUMBER() OVER (ORDER BY rule_id, action_id) AS rn, * FROM policy_action_list) UPDATE numbered "
              L"SET record_id = rn"};
   case DB_SYNTAX_ORACLE:
      return {
          L"MERGE INTO policy_action_list t USING (SELECT rowid AS rid, ROW_NUMBER() OVER (ORDER BY rowid) AS rn FROM policy_action_list) "
          L"s ON (t.rowid = s.rid) WHEN MATCHED THEN UPDATE SET t.record_id = s.rn"};
   case DB_SYNTAX_SQLITE:
      return {L"UPDATE policy_action_list SET record_id = (SELECT COUNT(*) FROM policy_action_list AS t2 WHERE t2.rowid <= "
              L"policy_action_list.rowid)"};
   default:
      return {};
   }
}

bool KeyRuleActionsByRecord()
{
   if (!RunStepQuery(L"ALTER TABLE policy_action_list ADD record_id integer"))
      return false;
   std::vector<const wchar_t *> numbering = RuleActionNumbering();
   // Without a numbering statement the step fails even under -X.
   if (numbering.empty())
   {
      WriteToTerminal(L"Unsupported DB syntax for row numbering in policy_action_list\n");
      return false;
   }
   for (const wchar_t *statement : numbering)
   {
      if (!RunStepQuery(statement))
         return false;
   }
   if (!SetStepNotNull(L"policy_action_list", L"record_id"))
      return false;
   RunUnderSavepoint([] { return DBAddPrimaryKey(g_dbHandle, L"policy_action_list", L"record_id,rule_id"); }, StatementKind::Unguarded);
   if (g_dbSyntax == DB_SYNTAX_PGSQL)
      RunUnderSavepoint([] { return DBMgrMetaDataWriteInt32(L"PostgreSQL.SkipPrimaryKeyUpdate", 1); }, StatementKind::Unguarded);
   return true;
}

bool RewriteThresholdEventDescriptions()
{
   const EventParameter tableThreshold[] = {{L"dciName", L"Table DCI name"},
                                            {L"dciDescription", L"Table DCI description"},
                                            {L"dciId", L"Table DCI ID"},
                                            {L"row", L"Table row"},
                                            {L"instance", L"Instance"}};
   auto tableDescription = [&tableThreshold](const wchar_t *lead) {
      return EventDescription(lead, {tableThreshold[0], tableThreshold[1], tableThreshold[2], tableThreshold[3], tableThreshold[4]});
   };
   return ReplaceEventDescription(
              17, EventDescription(
                      ThresholdEventLead(L"Generated when threshold value reached for specific data collection item.", true).cstr(),
                      ThresholdReachedParameters())) &&
          ReplaceEventDescription(
              18, EventDescription(
                      ThresholdEventLead(L"Generated when threshold check is rearmed for specific data collection item.", false).cstr(),
                      ThresholdRearmedParameters())) &&
          ReplaceEventDescription(
              30, EventDescription(ThresholdEventLead(L"All thresholds rearmed for data collection item %<dciDescription> (Metric: "
                                                      L"%<dciName>)Generated when all thresholds are rearmed for specific "
                                                      L"data collection item.",
                                                      true)
                                       .cstr(),
                                   {{L"dciName", L"Metric name"},
                                    {L"dciDescription", L"Data collection item description"},
                                    {L"dciId", L"Data collection item ID"},
                                    {L"instance", L"Instance"},
                                    {L"dciValue", L"Last collected DCI value"},
                                    {L"instanceValue", L"Instance value"},
                                    {L"instanceName", L"Instance name same as instance"}})) &&
          ReplaceEventDescription(69, tableDescription(L"Generated when table threshold is activated.")) &&
          ReplaceEventDescription(70, tableDescription(L"Generated when table threshold is deactivated."));
}

bool UpgradeFrom53_0To53_1()
{
   return RunStepBatch(L"ALTER TABLE interfaces ADD peer_last_updated integer\nUPDATE interfaces SET peer_last_updated=0\n") &&
          SetStepNotNull(L"interfaces", L"peer_last_updated") &&
          CreateStepVariables({{L"Objects.Interfaces.PeerRetentionTime", L"30", 'I', L"days", false,
                                L"Retention time for peer information which is no longer confirmed by polls."}}) &&
          RecordStepMinor(1);
}

bool UpgradeFrom53_1To53_2()
{
   return CreateBackPortedVariables(52, 20,
                                    {{L"DataCollection.Scheduler.RequireConnectivity", L"0", 'B', nullptr, false,
                                      L"Skip data collection scheduling if communication channel is unavailable."}}) &&
          RecordStepMinor(2);
}

bool UpgradeFrom53_2To53_3()
{
   return RunUnderSavepoint([] { return DBDropColumn(g_dbHandle, L"object_properties", L"is_system"); }) && RecordStepMinor(3);
}

bool UpgradeFrom53_3To53_4()
{
   return RunStepQuery(L"ALTER TABLE interfaces ADD state_before_maintenance varchar(2000)") && RecordStepMinor(4);
}

bool UpgradeFrom53_4To53_5()
{
   return RunStepQuery(L"DELETE FROM config WHERE var_name='Objects.Security.ReadAccessViaMap'") && RecordStepMinor(5);
}

bool UpgradeFrom53_5To53_6()
{
   return RunStepBatch(
              L"ALTER TABLE items ADD thresholds_disable_end_time integer\nUPDATE items SET thresholds_disable_end_time=0\n"
              L"ALTER TABLE dc_tables ADD thresholds_disable_end_time integer\nUPDATE dc_tables SET thresholds_disable_end_time=0\n") &&
          SetStepNotNull(L"items", L"thresholds_disable_end_time") && SetStepNotNull(L"dc_tables", L"thresholds_disable_end_time") &&
          RecordStepMinor(6);
}

bool UpgradeFrom53_6To53_7()
{
   return RunBackPortedWork(52, 21, KeyRuleActionsByRecord) && RecordStepMinor(7);
}

bool UpgradeFrom53_7To53_8()
{
   return RunBackPortedWork(52, 22,
                            []
                            {
                               return RunStepBatch(
                                          L"UPDATE config SET var_name='Topology.RoutingTable.UpdateInterval' WHERE "
                                          L"var_name='Topology.RoutingTableUpdateInterval'\n"
                                          L"UPDATE object_custom_attributes SET attr_name='SysConfig:Topology.RoutingTable.UpdateInterval' "
                                          L"WHERE attr_name='SysConfig:Topology.RoutingTableUpdateInterval'\n") &&
                                      CreateStepVariables({{L"Topology.RoutingTable.MaxSize", L"4000", 'I', L"records", false,
                                                            L"Maximum retrievable routing table size. Larger routing tables will not be "
                                                            L"retrieved from devices."}});
                            }) &&
          RecordStepMinor(8);
}

bool UpgradeFrom53_8To53_9()
{
   return RewriteThresholdEventDescriptions() && RecordStepMinor(9);
}

bool UpgradeFrom53_9To53_10()
{
   return CreateBackPortedVariables(52, 23,
                                    {{L"Client.EnableWelcomePage", L"1", 'B', nullptr, false,
                                      L"Enable or disable welcome page in client application (shown when server is upgraded to new version "
                                      L"and contains release notes)."}}) &&
          RecordStepMinor(10);
}

bool UpgradeFrom53_10To53_11()
{
   // A template table that cannot be made does not stop the step.
   RunUnderSavepoint(
       []
       {
          return CreateTable(L"CREATE TABLE dashboard_templates (id integer not null, num_columns integer not null, "
                             L"name_template varchar(255), PRIMARY KEY(id))");
       },
       StatementKind::Unguarded);
   RunUnderSavepoint(
       []
       {
          return CreateTable(L"CREATE TABLE dashboard_template_instances (dashboard_template_id integer not null, "
                             L"instance_object_id integer not null, instance_dashboard_id integer not null, "
                             L"PRIMARY KEY(dashboard_template_id,instance_object_id))");
       },
       StatementKind::Unguarded);
   return RunStepBatch(
              L"ALTER TABLE dashboards ADD forced_context_object_id integer\nUPDATE dashboards SET forced_context_object_id=0\n") &&
          SetStepNotNull(L"dashboards", L"forced_context_object_id") && RecordStepMinor(11);
}

bool UpgradeFrom53_11To60_0()
{
   return RunUnderSavepoint([] { return SetMajorSchemaVersion(60, 0); });
}

// Newest first; the first row of a minor wins.
const UpgradeStep s_major53Steps[] = {
    {11, 60, 0, UpgradeFrom53_11To60_0}, {10, 53, 11, UpgradeFrom53_10To53_11}, {9, 53, 10, UpgradeFrom53_9To53_10},
    {8, 53, 9, UpgradeFrom53_8To53_9},   {7, 53, 8, UpgradeFrom53_7To53_8},     {6, 53, 7, UpgradeFrom53_6To53_7},
    {5, 53, 6, UpgradeFrom53_5To53_6},   {4, 53, 5, UpgradeFrom53_4To53_5},     {3, 53, 4, UpgradeFrom53_3To53_4},
    {2, 53, 3, UpgradeFrom53_2To53_3},   {1, 53, 2, UpgradeFrom53_1To53_2},     {0, 53, 1, UpgradeFrom53_0To53_1},
};
} // namespace

bool UpgradeFromV53()
{
   return RunUpgradeSteps(53, s_major53Steps, sizeof(s_major53Steps) / sizeof(s_major53Steps[0]));
}
