// A cooling zone's row in `cooling_zones`, beside the data collection
// container's.
#include "ovcore-classes-coolingzone.h"
#include "ovcore-objects-load-slots.h"

#include <ovdb.h>

// Stores a cooling zone's type and rated capacity in a row of their own. Each operation runs the
// data collection container's part first and goes on to this row if that succeeded. The bind
// positions and the SELECT's fields follow the order of these columns.
static const wchar_t *const s_coolingZoneColumns[] = {L"zone_type", L"rated_capacity", nullptr};

bool CoolingZone::saveToDatabase(db_handle_t *hdb)
{
   // Unchanged class data counts as success without writing the row.
   return DataCollectionContainer::saveToDatabase(hdb) &&
          (!isModified(CHANGE_CLASS_DATA) || NetObj::mergeClassRow(hdb, L"cooling_zones", s_coolingZoneColumns,
                                                                   [this](db_statement_t *statement)
                                                                   {
                                                                      DBBind(statement, 1, DB_SQLTYPE_INTEGER,
                                                                             static_cast<int32_t>(m_zoneType));
                                                                      DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_ratedCapacity);
                                                                   }));
}

bool CoolingZone::deleteFromDatabase(db_handle_t *hdb)
{
   return DataCollectionContainer::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM cooling_zones WHERE id=?");
}

bool CoolingZone::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   // The row is read through a statement slot of its own, LOAD_SLOT_COOLING_ZONE.
   return DataCollectionContainer::loadFromDatabase(hdb, objectId, preparedStatements) &&
          loadCachedRow(hdb, preparedStatements, LOAD_SLOT_COOLING_ZONE, L"SELECT zone_type,rated_capacity FROM cooling_zones WHERE id=?",
                        [this](db_result_t *result)
                        {
                           // A stored code outside the known range loads as the "other" type; 7,
                           // for example, does not make the load fail.
                           m_zoneType = CoolingZoneTypeOrOther(DBGetFieldInt32(result, 0, 0));
                           m_ratedCapacity = DBGetFieldInt32(result, 0, 1);
                        });
}
