// A room's rows: `rooms` with its outline as "x,y;x,y;..." text, and its
// building elements, written when its own data changed.
#include "ovcore-business-room.h"

#include "ovcore-kernel-db-merge.h"
#include "ovcore-objects-changes.h"
#include "ovcore-objects-load-slots.h"

#include <ovdb.h>

#include <cwchar>

// The order is tied to the bind positions in saveRoomRow: room_type is parameter 1 and
// background_y parameter 11. The null pointer ends the list. A new column needs an entry here, its
// own bind, a higher position for the identifier and a place in the SELECT of loadFromDatabase.
static const wchar_t *const s_roomColumns[] = {L"room_type",        L"outline",        L"height",       L"grid_origin_x",
                                               L"grid_origin_y",    L"grid_tile_size", L"grid_labels",  L"background_image",
                                               L"background_scale", L"background_x",   L"background_y", nullptr};

// The default square floor becomes "0,0;6000,0;6000,6000;0,6000". The separator goes before every
// point but the first, so there is none at the end, and a room without points gives an empty text.
static String OutlineText(const std::vector<RoomPoint> &outline)
{
   StringBuffer text;
   for (const RoomPoint &point : outline)
   {
      if (!text.isEmpty())
         text.append(L";");
      text.append(String::format(L"%d,%d", point.x, point.y));
   }
   return String(text);
}

// Reads points while each x is followed by "," and a y; the points read
// before a malformed part stay.
static std::vector<RoomPoint> OutlineFromText(const wchar_t *text)
{
   std::vector<RoomPoint> outline;
   const wchar_t *p = text;
   // Covers both a null text and an empty one, and also ends the loop after a trailing ";", when p
   // has moved on to the terminator.
   while ((p != nullptr) && (*p != 0))
   {
      wchar_t *end;
      long x = wcstol(p, &end, 10);
      // wcstol leaves end at p when it finds no number. For "0,0;6000,0;x" the first two points
      // are kept and reading stops at the x; for "0,0;6000" the 6000 has no comma after it and
      // only 0,0 is kept.
      if ((end == p) || (*end != L','))
         break;
      p = end + 1;
      long y = wcstol(p, &end, 10);
      if (end == p)
         break;
      outline.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
      // Anything but ";" after a complete point ends the reading, and the point just added is
      // kept.
      if (*end != L';')
         break;
      p = end + 1;
   }
   return outline;
}

// Reads the fields without locking, so the caller has to hold m_mutex, as saveToDatabase does.
bool Room::saveRoomRow(db_handle_t *hdb)
{
   DBStatementOwner statement = DBPrepareMerge(hdb, L"rooms", L"id", id, s_roomColumns);
   if (statement == nullptr)
      return false;
   // The text stays in a local variable until after DBExecute, because the bind below is given a
   // pointer into it.
   String outline = OutlineText(m_outline);
   DBBind(statement.get(), 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_roomType));
   DBBind(statement.get(), 2, DB_SQLTYPE_TEXT, outline.cstr(), DB_BIND_STATIC);
   DBBind(statement.get(), 3, DB_SQLTYPE_INTEGER, m_height);
   DBBind(statement.get(), 4, DB_SQLTYPE_INTEGER, m_gridOriginX);
   DBBind(statement.get(), 5, DB_SQLTYPE_INTEGER, m_gridOriginY);
   DBBind(statement.get(), 6, DB_SQLTYPE_INTEGER, m_gridTileSize);
   DBBind(statement.get(), 7, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_gridLabels));
   DBBind(statement.get(), 8, DB_SQLTYPE_VARCHAR, m_backgroundImage);
   DBBind(statement.get(), 9, DB_SQLTYPE_INTEGER, m_backgroundScale);
   DBBind(statement.get(), 10, DB_SQLTYPE_INTEGER, m_backgroundX);
   DBBind(statement.get(), 11, DB_SQLTYPE_INTEGER, m_backgroundY);
   // The identifier comes last, after the eleven columns of s_roomColumns, hence position 12.
   DBBind(statement.get(), 12, DB_SQLTYPE_INTEGER, id);
   bool saved = DBExecute(statement.get());
   return saved;
}

// Replaces the stored set as a whole: the old rows go first, then the current list is inserted.
// Elements erased from memory therefore disappear from the table without anyone keeping track of
// them. Like saveRoomRow, it relies on the caller holding m_mutex.
bool Room::savePassiveElements(db_handle_t *hdb)
{
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM room_passive_elements WHERE room_id=?"))
      return false;
   for (const RoomPassiveElement &e : m_passiveElements)
   {
      bool saved = DBExecuteBound(
          hdb, L"INSERT INTO room_passive_elements (id,room_id,name,type,x,y,rotation,width,depth) VALUES (?,?,?,?,?,?,?,?,?)",
          [this, &e](db_statement_t *statement)
          {
             DBBind(statement, 1, DB_SQLTYPE_INTEGER, e.id);
             DBBind(statement, 2, DB_SQLTYPE_INTEGER, id);
             // The limit of 255 characters matches the buffer of 256, terminator included, that
             // loadPassiveElements reads the name into.
             DBBind(statement, 3, DB_SQLTYPE_VARCHAR, e.name.cstr(), DB_BIND_STATIC, 255);
             DBBind(statement, 4, DB_SQLTYPE_INTEGER, static_cast<int32_t>(e.type));
             DBBind(statement, 5, DB_SQLTYPE_INTEGER, e.x);
             DBBind(statement, 6, DB_SQLTYPE_INTEGER, e.y);
             DBBind(statement, 7, DB_SQLTYPE_INTEGER, e.rotation);
             DBBind(statement, 8, DB_SQLTYPE_INTEGER, e.width);
             DBBind(statement, 9, DB_SQLTYPE_INTEGER, e.depth);
          });
      if (!saved)
         return false;
   }
   return true;
}

bool Room::saveToDatabase(db_handle_t *hdb)
{
   if (!DataCollectionContainer::saveToDatabase(hdb))
      return false;
   // Without a change to the room's own data there is nothing more to write, which counts as
   // success. Code that alters a field stored here must therefore set CHANGE_CLASS_DATA, or the
   // change stays in memory only.
   if (!isModified(CHANGE_CLASS_DATA))
      return true;
   // One lock spans both writes, so the room row and the element rows describe the same state. If
   // the row fails, the elements are not attempted.
   LockGuard guard(m_mutex);
   return saveRoomRow(hdb) && savePassiveElements(hdb);
}

bool Room::deleteFromDatabase(db_handle_t *hdb)
{
   // The steps are chained, so the first failure skips the remaining ones and the result is true
   // only when all three succeeded.
   return DataCollectionContainer::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM rooms WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM room_passive_elements WHERE room_id=?");
}

// Empties the list first, so that a repeated load does not add the elements a second time. The
// column numbers in the row handler follow the order of the SELECT, starting at 0.
bool Room::loadPassiveElements(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   m_passiveElements.clear();
   return loadCachedRows(hdb, preparedStatements, LOAD_SLOT_ROOM_ELEMENTS,
                         L"SELECT id,name,type,x,y,rotation,width,depth FROM room_passive_elements WHERE room_id=?",
                         [this](db_result_t *result, int row)
                         {
                            RoomPassiveElement e;
                            e.id = DBGetFieldUInt32(result, row, 0);
                            wchar_t name[256] = L"";
                            DBGetField(result, row, 1, name, 256);
                            e.name = name;
                            int32_t type = DBGetFieldInt32(result, row, 2);
                            // A stored code outside 0 to ROOM_ELEMENT_DOOR does not fail the load
                            // but turns into ROOM_ELEMENT_OTHER, so the enum never holds a value
                            // without a name.
                            e.type = ((type >= 0) && (type <= ROOM_ELEMENT_DOOR)) ? static_cast<RoomElementType>(type) : ROOM_ELEMENT_OTHER;
                            e.x = DBGetFieldInt32(result, row, 3);
                            e.y = DBGetFieldInt32(result, row, 4);
                            e.rotation = DBGetFieldInt32(result, row, 5);
                            e.width = DBGetFieldInt32(result, row, 6);
                            e.depth = DBGetFieldInt32(result, row, 7);
                            m_passiveElements.push_back(e);
                         });
}

// The base data comes first, then the room row, then the elements; each stage runs only if the one
// before it succeeded, and any failure fails the whole load. Column numbers in the handler follow
// the SELECT, from room_type as 0 to background_y as 10.
bool Room::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   return DataCollectionContainer::loadFromDatabase(hdb, objectId, preparedStatements) &&
          loadCachedRow(hdb, preparedStatements, LOAD_SLOT_ROOM,
                        L"SELECT room_type,outline,height,grid_origin_x,grid_origin_y,grid_tile_size,grid_labels,background_image,"
                        L"background_scale,background_x,background_y FROM rooms WHERE id=?",
                        [this](db_result_t *result)
                        {
                           int32_t type = DBGetFieldInt32(result, 0, 0);
                           m_roomType = ((type >= 0) && (type <= ROOM_OTHER)) ? static_cast<RoomType>(type) : ROOM_OTHER;
                           // The points are parsed out of the text within this one statement, so
                           // no pointer to the fetched string outlives it.
                           m_outline = OutlineFromText(DBGetFieldAsString(result, 0, 1).cstr());
                           m_height = DBGetFieldInt32(result, 0, 2);
                           m_gridOriginX = DBGetFieldInt32(result, 0, 3);
                           m_gridOriginY = DBGetFieldInt32(result, 0, 4);
                           m_gridTileSize = DBGetFieldInt32(result, 0, 5);
                           int32_t labels = DBGetFieldInt32(result, 0, 6);
                           // Unknown codes fall back to no labels, just as an unknown room type
                           // falls back to ROOM_OTHER above.
                           m_gridLabels = ((labels >= 0) && (labels <= ROOM_GRID_LABELS_NUMBERS_NUMBERS))
                                              ? static_cast<RoomGridLabels>(labels)
                                              : ROOM_GRID_LABELS_NONE;
                           m_backgroundImage = DBGetFieldGUID(result, 0, 7);
                           m_backgroundScale = DBGetFieldInt32(result, 0, 8);
                           m_backgroundX = DBGetFieldInt32(result, 0, 9);
                           m_backgroundY = DBGetFieldInt32(result, 0, 10);
                        }) &&
          loadPassiveElements(hdb, preparedStatements);
}
