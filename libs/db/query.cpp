// Literal SQL statements and selects.
#include "dbinternal.h"
#include "table-catalogue.h"

// Runs SQL text that has no bound parameters, as a plain statement, a buffered select or an
// unbuffered one. Each variant converts the query to UTF-8 and passes RunStatement a lambda that
// makes the matching driver call, then turns the status into a bool or a result object. The
// versions without Ex pass no error buffer, so their callers learn only that a statement failed.
bool DBQueryEx(db_handle_t *hdb, const wchar_t *query, wchar_t *errorText)
{
   std::string sql = WideToUTF8(query);
   int status = RunStatement(hdb, query, false, errorText, false,
                             [&](char *error) { return hdb->driver->calls->query(hdb->connection, sql.c_str(), error); });
   // The catalogue hears of failed statements too, with the outcome as a flag; a handle may have
   // no catalogue.
   if (hdb->catalogue != nullptr)
      hdb->catalogue->noteStatement(hdb, query, status == DBDRV_SUCCESS);
   return status == DBDRV_SUCCESS;
}

bool DBQuery(db_handle_t *hdb, const wchar_t *query)
{
   return DBQueryEx(hdb, query, nullptr);
}

db_result_t *DBSelectEx(db_handle_t *hdb, const wchar_t *query, wchar_t *errorText)
{
   std::string sql = WideToUTF8(query);
   DBDRV_RESULT result = nullptr;
   int status = RunStatement(hdb, query, true, errorText, false,
                             [&](char *error) { return hdb->driver->calls->select(hdb->connection, sql.c_str(), &result, error); });
   // Null means the select failed; one that matches nothing still gives a result, with zero rows.
   // The caller frees it.
   return (status == DBDRV_SUCCESS) ? new db_result_t{hdb->driver->calls, result} : nullptr;
}

db_result_t *DBSelect(db_handle_t *hdb, const wchar_t *query)
{
   return DBSelectEx(hdb, query, nullptr);
}

db_unbuffered_result_t *DBSelectUnbufferedEx(db_handle_t *hdb, const wchar_t *query, wchar_t *errorText)
{
   std::string sql = WideToUTF8(query);
   DBDRV_UNBUFFERED_RESULT result = nullptr;
   int status =
       RunStatement(hdb, query, true, errorText, true,
                    [&](char *error) { return hdb->driver->calls->selectUnbuffered(hdb->connection, sql.c_str(), &result, error); });
   // This wrapper keeps the connection handle, not just the call table, so the handle must outlive
   // the result.
   return (status == DBDRV_SUCCESS) ? new db_unbuffered_result_t{hdb, result} : nullptr;
}

db_unbuffered_result_t *DBSelectUnbuffered(db_handle_t *hdb, const wchar_t *query)
{
   return DBSelectUnbufferedEx(hdb, query, nullptr);
}
