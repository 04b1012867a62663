// A rack's rows: `racks` and its passive elements, written on every save
// beside the data collection target's and the member list's.
#include "ovcore-business-physical-links.h"
#include "ovcore-business-rack.h"
#include "ovcore-objects-load-slots.h"

#include <ovdb.h>

// Saves, deletes and loads a rack across its own row, its passive elements and the rows of its two
// bases, DataCollectionTarget and ContainerBase. Saving runs the bases first, then writes `racks`
// and replaces the element list under m_mutex, which saveRackRow and savePassiveElements need held
// because they read the fields without locking. Loading goes from the common part through the
// bases to the rack row and last the elements. Apart from the member list's load, the first
// failing step ends the operation with false.
bool Rack::saveRackRow(db_handle_t *hdb)
{
   // Both statements name the columns in the same order and put the id last, so one set of binds,
   // 1 to 8, serves either. A new column must be added to both, ahead of the id.
   const wchar_t *query =
       IsDatabaseRecordExist(hdb, L"racks", L"id", id)
           ? L"UPDATE racks SET height=?,top_bottom_num=?,width=?,depth=?,room_x=?,room_y=?,room_rotation=? WHERE id=?"
           : L"INSERT INTO racks (height,top_bottom_num,width,depth,room_x,room_y,room_rotation,id) VALUES (?,?,?,?,?,?,?,?)";
   return DBExecuteBound(hdb, query,
                         [this](db_statement_t *statement)
                         {
                            DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_height);
                            // Stored as the text "1" or "0"; loading reads it as a number and
                            // takes anything but 0 as true.
                            DBBind(statement, 2, DB_SQLTYPE_VARCHAR, m_topBottomNumbering ? L"1" : L"0", DB_BIND_STATIC);
                            DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_width);
                            DBBind(statement, 4, DB_SQLTYPE_INTEGER, m_depth);
                            DBBind(statement, 5, DB_SQLTYPE_INTEGER, m_roomX);
                            DBBind(statement, 6, DB_SQLTYPE_INTEGER, m_roomY);
                            DBBind(statement, 7, DB_SQLTYPE_INTEGER, m_roomRotation);
                            DBBind(statement, 8, DB_SQLTYPE_INTEGER, id);
                         });
}

// Stops at the first failing insert: the syncer's transaction then keeps
// the list stored before.
bool Rack::savePassiveElements(db_handle_t *hdb)
{
   // The stored list is replaced whole, which is how elements removed in memory disappear from the
   // table. With an empty list the delete is all that happens.
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM rack_passive_elements WHERE rack_id=?"))
      return false;
   for (const RackPassiveElement &e : m_passiveElements)
   {
      bool saved =
          DBExecuteBound(hdb,
                         L"INSERT INTO rack_passive_elements (id,rack_id,name,type,position,height,orientation,port_count,image_front,"
                         L"image_rear) VALUES (?,?,?,?,?,?,?,?,?,?)",
                         [this, &e](db_statement_t *statement)
                         {
                            DBBind(statement, 1, DB_SQLTYPE_INTEGER, e.id);
                            DBBind(statement, 2, DB_SQLTYPE_INTEGER, id);
                            DBBind(statement, 3, DB_SQLTYPE_VARCHAR, e.name.cstr(), DB_BIND_STATIC, 255);
                            // The limit of 255 characters matches the 256-place buffer that
                            // loadPassiveElements reads into.
                            DBBind(statement, 4, DB_SQLTYPE_INTEGER, e.type);
                            DBBind(statement, 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(e.position));
                            DBBind(statement, 6, DB_SQLTYPE_INTEGER, static_cast<int32_t>(e.height));
                            DBBind(statement, 7, DB_SQLTYPE_INTEGER, e.orientation);
                            // Other elements store 0, so a port count set on one of them does not
                            // survive a reload.
                            DBBind(statement, 8, DB_SQLTYPE_INTEGER, e.isPatchPanel() ? e.portCount : 0);
                            DBBind(statement, 9, DB_SQLTYPE_VARCHAR, e.imageFront);
                            DBBind(statement, 10, DB_SQLTYPE_VARCHAR, e.imageRear);
                         });
      if (!saved)
         return false;
   }
   return true;
}

bool Rack::saveToDatabase(db_handle_t *hdb)
{
   if (!DataCollectionTarget::saveToDatabase(hdb) || !ContainerBase::saveToDatabase(hdb))
      return false;
   // Taken only after both bases have saved, and held across both writes, so the row and the
   // element list show the same state of the rack.
   LockGuard guard(m_mutex);
   return saveRackRow(hdb) && savePassiveElements(hdb);
}

bool Rack::deleteFromDatabase(db_handle_t *hdb)
{
   // Links are touched only after all four deletes have succeeded; a failure leaves them in place.
   if (!DataCollectionTarget::deleteFromDatabase(hdb) || !ContainerBase::deleteFromDatabase(hdb) ||
       !ExecuteQueryOnObject(hdb, id, L"DELETE FROM racks WHERE id=?") ||
       !ExecuteQueryOnObject(hdb, id, L"DELETE FROM rack_passive_elements WHERE rack_id=?"))
      return false;
   std::vector<uint32_t> patchPanels;
   // The identifiers come from memory, since the element rows are already gone. getPassiveElements
   // returns a copy made under the lock, so m_mutex is free again while the links are deleted.
   for (const RackPassiveElement &e : getPassiveElements())
   {
      if (e.isPatchPanel())
         patchPanels.push_back(e.id);
   }
   deletePatchPanelLinks(patchPanels);
   return true;
}

bool Rack::loadPassiveElements(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   // Rows are appended one by one below, so without this a second load would double the list.
   m_passiveElements.clear();
   return loadCachedRows(hdb, preparedStatements, LOAD_SLOT_RACK_ELEMENTS,
                         L"SELECT id,name,type,position,height,orientation,port_count,image_front,image_rear FROM rack_passive_elements "
                         L"WHERE rack_id=?",
                         [this](db_result_t *result, int row)
                         {
                            RackPassiveElement e;
                            e.id = DBGetFieldUInt32(result, row, 0);
                            // Starts empty for each row, so a name cannot carry over from the row
                            // before.
                            wchar_t name[256] = L"";
                            DBGetField(result, row, 1, name, 256);
                            e.name = name;
                            e.type = DBGetFieldInt32(result, row, 2);
                            e.position = static_cast<int16_t>(DBGetFieldInt32(result, row, 3));
                            e.height = static_cast<int16_t>(DBGetFieldInt32(result, row, 4));
                            e.orientation = DBGetFieldInt32(result, row, 5);
                            e.portCount = DBGetFieldInt32(result, row, 6);
                            e.imageFront = DBGetFieldGUID(result, row, 7);
                            e.imageRear = DBGetFieldGUID(result, row, 8);
                            m_passiveElements.push_back(e);
                         });
}

bool Rack::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   if (!loadCommonPart(hdb, objectId, preparedStatements) || !DataCollectionTarget::loadFromDatabase(hdb, objectId, preparedStatements))
      return false;
   // A deleted rack skips its member list but still loads its own row and elements.
   if (!isDeleted())
      ContainerBase::loadFromDatabase(hdb, preparedStatements);
   // The result indexes 0 to 6 follow the order of the SELECT; a column added in the middle shifts
   // those after it. The elements are read only if the rack row loaded.
   return loadCachedRow(hdb, preparedStatements, LOAD_SLOT_RACK,
                        L"SELECT height,top_bottom_num,width,depth,room_x,room_y,room_rotation FROM racks WHERE id=?",
                        [this](db_result_t *result)
                        {
                           m_height = DBGetFieldInt32(result, 0, 0);
                           m_topBottomNumbering = DBGetFieldInt32(result, 0, 1) != 0;
                           m_width = DBGetFieldInt32(result, 0, 2);
                           m_depth = DBGetFieldInt32(result, 0, 3);
                           m_roomX = DBGetFieldInt32(result, 0, 4);
                           m_roomY = DBGetFieldInt32(result, 0, 5);
                           m_roomRotation = DBGetFieldInt32(result, 0, 6);
                        }) &&
          loadPassiveElements(hdb, preparedStatements);
}
