#include "ovcore-classes-mobiledevice.h"
#include "ovcore-object-load-slots.h"

#include <ovdb.h>

static const wchar_t *const s_mobileDeviceColumns[] = {L"device_id", nullptr};

bool MobileDevice::saveToDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::saveToDatabase(hdb) &&
          (!isModified(CHANGE_CLASS_DATA) || mergeClassRow(hdb, L"mobile_devices", s_mobileDeviceColumns,
                                                           [this](db_statement_t *statement)
                                                           { DBBind(statement, 1, DB_SQLTYPE_VARCHAR, m_deviceId.cstr(), DB_BIND_STATIC); }));
}

bool MobileDevice::deleteFromDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM mobile_devices WHERE id=?");
}

bool MobileDevice::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   return loadCommonPart(hdb, objectId, preparedStatements) && DataCollectionTarget::loadFromDatabase(hdb, objectId, preparedStatements) &&
          loadCachedRow(hdb, preparedStatements, LOAD_SLOT_MOBILE_DEVICE, L"SELECT device_id FROM mobile_devices WHERE id=?",
                        [this](db_result_t *result) { m_deviceId = DBGetFieldAsString(result, 0, 0); });
}
