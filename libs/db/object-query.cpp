// Statements on one object's rows: a cached prepared statement with the object's id bound as
// its one parameter, run or selected; and literal selects with the id written into the text.
#include "ovdb.h"

// Runs or selects with a query about one object, whose id is parameter 1 of a statement from
// DBPrepareCached or is written into the text. The ExecuteQueryOnObject overloads differ only in
// the SQL type they bind, and share this helper for preparing, executing and freeing. A failed
// prepare gives false, or null from the select, just as a failed run does.
template <typename B> static bool ExecuteBound(db_handle_t *hdb, const wchar_t *query, B bind)
{
   db_statement_t *statement = DBPrepareCached(hdb, query);
   if (statement == nullptr)
      return false;
   bind(statement);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success;
}

bool ExecuteQueryOnObject(db_handle_t *hdb, uint32_t objectId, const wchar_t *query)
{
   return ExecuteBound(hdb, query, [objectId](db_statement_t *s) { DBBind(s, 1, DB_SQLTYPE_INTEGER, objectId); });
}

// The signed overload keeps negative ids negative instead of turning them into large unsigned
// numbers.
bool ExecuteQueryOnObject(db_handle_t *hdb, int32_t objectId, const wchar_t *query)
{
   return ExecuteBound(hdb, query, [objectId](db_statement_t *s) { DBBind(s, 1, DB_SQLTYPE_INTEGER, objectId); });
}

bool ExecuteQueryOnObject(db_handle_t *hdb, uint64_t objectId, const wchar_t *query)
{
   return ExecuteBound(hdb, query, [objectId](db_statement_t *s) { DBBind(s, 1, DB_SQLTYPE_BIGINT, objectId); });
}

bool ExecuteQueryOnObject(db_handle_t *hdb, const wchar_t *objectId, const wchar_t *query)
{
   return ExecuteBound(hdb, query, [objectId](db_statement_t *s) { DBBind(s, 1, DB_SQLTYPE_VARCHAR, objectId, DB_BIND_STATIC); });
}

db_result_t *SelectOnObject(db_handle_t *hdb, uint32_t objectId, const wchar_t *query)
{
   db_statement_t *statement = DBPrepareCached(hdb, query);
   if (statement == nullptr)
      return nullptr;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, objectId);
   // The result is used after its statement is freed, and the caller must free it.
   db_result_t *result = DBSelectPrepared(statement);
   DBFreeStatement(statement);
   return result;
}

db_result_t *ExecuteSelectOnObject(db_handle_t *hdb, uint32_t objectId, const wchar_t *query)
{
   StringBuffer text(query);
   // With id 42, a condition written as id={id} becomes id=42. The query needs this marker, not a
   // question mark, since nothing is bound here.
   text.replace(L"{id}", String::format(L"%u", objectId).cstr());
   return DBSelect(hdb, text.cstr());
}
