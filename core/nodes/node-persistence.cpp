#include "ovcore-nodes-node.h"
#include "ovcore-object-load-slots.h"

#include <ovdb.h>

static const wchar_t *const s_nodeColumns[] = {L"primary_name",
                                               L"primary_ip",
                                               L"zone_guid",
                                               L"snmp_sys_name",
                                               L"lldp_id",
                                               L"bridge_base_addr",
                                               L"capabilities",
                                               L"agent_id",
                                               L"hardware_id",
                                               L"agent_cert_mapping_method",
                                               L"agent_cert_mapping_data",
                                               nullptr};

// Called with m_mutex held; the bytes are copied as they are bound.
void Node::bindNodeColumns(db_statement_t *statement) const
{
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, m_primaryHostName.cstr(), DB_BIND_STATIC);
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, m_primaryIpAddress);
   DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_zoneUIN);
   DBBind(statement, 4, DB_SQLTYPE_VARCHAR, m_sysName.cstr(), DB_BIND_STATIC);
   DBBind(statement, 5, DB_SQLTYPE_VARCHAR, m_lldpNodeId.cstr(), DB_BIND_STATIC);
   DBBind(statement, 6, DB_SQLTYPE_TEXT, m_bridgeBaseAddress, m_bridgeBaseAddressLength, DB_BIND_TRANSIENT);
   DBBind(statement, 7, DB_SQLTYPE_BIGINT, m_capabilities);
   DBBind(statement, 8, DB_SQLTYPE_VARCHAR, m_agentId);
   DBBind(statement, 9, DB_SQLTYPE_TEXT, m_hardwareId.value(), m_hardwareId.length(), DB_BIND_TRANSIENT);
   DBBind(statement, 10, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_certificateMappingMethod));
   DBBind(statement, 11, DB_SQLTYPE_VARCHAR, m_certificateMappingData.cstr(), DB_BIND_STATIC);
}

bool Node::saveToDatabase(db_handle_t *hdb)
{
   if (!DataCollectionTarget::saveToDatabase(hdb) ||
       (isModified(CHANGE_CLASS_DATA) &&
        !mergeClassRow(hdb, L"nodes", s_nodeColumns, [this](db_statement_t *statement) { bindNodeColumns(statement); })))
      return false;
   if (!isModified(CHANGE_HARDWARE_INVENTORY))
      return true;
   LockGuard guard(m_mutex);
   return saveHardwareComponents(hdb);
}

bool Node::deleteFromDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM nodes WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM icmp_statistics WHERE object_id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM hardware_inventory WHERE node_id=?");
}

void Node::readNodeRow(db_result_t *result)
{
   m_primaryHostName = DBGetFieldAsString(result, 0, 0);
   m_primaryIpAddress = DBGetFieldInetAddr(result, 0, 1);
   m_zoneUIN = DBGetFieldInt32(result, 0, 2);
   m_sysName = DBGetFieldAsString(result, 0, 3);
   m_lldpNodeId = DBGetFieldAsString(result, 0, 4);
   ssize_t bridgeLength = DBGetFieldBinary(result, 0, 5, m_bridgeBaseAddress, sizeof(m_bridgeBaseAddress));
   m_bridgeBaseAddressLength = (bridgeLength == sizeof(m_bridgeBaseAddress)) ? sizeof(m_bridgeBaseAddress) : 0;
   m_capabilities = DBGetFieldUInt64(result, 0, 6);
   m_agentId = DBGetFieldGUID(result, 0, 7);
   uint8_t hardwareId[HARDWARE_ID_LENGTH];
   ssize_t hardwareIdLength = DBGetFieldBinary(result, 0, 8, hardwareId, sizeof(hardwareId));
   m_hardwareId = NodeHardwareId(hardwareId, (hardwareIdLength > 0) ? static_cast<size_t>(hardwareIdLength) : 0);
   m_certificateMappingMethod = DBGetFieldInt32(result, 0, 9);
   m_certificateMappingData = DBGetFieldAsString(result, 0, 10);
}

bool Node::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   bool loaded = loadCommonPart(hdb, objectId, preparedStatements) &&
                 DataCollectionTarget::loadFromDatabase(hdb, objectId, preparedStatements) &&
                 loadCachedRow(hdb, preparedStatements, LOAD_SLOT_NODE,
                               L"SELECT primary_name,primary_ip,zone_guid,snmp_sys_name,lldp_id,bridge_base_addr,capabilities,agent_id,"
                               L"hardware_id,agent_cert_mapping_method,agent_cert_mapping_data FROM nodes WHERE id=?",
                               [this](db_result_t *result) { readNodeRow(result); });
   if (!loaded || !loadHardwareComponents(hdb))
      return false;
   loadIcmpStatCollectors(hdb);
   return true;
}
