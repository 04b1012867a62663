// SQLQuery, the housekeeper scripts' one way into the server's database:
// a statement run on a pooled connection, its values always bound to the
// statement's "?" marks and never pasted into its text, and an audit record
// of every statement, whether it ran or not.
#include "ovcore-script-env-functions.h"
#include "ovcore-security-system-rights.h"

#include <ovdb.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>

namespace
{
// Whole numbers keep their width and sign; anything else binds its text form, which the value
// keeps alive until the statement ran.
void BindScriptValue(db_statement_t *statement, int position, OVSL_Value *value)
{
   switch (value->getDataType())
   {
      case OVSL_VALUE_INT32:
         DBBind(statement, position, DB_SQLTYPE_INTEGER, value->getValueAsInt32());
         break;
      case OVSL_VALUE_UINT32:
         DBBind(statement, position, DB_SQLTYPE_INTEGER, value->getValueAsUInt32());
         break;
      case OVSL_VALUE_INT64:
         DBBind(statement, position, DB_SQLTYPE_BIGINT, value->getValueAsInt64());
         break;
      case OVSL_VALUE_UINT64:
         DBBind(statement, position, DB_SQLTYPE_BIGINT, value->getValueAsUInt64());
         break;
      default:
         DBBind(statement, position, DB_SQLTYPE_VARCHAR, value->getValueAsCString(), DB_BIND_STATIC);
         break;
   }
}

bool ExecuteWithValues(db_handle_t *hdb, const wchar_t *query, int count, OVSL_Value **values)
{
   db_statement_t *statement = DBPrepare(hdb, query, false);
   if (statement == nullptr)
      return false;
   for (int i = 0; i < count; i++)
      BindScriptValue(statement, i + 1, values[i]);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success;
}
} // namespace

// SQLQuery(statement, value...): true when the statement ran; rows are never returned.
int F_SQLQuery(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   if (!vm->validateAccess(1, SYSTEM_ACCESS_SERVER_CONSOLE, nullptr))
   {
      *result = vm->createValue(false);
      return OVSL_ERR_SUCCESS;
   }

   const wchar_t *query = argv[0]->getValueAsCString();
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = (argc == 1) ? DBQuery(hdb, query) : ExecuteWithValues(hdb, query, argc - 1, &argv[1]);
   DBConnectionPoolReleaseConnection(hdb);

   vm->writeAuditLogWithValues(L"SYSCFG", success, 0, nullptr, query, 'T', L"SQL query executed by script");
   *result = vm->createValue(success);
   return OVSL_ERR_SUCCESS;
}
