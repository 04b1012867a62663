// Long configuration values (table config_clob): read from the database every
// time, never cached for reading, but announced through the change dispatcher.
#include "config-internal.h"
#include "ovcore-kernel-configvars.h"
#include "pooled-connection.h"
#include "setting-write-connection.h"

#include <ovunicode.h>

#include <cwchar>

wchar_t *ConfigReadCLOB(const wchar_t *name, const wchar_t *defaultValue)
{
   std::wstring value;
   PooledConnection db;
   if (ReadConfigVariableFromDatabase(db.get(), L"config_clob", name, &value))
      return MemCopyStringW(value.c_str());
   return (defaultValue != nullptr) ? MemCopyStringW(defaultValue) : nullptr;
}

char *ConfigReadCLOBUTF8(const wchar_t *name, const char *defaultValue)
{
   std::wstring value;
   PooledConnection db;
   if (ReadConfigVariableFromDatabase(db.get(), L"config_clob", name, &value))
      return UTF8StringFromWideString(value.c_str());
   return (defaultValue != nullptr) ? MemCopyStringA(defaultValue) : nullptr;
}

static bool WriteCLOB(db_handle_t *hdb, const wchar_t *name, const wchar_t *value, bool create)
{
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT var_name FROM config_clob WHERE var_name=?");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   if (result == nullptr)
      return false;
   bool exists = DBGetNumRows(result) > 0;
   DBFreeResult(result);
   if (!exists && !create)
      return false;

   return ExecuteValueNameStatement(hdb, exists ? L"UPDATE config_clob SET var_value=? WHERE var_name=?"
                                                : L"INSERT INTO config_clob (var_value,var_name) VALUES (?,?)",
                                    name, value);
}

bool ConfigWriteCLOB(const wchar_t *name, const wchar_t *value, bool create)
{
   if (wcslen(name) >= MAX_CONFIG_WRITE_NAME)
      return false;
   if (value == nullptr)
      value = L"";
   bool success;
   {
      SettingWriteConnection db;
      success = (db.get() != nullptr) && WriteCLOB(db.get(), name, value, create);
   }
   if (success)
      OnConfigVariableChange(true, name, value);
   return success;
}
