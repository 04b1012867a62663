// The shared building blocks of upgrade steps, each one guarded operation.
#include "step-helpers.h"
#include "../dbmgr.h"
#include <ovdbmgr.h>

bool CreateStepVariables(std::initializer_list<StepConfigVariable> variables)
{
   for (const StepConfigVariable &v : variables)
   {
      if (!RunUnderSavepoint(
              [&v]
              { return CreateConfigParam(v.name, v.value, v.description, v.units, v.dataType, true, v.needsRestart, v.isPublic, false); }))
         return false;
   }
   return true;
}

String ThresholdEventLead(const wchar_t *firstLine, bool fullStop)
{
   return String(firstLine) +
          L"\r\nParameters are accessible via %<...> and can have \"m\" or \"multipliers\" and \"u\" or \"units\" format modifiers for "
          L"value formatting (for example %<{m,u}currentValue>)" +
          (fullStop ? L".\r\n" : L"\r\n");
}

String EventDescription(const wchar_t *lead, const std::vector<EventParameter> &parameters)
{
   StringBuffer text(lead);
   text.append(L"\r\nParameters:");
   int number = 1;
   for (const EventParameter &p : parameters)
      text.append(String::format(L"\r\n   %d) %ls - %ls", number++, p.name, p.text));
   if (parameters.empty())
      text.append(L"\r\n   No event-specific parameters");
   return text;
}

String EventDescription(const wchar_t *lead, std::initializer_list<EventParameter> parameters)
{
   return EventDescription(lead, std::vector<EventParameter>(parameters));
}

namespace
{
// The parameters both threshold events end with.
std::vector<EventParameter> WithThresholdDetails(std::vector<EventParameter> parameters)
{
   parameters.insert(parameters.end(), {{L"dciValue", L"Last collected DCI value"},
                                        {L"operation", L"Threshold's operation code"},
                                        {L"function", L"Threshold's function code"},
                                        {L"pollCount", L"Threshold's required poll count"},
                                        {L"thresholdDefinition", L"Threshold's textual definition"},
                                        {L"instanceValue", L"Instance value"},
                                        {L"instanceName", L"Instance name same as instance"}});
   return parameters;
}
} // namespace

std::vector<EventParameter> ThresholdReachedParameters()
{
   return WithThresholdDetails({{L"dciName", L"Parameter name"},
                                {L"dciDescription", L"Item description"},
                                {L"thresholdValue", L"Threshold value"},
                                {L"currentValue", L"Actual value which is compared to threshold value"},
                                {L"dciId", L"Data collection item ID"},
                                {L"instance", L"Instance"},
                                {L"isRepeatedEvent", L"Repeat flag"}});
}

std::vector<EventParameter> ThresholdRearmedParameters()
{
   return WithThresholdDetails({{L"dciName", L"Parameter name"},
                                {L"dciDescription", L"Item description"},
                                {L"dciId", L"Data collection item ID"},
                                {L"instance", L"Instance"},
                                {L"thresholdValue", L"Threshold value"},
                                {L"currentValue", L"Actual value which is compared to threshold value"}});
}

bool CreateStepEventTemplate(int32_t code, const wchar_t *name, int32_t severity, const wchar_t *guid, const wchar_t *message,
                             const String &description, int32_t flags)
{
   return RunUnderSavepoint([&] { return CreateEventTemplate(code, name, severity, flags, guid, message, description.cstr()); });
}

bool AddStepAlarmRule(const wchar_t *guid, const wchar_t *comments, const wchar_t *alarmKey, int32_t eventCode, int32_t severity)
{
   return InsertStepAlarmRule(NextFreeEPPruleID(), guid, comments, severity, alarmKey, eventCode);
}

bool InsertStepAlarmRule(uint32_t ruleId, const wchar_t *guid, const wchar_t *comments, int32_t severity, const wchar_t *alarmKey,
                         int32_t eventCode)
{
   String rule = String::format(L"INSERT INTO event_policy (rule_id,rule_guid,flags,comments,alarm_message,alarm_severity,alarm_key,script,"
                                L"alarm_timeout,alarm_timeout_event) VALUES (%u,'%ls',7944,'%ls','%%m',%d,'%ls','',0,43)",
                                ruleId, guid, comments, severity, alarmKey);
   String event = String::format(L"INSERT INTO policy_event_list (rule_id,event_code) VALUES (%u,%d)", ruleId, eventCode);
   return RunStepQuery(rule.cstr()) && RunStepQuery(event.cstr());
}

db_result_t *SelectForStep(const wchar_t *query)
{
   db_result_t *rows = nullptr;
   RunUnderSavepoint([&rows, query] { return (rows = SQLSelect(query)) != nullptr; }, StatementKind::Unguarded);
   return rows;
}

db_statement_t *PrepareForStep(const wchar_t *query, bool reuse)
{
   db_statement_t *statement = nullptr;
   RunUnderSavepoint([&statement, query, reuse] { return (statement = DBPrepare(g_dbHandle, query, reuse)) != nullptr; },
                     StatementKind::Unguarded);
   return statement;
}

bool ExecuteForStep(db_statement_t *statement)
{
   bool executed = false;
   RunUnderSavepoint([&executed, statement] { return executed = SQLExecute(statement); }, StatementKind::Unguarded);
   return executed;
}

bool RunBoundStatement(const wchar_t *query, const std::function<void(db_statement_t *)> &bind, StatementKind kind)
{
   db_statement_t *statement = PrepareForStep(query, false);
   if (statement == nullptr)
      return g_ignoreErrors;
   bind(statement);
   bool success = RunUnderSavepoint([statement] { return SQLExecute(statement); }, kind);
   DBFreeStatement(statement);
   return success;
}

bool ReadForStep(const wchar_t *query, db_result_t **rows)
{
   *rows = nullptr;
   return RunUnderSavepoint([query, rows] { return (*rows = SQLSelect(query)) != nullptr; }, StatementKind::Checked);
}

bool ForEachRow(const wchar_t *query, const std::function<bool(db_result_t *, int)> &work)
{
   db_result_t *rows;
   if (!ReadForStep(query, &rows))
      return false;
   if (rows == nullptr)
      return true;
   bool goesOn = true;
   int count = DBGetNumRows(rows);
   for (int row = 0; goesOn && (row < count); row++)
      goesOn = work(rows, row);
   DBFreeResult(rows);
   return goesOn;
}

bool UpdateEachRow(const wchar_t *query, const wchar_t *update, StatementKind kind, const RowBinder &bind)
{
   db_result_t *rows;
   if (!ReadForStep(query, &rows))
      return false;
   return (rows == nullptr) || UpdateEachRow(rows, update, kind, bind);
}

bool UpdateEachRow(db_result_t *rows, const wchar_t *update, StatementKind kind, const RowBinder &bind)
{
   int count = DBGetNumRows(rows);
   db_statement_t *statement = PrepareForStep(update, count > 1);
   bool success = (statement != nullptr) || g_ignoreErrors;
   for (int row = 0; success && (statement != nullptr) && (row < count); row++)
   {
      if (bind(statement, rows, row))
         success = RunUnderSavepoint([statement] { return SQLExecute(statement); }, kind);
   }
   if (statement != nullptr)
      DBFreeStatement(statement);
   DBFreeResult(rows);
   return success;
}

bool RunStepQuery(const wchar_t *query)
{
   return RunUnderSavepoint(query);
}

bool RunStepBatch(const wchar_t *batch)
{
   return RunBatchUnderSavepoint(batch);
}

bool CreateStepTable(const wchar_t *definition)
{
   return RunUnderSavepoint([definition] { return CreateTable(definition); });
}

bool SetStepNotNull(const wchar_t *table, const wchar_t *column)
{
   return RunUnderSavepoint([table, column] { return DBSetNotNullConstraint(g_dbHandle, table, column); });
}

bool RenameStepColumn(const wchar_t *table, const wchar_t *from, const wchar_t *to)
{
   return RunUnderSavepoint([table, from, to] { return DBRenameColumn(g_dbHandle, table, from, to); });
}

bool DropStepColumn(const wchar_t *table, const wchar_t *column)
{
   return RunUnderSavepoint([table, column] { return DBDropColumn(g_dbHandle, table, column); });
}

bool ConvertStepColumnToText(const wchar_t *table, const wchar_t *column)
{
   String text = String(column) + L"_as_text";
   return RunStepQuery(String::format(L"ALTER TABLE %ls ADD %ls $SQL:TEXT", table, text.cstr()).cstr()) &&
          RunStepQuery(String::format(L"UPDATE %ls SET %ls=%ls", table, text.cstr(), column).cstr()) && DropStepColumn(table, column) &&
          RenameStepColumn(table, text.cstr(), column);
}

bool AddStepColumnWithValue(const wchar_t *table, const wchar_t *column, const wchar_t *type, const wchar_t *value)
{
   String batch = String::format(L"ALTER TABLE %ls ADD %ls %ls\nUPDATE %ls SET %ls=%ls\n", table, column, type, table, column, value);
   return RunStepBatch(batch.cstr()) && SetStepNotNull(table, column);
}

bool RecordStepMinor(int32_t minor)
{
   return RunUnderSavepoint([minor] { return SetMinorSchemaVersion(minor); });
}

bool RecordStepMajor(int32_t major)
{
   return RunUnderSavepoint([major] { return SetMajorSchemaVersion(major, 0); });
}

bool RunBackPortedWork(int32_t major, int32_t level, const std::function<bool()> &work)
{
   return RunBackPortedWork(major, level, work, level);
}

bool RunBackPortedWork(int32_t major, int32_t level, const std::function<bool()> &work, int32_t recordedLevel)
{
   if (GetSchemaLevelForMajorVersion(major) >= level)
      return true;
   return work() && RunUnderSavepoint([major, recordedLevel] { return SetSchemaLevelForMajorVersion(major, recordedLevel); });
}

bool CreateBackPortedVariables(int32_t major, int32_t level, std::initializer_list<StepConfigVariable> variables)
{
   return RunBackPortedWork(major, level, [variables] { return CreateStepVariables(variables); });
}

static bool HasBitAndFunction()
{
   return (g_dbSyntax == DB_SYNTAX_ORACLE) || (g_dbSyntax == DB_SYNTAX_DB2) || (g_dbSyntax == DB_SYNTAX_INFORMIX);
}

String BitAndTest(const wchar_t *column, const wchar_t *value)
{
   return HasBitAndFunction() ? String::format(L"BITAND(%ls, %ls)", column, value) : String::format(L"(%ls & %ls)", column, value);
}

String LeadingCharacters(const String &expression, int count)
{
   if (g_dbSyntax == DB_SYNTAX_MSSQL)
      return String::format(L"SUBSTRING(%ls, 1, %d)", expression.cstr(), count);
   // SUBSTR of this engine refuses a length beyond the text's end.
   if (g_dbSyntax == DB_SYNTAX_DB2)
      return String::format(L"SUBSTRING(%ls, 1, %d, CODEUNITS32)", expression.cstr(), count);
   return String::format(L"SUBSTR(%ls, 1, %d)", expression.cstr(), count);
}

String BitsClearTest(const wchar_t *column, const wchar_t *value)
{
   // The columns are 64-bit, and the other server's operator needs both sides cast to keep them so.
   if (g_dbSyntax == DB_SYNTAX_MSSQL)
      return String::format(L"(CAST(%ls AS bigint) & CAST(%ls AS bigint))=0", column, value);
   return BitAndTest(column, value) + L"=0";
}

bool GrantSystemAccessBit(const wchar_t *table, const wchar_t *condition, const wchar_t *bitValue)
{
   String query = String::format(L"UPDATE %ls SET system_access=system_access+%ls WHERE %ls AND %ls", table, bitValue, condition,
                                 BitsClearTest(L"system_access", bitValue).cstr());
   return RunUnderSavepoint([&query] { return SQLQuery(query.cstr()); });
}

bool ReplaceEventDescription(int32_t code, const String &description)
{
   return RunBoundStatement(L"UPDATE event_cfg SET description=? WHERE event_code=?",
                            [code, &description](db_statement_t *update)
                            {
                               DBBind(update, 1, DB_SQLTYPE_VARCHAR, description.cstr(), DB_BIND_STATIC);
                               DBBind(update, 2, DB_SQLTYPE_INTEGER, code);
                            });
}
