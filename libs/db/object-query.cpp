// Statements on one object's rows: a cached prepared statement with the object's id bound as
// its one parameter, run or selected.
#include "ovdb.h"

bool ExecuteQueryOnObject(db_handle_t *hdb, uint32_t objectId, const wchar_t *query)
{
   db_statement_t *statement = DBPrepareCached(hdb, query);
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, objectId);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success;
}

db_result_t *SelectOnObject(db_handle_t *hdb, uint32_t objectId, const wchar_t *query)
{
   db_statement_t *statement = DBPrepareCached(hdb, query);
   if (statement == nullptr)
      return nullptr;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, objectId);
   db_result_t *result = DBSelectPrepared(statement);
   DBFreeStatement(statement);
   return result;
}
