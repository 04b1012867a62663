// The largest record id of an assistant table, for its counter's start.
#include "ai-record-ids.h"

#include <ovdb.h>

int64_t ReadLargestAIRecordId(const wchar_t *query)
{
   int64_t largest = 0;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, query);
   if (result != nullptr)
   {
      if (DBGetNumRows(result) > 0)
         largest = DBGetFieldInt64(result, 0, 0);
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return largest;
}
