// A mobile device's row in `mobile_devices`, beside the data collection
// target's: its identity and the status fields worth keeping.
#include "ovcore-classes-mobiledevice.h"
#include "ovcore-objects-load-slots.h"

#include <ovdb.h>

// Saves, loads and deletes the device's own row, in each case only after the DataCollectionTarget
// part has succeeded. The column order here, the bind order in saveToDatabase and the field order
// of the SELECT in loadFromDatabase must be changed together, since values are matched by position
// alone. The time of the last report is not among the columns, so this row does not bring it back
// on loading.
static const wchar_t *const s_mobileDeviceColumns[] = {L"device_id",  L"vendor",   L"model",         L"serial_number", L"os_name",
                                                       L"os_version", L"user_id",  L"battery_level", L"comm_protocol", L"speed",
                                                       L"direction",  L"altitude", nullptr};

bool MobileDevice::saveToDatabase(db_handle_t *hdb)
{
   // An unmodified device counts as saved: without CHANGE_CLASS_DATA the row is left alone and the
   // result is true.
   return DataCollectionTarget::saveToDatabase(hdb) &&
          (!isModified(CHANGE_CLASS_DATA) ||
           mergeClassRow(
               hdb, L"mobile_devices", s_mobileDeviceColumns,
               [this](db_statement_t *statement)
               {
                  // Positions start at 1 here: the loop binds 1 to 7, device_id to user_id, then
                  // battery_level follows as 8 and the rest up to altitude as 12.
                  int column = 1;
                  for (const SharedString *text : {&m_deviceId, &m_vendor, &m_model, &m_serialNumber, &m_osName, &m_osVersion, &m_userId})
                     DBBind(statement, column++, DB_SQLTYPE_VARCHAR, text->cstrOrNull(), DB_BIND_STATIC);
                  DBBind(statement, column++, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_batteryLevel));
                  DBBind(statement, column++, DB_SQLTYPE_VARCHAR, m_commProtocol, DB_BIND_STATIC);
                  DBBind(statement, column++, DB_SQLTYPE_DOUBLE, static_cast<double>(m_speed));
                  DBBind(statement, column++, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_direction));
                  DBBind(statement, column, DB_SQLTYPE_INTEGER, m_altitude);
               }));
}

bool MobileDevice::deleteFromDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM mobile_devices WHERE id=?");
}

bool MobileDevice::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   return loadCommonPart(hdb, objectId, preparedStatements) && DataCollectionTarget::loadFromDatabase(hdb, objectId, preparedStatements) &&
          loadCachedRow(
              hdb, preparedStatements, LOAD_SLOT_MOBILE_DEVICE,
              L"SELECT device_id,vendor,model,serial_number,os_name,os_version,user_id,battery_level,comm_protocol,speed,"
              L"direction,altitude FROM mobile_devices WHERE id=?",
              [this](db_result_t *result)
              {
                 // Positions start at 0 when reading, so device_id is 0 and altitude is 11; the
                 // list of texts must be the one saveToDatabase binds.
                 int column = 0;
                 for (SharedString *text : {&m_deviceId, &m_vendor, &m_model, &m_serialNumber, &m_osName, &m_osVersion, &m_userId})
                    *text = DBGetFieldAsSharedString(result, 0, column++);
                 m_batteryLevel = static_cast<int8_t>(DBGetFieldInt32(result, 0, column++));
                 DBGetField(result, 0, column++, m_commProtocol, 32);
                 m_speed = static_cast<float>(DBGetFieldDouble(result, 0, column++));
                 m_direction = static_cast<int16_t>(DBGetFieldInt32(result, 0, column++));
                 m_altitude = DBGetFieldInt32(result, 0, column);
              });
}
