// Server configuration variables in the config table. Names and values are
// bound as parameters: a name never becomes SQL text.
#include "dbmgr-internal.h"
#include <ovstrmap.h>

// Reads, lists and creates rows of the config table. Creation goes through CreateConfigVariable,
// which looks the name up first and then either keeps the row, updates its value or inserts a new
// one. The insert text and its bindings depend on the schema version of the connected database,
// because a database in the middle of an upgrade may lack the later columns. The two
// CreateConfigParam overloads differ in which inserter they pass along, and so in how many columns
// they fill.
bool DBMgrConfigReadStr(const wchar_t *name, wchar_t *buffer, size_t size, const wchar_t *defaultValue)
{
   return ReadConfigVariable(name, buffer, size, defaultValue);
}

// The default is returned only when the read reports failure; text that was read but is not a
// number gives 0. Base 0 lets the prefix choose the radix, so "0x10" gives 16 and "010" gives 8.
int32_t DBMgrConfigReadInt32(const wchar_t *name, int32_t defaultValue)
{
   wchar_t text[64];
   if (!DBMgrConfigReadStr(name, text, countof(text), L""))
      return defaultValue;
   return static_cast<int32_t>(wcstol(text, nullptr, 0));
}

uint32_t DBMgrConfigReadUInt32(const wchar_t *name, uint32_t defaultValue)
{
   wchar_t text[64];
   if (!DBMgrConfigReadStr(name, text, countof(text), L""))
      return defaultValue;
   return static_cast<uint32_t>(wcstoul(text, nullptr, 0));
}

// The pattern follows LIKE rules, so an underscore in it matches any single character as well as
// itself. No match gives an empty map, while null means that the query failed. The caller owns the
// returned map.
StringMap *DBMgrGetConfigurationVariables(const wchar_t *pattern)
{
   db_statement_t *statement = SQLPrepare(L"SELECT var_name,var_value FROM config WHERE var_name LIKE ? ORDER BY var_name");
   if (statement == nullptr)
      return nullptr;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, pattern, DB_BIND_STATIC);
   db_result_t *result = SQLSelectPrepared(statement);
   DBFreeStatement(statement);
   if (result == nullptr)
      return nullptr;

   auto variables = new StringMap();
   int rows = DBGetNumRows(result);
   for (int i = 0; i < rows; i++)
      variables->set(DBGetFieldAsString(result, i, 0), DBGetFieldAsString(result, i, 1));
   DBFreeResult(result);
   return variables;
}

// The return value tells whether the lookup worked, and the row's presence goes to the output
// argument, which is left unset on failure. Callers must test the return value first.
static bool IsConfigVariableExist(const wchar_t *name, bool *exists)
{
   db_statement_t *statement = DBPrepare(g_dbHandle, L"SELECT var_value FROM config WHERE var_name=?");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC, 63);
   db_result_t *result = DBSelectPrepared(statement);
   DBFreeStatement(statement);
   if (result == nullptr)
      return false;
   *exists = DBGetNumRows(result) > 0;
   DBFreeResult(result);
   return true;
}

// Changes var_value alone: the stored default, flags and description stay as they were.
static bool UpdateConfigValue(const wchar_t *name, const wchar_t *value)
{
   db_statement_t *statement = SQLPrepare(L"UPDATE config SET var_value=? WHERE var_name=?");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, value, DB_BIND_STATIC, 2000);
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC, 63);
   bool success = SQLExecute(statement);
   DBFreeStatement(statement);
   return success;
}

// Columns the config table has at a schema version: default_value came with
// 0.454, units with 30.22.
static bool HasDefaultValueColumn(int32_t major, int32_t minor)
{
   return major > 0 || minor >= 454;
}

static bool HasUnitsColumn(int32_t major, int32_t minor)
{
   // 30.21 has no units column, while 30.22 and 31.0 do.
   return major > 30 || (major == 30 && minor >= 22);
}

// Holds borrowed pointers only, so the caller's strings must stay valid until the insert has run.
struct ConfigVariable
{
   const wchar_t *name;
   const wchar_t *value;
   const wchar_t *description;
   const wchar_t *units;
   char dataType;
   bool isVisible;
   bool needServerRestart;
   bool isPublic;
};

// Three forms are enough, since a version with units also has default_value. The column order must
// match the order of the bindings in InsertFullConfigVariable.
static const wchar_t *FullInsert(int32_t major, int32_t minor)
{
   if (HasUnitsColumn(major, minor))
      return L"INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description,units) "
             L"VALUES (?,?,?,?,?,?,?,?,?)";
   if (HasDefaultValueColumn(major, minor))
      return L"INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart,is_public,data_type,description) "
             L"VALUES (?,?,?,?,?,?,?,?)";
   return L"INSERT INTO config (var_name,var_value,is_visible,need_server_restart,is_public,data_type,description) VALUES (?,?,?,?,?,?,?)";
}

static bool InsertFullConfigVariable(const ConfigVariable &v, int32_t major, int32_t minor)
{
   db_statement_t *statement = SQLPrepare(FullInsert(major, minor));
   if (statement == nullptr)
      return false;
   wchar_t isPublic[2] = {v.isPublic ? L'Y' : L'N', 0};
   wchar_t dataType[2] = {static_cast<wchar_t>(static_cast<unsigned char>(v.dataType)), 0};
   // A running position keeps the later bindings aligned when an optional column is absent:
   // is_visible is parameter 4 with default_value and 3 without it.
   int pos = 1;
   DBBind(statement, pos++, DB_SQLTYPE_VARCHAR, v.name, DB_BIND_STATIC, 63);
   DBBind(statement, pos++, DB_SQLTYPE_VARCHAR, v.value, DB_BIND_STATIC, 2000);
   // A new variable's default is the value it is created with.
   if (HasDefaultValueColumn(major, minor))
      DBBind(statement, pos++, DB_SQLTYPE_VARCHAR, v.value, DB_BIND_STATIC, 2000);
   DBBind(statement, pos++, DB_SQLTYPE_INTEGER, static_cast<int32_t>(v.isVisible ? 1 : 0));
   DBBind(statement, pos++, DB_SQLTYPE_INTEGER, static_cast<int32_t>(v.needServerRestart ? 1 : 0));
   DBBind(statement, pos++, DB_SQLTYPE_VARCHAR, isPublic, DB_BIND_TRANSIENT);
   DBBind(statement, pos++, DB_SQLTYPE_VARCHAR, dataType, DB_BIND_TRANSIENT);
   DBBind(statement, pos++, DB_SQLTYPE_VARCHAR, v.description, DB_BIND_STATIC, 255);
   if (HasUnitsColumn(major, minor))
      DBBind(statement, pos++, DB_SQLTYPE_VARCHAR, v.units, DB_BIND_STATIC, 36);
   bool success = SQLExecute(statement);
   DBFreeStatement(statement);
   return success;
}

// Leaves data_type, description, is_public and units out of the statement, so a new row gets
// whatever the table defines for them. The matching fields of the structure are not read here.
static bool InsertShortConfigVariable(const ConfigVariable &v, int32_t major, int32_t minor)
{
   bool withDefault = HasDefaultValueColumn(major, minor);
   db_statement_t *statement =
      SQLPrepare(withDefault ? L"INSERT INTO config (var_name,var_value,default_value,is_visible,need_server_restart) VALUES (?,?,?,?,?)"
                                        : L"INSERT INTO config (var_name,var_value,is_visible,need_server_restart) VALUES (?,?,?,?)");
   if (statement == nullptr)
      return false;
   int pos = 1;
   DBBind(statement, pos++, DB_SQLTYPE_VARCHAR, v.name, DB_BIND_STATIC, 63);
   DBBind(statement, pos++, DB_SQLTYPE_VARCHAR, v.value, DB_BIND_STATIC, 2000);
   if (withDefault)
      DBBind(statement, pos++, DB_SQLTYPE_VARCHAR, v.value, DB_BIND_STATIC, 2000);
   DBBind(statement, pos++, DB_SQLTYPE_INTEGER, static_cast<int32_t>(v.isVisible ? 1 : 0));
   DBBind(statement, pos++, DB_SQLTYPE_INTEGER, static_cast<int32_t>(v.needServerRestart ? 1 : 0));
   bool success = SQLExecute(statement);
   DBFreeStatement(statement);
   return success;
}

// Both inserters share this signature, so the existence check and version lookup are written once.
typedef bool (*ConfigInserter)(const ConfigVariable &v, int32_t major, int32_t minor);

static bool CreateConfigVariable(const ConfigVariable &v, bool forceUpdate, ConfigInserter insert)
{
   bool exists;
   // A failed lookup ends here and is not taken for a missing row, which would lead to an insert
   // of a name that may already exist.
   if (!IsConfigVariableExist(v.name, &exists))
      return false;
   // An existing row counts as success. Without forceUpdate its value is kept, so repeating a
   // creation does not overwrite a setting that was changed since.
   if (exists)
      return forceUpdate ? UpdateConfigValue(v.name, v.value) : true;

   // The version is needed only for an insert, so it is read after the paths for an existing row
   // have returned.
   int32_t major, minor;
   if (!DBGetSchemaVersion(g_dbHandle, &major, &minor))
      return false;
   return insert(v, major, minor);
}

bool CreateConfigParam(const wchar_t *name, const wchar_t *value, const wchar_t *description, const wchar_t *units, char dataType,
                       bool isVisible, bool needServerRestart, bool isPublic, bool forceUpdate)
{
   ConfigVariable v{name, value, description, units, dataType, isVisible, needServerRestart, isPublic};
   return CreateConfigVariable(v, forceUpdate, InsertFullConfigVariable);
}

// The nulls, 'S' and the last false only fill the structure, as the short inserter does not use
// them.
bool CreateConfigParam(const wchar_t *name, const wchar_t *value, bool isVisible, bool needServerRestart, bool forceUpdate)
{
   ConfigVariable v{name, value, nullptr, nullptr, 'S', isVisible, needServerRestart, false};
   return CreateConfigVariable(v, forceUpdate, InsertShortConfigVariable);
}
