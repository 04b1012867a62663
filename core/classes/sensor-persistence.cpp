// A sensor's row in `sensors`, beside the data collection target's.
#include "ovcore-classes-sensor.h"

#include <ovdb.h>

static const wchar_t *const s_sensorColumns[] = {L"mac_address",   L"device_class",   L"vendor",       L"model",        L"serial_number",
                                                 L"device_address", L"modbus_unit_id", L"gateway_node", L"capabilities", nullptr};

bool Sensor::saveToDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::saveToDatabase(hdb) &&
          (!isModified(CHANGE_SENSOR) || mergeClassRow(hdb, L"sensors", s_sensorColumns,
                                                       [this](db_statement_t *statement)
                                                       {
                                                          DBBind(statement, 1, DB_SQLTYPE_VARCHAR, m_macAddress);
                                                          DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_deviceClass);
                                                          DBBind(statement, 3, DB_SQLTYPE_VARCHAR, m_vendor.cstr(), DB_BIND_TRANSIENT);
                                                          DBBind(statement, 4, DB_SQLTYPE_VARCHAR, m_model.cstr(), DB_BIND_TRANSIENT);
                                                          DBBind(statement, 5, DB_SQLTYPE_VARCHAR, m_serialNumber.cstr(), DB_BIND_TRANSIENT);
                                                          DBBind(statement, 6, DB_SQLTYPE_VARCHAR, m_deviceAddress.cstr(), DB_BIND_TRANSIENT);
                                                          DBBind(statement, 7, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_modbusUnitId));
                                                          DBBind(statement, 8, DB_SQLTYPE_INTEGER, m_gatewayNodeId);
                                                          DBBind(statement, 9, DB_SQLTYPE_INTEGER, m_capabilities);
                                                       }));
}

bool Sensor::deleteFromDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM sensors WHERE id=?");
}

bool Sensor::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   if (!loadCommonPart(hdb, objectId, preparedStatements) || !DataCollectionTarget::loadFromDatabase(hdb, objectId, preparedStatements))
      return false;
   db_statement_t *statement = DBPrepare(hdb, L"SELECT mac_address,device_class,vendor,model,serial_number,device_address,modbus_unit_id,"
                                              L"gateway_node,capabilities FROM sensors WHERE id=?");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, id);
   db_result_t *result = DBSelectPrepared(statement);
   bool found = (result != nullptr) && (DBGetNumRows(result) > 0);
   if (found)
   {
      m_macAddress = DBGetFieldMacAddr(result, 0, 0);
      m_deviceClass = DBGetFieldUInt32(result, 0, 1);
      m_vendor = DBGetFieldAsString(result, 0, 2);
      m_model = DBGetFieldAsString(result, 0, 3);
      m_serialNumber = DBGetFieldAsString(result, 0, 4);
      m_deviceAddress = DBGetFieldAsString(result, 0, 5);
      m_modbusUnitId = static_cast<uint16_t>(DBGetFieldUInt32(result, 0, 6));
      m_gatewayNodeId = DBGetFieldUInt32(result, 0, 7);
      m_capabilities = DBGetFieldUInt32(result, 0, 8);
   }
   if (result != nullptr)
      DBFreeResult(result);
   DBFreeStatement(statement);
   return found;
}
