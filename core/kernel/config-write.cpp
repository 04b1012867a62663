// Writing configuration variables: one upsert statement where the database has one, else a check
// for the row and an update or insert, then the change dispatcher; a deleted variable also leaves
// the cache.
#include "config-internal.h"
#include "ovcore-kernel-configvars.h"
#include "setting-write-connection.h"

#include <ovsrvflags.h>

#include <algorithm>
#include <cwchar>

// 1 when the row exists, 0 when it does not, -1 when the check failed.
static int CheckVariableExists(db_handle_t *hdb, const wchar_t *table, const wchar_t *name)
{
   String query = String::format(L"SELECT var_name FROM %ls WHERE var_name=?", table);
   db_statement_t *stmt = DBPrepare(hdb, query);
   if (stmt == nullptr)
      return -1;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(stmt);
   int exists = -1;
   if (result != nullptr)
   {
      exists = (DBGetNumRows(result) > 0) ? 1 : 0;
      DBFreeResult(result);
   }
   DBFreeStatement(stmt);
   return exists;
}

static const wchar_t *SingleStatementUpsert()
{
   switch (g_dbSyntax)
   {
   case DB_SYNTAX_MYSQL:
      return L"INSERT INTO config (var_name,var_value,is_visible,need_server_restart) VALUES (?,?,?,?) "
             L"ON DUPLICATE KEY UPDATE var_value=VALUES(var_value)";
   case DB_SYNTAX_PGSQL:
   case DB_SYNTAX_TSDB:
      if (!IsServerFlagSet(AF_DB_SUPPORTS_MERGE))
         return nullptr;
      return L"INSERT INTO config (var_name,var_value,is_visible,need_server_restart) VALUES (?,?,?,?) "
             L"ON CONFLICT (var_name) DO UPDATE SET var_value=excluded.var_value";
   case DB_SYNTAX_ORACLE:
      return L"MERGE INTO config t USING (SELECT ? AS var_name,? AS var_value,? AS is_visible,? AS need_server_restart FROM dual) d "
             L"ON (t.var_name=d.var_name) WHEN MATCHED THEN UPDATE SET t.var_value=d.var_value WHEN NOT MATCHED THEN "
             L"INSERT (var_name,var_value,is_visible,need_server_restart) VALUES "
             L"(d.var_name,d.var_value,d.is_visible,d.need_server_restart)";
   default:
      return nullptr;
   }
}

static bool ExecuteInsertOrUpsert(db_handle_t *hdb, const wchar_t *query, const wchar_t *name, const wchar_t *value, bool visible,
                                  bool needRestart)
{
   db_statement_t *stmt = DBPrepare(hdb, query);
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   DBBind(stmt, 2, DB_SQLTYPE_TEXT, value, DB_BIND_STATIC);
   DBBind(stmt, 3, DB_SQLTYPE_INTEGER, static_cast<int32_t>(visible ? 1 : 0));
   DBBind(stmt, 4, DB_SQLTYPE_INTEGER, static_cast<int32_t>(needRestart ? 1 : 0));
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

static bool WriteVariable(db_handle_t *hdb, const wchar_t *name, const wchar_t *value, bool create, bool visible, bool needRestart)
{
   if (create)
   {
      const wchar_t *upsert = SingleStatementUpsert();
      if (upsert != nullptr)
         return ExecuteInsertOrUpsert(hdb, upsert, name, value, visible, needRestart);
   }
   int exists = CheckVariableExists(hdb, L"config", name);
   if (exists == 1)
      return ExecuteValueNameStatement(hdb, L"UPDATE config SET var_value=? WHERE var_name=?", name, value);
   if (exists == 0 && create)
      return ExecuteInsertOrUpsert(hdb, L"INSERT INTO config (var_name,var_value,is_visible,need_server_restart) VALUES (?,?,?,?)", name,
                                   value, visible, needRestart);
   return false;
}

bool ConfigWriteStr(db_handle_t *hdb, const wchar_t *name, const wchar_t *value, bool create, bool visible, bool needRestart)
{
   if (wcslen(name) >= MAX_CONFIG_WRITE_NAME)
      return false;
   if (value == nullptr)
      value = L"";
   bool success;
   if (hdb != nullptr)
   {
      success = WriteVariable(hdb, name, value, create, visible, needRestart);
   }
   else
   {
      SettingWriteConnection db;
      success = (db.get() != nullptr) && WriteVariable(db.get(), name, value, create, visible, needRestart);
   }
   if (success)
      OnConfigVariableChange(false, name, value);
   return success;
}

bool ConfigWriteStr(const wchar_t *name, const wchar_t *value, bool create, bool visible, bool needRestart)
{
   return ConfigWriteStr(nullptr, name, value, create, visible, needRestart);
}

bool ConfigWriteInt(db_handle_t *hdb, const wchar_t *name, int32_t value, bool create, bool visible, bool needRestart)
{
   return ConfigWriteStr(hdb, name, String::toString(value), create, visible, needRestart);
}

bool ConfigWriteInt(const wchar_t *name, int32_t value, bool create, bool visible, bool needRestart)
{
   return ConfigWriteInt(nullptr, name, value, create, visible, needRestart);
}

bool ConfigWriteUInt32(const wchar_t *name, uint32_t value, bool create, bool visible, bool needRestart)
{
   return ConfigWriteStr(name, String::toString(value), create, visible, needRestart);
}

bool ConfigWriteInt64(const wchar_t *name, int64_t value, bool create, bool visible, bool needRestart)
{
   return ConfigWriteStr(name, String::toString(value), create, visible, needRestart);
}

bool ConfigWriteUInt64(const wchar_t *name, uint64_t value, bool create, bool visible, bool needRestart)
{
   return ConfigWriteStr(name, String::toString(value), create, visible, needRestart);
}

bool ConfigWriteByteArray(const wchar_t *name, const int32_t *array, size_t count, bool create, bool visible, bool needRestart)
{
   wchar_t text[256] = L"";
   size_t elements = std::min(count, static_cast<size_t>(127));
   for (size_t i = 0; i < elements; i++)
   {
      int32_t clamped = std::clamp(array[i], -127, 127);
      swprintf(&text[i * 2], 3, L"%02X", static_cast<unsigned int>(clamped & 0xFF));
   }
   return ConfigWriteStr(name, text, create, visible, needRestart);
}

bool ConfigDelete(const wchar_t *name)
{
   bool success = false;
   {
      SettingWriteConnection db;
      if (db.get() == nullptr)
         return false;
      db_statement_t *stmt = DBPrepare(db.get(), L"DELETE FROM config WHERE var_name=?");
      if (stmt != nullptr)
      {
         DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
         success = DBExecute(stmt);
         DBFreeStatement(stmt);
      }
   }
   if (success)
      ConfigCache().remove(name);
   return success;
}
