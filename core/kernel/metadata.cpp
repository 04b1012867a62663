// Variables of table metadata: cached at start-up for reads, read from the database where the
// stored value itself is needed, and written through the cache with an update or an insert.
#include "ovcore-kernel-metadata.h"
#include "pooled-connection.h"
#include "variable-cache.h"

#include <ovtext.h>

#include <cwchar>
#include <string>

static const size_t MAX_METADATA_READ_NAME = 128;
static const size_t MAX_METADATA_WRITE_NAME = 64;

static VariableCache &MetaDataCache()
{
   static VariableCache cache;
   return cache;
}

bool LoadMetaDataCache()
{
   return LoadVariableCache(MetaDataCache(), L"SELECT var_name,var_value FROM metadata");
}

static void CopyDefault(wchar_t *buffer, size_t size, const wchar_t *defaultValue)
{
   if (size > 0)
      wcslcpy(buffer, (defaultValue != nullptr) ? defaultValue : L"", size);
}

// 1 found, 0 no row, -1 the query failed.
static int SelectValue(db_handle_t *hdb, const wchar_t *name, std::wstring *value)
{
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT var_value FROM metadata WHERE var_name=?");
   if (stmt == nullptr)
      return -1;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   if (result == nullptr)
      return -1;
   int found = 0;
   if (DBGetNumRows(result) > 0)
   {
      *value = DBGetFieldAsString(result, 0, 0).cstr();
      found = 1;
   }
   DBFreeResult(result);
   return found;
}

bool MetaDataReadStrFromDatabase(const wchar_t *name, wchar_t *buffer, size_t size, const wchar_t *defaultValue)
{
   CopyDefault(buffer, size, defaultValue);
   if (wcslen(name) >= MAX_METADATA_READ_NAME)
      return false;
   PooledConnection db;
   std::wstring value;
   if (db.get() == nullptr || SelectValue(db.get(), name, &value) != 1)
      return false;
   wcslcpy(buffer, value.c_str(), size);
   MetaDataCache().store(name, value.c_str());
   return true;
}

bool MetaDataReadStr(const wchar_t *name, wchar_t *buffer, size_t size, const wchar_t *defaultValue)
{
   CopyDefault(buffer, size, defaultValue);
   if (wcslen(name) >= MAX_METADATA_READ_NAME)
      return false;
   VariableCache &cache = MetaDataCache();
   if (cache.lookup(name, buffer, size))
      return true;
   if (cache.isLoaded())
      return false;
   return MetaDataReadStrFromDatabase(name, buffer, size, defaultValue);
}

int32_t MetaDataReadInt32(const wchar_t *name, int32_t defaultValue)
{
   wchar_t value[256];
   if (!MetaDataReadStr(name, value, countof(value), L""))
      return defaultValue;
   if (value[0] == 0)
      return 0;
   wchar_t *end;
   long number = wcstol(value, &end, 0);
   return (*end == 0) ? static_cast<int32_t>(number) : defaultValue;
}

static bool ExecuteWrite(db_handle_t *hdb, const wchar_t *query, const wchar_t *first, const wchar_t *second)
{
   db_statement_t *stmt = DBPrepare(hdb, query);
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, first, DB_BIND_STATIC);
   DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, second, DB_BIND_STATIC);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

bool MetaDataWriteStr(const wchar_t *name, const wchar_t *value)
{
   if (wcslen(name) >= MAX_METADATA_WRITE_NAME)
      return false;
   if (value == nullptr)
      value = L"";
   MetaDataCache().store(name, value);

   PooledConnection db;
   if (db.get() == nullptr)
      return false;
   std::wstring existing;
   if (SelectValue(db.get(), name, &existing) == 1)
      return ExecuteWrite(db.get(), L"UPDATE metadata SET var_value=? WHERE var_name=?", value, name);
   return ExecuteWrite(db.get(), L"INSERT INTO metadata (var_name,var_value) VALUES (?,?)", name, value);
}

bool MetaDataWriteInt32(const wchar_t *name, int32_t value)
{
   return MetaDataWriteStr(name, String::toString(value));
}
