#include "ovcore-classes-zone.h"
#include "ovcore-object-load-slots.h"

#include <ovdb.h>
#include <ovlog.h>

#include <vector>

static constexpr uint32_t DEFAULT_ZONE_ID = 4;

static const wchar_t *const s_zoneColumns[] = {L"zone_guid", nullptr};

bool Zone::saveToDatabase(db_handle_t *hdb)
{
   if (!NetObj::saveToDatabase(hdb))
      return false;
   if (!isModified(CHANGE_CLASS_DATA))
      return true;
   if (!mergeClassRow(hdb, L"zones", s_zoneColumns, [this](db_statement_t *statement) { DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_uin); }) ||
       !ExecuteQueryOnObject(hdb, id, L"DELETE FROM zone_proxies WHERE object_id=?"))
      return false;
   std::set<uint32_t> proxySet = getProxyNodeIds();
   std::vector<uint32_t> proxies(proxySet.begin(), proxySet.end());
   return insertRows(hdb, L"INSERT INTO zone_proxies (object_id,proxy_node) VALUES (?,?)", static_cast<int>(proxies.size()),
                     [&proxies](db_statement_t *statement, int i) { DBBind(statement, 2, DB_SQLTYPE_INTEGER, proxies[i]); });
}

bool Zone::deleteFromDatabase(db_handle_t *hdb)
{
   return NetObj::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM zones WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM zone_proxies WHERE object_id=?");
}

bool Zone::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   id = objectId;
   bool isDefaultZone = (objectId == DEFAULT_ZONE_ID);
   if (!loadCommonProperties(hdb, preparedStatements, isDefaultZone))
      return false;

   db_result_t *result = selectCached(hdb, preparedStatements, LOAD_SLOT_ZONE, L"SELECT zone_guid FROM zones WHERE id=?");
   if (result == nullptr)
      return false;
   bool found = DBGetNumRows(result) > 0;
   m_uin = found ? DBGetFieldInt32(result, 0, 0) : 0;
   DBFreeResult(result);
   if (!found && !isDefaultZone)
   {
      ovlog_debug(4, L"Cannot load zone object %u - missing record in \"zones\" table", objectId);
      return false;
   }

   return loadCachedRows(hdb, preparedStatements, LOAD_SLOT_ZONE_PROXIES, L"SELECT proxy_node FROM zone_proxies WHERE object_id=?",
                         [this](db_result_t *rows, int row) { addProxyNode(DBGetFieldUInt32(rows, row, 0)); }) &&
          loadACLFromDB(hdb, preparedStatements);
}
