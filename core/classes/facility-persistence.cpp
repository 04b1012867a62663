// A facility's row in `facilities`, beside the data collection container's.
#include "ovcore-classes-facility.h"
#include "ovcore-objects-load-slots.h"

#include <ovdb.h>

// Stores the settlement lag and provider id of a facility and reads them back, each time after the
// container's part has succeeded. The list ends with a null and its order is binding: the
// parameters in saveToDatabase follow it.
static const wchar_t *const s_facilityColumns[] = {L"settlement_lag", L"provider_id", nullptr};

bool Facility::saveToDatabase(db_handle_t *hdb)
{
   // The row is written only when class data has changed; an unchanged facility still reports
   // success.
   return DataCollectionContainer::saveToDatabase(hdb) &&
          (!isModified(CHANGE_CLASS_DATA) || NetObj::mergeClassRow(hdb, L"facilities", s_facilityColumns,
                                                                   [this](db_statement_t *statement)
                                                                   {
                                                                      // Bind positions count from 1 in column order, while
                                                                      // the result fields in loadFromDatabase count from
                                                                      // 0.
                                                                      DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_settlementLag);
                                                                      DBBind(statement, 2, DB_SQLTYPE_VARCHAR, m_providerId.cstr(),
                                                                             DB_BIND_TRANSIENT, FACILITY_PROVIDER_ID_MAX_LENGTH);
                                                                   }));
}

bool Facility::deleteFromDatabase(db_handle_t *hdb)
{
   // If the container's part fails, the facility's row is not touched.
   return DataCollectionContainer::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM facilities WHERE id=?");
}

bool Facility::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   return DataCollectionContainer::loadFromDatabase(hdb, objectId, preparedStatements) &&
          loadCachedRow(hdb, preparedStatements, LOAD_SLOT_FACILITY, L"SELECT settlement_lag,provider_id FROM facilities WHERE id=?",
                        [this](db_result_t *result)
                        {
                           m_settlementLag = DBGetFieldInt32(result, 0, 0);
                           // Cut to the same maximum that the save binds with, so a longer stored
                           // value cannot enter the object.
                           m_providerId = DBGetFieldAsString(result, 0, 1).left(FACILITY_PROVIDER_ID_MAX_LENGTH);
                        });
}
