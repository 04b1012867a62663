// An asset's rows beside the object's: the link and the last change in `assets`, one row per
// property in `asset_properties`.
#include "ovcore-business-asset.h"
#include "ovcore-objects-load-slots.h"

#include <ovdb.h>
#include <ovstrlist.h>

// Saves, loads and deletes the asset's class row and property rows, each time after the common
// object part. This null-terminated column list, the bind positions in saveToDatabase and the
// SELECT in loadFromDatabase share one order, so a column added to one must be added to all three.
// Properties are not updated one by one: a save deletes their rows and inserts the current set. A
// failing step ends the method with false.
static const wchar_t *const s_assetColumns[] = {L"linked_object_id", L"component_serial", L"last_update_timestamp", L"last_update_uid",
                                                nullptr};

bool Asset::saveToDatabase(db_handle_t *hdb)
{
   if (!NetObj::saveToDatabase(hdb))
      return false;
   // When the class data has not changed, both the asset row and the property rows stay as they
   // are, and the save still counts as successful.
   if (!isModified(CHANGE_CLASS_DATA))
      return true;
   // Held until the last property row is written, as the statements are bound to text owned by
   // this asset.
   LockGuard guard(m_mutex);
   bool saved = mergeClassRow(hdb, L"assets", s_assetColumns,
                              [this](db_statement_t *statement)
                              {
                                 DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_linkedObjectId);
                                 DBBind(statement, 2, DB_SQLTYPE_VARCHAR, m_linkedComponentId.cstr(), DB_BIND_STATIC);
                                 DBBind(statement, 3, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_lastUpdateTimestamp));
                                 DBBind(statement, 4, DB_SQLTYPE_INTEGER, m_lastUpdateUserId);
                              }) &&
                ExecuteQueryOnObject(hdb, id, L"DELETE FROM asset_properties WHERE asset_id=?");
   if (!saved)
      return false;
   // A list of the keys gives each row an index: row i binds name i and looks up its value. The
   // asset ID, parameter 1, is not bound here but left to insertRows.
   StringList names = m_properties.keys();
   return insertRows(hdb, L"INSERT INTO asset_properties (asset_id,attr_name,value) VALUES (?,?,?)", names.size(),
                     [&](db_statement_t *statement, int i)
                     {
                        DBBind(statement, 2, DB_SQLTYPE_VARCHAR, names.get(i), DB_BIND_STATIC);
                        DBBind(statement, 3, DB_SQLTYPE_VARCHAR, m_properties.get(names.get(i)), DB_BIND_STATIC);
                     });
}

// The chain stops at the first failure, so later deletes do not run after an earlier one has
// failed.
bool Asset::deleteFromDatabase(db_handle_t *hdb)
{
   return NetObj::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM asset_properties WHERE asset_id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM assets WHERE id=?");
}

// The common part is loaded first. The property query below uses the member id, not objectId, so
// it relies on that member being set by then.
bool Asset::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   bool loaded = loadCommonPart(hdb, objectId, preparedStatements) &&
                 loadCachedRow(hdb, preparedStatements, LOAD_SLOT_ASSET,
                               L"SELECT linked_object_id,component_serial,last_update_timestamp,last_update_uid FROM assets WHERE id=?",
                               [this](db_result_t *result)
                               {
                                  m_linkedObjectId = DBGetFieldUInt32(result, 0, 0);
                                  m_linkedComponentId = DBGetFieldAsString(result, 0, 1);
                                  m_lastUpdateTimestamp = static_cast<time_t>(DBGetFieldInt64(result, 0, 2));
                                  m_lastUpdateUserId = DBGetFieldUInt32(result, 0, 3);
                               });
   if (!loaded)
      return false;
   db_result_t *properties = SelectOnObject(hdb, id, L"SELECT attr_name,value FROM asset_properties WHERE asset_id=?");
   // A query that cannot run fails the whole load, whereas a result with no rows is simply an
   // asset without properties.
   if (properties == nullptr)
      return false;
   for (int i = 0; i < DBGetNumRows(properties); i++)
      m_properties.set(DBGetFieldAsString(properties, i, 0), DBGetFieldAsString(properties, i, 1));
   DBFreeResult(properties);
   return true;
}
