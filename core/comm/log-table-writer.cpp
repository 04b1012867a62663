// The helpers of the receivers' log table writers that are not per record type: the next
// free id of a table, the records per transaction, COPY text.
#include "log-table-writer.h"

uint64_t NextFreeStoredLogId(const wchar_t *table, const wchar_t *idColumn)
{
   StringBuffer query(L"SELECT max(");
   query.append(idColumn).append(L") FROM ").append(table);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, query.cstr());
   uint64_t next = 0;
   if (result != nullptr)
   {
      if ((DBGetNumRows(result) > 0) && !DBIsNull(result, 0, 0))
         next = DBGetFieldUInt64(result, 0, 0) + 1;
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return next;
}

int LogRecordsPerTransaction(int recordsPerStatement, int recordsPerTransaction)
{
   int s = std::max(recordsPerStatement, 1);
   int t = std::max(recordsPerTransaction, 1);
   if (t < s)
      return s;
   return (t + s - 1) / s * s;
}

void AppendCopyText(std::string *row, const wchar_t *value, size_t maxLength)
{
   DBAppendCopyValue(row, value, maxLength);
   row->push_back('\t');
}
