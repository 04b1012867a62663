// A cluster's rows: type and zone in `clusters`, and its members, synchronisation networks
// and resources in their own tables, each rewritten only when changed; a missing member
// fails the load.
#include "ovcore-classes-cluster.h"
#include "ovcore-objects-load-slots.h"
#include "ovcore-objects-lookup.h"

#include <ovdb.h>
#include <ovlog.h>

#include <algorithm>

static const wchar_t *const s_clusterColumns[] = {L"cluster_type", L"zone_guid", nullptr};

bool Cluster::saveToDatabase(db_handle_t *hdb)
{
   if (!DataCollectionTarget::saveToDatabase(hdb))
      return false;
   if (isModified(CHANGE_CLASS_DATA) && !mergeClassRow(hdb, L"clusters", s_clusterColumns,
                                                       [this](db_statement_t *statement)
                                                       {
                                                          DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_clusterType);
                                                          DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_zoneUIN);
                                                       }))
      return false;
   if (isModified(CHANGE_RELATIONS) && !saveChildIds(hdb, L"cluster_members", L"cluster_id", L"node_id"))
      return false;
   if (isModified(CHANGE_CLASS_DATA) && !saveSyncNetworks(hdb))
      return false;
   if (isModified(CHANGE_CLUSTER_RESOURCES) && !saveResources(hdb))
      return false;
   return !isModified(CHANGE_CLASS_DATA) || AutoBindTarget::saveToDatabase(hdb);
}

bool Cluster::saveSyncNetworks(db_handle_t *hdb)
{
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM cluster_sync_subnets WHERE cluster_id=?"))
      return false;
   m_mutex.lock();
   InetAddressList networks = m_syncNetworks;
   m_mutex.unlock();
   return insertRows(hdb, L"INSERT INTO cluster_sync_subnets (cluster_id,subnet_addr,subnet_mask) VALUES (?,?,?)", networks.size(),
                     [&networks](db_statement_t *statement, int i)
                     {
                        DBBind(statement, 2, DB_SQLTYPE_VARCHAR, networks.get(i));
                        DBBind(statement, 3, DB_SQLTYPE_INTEGER, networks.get(i).getMaskBits());
                     });
}

bool Cluster::saveResources(db_handle_t *hdb)
{
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM cluster_resources WHERE cluster_id=?"))
      return false;
   std::vector<ClusterResource> resources = getResources();
   return insertRows(hdb, L"INSERT INTO cluster_resources (cluster_id,resource_id,resource_name,ip_addr,current_owner) VALUES (?,?,?,?,?)",
                     static_cast<int>(resources.size()),
                     [&resources](db_statement_t *statement, int i)
                     {
                        const ClusterResource &resource = resources[i];
                        DBBind(statement, 2, DB_SQLTYPE_INTEGER, resource.id);
                        DBBind(statement, 3, DB_SQLTYPE_VARCHAR, resource.name.cstr(), DB_BIND_STATIC, MAX_CLUSTER_RESOURCE_NAME);
                        DBBind(statement, 4, DB_SQLTYPE_VARCHAR, resource.ipAddr);
                        DBBind(statement, 5, DB_SQLTYPE_INTEGER, resource.currentOwner);
                     });
}

bool Cluster::deleteFromDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM clusters WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM cluster_members WHERE cluster_id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM cluster_sync_subnets WHERE cluster_id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM cluster_resources WHERE cluster_id=?") && AutoBindTarget::deleteFromDatabase(hdb);
}

// A stored mask beyond its family's range is cut to it.
static InetAddress SyncNetworkFromRow(db_result_t *result, int row)
{
   InetAddress network = DBGetFieldInetAddr(result, row, 0);
   int maxBits = (network.getFamily() == AF_INET6) ? 128 : 32;
   network.setMaskBits(std::clamp(DBGetFieldInt32(result, row, 1), 0, maxBits));
   return network;
}

// The first member that does not exist fails the load.
bool Cluster::loadMembers(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   bool consistent = true;
   std::shared_ptr<NetObj> cluster = self();
   bool loaded =
       loadCachedRows(hdb, preparedStatements, LOAD_SLOT_CLUSTER_MEMBERS, L"SELECT node_id FROM cluster_members WHERE cluster_id=?",
                      [&](db_result_t *result, int row)
                      {
                         if (!consistent)
                            return;
                         uint32_t nodeId = DBGetFieldUInt32(result, row, 0);
                         std::shared_ptr<NetObj> node = FindObjectById(nodeId, OBJECT_NODE);
                         if (node != nullptr)
                         {
                            NetObj::linkObjects(cluster, node);
                            return;
                         }
                         ovlog_write_tag(OVLOG_ERROR, L"obj.init",
                                         L"Inconsistent database: cluster object %ls [%u] has reference to non-existent node object [%u]",
                                         name, id, nodeId);
                         consistent = false;
                      });
   return loaded && consistent;
}

bool Cluster::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   if (!loadCommonPart(hdb, objectId, preparedStatements) || !DataCollectionTarget::loadFromDatabase(hdb, objectId, preparedStatements))
      return false;
   // Without its row the cluster keeps type and zone 0.
   if (!loadCachedRows(hdb, preparedStatements, LOAD_SLOT_CLUSTER, L"SELECT cluster_type,zone_guid FROM clusters WHERE id=?",
                       [this](db_result_t *result, int row)
                       {
                          if (row != 0)
                             return;
                          m_clusterType = DBGetFieldUInt32(result, 0, 0);
                          m_zoneUIN = DBGetFieldInt32(result, 0, 1);
                       }))
      return false;
   if (isDeleted())
      return true;
   return loadMembers(hdb, preparedStatements) &&
          loadCachedRows(hdb, preparedStatements, LOAD_SLOT_CLUSTER_SYNC_SUBNETS,
                         L"SELECT subnet_addr,subnet_mask FROM cluster_sync_subnets WHERE cluster_id=?",
                         [this](db_result_t *result, int row) { m_syncNetworks.add(SyncNetworkFromRow(result, row)); }) &&
          loadCachedRows(hdb, preparedStatements, LOAD_SLOT_CLUSTER_RESOURCES,
                         L"SELECT resource_id,resource_name,ip_addr,current_owner FROM cluster_resources WHERE cluster_id=?",
                         [this](db_result_t *result, int row)
                         {
                            wchar_t resourceName[MAX_CLUSTER_RESOURCE_NAME + 1];
                            m_resources.push_back({DBGetFieldUInt32(result, row, 0),
                                                   String(DBGetField(result, row, 1, resourceName, MAX_CLUSTER_RESOURCE_NAME + 1)),
                                                   DBGetFieldInetAddr(result, row, 2), DBGetFieldUInt32(result, row, 3)});
                         }) &&
          AutoBindTarget::loadFromDatabase(hdb, objectId);
}
