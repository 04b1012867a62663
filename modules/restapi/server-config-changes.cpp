// Changes of the server's configuration variables by those who configure
// the server: a new value, the default value back, a variable deleted.
// They go through the core's configuration cache, so the running server
// sees them at once; each is audited, a secret without its values. A
// database that is gone is answered 503 within the core's write bound, the
// reads before the write included, not once it comes back.
#include "request-texts.h"
#include "server-config.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-security-system-rights.h>

#include <ovdb.h>
#include <ovunicode.h>

namespace
{
// The variable a change names, when the user may configure the server and
// the name is one a variable can have; else null with the status to answer.
// Refused users are audited with the name as the request gave it.
const wchar_t *GetChangedVariableName(Context *context, const wchar_t *refusalFormat, int *status)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
   {
      const wchar_t *name = context->getPlaceholderValue(L"name");
      context->writeAuditLog(L"SYSCFG", false, 0, refusalFormat, (name != nullptr) ? name : L"(null)");
      *status = 403;
      return nullptr;
   }
   *status = 400;
   return GetConfigVariableName(context);
}

// The "value" member; false with the 400 body set.
bool ReadNewValue(Context *context, json_t *request, String *value)
{
   if (!json_is_string(json_object_get(request, "value")))
   {
      context->setErrorResponse("Field \"value\" is missing or is not a string");
      return false;
   }
   *value = GetJsonText(request, "value");
   if (wchar_utf16_len(value->cstr(), -1) >= CONFIG_VALUE_SIZE)
   {
      context->setErrorResponse("Configuration variable value is too long");
      return false;
   }
   return true;
}

// A change the database cannot take is refused as a passing outage, so a
// client tries it again rather than taking the value as set.
int AnswerNotStored(Context *context)
{
   context->setErrorResponse("Database failure");
   return 503;
}

String CurrentValue(const wchar_t *name)
{
   wchar_t value[CONFIG_VALUE_SIZE];
   ConfigReadStr(name, value, CONFIG_VALUE_SIZE, L"");
   return String(value);
}

// The default of the visible variable: 200 with it, 404 when there is no
// such variable, 500 when the table cannot be read.
int ReadDefaultValue(const wchar_t *name, String *defaultValue, bool *secret)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   int status = 500;
   db_statement_t *statement = DBPrepare(hdb, L"SELECT default_value,data_type FROM config WHERE var_name=? AND is_visible=1");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
      db_result_t *result = DBSelectPrepared(statement);
      if (result != nullptr)
      {
         status = 404;
         if (DBGetNumRows(result) > 0)
         {
            *defaultValue = DBGetFieldAsString(result, 0, 0);
            wchar_t dataType[2];
            DBGetField(result, 0, 1, dataType, 2);
            *secret = IsSecretConfigValue(name, dataType[0]);
            status = 200;
         }
         DBFreeResult(result);
      }
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return status;
}
} // namespace

int H_ServerConfigVariableSet(Context *context)
{
   DBReconnectLimit databaseWait(CONFIG_WRITE_WAIT_MS);
   int status;
   const wchar_t *name = GetChangedVariableName(context, L"Access denied on setting server configuration variable \"%ls\"", &status);
   if (name == nullptr)
      return status;
   json_t *request = RequireObjectDocument(context, "H_ServerConfigVariableSet");
   if (request == nullptr)
      return 400;
   String value;
   if (!ReadNewValue(context, request, &value))
      return 400;
   ConfigVariableState state = GetConfigVariableState(name);
   if (state.visibility == ConfigVariableVisibility::Hidden)
      return 404;
   if (state.visibility == ConfigVariableVisibility::DatabaseFailure)
      return AnswerNotStored(context);

   String oldValue = CurrentValue(name);
   if (!ConfigWriteStr(name, value.cstr(), true, true, false))
      return AnswerNotStored(context);
   if (state.secret)
      context->writeAuditLogWithValues(L"SYSCFG", true, 0, L"", L"", 'T', L"Server configuration variable \"%ls\" changed", name);
   else
      context->writeAuditLogWithValues(L"SYSCFG", true, 0, oldValue.cstr(), value.cstr(), 'T',
                                       L"Server configuration variable \"%ls\" changed from \"%ls\" to \"%ls\"", name, oldValue.cstr(),
                                       value.cstr());
   return SendConfigVariable(context, name);
}

int H_ServerConfigVariableReset(Context *context)
{
   DBReconnectLimit databaseWait(CONFIG_WRITE_WAIT_MS);
   int status;
   const wchar_t *name = GetChangedVariableName(context, L"Access denied on resetting server configuration variable \"%ls\"", &status);
   if (name == nullptr)
      return status;
   String defaultValue;
   bool secret = false;
   status = ReadDefaultValue(name, &defaultValue, &secret);
   if (status == 500)
      return AnswerNotStored(context);
   if (status != 200)
      return status;

   String oldValue = secret ? String() : CurrentValue(name);
   if (!ConfigWriteStr(name, defaultValue.cstr(), false, true, false))
      return AnswerNotStored(context);
   context->writeAuditLogWithValues(L"SYSCFG", true, 0, oldValue.cstr(), defaultValue.cstr(), 'T',
                                    L"Server configuration variable \"%ls\" reset to default value \"%ls\"", name, defaultValue.cstr());
   return SendConfigVariable(context, name);
}

int H_ServerConfigVariableDelete(Context *context)
{
   DBReconnectLimit databaseWait(CONFIG_WRITE_WAIT_MS);
   int status;
   const wchar_t *name = GetChangedVariableName(context, L"Access denied on deleting server configuration variable \"%ls\"", &status);
   if (name == nullptr)
      return status;
   ConfigVariableState state = GetConfigVariableState(name);
   if (state.visibility == ConfigVariableVisibility::DatabaseFailure)
      return AnswerNotStored(context);
   if (state.visibility != ConfigVariableVisibility::Visible)
      return 404;
   if (!ConfigDelete(name))
      return AnswerNotStored(context);
   context->writeAuditLog(L"SYSCFG", true, 0, L"Server configuration variable \"%ls\" deleted", name);
   return 204;
}
