// An asset's row in `assets`, beside the object's: the linked object and component serial.
#include "ovcore-business-asset.h"
#include "ovcore-objects-load-slots.h"

#include <ovdb.h>

static const wchar_t *const s_assetColumns[] = {L"linked_object_id", L"component_serial", nullptr};

bool Asset::saveToDatabase(db_handle_t *hdb)
{
   return NetObj::saveToDatabase(hdb) && (!isModified(CHANGE_CLASS_DATA) ||
                                          mergeClassRow(hdb, L"assets", s_assetColumns,
                                                        [this](db_statement_t *statement)
                                                        {
                                                           DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_linkedObjectId);
                                                           DBBind(statement, 2, DB_SQLTYPE_VARCHAR, m_linkedComponentId.cstr(), DB_BIND_STATIC);
                                                        }));
}

bool Asset::deleteFromDatabase(db_handle_t *hdb)
{
   return NetObj::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM assets WHERE id=?");
}

bool Asset::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   return loadCommonPart(hdb, objectId, preparedStatements) &&
          loadCachedRow(hdb, preparedStatements, LOAD_SLOT_ASSET, L"SELECT linked_object_id,component_serial FROM assets WHERE id=?",
                        [this](db_result_t *result)
                        {
                           m_linkedObjectId = DBGetFieldUInt32(result, 0, 0);
                           m_linkedComponentId = DBGetFieldAsString(result, 0, 1);
                        });
}
