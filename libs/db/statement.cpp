// Prepared statements: binding keeps values as the caller gave them (or a
// copy, or the heap value it hands over); execution converts them into the
// driver's parameter form in buffers kept from one execution to the next.
#include "dbinternal.h"
#include "sql-placeholders.h"
#include <ovlog.h>
#include <ovunicode.h>

db_statement_t *DBPrepareEx(db_handle_t *hdb, const wchar_t *query, bool reuse, wchar_t *errorText)
{
   std::string sql = WideToUTF8(query);
   int paramCount = ScanPlaceholders(sql.c_str(), [](size_t) {});
   char error[DBDRV_ERROR_TEXT_SIZE] = "";
   DBDRV_STATEMENT driverStatement = nullptr;
   LockGuardT<Mutex> lock(hdb->mutex);
   int64_t start = MonotonicMilliseconds();
   int status = hdb->driver->calls->prepare(hdb->connection, sql.c_str(), paramCount, reuse, &driverStatement, error);
   if (status != DBDRV_SUCCESS)
   {
      // A statement that cannot be prepared counts as a failed query.
      CompleteStatement(hdb, query, false, start, status, error);
      SetErrorText(errorText, error);
      return nullptr;
   }
   auto stmt = new db_statement_t();
   stmt->connection = hdb;
   stmt->statement = driverStatement;
   stmt->source = MemCopyStringW(query);
   stmt->values.resize(paramCount);
   stmt->params.resize(paramCount);
   stmt->texts.resize(paramCount);
   return stmt;
}

db_statement_t *DBPrepare(db_handle_t *hdb, const wchar_t *query, bool reuse)
{
   return DBPrepareEx(hdb, query, reuse, nullptr);
}

static void ReleaseValue(BoundValue &value)
{
   if (value.owned)
      MemFree(const_cast<void *>(value.pointer));
   value = BoundValue();
}

void DBFreeStatement(db_statement_t *stmt)
{
   if (stmt == nullptr)
      return;
   {
      LockGuardT<Mutex> lock(stmt->connection->mutex);
      stmt->connection->driver->calls->freeStatement(stmt->connection->connection, stmt->statement);
   }
   for (BoundValue &value : stmt->values)
      ReleaseValue(value);
   MemFree(stmt->source);
   delete stmt;
}

const wchar_t *DBGetStatementSource(db_statement_t *stmt)
{
   return stmt->source;
}

static BoundValue *Slot(db_statement_t *stmt, int pos)
{
   if (pos < 1 || static_cast<size_t>(pos) > stmt->values.size())
   {
      ovlog_debug_tag(L"db", 3, L"Parameter %d out of range in \"%ls\"", pos, stmt->source);
      return nullptr;
   }
   BoundValue *slot = &stmt->values[pos - 1];
   ReleaseValue(*slot);
   return slot;
}

static const void *TakeValue(const void *value, size_t bytes, int bufferMode, bool *owned)
{
   *owned = (bufferMode != DB_BIND_STATIC) && (value != nullptr);
   if (bufferMode == DB_BIND_TRANSIENT && value != nullptr)
      return MemCopyBlock(value, bytes);
   return value;
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, int cType, void *buffer, int bufferMode)
{
   BoundValue *slot = Slot(stmt, pos);
   if (slot == nullptr)
   {
      if (bufferMode == DB_BIND_DYNAMIC)
         MemFree(buffer);
      return;
   }
   slot->sqlType = sqlType;
   slot->cType = cType;
   switch (cType)
   {
      case DB_CTYPE_STRING:
         slot->pointer = TakeValue(buffer, (buffer != nullptr) ? (wcslen(static_cast<wchar_t *>(buffer)) + 1) * sizeof(wchar_t) : 0,
                                   bufferMode, &slot->owned);
         return;
      case DB_CTYPE_UTF8_STRING:
         slot->pointer = TakeValue(buffer, (buffer != nullptr) ? strlen(static_cast<char *>(buffer)) + 1 : 0, bufferMode, &slot->owned);
         return;
      case DB_CTYPE_INT32:
         slot->intValue = *static_cast<int32_t *>(buffer);
         break;
      case DB_CTYPE_UINT32:
         slot->intValue = *static_cast<uint32_t *>(buffer);
         break;
      case DB_CTYPE_INT64:
         slot->intValue = *static_cast<int64_t *>(buffer);
         break;
      case DB_CTYPE_UINT64:
         slot->intValue = static_cast<int64_t>(*static_cast<uint64_t *>(buffer));
         break;
      case DB_CTYPE_DOUBLE:
         slot->doubleValue = *static_cast<double *>(buffer);
         break;
      default:
         ovlog_debug_tag(L"db", 3, L"Unknown C type %d for parameter %d in \"%ls\"", cType, pos, stmt->source);
         slot->cType = -1;
         break;
   }
   // Numbers are copied above, so a heap number handed over is done with.
   if (bufferMode == DB_BIND_DYNAMIC)
      MemFree(buffer);
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, const wchar_t *value, int bufferMode)
{
   DBBind(stmt, pos, sqlType, DB_CTYPE_STRING, const_cast<wchar_t *>(value), bufferMode);
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, const wchar_t *value, int bufferMode, size_t maxLen)
{
   DBBind(stmt, pos, sqlType, DB_CTYPE_STRING, const_cast<wchar_t *>(value), bufferMode);
   if (pos >= 1 && static_cast<size_t>(pos) <= stmt->values.size())
      stmt->values[pos - 1].length = maxLen;
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, int32_t value)
{
   DBBind(stmt, pos, sqlType, DB_CTYPE_INT32, &value, DB_BIND_STATIC);
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, uint32_t value)
{
   DBBind(stmt, pos, sqlType, DB_CTYPE_UINT32, &value, DB_BIND_STATIC);
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, int64_t value)
{
   DBBind(stmt, pos, sqlType, DB_CTYPE_INT64, &value, DB_BIND_STATIC);
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, uint64_t value)
{
   DBBind(stmt, pos, sqlType, DB_CTYPE_UINT64, &value, DB_BIND_STATIC);
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, double value)
{
   DBBind(stmt, pos, sqlType, DB_CTYPE_DOUBLE, &value, DB_BIND_STATIC);
}

void DBBind(db_statement_t *stmt, int pos, int sqlType, const void *data, size_t size, int bufferMode)
{
   BoundValue *slot = Slot(stmt, pos);
   if (slot == nullptr)
   {
      if (bufferMode == DB_BIND_DYNAMIC)
         MemFree(const_cast<void *>(data));
      return;
   }
   slot->sqlType = sqlType;
   slot->cType = DB_CTYPE_UTF8_STRING;
   slot->binary = true;
   slot->length = size;
   slot->pointer = TakeValue(data, size, bufferMode, &slot->owned);
}

static void SetText(DBDRV_PARAM &param, std::string &storage, const wchar_t *text, size_t maxLength)
{
   size_t length = wcslen(text);
   if (maxLength > 0 && length > maxLength)
      length = maxLength;
   storage.resize(wchar_utf8_len(text, static_cast<ssize_t>(length)));
   wchar_to_utf8(text, static_cast<ssize_t>(length), storage.data(), storage.size() + 1);
   param.type = DBDRV_PARAM_TEXT;
   param.data = storage.data();
   param.length = storage.size();
}

static void ConvertParameter(const BoundValue &value, DBDRV_PARAM &param, std::string &storage)
{
   switch (value.cType)
   {
      case DB_CTYPE_STRING:
         if (value.pointer == nullptr)
            param.type = DBDRV_PARAM_NULL;
         else
            SetText(param, storage, static_cast<const wchar_t *>(value.pointer), value.length);
         break;
      case DB_CTYPE_UTF8_STRING:
         if (value.pointer == nullptr)
         {
            param.type = DBDRV_PARAM_NULL;
            break;
         }
         param.type = value.binary ? DBDRV_PARAM_BINARY : DBDRV_PARAM_TEXT;
         param.data = static_cast<const char *>(value.pointer);
         param.length = value.binary ? value.length : strlen(param.data);
         break;
      case DB_CTYPE_INT32:
      case DB_CTYPE_UINT32:
      case DB_CTYPE_INT64:
      case DB_CTYPE_UINT64:
         param.type = DBDRV_PARAM_INT64;
         param.intValue = value.intValue;
         break;
      case DB_CTYPE_DOUBLE:
         param.type = DBDRV_PARAM_DOUBLE;
         param.doubleValue = value.doubleValue;
         break;
      default:
         param.type = DBDRV_PARAM_NULL;
         break;
   }
}

static void ConvertParameters(db_statement_t *stmt)
{
   for (size_t i = 0; i < stmt->values.size(); i++)
      ConvertParameter(stmt->values[i], stmt->params[i], stmt->texts[i]);
}

bool DBExecuteEx(db_statement_t *stmt, wchar_t *errorText)
{
   db_handle_t *hdb = stmt->connection;
   char error[DBDRV_ERROR_TEXT_SIZE] = "";
   LockGuardT<Mutex> lock(hdb->mutex);
   ConvertParameters(stmt);
   int64_t start = MonotonicMilliseconds();
   int status = hdb->driver->calls->execute(hdb->connection, stmt->statement, stmt->params.data(), static_cast<int>(stmt->params.size()), error);
   CompleteStatement(hdb, stmt->source, false, start, status, error);
   if (status != DBDRV_SUCCESS)
      SetErrorText(errorText, error);
   return status == DBDRV_SUCCESS;
}

bool DBExecute(db_statement_t *stmt)
{
   return DBExecuteEx(stmt, nullptr);
}

db_result_t *DBSelectPreparedEx(db_statement_t *stmt, wchar_t *errorText)
{
   db_handle_t *hdb = stmt->connection;
   char error[DBDRV_ERROR_TEXT_SIZE] = "";
   DBDRV_RESULT result = nullptr;
   LockGuardT<Mutex> lock(hdb->mutex);
   ConvertParameters(stmt);
   int64_t start = MonotonicMilliseconds();
   int status = hdb->driver->calls->selectPrepared(hdb->connection, stmt->statement, stmt->params.data(),
                                                   static_cast<int>(stmt->params.size()), &result, error);
   CompleteStatement(hdb, stmt->source, true, start, status, error);
   if (status != DBDRV_SUCCESS)
   {
      SetErrorText(errorText, error);
      return nullptr;
   }
   return new db_result_t{hdb->driver->calls, result};
}

db_result_t *DBSelectPrepared(db_statement_t *stmt)
{
   return DBSelectPreparedEx(stmt, nullptr);
}

db_unbuffered_result_t *DBSelectPreparedUnbuffered(db_statement_t *stmt)
{
   db_handle_t *hdb = stmt->connection;
   char error[DBDRV_ERROR_TEXT_SIZE] = "";
   DBDRV_UNBUFFERED_RESULT result = nullptr;
   hdb->mutex.lock();
   ConvertParameters(stmt);
   int64_t start = MonotonicMilliseconds();
   int status = hdb->driver->calls->selectPreparedUnbuffered(hdb->connection, stmt->statement, stmt->params.data(),
                                                             static_cast<int>(stmt->params.size()), &result, error);
   CompleteStatement(hdb, stmt->source, true, start, status, error);
   if (status != DBDRV_SUCCESS)
   {
      hdb->mutex.unlock();
      return nullptr;
   }
   return new db_unbuffered_result_t{hdb, result};
}
