// Work that steps of majors 61 and 62 share, each piece under the statement guard.
#include "steps-61-62.h"
#include "../dbmgr.h"
#include "step-helpers.h"
#include <ovdbmgr.h>
#include <ovterminal.h>

// Changes the upgraded database with bound and formatted statements, reporting failure to the
// calling step as false. RunStepBoundQuery turns a value list into statement parameters;
// CreateStepAlarmRule uses it for the rule row and then adds the row that ties the rule to its
// event. IndexDataTablesByTimestamp first stores the index command for tables yet to come, then
// walks the existing ones, calling FreeIndexNameOnPostgres before it creates an index. The order
// matters in both: the second part is not tried once the first has failed.
bool RunStepBoundQuery(const wchar_t *query, std::initializer_list<StepValue> values)
{
   // Copying an initializer_list copies no elements, only a reference to the caller's array. That
   // array lives until the caller's full expression ends, so the binder must run within this call
   // and not be kept for later.
   return RunBoundStatement(query,
                            [values](db_statement_t *statement)
                            {
                               int position = 1;
                               for (const StepValue &value : values)
                               {
                                  // The text pointer decides the type, so a null text would be
                                  // bound as the integer 0, not as SQL NULL. With {ruleId,
                                  // rule.guid}, position 1 becomes an integer and position 2 a
                                  // varchar.
                                  if (value.text != nullptr)
                                     DBBind(statement, position++, DB_SQLTYPE_VARCHAR, value.text, DB_BIND_STATIC);
                                  else
                                     DBBind(statement, position++, DB_SQLTYPE_INTEGER, value.number);
                               }
                            });
}

// modification_time is given too: a schema that declares it not null refuses the rule without it.
bool CreateStepAlarmRule(const StepAlarmRule &rule)
{
   // Fetched once and kept, because the rule row and its event row must carry the same id.
   int32_t ruleId = static_cast<int32_t>(NextFreeEPPruleID());
   // Six placeholders take the six values in column order; flags, message, timeouts and incident
   // fields are literals between them. A new placeholder needs its value at the matching place in
   // the list. The event row is inserted only if this insert succeeds.
   return RunStepBoundQuery(L"INSERT INTO event_policy (rule_id,rule_guid,flags,comments,alarm_message,alarm_severity,alarm_key,"
                            L"filter_script,alarm_timeout,alarm_timeout_event,incident_delay,incident_ai_depth,modification_time) "
                            L"VALUES (?,?,7944,?,'%m',?,?,?,0,43,0,0,0)",
                            {ruleId, rule.guid, rule.comments, rule.severity, rule.alarmKey, rule.filterScript}) &&
          RunUnderSavepoint(
              [ruleId, &rule]
              { return SQLQueryFormatted(L"INSERT INTO policy_event_list (rule_id,event_code) VALUES (%d,%d)", ruleId, rule.eventCode); });
}

bool SetNewGuidPerRow(const wchar_t *select, const wchar_t *update, const RowBinder &bindKey)
{
   return UpdateEachRow(select, update, StatementKind::Guarded,
                        [&bindKey](db_statement_t *statement, db_result_t *rows, int row)
                        {
                           // The GUID text belongs to a temporary that is gone after this line, so
                           // it is bound as transient; a static binding would leave the statement
                           // with a dangling pointer.
                           DBBind(statement, 1, DB_SQLTYPE_VARCHAR, GuidToString(uuid::generate()).cstr(), DB_BIND_TRANSIENT);
                           // Parameter 1 is taken by the GUID, so bindKey has to start at position
                           // 2.
                           return bindKey(statement, rows, row);
                        });
}

// PostgreSQL names indexes per schema: the per-object table moved aside for
// the server's migration (idata_v5_<id>) kept the index name its new table
// is now to have, so that index takes its table's name first.
static bool FreeIndexNameOnPostgres(const String &index, const String &table)
{
   if (g_dbSyntax != DB_SYNTAX_PGSQL)
      return true;
   db_statement_t *lookup = DBPrepare(g_dbHandle, L"SELECT tablename FROM pg_indexes WHERE schemaname=current_schema() AND indexname=?");
   if (lookup == nullptr)
      return false;
   // The caller's string outlives the select, so a static binding is enough here.
   DBBind(lookup, 1, DB_SQLTYPE_VARCHAR, index.cstr(), DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(lookup);
   DBFreeStatement(lookup);
   if (result == nullptr)
      return false;
   // An empty owner means no index in the current schema has this name.
   String owner = (DBGetNumRows(result) > 0) ? DBGetFieldAsString(result, 0, 0) : String();
   DBFreeResult(result);
   if (owner.isEmpty() || owner.equals(table))
      return true;
   // Creating the new index would fail while another table's index holds its name. For example,
   // idx_idata_7_timestamp_id owned by idata_v5_7 becomes idx_idata_v5_7_timestamp_id, which
   // leaves the first name free for idata_7.
   return RunStepQuery(String::format(L"ALTER INDEX %ls RENAME TO idx_%ls_timestamp_id", index.cstr(), owner.cstr()));
}

bool IndexDataTablesByTimestamp()
{
   if ((g_dbSyntax != DB_SYNTAX_MYSQL) && (g_dbSyntax != DB_SYNTAX_PGSQL) && (g_dbSyntax != DB_SYNTAX_MSSQL))
      return true;
   if (!RunUnderSavepoint(
           []
           {
              // The %u marks are stored unexpanded, as a pattern for the object id. For id 7 the
              // pattern yields the same index and table names as the loop below builds.
              return DBMgrMetaDataWriteStr(L"IDataIndexCreationCommand_0",
                                           L"CREATE INDEX idx_idata_%u_timestamp_id ON idata_%u(idata_timestamp,item_id)");
           }))
      return false;
   std::vector<uint32_t> targets;
   GetDataCollectionTargets(&targets);
   for (uint32_t id : targets)
   {
      String table = String::format(L"idata_%u", id);
      String index = String::format(L"idx_idata_%u_timestamp_id", id);
      // Anything but a definite 1 skips the table. One that already has the index is skipped too,
      // so a repeated run carries on with those still lacking it.
      if ((DBIsTableExist(g_dbHandle, table.cstr()) != 1) || IsIndexExists(table.cstr(), index.cstr()))
         continue;
      WriteToTerminalEx(L"Indexing table \x1b[1m%ls\x1b[0m...\n", table.cstr());
      if (!FreeIndexNameOnPostgres(index, table))
         return false;
      String query = String::format(L"CREATE INDEX %ls ON %ls(idata_timestamp,item_id)", index.cstr(), table.cstr());
      if (!RunStepQuery(query.cstr()))
         return false;
   }
   return true;
}

bool CreateTwoFactorEnforcementVariables()
{
   return CreateStepVariables(
       {{L"Server.Security.2FA.EnforceForAll", L"0", 'B', nullptr, false, L"Enforce two-factor authentication for all users"},
        {L"Server.Security.2FA.GraceLoginCount", L"5", 'I', nullptr, false,
         L"Number of grace logins allowed for users who have not configured two-factor authentication when enforcement is active"}});
}

bool InsertLibraryScript(int32_t id, const wchar_t *guid, const wchar_t *name, const wchar_t *code)
{
   // Positions follow the column list, where the GUID precedes the id, and not the order of this
   // function's parameters. The capture copies pointers only, so the three texts must stay valid
   // until the call returns.
   return RunBoundStatement(L"INSERT INTO script_library (guid,script_id,script_name,script_code) VALUES (?,?,?,?)",
                            [=](db_statement_t *insert)
                            {
                               DBBind(insert, 1, DB_SQLTYPE_VARCHAR, guid, DB_BIND_STATIC);
                               DBBind(insert, 2, DB_SQLTYPE_INTEGER, id);
                               DBBind(insert, 3, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
                               DBBind(insert, 4, DB_SQLTYPE_TEXT, code, DB_BIND_STATIC);
                            });
}
