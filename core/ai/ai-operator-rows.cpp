// The rows of an AI operator: its record in ai_operator_instances, written
// with one insert-or-update statement and read back at start-up, the
// history of its standing instructions in ai_operator_instr_history, and
// the removal of every row an operator leaves.
#include "ai-operator-instance.h"
#include "ovcore-kernel-db-merge.h"
#include "ovcore-kernel-ha.h"
#include "../kernel/pooled-connection.h"

#include <ovdb.h>
#include <ovtypes.h>

#include <string>
#include <vector>

#include <atomic>

// Operator records are written and read by column position, so the column list, the bind calls,
// the SELECT and the reading constructor must change together. The SELECT puts the id in column 0,
// which makes each other column's read index equal to its bind position: name is 1 in both and
// modified is 24 in both. Instruction changes go to a history table under ids from an in-memory
// counter, which LoadAIInstructionRecordCounter must set before the first change is recorded. Text
// is bound by pointer, so a string given to BindAIText has to outlive the execution of its
// statement.
void BindAIText(db_statement_t *statement, int position, const std::string &text)
{
   DBBind(statement, position, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>(text.c_str()), DB_BIND_STATIC);
}

// The database layer returns an allocated buffer, which is copied and then freed here. A null
// result becomes an empty string, so callers cannot tell the two apart.
std::string AIUtf8Column(db_result_t *result, int row, int column)
{
   char *text = DBGetFieldUTF8(result, row, column, nullptr, 0);
   std::string value = (text != nullptr) ? text : "";
   MemFree(text);
   return value;
}

// The length is passed along with the pointer, so the copy does not depend on finding a
// terminator.
std::wstring AIWideColumn(db_result_t *result, int row, int column)
{
   String text = DBGetFieldAsString(result, row, column);
   return std::wstring(text.cstr(), text.length());
}

namespace
{
// Last history record id handed out, shared by the histories of all operators.
std::atomic<int64_t> s_lastHistoryRecordId{0};

// Names for the merge statement, in the order of bind positions 1 to 24. The id is missing because
// it is passed to DBPrepareMerge separately as the key, and the null pointer marks the end of the
// list.
const wchar_t *const s_instanceColumns[] = {
    L"name",         L"description",     L"owner_user_id",  L"enabled",     L"scope_filter",
    L"model_slot",   L"min_interval",    L"max_interval",   L"daily_token_budget",
    L"tokens_used",  L"usage_day",       L"persona_prompt", L"current_focus",
    L"watch_list",   L"memento",         L"observation_retention_days",
    L"observation_max_records",          L"instructions",   L"instructions_locked",
    L"last_execution_time",              L"next_execution_time",
    L"iteration",    L"created",         L"modified",       nullptr};

// Only the exact text "1" counts as true; "0", an empty value and a null all read as false. Saving
// writes "1" or "0" to match.
bool OperatorFlagColumn(db_result_t *result, int row, int column)
{
   return AIUtf8Column(result, row, column) == "1";
}

// Returns 0 both for a failed query and for a result without rows, so the counter built on it then
// starts from the gap alone.
int64_t LargestOperatorRecordId(db_handle_t *hdb, const wchar_t *query)
{
   db_result_t *result = DBSelect(hdb, query);
   if (result == nullptr)
      return 0;
   int64_t value = (DBGetNumRows(result) > 0) ? DBGetFieldInt64(result, 0, 0) : 0;
   DBFreeResult(result);
   return value;
}

// The query must have exactly one parameter, the operator's id.
bool ExecuteForOperator(db_handle_t *hdb, const wchar_t *query, uint32_t instanceId)
{
   return DBExecuteBound(hdb, query, [instanceId](db_statement_t *statement) { DBBind(statement, 1, DB_SQLTYPE_INTEGER, instanceId); });
}
} // namespace

// Builds an operator from one row of AI_OPERATOR_SELECT_QUERY. The numbers are positions in that
// query's column list, so a column inserted in the middle shifts every index after it.
AIOperatorInstance::AIOperatorInstance(db_result_t *result, int row)
    : m_id(DBGetFieldUInt32(result, row, 0)), m_name(AIWideColumn(result, row, 1)), m_description(AIWideColumn(result, row, 2)),
      m_ownerUserId(DBGetFieldUInt32(result, row, 3)), m_enabled(OperatorFlagColumn(result, row, 4)), m_scopeFilter(AIUtf8Column(result, row, 5)),
      m_modelSlot(AIUtf8Column(result, row, 6)), m_minInterval(DBGetFieldUInt32(result, row, 7)),
      m_maxInterval(DBGetFieldUInt32(result, row, 8)), m_dailyTokenBudget(DBGetFieldUInt32(result, row, 9)),
      m_tokensUsed(DBGetFieldInt64(result, row, 10)), m_usageDay(DBGetFieldUInt32(result, row, 11)),
      m_personaPrompt(AIUtf8Column(result, row, 12)), m_currentFocus(AIWideColumn(result, row, 13)), m_watchList(AIUtf8Column(result, row, 14)),
      m_memento(AIUtf8Column(result, row, 15)), m_observationRetentionDays(DBGetFieldUInt32(result, row, 16)),
      m_observationMaxRecords(DBGetFieldUInt32(result, row, 17)), m_instructions(AIUtf8Column(result, row, 18)),
      m_instructionsLocked(OperatorFlagColumn(result, row, 19)), m_lastExecutionTime(DBGetFieldInt64(result, row, 20)),
      m_nextExecutionTime(DBGetFieldInt64(result, row, 21)), m_iteration(DBGetFieldUInt32(result, row, 22)),
      m_created(DBGetFieldInt64(result, row, 23)), m_modified(DBGetFieldInt64(result, row, 24))
{
}

// Sorting by id gives the operators the same order on each load.
const wchar_t *const AI_OPERATOR_SELECT_QUERY =
    L"SELECT id,name,description,owner_user_id,enabled,scope_filter,model_slot,min_interval,max_interval,daily_token_budget,"
    L"tokens_used,usage_day,persona_prompt,current_focus,watch_list,memento,observation_retention_days,observation_max_records,"
    L"instructions,instructions_locked,last_execution_time,next_execution_time,iteration,created,modified "
    L"FROM ai_operator_instances ORDER BY id";

bool AIOperatorInstance::saveToDatabase() const
{
   // Held until the statement has run, because the static binds point straight into the members
   // and a change in between could leave them dangling. The mutex is recursive, so a method that
   // already holds it can save.
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   PooledConnection hdb;
   // Declared after the connection, so it is destroyed first and the statement is gone before the
   // connection's own cleanup runs.
   DBStatementOwner statement = DBPrepareMerge(hdb, L"ai_operator_instances", L"id", m_id, s_instanceColumns);
   // Stays false when the statement cannot be prepared, so the caller gets the same answer for a
   // failed prepare and a failed execution.
   bool success = false;
   if (statement != nullptr)
   {
      DBBind(statement.get(), 1, DB_SQLTYPE_VARCHAR, m_name.c_str(), DB_BIND_STATIC);
      DBBind(statement.get(), 2, DB_SQLTYPE_VARCHAR, m_description.c_str(), DB_BIND_STATIC);
      DBBind(statement.get(), 3, DB_SQLTYPE_INTEGER, m_ownerUserId);
      DBBind(statement.get(), 4, DB_SQLTYPE_VARCHAR, m_enabled ? L"1" : L"0", DB_BIND_STATIC);
      BindAIText(statement.get(), 5, m_scopeFilter);
      DBBind(statement.get(), 6, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, const_cast<char *>(m_modelSlot.c_str()), DB_BIND_STATIC);
      DBBind(statement.get(), 7, DB_SQLTYPE_INTEGER, m_minInterval);
      DBBind(statement.get(), 8, DB_SQLTYPE_INTEGER, m_maxInterval);
      DBBind(statement.get(), 9, DB_SQLTYPE_INTEGER, m_dailyTokenBudget);
      DBBind(statement.get(), 10, DB_SQLTYPE_BIGINT, m_tokensUsed);
      DBBind(statement.get(), 11, DB_SQLTYPE_INTEGER, m_usageDay);
      BindAIText(statement.get(), 12, m_personaPrompt);
      DBBind(statement.get(), 13, DB_SQLTYPE_VARCHAR, m_currentFocus.c_str(), DB_BIND_STATIC);
      BindAIText(statement.get(), 14, m_watchList);
      BindAIText(statement.get(), 15, m_memento);
      DBBind(statement.get(), 16, DB_SQLTYPE_INTEGER, m_observationRetentionDays);
      DBBind(statement.get(), 17, DB_SQLTYPE_INTEGER, m_observationMaxRecords);
      BindAIText(statement.get(), 18, m_instructions);
      DBBind(statement.get(), 19, DB_SQLTYPE_VARCHAR, m_instructionsLocked ? L"1" : L"0", DB_BIND_STATIC);
      DBBind(statement.get(), 20, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_lastExecutionTime));
      DBBind(statement.get(), 21, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_nextExecutionTime));
      DBBind(statement.get(), 22, DB_SQLTYPE_INTEGER, m_iteration);
      DBBind(statement.get(), 23, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_created));
      DBBind(statement.get(), 24, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_modified));
      // The key takes the position after the 24 listed columns. Adding a column moves it to 26.
      DBBind(statement.get(), 25, DB_SQLTYPE_INTEGER, m_id);
      success = DBExecute(statement.get());
   }
   return success;
}

void DeleteAIOperatorRows(uint32_t instanceId)
{
   // A new table with rows per operator needs its own query here, or its rows stay behind when the
   // operator is removed. The first query matches on id, the others on instance_id.
   static const wchar_t *const queries[] = {
       L"DELETE FROM ai_operator_instances WHERE id=?", L"DELETE FROM ai_operator_observations WHERE instance_id=?",
       L"DELETE FROM ai_operator_checks WHERE instance_id=?", L"DELETE FROM ai_operator_instr_history WHERE instance_id=?"};
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // The statements run one by one, and a failing one does not keep the rest from running.
   for (const wchar_t *query : queries)
      ExecuteForOperator(hdb, query, instanceId);
   DBConnectionPoolReleaseConnection(hdb);
}

void LoadAIInstructionRecordCounter()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // New records are numbered above everything stored: with a largest id of 40 and a gap of 0, the
   // next record gets 41.
   s_lastHistoryRecordId = LargestOperatorRecordId(hdb, L"SELECT max(record_id) FROM ai_operator_instr_history") + HAGetRecordIdGap();
   DBConnectionPoolReleaseConnection(hdb);
}

// Stores the text that was replaced, not the new one, then trims the operator's history to depth
// entries. A depth of 0 keeps the whole history.
void RecordAIInstructionChange(uint32_t instanceId, uint32_t iteration, time_t now, const std::string &previousText, size_t depth)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   int64_t recordId = ++s_lastHistoryRecordId;
   DBExecuteBound(hdb, L"INSERT INTO ai_operator_instr_history (record_id,instance_id,iteration,change_timestamp,previous_text) VALUES (?,?,?,?,?)",
                  [&](db_statement_t *statement)
                  {
                     DBBind(statement, 1, DB_SQLTYPE_BIGINT, recordId);
                     DBBind(statement, 2, DB_SQLTYPE_INTEGER, instanceId);
                     DBBind(statement, 3, DB_SQLTYPE_INTEGER, iteration);
                     DBBind(statement, 4, DB_SQLTYPE_BIGINT, static_cast<int64_t>(now));
                     BindAIText(statement, 5, previousText);
                  });
   if (depth != 0)
   {
      // The list is read after the insert on the same connection, so the new record counts towards
      // the depth.
      std::vector<AIInstructionRecord> records = ReadAIInstructionHistory(hdb, instanceId);
      // Records come newest first, so index depth is the newest one to drop. With a depth of 20
      // and 21 records, records[20] is the oldest and only that one goes. The operator's id has to
      // be in the condition because other operators' records have lower ids too.
      if (records.size() > depth)
         DBExecuteBound(hdb, L"DELETE FROM ai_operator_instr_history WHERE instance_id=? AND record_id<=?",
                        [&](db_statement_t *statement)
                        {
                           DBBind(statement, 1, DB_SQLTYPE_INTEGER, instanceId);
                           DBBind(statement, 2, DB_SQLTYPE_BIGINT, records[depth].recordId);
                        });
   }
   DBConnectionPoolReleaseConnection(hdb);
}

// Returns the history newest first, an order the trimming in RecordAIInstructionChange depends on.
// A failed prepare or query gives an empty list, the same as an operator without history. The
// connection stays with the caller.
std::vector<AIInstructionRecord> ReadAIInstructionHistory(db_handle_t *hdb, uint32_t instanceId)
{
   std::vector<AIInstructionRecord> records;
   db_statement_t *statement = DBPrepare(
       hdb, L"SELECT record_id,iteration,change_timestamp,previous_text FROM ai_operator_instr_history WHERE instance_id=? ORDER BY record_id DESC");
   if (statement == nullptr)
      return records;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, instanceId);
   db_result_t *result = DBSelectPrepared(statement);
   if (result != nullptr)
   {
      int count = DBGetNumRows(result);
      for (int row = 0; row < count; row++)
         records.push_back(AIInstructionRecord{DBGetFieldInt64(result, row, 0), DBGetFieldUInt32(result, row, 1),
                                               static_cast<time_t>(DBGetFieldInt64(result, row, 2)), AIUtf8Column(result, row, 3)});
      DBFreeResult(result);
   }
   DBFreeStatement(statement);
   return records;
}
