// A zone's rows: its UIN in `zones` and its proxy list, rewritten on every save; deletion
// also drops the credentials and ports kept for its UIN, and the default zone loads without
// a row.
#include "ovcore-classes-zone.h"
#include "ovcore-objects-load-slots.h"

#include <ovdb.h>
#include <ovlog.h>

static constexpr uint32_t DEFAULT_ZONE_ID = 4;

static const wchar_t *const s_zoneColumns[] = {L"zone_guid", nullptr};

// The credential and port lists kept per zone UIN, which go with the zone.
static const wchar_t *const s_zoneListDeletes[] = {
    L"DELETE FROM shared_secrets WHERE zone=?",   L"DELETE FROM snmp_communities WHERE zone=?",
    L"DELETE FROM usm_credentials WHERE zone=?",  L"DELETE FROM ssh_credentials WHERE zone_uin=?",
    L"DELETE FROM well_known_ports WHERE zone=?",
};

static bool ExecuteQueryOnZone(db_handle_t *hdb, int32_t uin, const wchar_t *query)
{
   db_statement_t *statement = DBPrepareCached(hdb, query);
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, uin);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success;
}

// The proxy list is rewritten on every save, whatever change bits the save
// carries, so the stored list always follows the proxies in memory.
bool Zone::saveToDatabase(db_handle_t *hdb)
{
   if (!NetObj::saveToDatabase(hdb))
      return false;
   if (isModified(CHANGE_CLASS_DATA) &&
       !mergeClassRow(hdb, L"zones", s_zoneColumns, [this](db_statement_t *statement) { DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_uin); }))
      return false;
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM zone_proxies WHERE object_id=?"))
      return false;
   IntegerArray<uint32_t> proxies = getAllProxyNodes();
   return insertRows(hdb, L"INSERT INTO zone_proxies (object_id,proxy_node) VALUES (?,?)", proxies.size(),
                     [&proxies](db_statement_t *statement, int i) { DBBind(statement, 2, DB_SQLTYPE_INTEGER, proxies.get(i)); });
}

bool Zone::deleteFromDatabase(db_handle_t *hdb)
{
   if (!NetObj::deleteFromDatabase(hdb) || !ExecuteQueryOnObject(hdb, id, L"DELETE FROM zones WHERE id=?") ||
       !ExecuteQueryOnObject(hdb, id, L"DELETE FROM zone_proxies WHERE object_id=?"))
      return false;
   int32_t uin = getUIN();
   for (const wchar_t *query : s_zoneListDeletes)
   {
      if (!ExecuteQueryOnZone(hdb, uin, query))
         return false;
   }
   return true;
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
      ovlog_debug_tag(L"obj.init", 4, L"Cannot load zone object %u - missing record in \"zones\" table", objectId);
      return false;
   }

   return loadCachedRows(hdb, preparedStatements, LOAD_SLOT_ZONE_PROXIES, L"SELECT proxy_node FROM zone_proxies WHERE object_id=?",
                         [this](db_result_t *rows, int row)
                         {
                            uint32_t nodeId = DBGetFieldUInt32(rows, row, 0);
                            m_proxyNodes.put(nodeId, std::make_shared<ZoneProxy>(nodeId));
                         }) &&
          loadACLFromDB(hdb, preparedStatements);
}
