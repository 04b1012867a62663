// Literal SQL statements and selects.
#include "dbinternal.h"

bool DBQueryEx(db_handle_t *hdb, const wchar_t *query, wchar_t *errorText)
{
   std::string sql = WideToUTF8(query);
   char error[DBDRV_ERROR_TEXT_SIZE];
   error[0] = 0;
   LockGuardT<Mutex> lock(hdb->mutex);
   int64_t start = StatementStartTime();
   int status = hdb->driver->calls->query(hdb->connection, sql.c_str(), error);
   CompleteStatement(hdb, query, false, start, status, error);
   if (status != DBDRV_SUCCESS)
      SetErrorText(errorText, error);
   return status == DBDRV_SUCCESS;
}

bool DBQuery(db_handle_t *hdb, const wchar_t *query)
{
   return DBQueryEx(hdb, query, nullptr);
}

db_result_t *DBSelectEx(db_handle_t *hdb, const wchar_t *query, wchar_t *errorText)
{
   std::string sql = WideToUTF8(query);
   char error[DBDRV_ERROR_TEXT_SIZE];
   error[0] = 0;
   DBDRV_RESULT result = nullptr;
   LockGuardT<Mutex> lock(hdb->mutex);
   int64_t start = StatementStartTime();
   int status = hdb->driver->calls->select(hdb->connection, sql.c_str(), &result, error);
   CompleteStatement(hdb, query, true, start, status, error);
   if (status != DBDRV_SUCCESS)
   {
      SetErrorText(errorText, error);
      return nullptr;
   }
   return new db_result_t{hdb->driver->calls, result};
}

db_result_t *DBSelect(db_handle_t *hdb, const wchar_t *query)
{
   return DBSelectEx(hdb, query, nullptr);
}

db_unbuffered_result_t *DBSelectUnbufferedEx(db_handle_t *hdb, const wchar_t *query, wchar_t *errorText)
{
   std::string sql = WideToUTF8(query);
   char error[DBDRV_ERROR_TEXT_SIZE];
   error[0] = 0;
   DBDRV_UNBUFFERED_RESULT result = nullptr;
   hdb->mutex.lock();
   int64_t start = StatementStartTime();
   int status = hdb->driver->calls->selectUnbuffered(hdb->connection, sql.c_str(), &result, error);
   CompleteStatement(hdb, query, true, start, status, error);
   if (status != DBDRV_SUCCESS)
   {
      hdb->mutex.unlock();
      SetErrorText(errorText, error);
      return nullptr;
   }
   return new db_unbuffered_result_t{hdb, result};
}

db_unbuffered_result_t *DBSelectUnbuffered(db_handle_t *hdb, const wchar_t *query)
{
   return DBSelectUnbufferedEx(hdb, query, nullptr);
}
