// The cache of table config: its load at start-up, the reload that reports the variables changed
// since (warning of those that need a restart), and the one-row read and update statements that
// reading and writing variables share.
#include "config-internal.h"
#include "ovcore-kernel-configvars.h"
#include "pooled-connection.h"

#include <ovlog.h>

VariableCache &ConfigCache()
{
   static VariableCache cache;
   return cache;
}

bool ReadConfigVariableFromDatabase(db_handle_t *hdb, const wchar_t *table, const wchar_t *name, std::wstring *value)
{
   if (hdb == nullptr)
      return false;
   String query = String::format(L"SELECT var_value FROM %ls WHERE var_name=?", table);
   db_statement_t *stmt = DBPrepare(hdb, query);
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(stmt);
   bool found = false;
   if (result != nullptr)
   {
      if (DBGetNumRows(result) > 0)
      {
         *value = DBGetFieldAsString(result, 0, 0).cstr();
         found = true;
      }
      DBFreeResult(result);
   }
   DBFreeStatement(stmt);
   return found;
}

bool ExecuteValueNameStatement(db_handle_t *hdb, const wchar_t *sql, const wchar_t *name, const wchar_t *value)
{
   db_statement_t *stmt = DBPrepare(hdb, sql);
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_TEXT, value, DB_BIND_STATIC);
   DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

bool LoadConfigCache()
{
   return LoadVariableCache(ConfigCache(), L"SELECT var_name,var_value FROM config");
}

bool ReloadConfigCache(ConfigChangeMap *changes)
{
   PooledConnection db;
   if (db.get() == nullptr)
      return false;
   db_result_t *result = DBSelect(db.get(), L"SELECT var_name,var_value,need_server_restart FROM config");
   if (result == nullptr)
      return false;

   StringBuffer restartList;
   int changed = 0;
   ConfigCache().update(
       [&](std::unordered_map<std::wstring, std::wstring> &values)
       {
          int rows = DBGetNumRows(result);
          for (int i = 0; i < rows; i++)
          {
             std::wstring name = DBGetFieldAsString(result, i, 0).cstr();
             std::wstring value = DBGetFieldAsString(result, i, 1).cstr();
             auto it = values.find(name);
             if (it != values.end() && it->second == value)
                continue;
             (*changes)[name] = value;
             changed++;
             if (DBGetFieldInt32(result, i, 2) != 0)
             {
                if (!restartList.isEmpty())
                   restartList.append(L", ");
                restartList.append(name.c_str());
             }
             values[name] = value;
          }
       });
   DBFreeResult(result);

   ovlog_debug_tag(CONFIG_DEBUG_TAG, 2, L"Configuration cache reloaded (%d changed variables)", changed);
   if (!restartList.isEmpty())
      ovlog_write_tag(OVLOG_WARNING, CONFIG_DEBUG_TAG,
                      L"Configuration variables changed after server start require restart of this server process to take effect: %ls",
                      restartList.cstr());
   return true;
}

void ConfigApplyChanges(const ConfigChangeMap &changes)
{
   for (const auto &change : changes)
   {
      ovlog_debug_tag(CONFIG_DEBUG_TAG, 4, L"Applying changed configuration variable %ls = \"%ls\"", change.first.c_str(),
                      LoggedConfigValue(change.first.c_str(), change.second.c_str()));
      OnConfigVariableChange(false, change.first.c_str(), change.second.c_str());
   }
}

void EnumerateConfigCache(void (*callback)(const wchar_t *name, const wchar_t *value, void *context), void *context)
{
   ConfigCache().forEach([&](const std::wstring &name, const std::wstring &value) { callback(name.c_str(), value.c_str(), context); });
}
