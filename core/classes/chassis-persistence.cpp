// A chassis's row in `chassis`, beside the data collection target's; its
// bindings are made again from it after the load.
#include "ovcore-classes-chassis.h"
#include "ovcore-objects-load-slots.h"

#include <ovdb.h>

// Stores a chassis's controller id and rack placement in one row and reads them back. Save and
// delete run the data collection target's part first and touch the chassis row only if that
// succeeded; the save also leaves the row alone unless CHANGE_CLASS_DATA is set. Loading fills the
// members and makes the rack binding at once, while the controller binding waits for postLoad,
// after the base class has done its own part.
static const wchar_t *const s_chassisColumns[] = {L"controller_id", L"rack_id",     L"rack_image_front", L"rack_image_rear",
                                                  L"rack_position", L"rack_height", L"rack_orientation", nullptr};

bool Chassis::saveToDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::saveToDatabase(hdb) &&
          (!isModified(CHANGE_CLASS_DATA) ||
           mergeClassRow(hdb, L"chassis", s_chassisColumns,
                         [this](db_statement_t *statement)
                         {
                            // Parameters 1 to 7 follow s_chassisColumns, so a column added there
                            // needs its bind at the same place. The load query has its own order:
                            // rack_image_rear is parameter 4 here but result column 6 there.
                            DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_controllerId.load());
                            DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_rackPlacement.containerId);
                            DBBind(statement, 3, DB_SQLTYPE_VARCHAR, m_rackPlacement.imageFront);
                            DBBind(statement, 4, DB_SQLTYPE_VARCHAR, m_rackPlacement.imageRear);
                            DBBind(statement, 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_rackPlacement.position));
                            DBBind(statement, 6, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_rackPlacement.height));
                            DBBind(statement, 7, DB_SQLTYPE_INTEGER, m_rackPlacement.orientation);
                         }));
}

bool Chassis::deleteFromDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM chassis WHERE id=?");
}

bool Chassis::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   // Each part runs only if the one before it succeeded, and a failure in one of them fails the
   // load before the rack binding is made.
   if (!loadCommonPart(hdb, objectId, preparedStatements) || !DataCollectionTarget::loadFromDatabase(hdb, objectId, preparedStatements) ||
       !loadCachedRow(
           hdb, preparedStatements, LOAD_SLOT_CHASSIS,
           L"SELECT controller_id,rack_id,rack_image_front,rack_position,rack_height,rack_orientation,rack_image_rear FROM chassis "
           L"WHERE id=?",
           [this](db_result_t *result)
           {
              m_controllerId = DBGetFieldUInt32(result, 0, 0);
              m_rackPlacement.containerId = DBGetFieldUInt32(result, 0, 1);
              m_rackPlacement.imageFront = DBGetFieldGUID(result, 0, 2);
              m_rackPlacement.position = static_cast<int16_t>(DBGetFieldInt32(result, 0, 3));
              m_rackPlacement.height = static_cast<int16_t>(DBGetFieldInt32(result, 0, 4));
              m_rackPlacement.orientation = DBGetFieldInt32(result, 0, 5);
              m_rackPlacement.imageRear = DBGetFieldGUID(result, 0, 6);
           }))
      return false;
   updateRackBinding();
   return true;
}

void Chassis::postLoad()
{
   DataCollectionTarget::postLoad();
   updateControllerBinding();
}
