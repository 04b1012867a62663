// Schema upgrades of major version 53: interface peers and their retention,
// the interface state before maintenance, an end time for disabled
// thresholds, threshold event descriptions, dashboard templates, and the
// back-ports of major 52's levels 20 to 23. The last step moves to 60.0.
#include "../dbmgr.h"
#include "majors-50-52-shared.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>

namespace
{
// Replaces the descriptions of five threshold events, 17, 18, 30, 69 and 70, stopping at the first
// failure. Events 17 and 18 are rewritten once more in the step from 60.3 to 60.4, which appends
// the threshold's ID.
bool RewriteThresholdEventDescriptions()
{
   // Both table events, 69 and 70, take the same parameters, so the list is written once.
   const EventParameter tableThreshold[] = {{L"dciName", L"Table DCI name"},
                                            {L"dciDescription", L"Table DCI description"},
                                            {L"dciId", L"Table DCI ID"},
                                            {L"row", L"Table row"},
                                            {L"instance", L"Instance"}};
   // The lambda lists the array's elements one by one, so a parameter added to the array appears
   // in the descriptions only when its index is added here as well. It captures the array by
   // reference, which is fine because it is used only inside this function.
   auto tableDescription = [&tableThreshold](const wchar_t *lead) {
      return EventDescription(lead, {tableThreshold[0], tableThreshold[1], tableThreshold[2], tableThreshold[3], tableThreshold[4]});
   };
   // The pointers from cstr() refer to temporary strings, which live until the whole return
   // expression ends. Moving one into a variable of its own would leave it dangling.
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
   // Existing interfaces start with 0 as the time of the last peer update; this fill has to
   // precede the not-null constraint.
   return RunStepBatch(L"ALTER TABLE interfaces ADD peer_last_updated integer\nUPDATE interfaces SET peer_last_updated=0\n") &&
          SetStepNotNull(L"interfaces", L"peer_last_updated") &&
          CreateStepVariables({{L"Objects.Interfaces.PeerRetentionTime", L"30", 'I', L"days", false,
                                L"Retention time for peer information which is no longer confirmed by polls."}}) &&
          RecordStepMinor(1);
}

bool UpgradeFrom53_1To53_2()
{
   // A database that passed through 52.20 already has this variable, which is why the step names
   // that level instead of creating the variable outright.
   return CreateBackPortedVariables(52, 20, {SCHEDULER_REQUIRE_CONNECTIVITY}) && RecordStepMinor(2);
}

bool UpgradeFrom53_2To53_3()
{
   return RunUnderSavepoint([] { return DBDropColumn(g_dbHandle, L"object_properties", L"is_system"); }) && RecordStepMinor(3);
}

bool UpgradeFrom53_3To53_4()
{
   // The column may be null, so interfaces already in the table need no value and no fill follows.
   return RunStepQuery(L"ALTER TABLE interfaces ADD state_before_maintenance varchar(2000)") && RecordStepMinor(4);
}

bool UpgradeFrom53_4To53_5()
{
   // The row is deleted together with whatever value was set for it.
   return RunStepQuery(L"DELETE FROM config WHERE var_name='Objects.Security.ReadAccessViaMap'") && RecordStepMinor(5);
}

bool UpgradeFrom53_5To53_6()
{
   // Two tables get the same column. All four statements run before either constraint is set, so
   // neither constraint meets a null in an existing row.
   return RunStepBatch(
              L"ALTER TABLE items ADD thresholds_disable_end_time integer\nUPDATE items SET thresholds_disable_end_time=0\n"
              L"ALTER TABLE dc_tables ADD thresholds_disable_end_time integer\nUPDATE dc_tables SET thresholds_disable_end_time=0\n") &&
          SetStepNotNull(L"items", L"thresholds_disable_end_time") && SetStepNotNull(L"dc_tables", L"thresholds_disable_end_time") &&
          RecordStepMinor(6);
}

bool UpgradeFrom53_6To53_7()
{
   // The routine is the one that 52.20 to 52.21 runs directly. Here it is handed over with its
   // level, 52, 21, so that work already done there can be recognised.
   return RunBackPortedWork(52, 21, KeyRuleActionsByRecordNumber) && RecordStepMinor(7);
}

bool UpgradeFrom53_7To53_8()
{
   return RunBackPortedWork(52, 22, RenameRoutingTableSettings) && RecordStepMinor(8);
}

bool UpgradeFrom53_8To53_9()
{
   return RewriteThresholdEventDescriptions() && RecordStepMinor(9);
}

bool UpgradeFrom53_9To53_10()
{
   // The shared constant keeps this variable identical to the one created by the step to 52.23.
   return CreateBackPortedVariables(52, 23, {CLIENT_WELCOME_PAGE}) && RecordStepMinor(10);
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
   // The key pairs a template with an object, so at most one dashboard can be recorded for each
   // such pair. As with the table above, the result is not tested.
   RunUnderSavepoint(
       []
       {
          return CreateTable(L"CREATE TABLE dashboard_template_instances (dashboard_template_id integer not null, "
                             L"instance_object_id integer not null, instance_dashboard_id integer not null, "
                             L"PRIMARY KEY(dashboard_template_id,instance_object_id))");
       },
       StatementKind::Unguarded);
   // Only this part decides the outcome: the new column must be added, filled with 0 and made not
   // null before level 11 is recorded.
   return RunStepBatch(
              L"ALTER TABLE dashboards ADD forced_context_object_id integer\nUPDATE dashboards SET forced_context_object_id=0\n") &&
          SetStepNotNull(L"dashboards", L"forced_context_object_id") && RecordStepMinor(11);
}

bool UpgradeFrom53_11To60_0()
{
   // Major 53 ends at level 11; from here the version is 60.0, and the steps of major 60 continue.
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
   // The step table is a true array, not a pointer, which the sizeof division relies on to give
   // the number of rows.
   return RunUpgradeSteps(53, s_major53Steps, sizeof(s_major53Steps) / sizeof(s_major53Steps[0]));
}
