// The server's configuration variables as those who configure the server
// read them: the visible rows of table config with their metadata and the
// allowed values of table config_values. Hidden variables do not exist for
// web clients, and a secret's value never leaves the server.
#include "result-answers.h"
#include "server-config.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-security-system-rights.h>

#include <ovdb.h>
#include <ovjson.h>

#include <cwchar>
#include <map>
#include <string>

namespace
{
const wchar_t *const VARIABLE_COLUMNS = L"SELECT var_name,var_value,need_server_restart,data_type,description,default_value,units FROM config ";
constexpr size_t DESCRIPTION_SIZE = 256;
constexpr size_t UNITS_SIZE = 64;

const char *DataTypeName(wchar_t letter)
{
   switch (letter)
   {
      case L'B':
         return "BOOLEAN";
      case L'C':
         return "CHOICE";
      case L'H':
         return "COLOR";
      case L'I':
         return "INTEGER";
      case L'P':
         return "PASSWORD";
      default:
         return "STRING";
   }
}

json_t *TextColumn(db_result_t *result, int row, int column, size_t size)
{
   if (DBIsNull(result, row, column))
      return json_null();
   wchar_t text[CONFIG_VALUE_SIZE];
   DBGetField(result, row, column, text, (size < CONFIG_VALUE_SIZE) ? size : CONFIG_VALUE_SIZE);
   return json_string_w(text);
}

wchar_t DataTypeLetter(db_result_t *result, int row)
{
   wchar_t dataType[2];
   DBGetField(result, row, 3, dataType, 2);
   return dataType[0];
}

// One row of VARIABLE_COLUMNS, with an empty list of possible values.
json_t *ConfigVariableToJson(db_result_t *result, int row)
{
   wchar_t name[CONFIG_NAME_SIZE];
   DBGetField(result, row, 0, name, CONFIG_NAME_SIZE);
   wchar_t dataType = DataTypeLetter(result, row);
   json_t *variable = json_object();
   json_object_set_new(variable, "name", json_string_w(name));
   if (!IsSecretConfigValue(name, dataType))
      json_object_set_new(variable, "value", TextColumn(result, row, 1, CONFIG_VALUE_SIZE));
   json_object_set_new(variable, "needServerRestart", json_boolean(DBGetFieldInt32(result, row, 2) != 0));
   json_object_set_new(variable, "dataType", json_string(DataTypeName(dataType)));
   json_object_set_new(variable, "description", TextColumn(result, row, 4, DESCRIPTION_SIZE));
   json_object_set_new(variable, "defaultValue", TextColumn(result, row, 5, CONFIG_VALUE_SIZE));
   json_object_set_new(variable, "units", TextColumn(result, row, 6, UNITS_SIZE));
   json_object_set_new(variable, "possibleValues", json_array());
   return variable;
}

json_t *PossibleValueToJson(db_result_t *result, int row)
{
   json_t *value = json_object();
   json_object_set_new(value, "value", TextColumn(result, row, 1, CONFIG_VALUE_SIZE));
   json_object_set_new(value, "description", TextColumn(result, row, 2, DESCRIPTION_SIZE));
   return value;
}

// A select with the name bound, or null on failure.
db_result_t *SelectByName(db_handle_t *hdb, const wchar_t *query, const wchar_t *name)
{
   db_statement_t *statement = DBPrepare(hdb, query);
   if (statement == nullptr)
      return nullptr;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(statement);
   DBFreeStatement(statement);
   return result;
}

// Appends each row of config_values to the variable of its name among
// these; rows of other variables are left out.
void AddPossibleValues(db_result_t *values, const std::map<std::wstring, json_t *> &variables)
{
   for (int row = 0; row < DBGetNumRows(values); row++)
   {
      wchar_t name[CONFIG_NAME_SIZE];
      DBGetField(values, row, 0, name, CONFIG_NAME_SIZE);
      auto variable = variables.find(name);
      if (variable != variables.end())
         json_array_append_new(json_object_get(variable->second, "possibleValues"), PossibleValueToJson(values, row));
   }
}
} // namespace

int AnswerDatabaseFailure(Context *context)
{
   context->setErrorResponse("Database failure");
   return 500;
}

bool IsSecretConfigValue(const wchar_t *name, wchar_t dataType)
{
   return (dataType == L'P') || IsSecretConfigVariable(name);
}

ConfigVariableState GetConfigVariableState(const wchar_t *name)
{
   ConfigVariableState state = {ConfigVariableVisibility::DatabaseFailure, IsSecretConfigVariable(name)};
   // A change asks first, and its client waits for the answer.
   db_handle_t *hdb = DBConnectionPoolAcquireConnectionWithin(CONFIG_WRITE_WAIT_MS);
   if (hdb == nullptr)
      return state;
   db_result_t *result = SelectByName(hdb, L"SELECT is_visible,data_type FROM config WHERE var_name=?", name);
   if (result != nullptr)
   {
      if (DBGetNumRows(result) == 0)
      {
         state.visibility = ConfigVariableVisibility::NotFound;
      }
      else
      {
         state.visibility = (DBGetFieldInt32(result, 0, 0) == 1) ? ConfigVariableVisibility::Visible : ConfigVariableVisibility::Hidden;
         wchar_t dataType[2];
         DBGetField(result, 0, 1, dataType, 2);
         state.secret = IsSecretConfigValue(name, dataType[0]);
      }
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return state;
}

const wchar_t *GetConfigVariableName(Context *context)
{
   const wchar_t *name = context->getPlaceholderValue(L"name");
   if ((name == nullptr) || (*name == 0))
   {
      context->setErrorResponse("Configuration variable name cannot be empty");
      return nullptr;
   }
   if (wcslen(name) >= CONFIG_NAME_SIZE)
   {
      context->setErrorResponse("Configuration variable name is too long");
      return nullptr;
   }
   return name;
}

int SendConfigVariable(Context *context, const wchar_t *name)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   json_t *variable = nullptr;
   bool failed = false;
   db_result_t *rows = SelectByName(hdb, (String(VARIABLE_COLUMNS) + L"WHERE var_name=? AND is_visible=1").cstr(), name);
   if (rows == nullptr)
   {
      failed = true;
   }
   else if (DBGetNumRows(rows) > 0)
   {
      variable = ConfigVariableToJson(rows, 0);
      db_result_t *values = SelectByName(hdb, L"SELECT var_name,var_value,var_description FROM config_values WHERE var_name=?", name);
      if (values != nullptr)
      {
         AddPossibleValues(values, {{name, variable}});
         DBFreeResult(values);
      }
      else
      {
         failed = true;
      }
   }
   if (rows != nullptr)
      DBFreeResult(rows);
   DBConnectionPoolReleaseConnection(hdb);

   if (failed)
   {
      json_decref(variable);
      return AnswerDatabaseFailure(context);
   }
   return (variable != nullptr) ? AnswerWithDocument(context, variable, 200) : 404;
}

int H_ServerConfigVariables(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
      return 403;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *rows = DBSelect(hdb, (String(VARIABLE_COLUMNS) + L"WHERE is_visible=1").cstr());
   if (rows == nullptr)
   {
      DBConnectionPoolReleaseConnection(hdb);
      return AnswerDatabaseFailure(context);
   }
   json_t *variables = json_array();
   std::map<std::wstring, json_t *> byName;
   for (int row = 0; row < DBGetNumRows(rows); row++)
   {
      json_t *variable = ConfigVariableToJson(rows, row);
      json_array_append_new(variables, variable);
      wchar_t name[CONFIG_NAME_SIZE];
      byName[DBGetField(rows, row, 0, name, CONFIG_NAME_SIZE)] = variable;
   }
   DBFreeResult(rows);
   db_result_t *values = DBSelect(hdb, L"SELECT var_name,var_value,var_description FROM config_values");
   DBConnectionPoolReleaseConnection(hdb);
   if (values == nullptr)
   {
      json_decref(variables);
      return AnswerDatabaseFailure(context);
   }
   AddPossibleValues(values, byName);
   DBFreeResult(values);
   return AnswerWithDocument(context, variables, 200);
}

int H_ServerConfigVariableDetails(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
      return 403;
   const wchar_t *name = GetConfigVariableName(context);
   return (name != nullptr) ? SendConfigVariable(context, name) : 400;
}
