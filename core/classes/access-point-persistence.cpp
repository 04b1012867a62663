#include "ovcore-classes-accesspoint.h"
#include "ovcore-object-load-slots.h"

#include <ovdb.h>

static const wchar_t *const s_accessPointColumns[] = {L"mac_address", nullptr};

bool AccessPoint::saveToDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::saveToDatabase(hdb) &&
          (!isModified(CHANGE_CLASS_DATA) || mergeClassRow(hdb, L"access_points", s_accessPointColumns,
                                                           [this](db_statement_t *statement)
                                                           { DBBind(statement, 1, DB_SQLTYPE_VARCHAR, m_macAddress); }));
}

bool AccessPoint::deleteFromDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM access_points WHERE id=?");
}

bool AccessPoint::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   return loadCommonPart(hdb, objectId, preparedStatements) && DataCollectionTarget::loadFromDatabase(hdb, objectId, preparedStatements) &&
          loadCachedRow(hdb, preparedStatements, LOAD_SLOT_ACCESS_POINT, L"SELECT mac_address FROM access_points WHERE id=?",
                        [this](db_result_t *result) { m_macAddress = DBGetFieldMacAddr(result, 0, 0); });
}
