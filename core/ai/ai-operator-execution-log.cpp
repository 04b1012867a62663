// The AI operators' execution log: one row for every iteration (completed,
// failed or skipped) and for every standing check that fired or failed,
// numbered from a counter that starts above the table's largest record.
#include "ai-operator-instance.h"
#include "ai-record-ids.h"
#include "ovcore-kernel-ha.h"

#include <ovdb.h>

#include <atomic>

namespace
{
std::atomic<int64_t> s_lastExecutionLogRecordId{0};
AICounterLoader s_counterLoader;

void LoadCounter()
{
   s_lastExecutionLogRecordId = ReadLargestAIRecordId(L"SELECT max(record_id) FROM ai_operator_execution_log") + HAGetRecordIdGap();
}

void WriteExecutionLogRecord(uint32_t instanceId, const std::wstring &instanceName, wchar_t status, uint32_t iteration,
                             uint32_t durationMs, int64_t inputTokens, int64_t outputTokens, const wchar_t *explanation, int64_t now)
{
   // Check runs may log before the operators' start-up has read the table.
   s_counterLoader.ensure(LoadCounter);
   int64_t recordId = ++s_lastExecutionLogRecordId;
   std::wstring name = instanceName.substr(0, AI_OPERATOR_MAX_NAME_LENGTH);
   wchar_t statusText[2] = {status, 0};
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // The timestamp is an integer column on every dialect, as the
   // housekeeper reads it.
   DBExecuteBound(hdb,
                  L"INSERT INTO ai_operator_execution_log (record_id,execution_timestamp,instance_id,instance_name,status,iteration,"
                  L"duration_ms,input_tokens,output_tokens,explanation) VALUES (?,?,?,?,?,?,?,?,?,?)",
                  [&](db_statement_t *statement)
                  {
                     DBBind(statement, 1, DB_SQLTYPE_BIGINT, recordId);
                     DBBind(statement, 2, DB_SQLTYPE_BIGINT, now);
                     DBBind(statement, 3, DB_SQLTYPE_INTEGER, instanceId);
                     DBBind(statement, 4, DB_SQLTYPE_VARCHAR, name.c_str(), DB_BIND_STATIC);
                     DBBind(statement, 5, DB_SQLTYPE_VARCHAR, statusText, DB_BIND_STATIC);
                     DBBind(statement, 6, DB_SQLTYPE_INTEGER, iteration);
                     DBBind(statement, 7, DB_SQLTYPE_INTEGER, durationMs);
                     DBBind(statement, 8, DB_SQLTYPE_BIGINT, inputTokens);
                     DBBind(statement, 9, DB_SQLTYPE_BIGINT, outputTokens);
                     DBBind(statement, 10, DB_SQLTYPE_TEXT, (explanation != nullptr) ? explanation : L"", DB_BIND_STATIC);
                  });
   DBConnectionPoolReleaseConnection(hdb);
}
} // namespace

void LoadAIOperatorExecutionLogCounter()
{
   s_counterLoader.reload(LoadCounter);
}

void AIOperatorInstance::logExecution(wchar_t status, uint32_t durationMs, int64_t inputTokens, int64_t outputTokens,
                                      const wchar_t *explanation)
{
   std::wstring name;
   uint32_t iteration;
   {
      std::lock_guard<std::recursive_mutex> lock(m_lock);
      name = m_name;
      iteration = m_iteration;
   }
   WriteExecutionLogRecord(m_id, name, status, iteration, durationMs, inputTokens, outputTokens, explanation, AIOperatorClockNow());
}
