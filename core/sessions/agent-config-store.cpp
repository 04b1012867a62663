// The stored agent configurations that agents receive before login: users
// with the right to manage them list, read, create or change, delete and
// reorder them, working directly on agent_configs.
#include "agent-config-filters.h"

#include "ovcore-kernel-ids.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovrcc.h>

namespace
{
constexpr int AGENT_CONFIG_NAME_SIZE = 255;

// Every request needs the right; refused ones are answered here.
bool MayManageAgentConfigs(ClientSession &session, const OVCPMessage &request)
{
   if (session.hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_AGENT_CFG))
      return true;
   session.sendResult(request.getId(), RCC_ACCESS_DENIED);
   return false;
}

uint32_t NextAgentConfigSequenceNumber(db_handle_t *hdb)
{
   db_result_t *result = DBSelect(hdb, L"SELECT max(sequence_number) FROM agent_configs");
   if (result == nullptr)
      return 1;
   uint32_t next = ((DBGetNumRows(result) > 0) && !DBIsNull(result, 0, 0)) ? DBGetFieldUInt32(result, 0, 0) + 1 : 1;
   DBFreeResult(result);
   return next;
}

uint32_t SaveAgentConfiguration(db_handle_t *hdb, const OVCPMessage &request, uint32_t id, uint32_t sequenceNumber, bool exists)
{
   db_statement_t *statement =
       DBPrepare(hdb, exists ? L"UPDATE agent_configs SET config_name=?,config_filter=?,config_file=?,sequence_number=? WHERE config_id=?"
                             : L"INSERT INTO agent_configs (config_name,config_filter,config_file,sequence_number,config_id) VALUES (?,?,?,?,?)");
   if (statement == nullptr)
      return RCC_DB_FAILURE;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, request.getFieldAsString(VID_NAME), DB_BIND_DYNAMIC, AGENT_CONFIG_NAME_SIZE);
   DBBind(statement, 2, DB_SQLTYPE_TEXT, request.getFieldAsString(VID_FILTER), DB_BIND_DYNAMIC);
   DBBind(statement, 3, DB_SQLTYPE_TEXT, request.getFieldAsString(VID_CONFIG_FILE), DB_BIND_DYNAMIC);
   DBBind(statement, 4, DB_SQLTYPE_INTEGER, sequenceNumber);
   DBBind(statement, 5, DB_SQLTYPE_INTEGER, id);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success ? RCC_SUCCESS : RCC_DB_FAILURE;
}

uint32_t DeleteAgentConfigurationRow(db_handle_t *hdb, uint32_t id)
{
   if (!IsDatabaseRecordExist(hdb, L"agent_configs", L"config_id", id))
      return RCC_INVALID_CONFIG_ID;
   db_statement_t *statement = DBPrepare(hdb, L"DELETE FROM agent_configs WHERE config_id=?");
   if (statement == nullptr)
      return RCC_DB_FAILURE;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, id);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success ? RCC_SUCCESS : RCC_DB_FAILURE;
}

bool SetAgentConfigSequenceNumber(db_handle_t *hdb, uint32_t id, uint32_t sequenceNumber)
{
   db_statement_t *statement = DBPrepare(hdb, L"UPDATE agent_configs SET sequence_number=? WHERE config_id=?");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, sequenceNumber);
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, id);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success;
}

// Each of the two configurations takes the other's place in the order.
uint32_t SwapAgentConfigurationRows(db_handle_t *hdb, uint32_t first, uint32_t second)
{
   db_statement_t *statement = DBPrepare(hdb, L"SELECT config_id,sequence_number FROM agent_configs WHERE config_id=? OR config_id=?");
   if (statement == nullptr)
      return RCC_DB_FAILURE;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, first);
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, second);
   db_result_t *result = DBSelectPrepared(statement);
   DBFreeStatement(statement);
   if (result == nullptr)
      return RCC_DB_FAILURE;
   if (DBGetNumRows(result) < 2)
   {
      DBFreeResult(result);
      return RCC_INVALID_CONFIG_ID;
   }
   uint32_t ids[2] = {DBGetFieldUInt32(result, 0, 0), DBGetFieldUInt32(result, 1, 0)};
   uint32_t sequenceNumbers[2] = {DBGetFieldUInt32(result, 0, 1), DBGetFieldUInt32(result, 1, 1)};
   DBFreeResult(result);

   if (!DBBegin(hdb))
      return RCC_DB_FAILURE;
   if (SetAgentConfigSequenceNumber(hdb, ids[0], sequenceNumbers[1]) && SetAgentConfigSequenceNumber(hdb, ids[1], sequenceNumbers[0]) &&
       DBCommit(hdb))
      return RCC_SUCCESS;
   DBRollback(hdb);
   return RCC_DB_FAILURE;
}
} // namespace

void ClientSession::getAgentConfigurationList(const OVCPMessage &request)
{
   if (!MayManageAgentConfigs(*this, request))
      return;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT config_id,config_name,sequence_number FROM agent_configs ORDER BY sequence_number");
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
   {
      sendResult(request.getId(), RCC_DB_FAILURE);
      return;
   }
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   int count = DBGetNumRows(result);
   response.setField(VID_NUM_RECORDS, static_cast<uint32_t>(count));
   for (int row = 0; row < count; row++)
   {
      uint32_t fieldId = VID_LIST_BASE + static_cast<uint32_t>(row) * 10;
      response.setField(fieldId, DBGetFieldUInt32(result, row, 0));
      response.setField(fieldId + 1, DBGetFieldAsString(result, row, 1));
      response.setField(fieldId + 2, DBGetFieldUInt32(result, row, 2));
   }
   DBFreeResult(result);
   sendMessage(response);
}

void ClientSession::getAgentConfiguration(const OVCPMessage &request)
{
   if (!MayManageAgentConfigs(*this, request))
      return;
   uint32_t id = request.getFieldAsUInt32(VID_CONFIG_ID);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = nullptr;
   db_statement_t *statement =
       DBPrepare(hdb, L"SELECT config_name,config_file,config_filter,sequence_number FROM agent_configs WHERE config_id=?");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, id);
      result = DBSelectPrepared(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
   {
      sendResult(request.getId(), RCC_DB_FAILURE);
      return;
   }
   if (DBGetNumRows(result) == 0)
   {
      DBFreeResult(result);
      sendResult(request.getId(), RCC_INVALID_CONFIG_ID);
      return;
   }
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   response.setField(VID_CONFIG_ID, id);
   response.setField(VID_NAME, DBGetFieldAsString(result, 0, 0));
   response.setField(VID_CONFIG_FILE, DBGetFieldAsString(result, 0, 1));
   response.setField(VID_FILTER, DBGetFieldAsString(result, 0, 2));
   response.setField(VID_SEQUENCE_NUMBER, DBGetFieldUInt32(result, 0, 3));
   DBFreeResult(result);
   sendMessage(response);
}

void ClientSession::updateAgentConfiguration(const OVCPMessage &request)
{
   if (!MayManageAgentConfigs(*this, request))
      return;
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t id = request.getFieldAsUInt32(VID_CONFIG_ID);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   uint32_t rcc;
   if (id != 0)
   {
      rcc = SaveAgentConfiguration(hdb, request, id, request.getFieldAsUInt32(VID_SEQUENCE_NUMBER),
                                   IsDatabaseRecordExist(hdb, L"agent_configs", L"config_id", id));
   }
   else
   {
      id = CreateUniqueId(IDG_AGENT_CONFIG);
      uint32_t sequenceNumber = NextAgentConfigSequenceNumber(hdb);
      response.setField(VID_CONFIG_ID, id);
      response.setField(VID_SEQUENCE_NUMBER, sequenceNumber);
      rcc = (id != 0) ? SaveAgentConfiguration(hdb, request, id, sequenceNumber, false) : RCC_DB_FAILURE;
   }
   DBConnectionPoolReleaseConnection(hdb);
   if (rcc == RCC_SUCCESS)
      InvalidateAgentConfigFilters();
   response.setField(VID_RCC, rcc);
   sendMessage(response);
}

void ClientSession::deleteAgentConfiguration(const OVCPMessage &request)
{
   if (!MayManageAgentConfigs(*this, request))
      return;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   uint32_t rcc = DeleteAgentConfigurationRow(hdb, request.getFieldAsUInt32(VID_CONFIG_ID));
   DBConnectionPoolReleaseConnection(hdb);
   if (rcc == RCC_SUCCESS)
      InvalidateAgentConfigFilters();
   sendResult(request.getId(), rcc);
}

void ClientSession::swapAgentConfigurations(const OVCPMessage &request)
{
   if (!MayManageAgentConfigs(*this, request))
      return;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   uint32_t rcc = SwapAgentConfigurationRows(hdb, request.getFieldAsUInt32(VID_CONFIG_ID), request.getFieldAsUInt32(VID_CONFIG_ID_2));
   DBConnectionPoolReleaseConnection(hdb);
   if (rcc == RCC_SUCCESS)
      InvalidateAgentConfigFilters();
   sendResult(request.getId(), rcc);
}
