#include "ovcore-classes-cluster.h"
#include "ovcore-object-load-slots.h"

#include <ovdb.h>

static const wchar_t *const s_clusterColumns[] = {L"zone_guid", nullptr};

bool Cluster::saveToDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::saveToDatabase(hdb) &&
          (!isModified(CHANGE_CLASS_DATA) ||
           (mergeClassRow(hdb, L"clusters", s_clusterColumns,
                          [this](db_statement_t *statement) { DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_zoneUIN); }) &&
            saveAddresses(hdb))) &&
          (!isModified(CHANGE_RELATIONS) || saveChildIds(hdb, L"DELETE FROM cluster_members WHERE cluster_id=?",
                                                         L"INSERT INTO cluster_members (cluster_id,node_id) VALUES (?,?)"));
}

// Virtual addresses are kept as resources numbered in list order.
bool Cluster::saveAddresses(db_handle_t *hdb)
{
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM cluster_resources WHERE cluster_id=?") ||
       !ExecuteQueryOnObject(hdb, id, L"DELETE FROM cluster_sync_subnets WHERE cluster_id=?"))
      return false;
   m_mutex.lock();
   InetAddressList virtualAddresses = m_virtualAddresses;
   InetAddressList syncNetworks = m_syncNetworks;
   m_mutex.unlock();
   return insertRows(hdb, L"INSERT INTO cluster_resources (cluster_id,resource_id,ip_addr) VALUES (?,?,?)", virtualAddresses.size(),
                     [&virtualAddresses](db_statement_t *statement, int i)
                     {
                        DBBind(statement, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(i));
                        DBBind(statement, 3, DB_SQLTYPE_VARCHAR, virtualAddresses.get(i));
                     }) &&
          insertRows(hdb, L"INSERT INTO cluster_sync_subnets (cluster_id,subnet_addr,subnet_mask) VALUES (?,?,?)", syncNetworks.size(),
                     [&syncNetworks](db_statement_t *statement, int i)
                     {
                        DBBind(statement, 2, DB_SQLTYPE_VARCHAR, syncNetworks.get(i));
                        DBBind(statement, 3, DB_SQLTYPE_INTEGER, syncNetworks.get(i).getMaskBits());
                     });
}

bool Cluster::deleteFromDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM clusters WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM cluster_members WHERE cluster_id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM cluster_resources WHERE cluster_id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM cluster_sync_subnets WHERE cluster_id=?");
}

bool Cluster::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   return loadCommonPart(hdb, objectId, preparedStatements) && DataCollectionTarget::loadFromDatabase(hdb, objectId, preparedStatements) &&
          loadCachedRow(hdb, preparedStatements, LOAD_SLOT_CLUSTER, L"SELECT zone_guid FROM clusters WHERE id=?",
                        [this](db_result_t *result) { m_zoneUIN = DBGetFieldInt32(result, 0, 0); }) &&
          loadCachedRows(hdb, preparedStatements, LOAD_SLOT_CLUSTER_RESOURCES,
                         L"SELECT ip_addr FROM cluster_resources WHERE cluster_id=? ORDER BY resource_id",
                         [this](db_result_t *result, int row) { m_virtualAddresses.add(DBGetFieldInetAddr(result, row, 0)); }) &&
          loadCachedRows(hdb, preparedStatements, LOAD_SLOT_CLUSTER_SYNC_SUBNETS,
                         L"SELECT subnet_addr,subnet_mask FROM cluster_sync_subnets WHERE cluster_id=?",
                         [this](db_result_t *result, int row)
                         {
                            InetAddress network = DBGetFieldInetAddr(result, row, 0);
                            network.setMaskBits(DBGetFieldInt32(result, row, 1));
                            m_syncNetworks.add(network);
                         }) &&
          (isDeleted() || loadChildIds(hdb, preparedStatements, LOAD_SLOT_CLUSTER_MEMBERS,
                                       L"SELECT node_id FROM cluster_members WHERE cluster_id=?", &m_storedMembers));
}

void Cluster::postLoad()
{
   DataCollectionTarget::postLoad();
   linkChildren(&m_storedMembers);
}
