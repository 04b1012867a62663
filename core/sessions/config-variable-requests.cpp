// The client's requests on server configuration variables: the listing with defaults, allowed
// values and the restart flag, the variables any session may read, changes, resets to defaults,
// deletion and the long values. The variables that hold a secret leave the server only masked, in
// replies as in audit records, and the mask a client sends back leaves the stored secret as it is.
#include "ovcore-kernel-configvars.h"
#include "ovcore-security-audit.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovrcc.h>

#include <cwchar>

#define MAX_VARIABLE_NAME 64
// This is also the size of the buffer inside SetTextColumn, so no size passed to that function may
// exceed it. The listing sizes of 256 fit.
#define MAX_VARIABLE_VALUE 2000
#define MAX_LISTED_NAME 256
#define MAX_VALUE_DESCRIPTION 256

namespace
{
bool MayConfigureServer(const ClientSession &session)
{
   return session.hasSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG);
}

// A client shows a secret as the mask it was given; the mask coming back
// means the operator left the value alone.
bool IsMaskWrittenBack(const wchar_t *name, const wchar_t *value)
{
   return IsSecretConfigVariable(name) && !wcscmp(value, AuditedConfigValue(name, value));
}

// A text column into the field, masked when it is the value of a secret;
// a NULL column leaves the field out.
void SetTextColumn(OVCPMessage *msg, uint32_t fieldId, db_result_t *result, int row, int column, size_t size, const wchar_t *variable)
{
   if (DBIsNull(result, row, column))
      return;
   wchar_t text[MAX_VARIABLE_VALUE];
   DBGetField(result, row, column, text, size);
   msg->setField(fieldId, (variable != nullptr) ? AuditedConfigValue(variable, text) : text);
}

// Each variable in its block of ten fields from VID_LIST_BASE; returns the
// first field after the last block.
uint32_t FillVariables(OVCPMessage *msg, db_result_t *result)
{
   int count = DBGetNumRows(result);
   msg->setField(VID_NUM_VARIABLES, static_cast<uint32_t>(count));
   uint32_t fieldId = VID_LIST_BASE;
   for (int row = 0; row < count; row++, fieldId += 10)
   {
      wchar_t name[MAX_LISTED_NAME];
      DBGetField(result, row, 0, name, MAX_LISTED_NAME);
      msg->setField(fieldId, name);
      SetTextColumn(msg, fieldId + 1, result, row, 1, MAX_VARIABLE_VALUE, name);
      msg->setField(fieldId + 2, static_cast<int16_t>(DBGetFieldInt32(result, row, 2)));
      SetTextColumn(msg, fieldId + 3, result, row, 3, MAX_VARIABLE_VALUE, nullptr);
      SetTextColumn(msg, fieldId + 4, result, row, 4, MAX_VARIABLE_VALUE, nullptr);
      // The default value is masked by name just as the current value in column 1 is, since a
      // secret's default is a value of that secret too.
      SetTextColumn(msg, fieldId + 5, result, row, 5, MAX_VARIABLE_VALUE, name);
      SetTextColumn(msg, fieldId + 6, result, row, 6, MAX_VARIABLE_VALUE, nullptr);
   }
   return fieldId;
}

// The allowed values of enumerated variables as triples from fieldId.
void FillAllowedValues(OVCPMessage *msg, db_result_t *result, uint32_t fieldId)
{
   int count = DBGetNumRows(result);
   msg->setField(VID_NUM_VALUES, static_cast<uint32_t>(count));
   for (int row = 0; row < count; row++, fieldId += 3)
   {
      SetTextColumn(msg, fieldId, result, row, 0, MAX_LISTED_NAME, nullptr);
      SetTextColumn(msg, fieldId + 1, result, row, 1, MAX_VARIABLE_VALUE, nullptr);
      SetTextColumn(msg, fieldId + 2, result, row, 2, MAX_VALUE_DESCRIPTION, nullptr);
   }
}

// The variable's default_value row: RCC_SUCCESS with the value, or the failure.
uint32_t ReadDefaultValue(db_statement_t *statement, const wchar_t *name, wchar_t *value)
{
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(statement);
   if (result == nullptr)
      return RCC_DB_FAILURE;
   // Starts as unknown, so an empty result reports a missing variable, apart from the database
   // failure returned above.
   uint32_t rcc = RCC_UNKNOWN_VARIABLE;
   if (DBGetNumRows(result) > 0)
   {
      DBGetField(result, 0, 0, value, MAX_VARIABLE_VALUE);
      rcc = RCC_SUCCESS;
   }
   DBFreeResult(result);
   return rcc;
}
} // namespace

void ClientSession::getConfigurationVariables(const OVCPMessage &request)
{
   if (!MayConfigureServer(*this))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // FillVariables reads these columns by position, so a new one belongs at the end unless the
   // block layout changes with it. Variables that are not marked visible are never listed.
   db_result_t *variables =
       DBSelect(hdb, L"SELECT var_name,var_value,need_server_restart,data_type,description,default_value,units FROM config WHERE is_visible=1");
   if (variables != nullptr)
   {
      // The return value links the two lists: the allowed values begin where the variable blocks
      // end, and the client can work out that point from the number of variables. If the second
      // query fails, the blocks already written stay in the reply, but the result code reports
      // failure.
      uint32_t nextFieldId = FillVariables(&response, variables);
      DBFreeResult(variables);
      db_result_t *values = DBSelect(hdb, L"SELECT var_name,var_value,var_description FROM config_values");
      if (values != nullptr)
      {
         FillAllowedValues(&response, values, nextFieldId);
         DBFreeResult(values);
         response.setField(VID_RCC, RCC_SUCCESS);
      }
      else
      {
         response.setField(VID_RCC, RCC_DB_FAILURE);
      }
   }
   else
   {
      response.setField(VID_RCC, RCC_DB_FAILURE);
   }
   DBConnectionPoolReleaseConnection(hdb);
   sendMessage(response);
}

// Needs no system right, so the is_public condition in the query is the only gate. A variable that
// exists but is not public gets the same RCC_UNKNOWN_VARIABLE as one that does not exist, so the
// reply does not reveal it.
void ClientSession::getPublicConfigurationVariable(const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   wchar_t name[MAX_VARIABLE_NAME];
   request.getFieldAsString(VID_NAME, name, MAX_VARIABLE_NAME);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, L"SELECT var_value FROM config WHERE var_name=? AND is_public='Y'");
   // Stays null both when the statement cannot be prepared and when the query fails, so the one
   // test below covers both as RCC_DB_FAILURE.
   db_result_t *result = nullptr;
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
      result = DBSelectPrepared(statement);
      DBFreeStatement(statement);
   }
   if (result == nullptr)
   {
      response.setField(VID_RCC, RCC_DB_FAILURE);
   }
   else if (DBGetNumRows(result) == 0)
   {
      response.setField(VID_RCC, RCC_UNKNOWN_VARIABLE);
   }
   else
   {
      SetTextColumn(&response, VID_VALUE, result, 0, 0, MAX_VARIABLE_VALUE, name);
      response.setField(VID_RCC, RCC_SUCCESS);
   }
   if (result != nullptr)
      DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
   sendMessage(response);
}

void ClientSession::setConfigurationVariable(const OVCPMessage &request)
{
   wchar_t name[MAX_VARIABLE_NAME];
   // Read before the rights check so that the audit record of a refusal can name the variable.
   request.getFieldAsString(VID_NAME, name, MAX_VARIABLE_NAME);
   if (!MayConfigureServer(*this))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on setting server configuration variable \"%ls\"", name);
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   wchar_t value[MAX_VARIABLE_VALUE];
   request.getFieldAsString(VID_VALUE, value, MAX_VARIABLE_VALUE);
   // Has to come before the write, which would otherwise replace the stored secret with its mask.
   // The client gets success, although nothing is written and no audit record is made.
   if (IsMaskWrittenBack(name, value))
   {
      sendResult(request.getId(), RCC_SUCCESS);
      return;
   }
   wchar_t oldValue[MAX_VARIABLE_VALUE];
   // Read before the write, because afterwards the audit record would show the new value as the
   // old one. A variable that has no value yet is recorded with an empty old value.
   ConfigReadStr(name, oldValue, MAX_VARIABLE_VALUE, L"");
   if (!ConfigWriteStr(name, value, true, true, false))
   {
      sendResult(request.getId(), RCC_DB_FAILURE);
      return;
   }
   // The audit values and the message text both take these masked forms, so the raw buffers must
   // not be used in the call below.
   const wchar_t *auditedOld = AuditedConfigValue(name, oldValue);
   const wchar_t *auditedNew = AuditedConfigValue(name, value);
   writeAuditLogWithValues(L"SYSCFG", true, 0, auditedOld, auditedNew, 'T',
                           L"Server configuration variable \"%ls\" changed from \"%ls\" to \"%ls\"", name, auditedOld, auditedNew);
   sendResult(request.getId(), RCC_SUCCESS);
}

void ClientSession::setDefaultConfigurationVariableValues(const OVCPMessage &request)
{
   if (!MayConfigureServer(*this))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied for setting server configuration variables to default");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, L"SELECT default_value FROM config WHERE var_name=?");
   if (statement == nullptr)
   {
      response.setField(VID_RCC, RCC_DB_FAILURE);
   }
   else
   {
      // A count of 0 sends no result code, which a client reads as success.
      int32_t count = ReadListCount(request, VID_NUM_VARIABLES);
      // Names sit in consecutive fields, not in blocks of ten as in the listing. The loop stops at
      // the first failure and undoes nothing: with three names of which the second is unknown, the
      // first is reset and audited, the third is untouched, and the reply carries
      // RCC_UNKNOWN_VARIABLE. Each pass overwrites the result code, so the last one is sent.
      for (int32_t i = 0; i < count; i++)
      {
         wchar_t name[MAX_VARIABLE_NAME];
         request.getFieldAsString(VID_LIST_BASE + i, name, MAX_VARIABLE_NAME);
         wchar_t value[MAX_VARIABLE_VALUE];
         uint32_t rcc = ReadDefaultValue(statement, name, value);
         if ((rcc == RCC_SUCCESS) && !ConfigWriteStr(name, value, false, true, false))
            rcc = RCC_DB_FAILURE;
         response.setField(VID_RCC, rcc);
         if (rcc != RCC_SUCCESS)
            break;
         writeAuditLog(L"SYSCFG", true, 0, L"Server configuration variable %ls reset to default value", name);
      }
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   sendMessage(response);
}

void ClientSession::deleteConfigurationVariable(const OVCPMessage &request)
{
   wchar_t name[MAX_VARIABLE_NAME];
   request.getFieldAsString(VID_NAME, name, MAX_VARIABLE_NAME);
   if (!MayConfigureServer(*this))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on delete server configuration variable \"%ls\"", name);
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   // The success record follows only once the deletion has worked; a failed one is answered with
   // RCC_DB_FAILURE and leaves no audit record.
   if (!ConfigDelete(name))
   {
      sendResult(request.getId(), RCC_DB_FAILURE);
      return;
   }
   writeAuditLog(L"SYSCFG", true, 0, L"Server configuration variable \"%ls\" deleted", name);
   sendResult(request.getId(), RCC_SUCCESS);
}

void ClientSession::getConfigCLOB(const OVCPMessage &request)
{
   if ((m_systemAccessRights & SYSTEM_ACCESS_SERVER_CONFIG) == 0)
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   wchar_t name[MAX_VARIABLE_NAME];
   request.getFieldAsString(VID_NAME, name, MAX_VARIABLE_NAME);
   // The null default is what tells a missing variable from an empty one; with an empty string as
   // default, the RCC_UNKNOWN_CONFIG_VARIABLE branch could not be reached that way. The returned
   // string belongs to this method and is released with MemFree.
   wchar_t *value = ConfigReadCLOB(name, nullptr);
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   if (value != nullptr)
   {
      response.setField(VID_VALUE, value);
      response.setField(VID_RCC, RCC_SUCCESS);
      MemFree(value);
   }
   else
   {
      response.setField(VID_RCC, RCC_UNKNOWN_CONFIG_VARIABLE);
   }
   sendMessage(response);
}

void ClientSession::setConfigCLOB(const OVCPMessage &request)
{
   wchar_t name[MAX_VARIABLE_NAME];
   request.getFieldAsString(VID_NAME, name, MAX_VARIABLE_NAME);
   if ((m_systemAccessRights & SYSTEM_ACCESS_SERVER_CONFIG) == 0)
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on setting server configuration variable \"%ls\"", name);
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   // Without a buffer argument the string comes back allocated, so a long value is not cut to
   // MAX_VARIABLE_VALUE. It is owned here and has to be freed on every path after the null test.
   wchar_t *value = request.getFieldAsString(VID_VALUE);
   if (value == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_REQUEST);
      return;
   }
   wchar_t *oldValue = ConfigReadCLOB(name, L"");
   // Assumes failure until the write succeeds, which lets both outcomes share the two MemFree
   // calls and the single reply below.
   uint32_t rcc = RCC_DB_FAILURE;
   if (ConfigWriteCLOB(name, value, true))
   {
      writeAuditLogWithValues(L"SYSCFG", true, 0, oldValue, value, 'T', L"Server configuration variable (long) \"%ls\" changed", name);
      rcc = RCC_SUCCESS;
   }
   MemFree(oldValue);
   MemFree(value);
   sendResult(request.getId(), rcc);
}
