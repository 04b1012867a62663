// The AI operators' execution log: one record in ai_operator_execution_log
// per iteration and per firing or failing standing check, numbered from a
// counter that starts above the table's largest record id.
#include "ai-operator-instance.h"
#include "ovcore-kernel-ha.h"

#include <ovdb.h>

#include <atomic>

namespace
{
std::atomic<int64_t> s_lastRecordId{0};

std::wstring Cut(const std::wstring &text, size_t length)
{
   return text.substr(0, length);
}
} // namespace

void LoadAIOperatorExecutionLogCounter()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   int64_t largest = 0;
   db_result_t *result = DBSelect(hdb, L"SELECT max(record_id) FROM ai_operator_execution_log");
   if (result != nullptr)
   {
      if (DBGetNumRows(result) > 0)
         largest = DBGetFieldInt64(result, 0, 0);
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   s_lastRecordId = largest + HAGetRecordIdGap();
}

void WriteAIOperatorExecutionLog(uint32_t instanceId, const std::wstring &instanceName, wchar_t status, uint32_t iteration,
                                 uint32_t durationMs, int64_t inputTokens, int64_t outputTokens, const std::wstring &explanation)
{
   const wchar_t *query =
       (g_dbSyntax == DB_SYNTAX_TSDB)
           ? L"INSERT INTO ai_operator_execution_log (record_id,execution_timestamp,instance_id,instance_name,status,iteration,duration_ms,"
             L"input_tokens,output_tokens,explanation) VALUES (?,to_timestamp(?),?,?,?,?,?,?,?,?)"
           : L"INSERT INTO ai_operator_execution_log (record_id,execution_timestamp,instance_id,instance_name,status,iteration,duration_ms,"
             L"input_tokens,output_tokens,explanation) VALUES (?,?,?,?,?,?,?,?,?,?)";
   int64_t recordId = ++s_lastRecordId;
   std::wstring name = Cut(instanceName, AI_OPERATOR_MAX_NAME_LENGTH);
   const wchar_t statusText[2] = {status, 0};
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   DBExecuteBound(hdb, query,
                  [&](db_statement_t *statement)
                  {
                     DBBind(statement, 1, DB_SQLTYPE_BIGINT, recordId);
                     DBBind(statement, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(time(nullptr)));
                     DBBind(statement, 3, DB_SQLTYPE_INTEGER, instanceId);
                     DBBind(statement, 4, DB_SQLTYPE_VARCHAR, name.c_str(), DB_BIND_STATIC);
                     DBBind(statement, 5, DB_SQLTYPE_VARCHAR, statusText, DB_BIND_STATIC);
                     DBBind(statement, 6, DB_SQLTYPE_INTEGER, iteration);
                     DBBind(statement, 7, DB_SQLTYPE_INTEGER, durationMs);
                     DBBind(statement, 8, DB_SQLTYPE_BIGINT, inputTokens);
                     DBBind(statement, 9, DB_SQLTYPE_BIGINT, outputTokens);
                     DBBind(statement, 10, DB_SQLTYPE_TEXT, explanation.c_str(), DB_BIND_STATIC);
                  });
   DBConnectionPoolReleaseConnection(hdb);
}
