// Routines that steps of majors 50 to 52 share.
#include "majors-50-52-shared.h"
#include "../dbmgr.h"
#include "step-helpers.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <string_view>

const StepConfigVariable CLIENT_INACTIVITY_TIMEOUT = {
    L"Client.InactivityTimeout", L"0", 'I', L"seconds", false,
    L"User inactivity timeout in seconds. Client will disconnect if no user activity detected within given time interval. Value of 0 "
    L"disables inactivity timeout."};
const StepConfigVariable REPORTING_JDBC_PROPERTIES = {L"ReportingServer.JDBC.Properties", L"", 'S', nullptr, false,
                                                      L"Additional properties for JDBC connector on reporting server."};
const StepConfigVariable CLIENT_MIN_VERSION_WITHOUT_STOP = {L"Client.MinVersion", L"", 'S', nullptr, false,
                                                            L"Minimal client version allowed for connection to this server"};
const StepConfigVariable ALWAYS_CHECK_SNMP = {
    L"Objects.Nodes.ConfigurationPoll.AlwaysCheckSNMP", L"1", 'B', nullptr, false,
    L"Always check possible SNMP credentials during configuration poll, even if node is marked as unreachable via SNMP."};
const StepConfigVariable SCHEDULER_REQUIRE_CONNECTIVITY = {L"DataCollection.Scheduler.RequireConnectivity", L"0", 'B', nullptr, false,
                                                           L"Skip data collection scheduling if communication channel is unavailable."};
const StepConfigVariable CLIENT_WELCOME_PAGE = {
    L"Client.EnableWelcomePage", L"1", 'B', nullptr, false,
    L"Enable or disable welcome page in client application (shown when server is upgraded to new version and contains release notes)."};

namespace
{
bool UpdateLinkStyles(db_result_t *rows, db_statement_t *update)
{
   int count = DBGetNumRows(rows);
   for (int row = 0; row < count; row++)
   {
      String text = DBGetFieldAsString(rows, row, 2);
      size_t start, length;
      if (!FindRepeatedLinkStyles(text.cstr(), &start, &length))
         continue;
      StringBuffer collapsed(text);
      collapsed.removeRange(start, length);
      DBBind(update, 1, DB_SQLTYPE_TEXT, collapsed.cstr(), DB_BIND_STATIC);
      DBBind(update, 2, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 0));
      DBBind(update, 3, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 1));
      if (!ExecuteForStep(update) && !g_ignoreErrors)
         return false;
   }
   return true;
}
// Numbers the rule actions 1 to N in the dialect's own way.
bool NumberRuleActionRows()
{
   switch (g_dbSyntax)
   {
      case DB_SYNTAX_MYSQL:
         return RunStepQuery(L"SET @rownum := 0") &&
                RunStepQuery(L"UPDATE policy_action_list SET record_id = (@rownum := @rownum + 1)");
      case DB_SYNTAX_PGSQL:
      case DB_SYNTAX_TSDB:
         return RunStepQuery(L"UPDATE policy_action_list SET record_id = sub.rn FROM (SELECT ctid, ROW_NUMBER() OVER (ORDER BY rule_id, "
                             L"action_id) AS rn FROM policy_action_list) sub WHERE policy_action_list.ctid = sub.ctid");
      case DB_SYNTAX_MSSQL:
         return RunStepQuery(L"WITH numbered AS (SELECT ROW_NUMBER() OVER (ORDER BY rule_id, action_id) AS rn, * FROM policy_action_list) "
                             L"UPDATE numbered SET record_id = rn");
      case DB_SYNTAX_ORACLE:
         return RunStepQuery(L"MERGE INTO policy_action_list t USING (SELECT rowid AS rid, ROW_NUMBER() OVER (ORDER BY rowid) AS rn FROM "
                             L"policy_action_list) s ON (t.rowid = s.rid) WHEN MATCHED THEN UPDATE SET t.record_id = s.rn");
      case DB_SYNTAX_SQLITE:
         return RunStepQuery(L"UPDATE policy_action_list SET record_id = (SELECT COUNT(*) FROM policy_action_list AS t2 WHERE t2.rowid <= "
                             L"policy_action_list.rowid)");
      default:
         WriteToTerminal(L"Unsupported DB syntax for row numbering in policy_action_list\n");
         return false;
   }
}

} // namespace

bool WidenScheduledTaskIds()
{
   return RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"scheduled_tasks"); }) &&
          RunUnderSavepoint([] { return DBRenameColumn(g_dbHandle, L"scheduled_tasks", L"id", L"old_id"); }) &&
          RunStepBatch(L"ALTER TABLE scheduled_tasks ADD id $SQL:INT64\nUPDATE scheduled_tasks SET id=old_id\n") &&
          RunUnderSavepoint([] { return DBDropColumn(g_dbHandle, L"scheduled_tasks", L"old_id"); }) &&
          SetStepNotNull(L"scheduled_tasks", L"id") &&
          RunUnderSavepoint([] { return DBAddPrimaryKey(g_dbHandle, L"scheduled_tasks", L"id"); });
}

bool FindRepeatedLinkStyles(const wchar_t *text, size_t *start, size_t *count)
{
   static const std::wstring_view OPEN = L"<style>", CLOSE = L"</style>";
   std::wstring_view view(text);
   size_t first = view.find(OPEN);
   if ((first == std::wstring_view::npos) || (first + 8 > view.size()))
      return false;
   size_t lastClose = view.rfind(CLOSE);
   if ((lastClose == std::wstring_view::npos) || (lastClose < first + 8))
      return false;
   // Everything between the first opening tag and the last element's own
   // opening tag goes, so the last element's whole value stays.
   size_t lastOpen = view.rfind(OPEN, lastClose);
   if (lastOpen <= first)
      return false;
   *start = first + OPEN.size();
   *count = lastOpen - first;
   return true;
}

bool CollapseRepeatedLinkStyles()
{
   db_result_t *rows = SelectForStep(L"SELECT map_id,link_id,element_data FROM network_map_links WHERE element_data LIKE '%</style>   <style>%'");
   if (rows == nullptr)
      return g_ignoreErrors;
   db_statement_t *update = PrepareForStep(L"UPDATE network_map_links SET element_data=? WHERE map_id=? AND link_id=?", DBGetNumRows(rows) > 1);
   bool success = (update != nullptr) ? UpdateLinkStyles(rows, update) : g_ignoreErrors;
   if (update != nullptr)
      DBFreeStatement(update);
   DBFreeResult(rows);
   return success;
}

bool RenameRoutingTableSettings()
{
   return RunStepBatch(L"UPDATE config SET var_name='Topology.RoutingTable.UpdateInterval' WHERE var_name='Topology.RoutingTableUpdateInterval'\n"
                       L"UPDATE object_custom_attributes SET attr_name='SysConfig:Topology.RoutingTable.UpdateInterval' WHERE "
                       L"attr_name='SysConfig:Topology.RoutingTableUpdateInterval'\n") &&
          CreateStepVariables({{L"Topology.RoutingTable.MaxSize", L"4000", 'I', L"records", false,
                                L"Maximum retrievable routing table size. Larger routing tables will not be retrieved from devices."}});
}

bool KeyRuleActionsByRecordNumber()
{
   if (!RunStepQuery(L"ALTER TABLE policy_action_list ADD record_id integer") || !NumberRuleActionRows() ||
       !SetStepNotNull(L"policy_action_list", L"record_id"))
      return false;
   // The key and the PostgreSQL marker are not checked: their failure does not fail the step.
   RunUnderSavepoint([] { return DBAddPrimaryKey(g_dbHandle, L"policy_action_list", L"record_id,rule_id"); }, StatementKind::Unguarded);
   if (g_dbSyntax == DB_SYNTAX_PGSQL)
      RunUnderSavepoint([] { return DBMgrMetaDataWriteInt32(L"PostgreSQL.SkipPrimaryKeyUpdate", 1); }, StatementKind::Unguarded);
   return true;
}
