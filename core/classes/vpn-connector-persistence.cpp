// A VPN connector's rows in `vpn_connectors` and `vpn_connector_networks`,
// every value bound as a parameter.
#include "ovcore-classes-vpnconnector.h"

#include "ovcore-objects-load-slots.h"
#include "ovcore-objects-lookup.h"

#include <ovdb.h>
#include <ovlog.h>

#include <utility>

// The order must match the parameters bound in saveToDatabase: node_id is 1 and peer_gateway is 2.
// The null pointer ends the list.
static const wchar_t *const s_vpnConnectorColumns[] = {L"node_id", L"peer_gateway", nullptr};

// These numbers are stored in network_type, so changing them would make existing rows load into
// the wrong list.
enum VpnNetworkType
{
   VPN_NETWORK_LOCAL = 0,
   VPN_NETWORK_REMOTE = 1
};

bool VPNConnector::saveToDatabase(db_handle_t *hdb)
{
   if (!NetObj::saveToDatabase(hdb))
      return false;
   // The common part has its own marks and was saved above. Without a change to the class data,
   // the connector's own rows are left alone.
   if (!isModified(CHANGE_CLASS_DATA))
      return true;
   uint32_t nodeId = getParentNodeId();
   if (!mergeClassRow(hdb, L"vpn_connectors", s_vpnConnectorColumns,
                      [this, nodeId](db_statement_t *statement)
                      {
                         DBBind(statement, 1, DB_SQLTYPE_INTEGER, nodeId);
                         DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_peerGateway);
                      }) ||
       !ExecuteQueryOnObject(hdb, id, L"DELETE FROM vpn_connector_networks WHERE vpn_id=?"))
      return false;
   // The networks are copied under the lock and written after it is released, so no database call
   // runs while the mutex is held. The old rows are already deleted at this point, and the full
   // set is inserted again.
   std::vector<std::pair<int32_t, InetAddress>> networks;
   m_mutex.lock();
   for (const InetAddress &network : m_localNetworks)
      networks.emplace_back(VPN_NETWORK_LOCAL, network);
   for (const InetAddress &network : m_remoteNetworks)
      networks.emplace_back(VPN_NETWORK_REMOTE, network);
   m_mutex.unlock();
   // The function given here binds parameters 2 to 4 for each row; parameter 1, the connector's
   // id, is left to insertRows.
   return insertRows(hdb, L"INSERT INTO vpn_connector_networks (vpn_id,network_type,ip_addr,ip_netmask) VALUES (?,?,?,?)",
                     static_cast<int>(networks.size()),
                     [&networks](db_statement_t *statement, int i)
                     {
                        DBBind(statement, 2, DB_SQLTYPE_INTEGER, networks[i].first);
                        DBBind(statement, 3, DB_SQLTYPE_VARCHAR, networks[i].second);
                        DBBind(statement, 4, DB_SQLTYPE_INTEGER, static_cast<int32_t>(networks[i].second.getMaskBits()));
                     });
}

bool VPNConnector::deleteFromDatabase(db_handle_t *hdb)
{
   // Stops at the first statement that fails and returns false, without trying the rest.
   return NetObj::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM vpn_connectors WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM vpn_connector_networks WHERE vpn_id=?");
}

// A stored prefix out of the family's range is clamped to it.
void VPNConnector::readNetworks(db_result_t *result, int row)
{
   // The address is read first because it sets the family and with it the range of the prefix: a
   // stored 40 on an IPv4 address becomes 32.
   InetAddress network = DBGetFieldInetAddr(result, row, 0);
   network.setMaskBits(DBGetFieldInt32(result, row, 1));
   // Any type other than 0 counts as remote, not just 1.
   if (DBGetFieldInt32(result, row, 2) != VPN_NETWORK_LOCAL)
      m_remoteNetworks.push_back(network);
   else
      m_localNetworks.push_back(network);
}

bool VPNConnector::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   if (!loadCommonPart(hdb, objectId, preparedStatements) ||
       !loadCachedRows(hdb, preparedStatements, LOAD_SLOT_VPN_NETWORKS,
                       L"SELECT ip_addr,ip_netmask,network_type FROM vpn_connector_networks WHERE vpn_id=?",
                       [this](db_result_t *result, int row) { readNetworks(result, row); }))
      return false;
   uint32_t nodeId = 0;
   if (!loadCachedRow(hdb, preparedStatements, LOAD_SLOT_VPN_CONNECTOR, L"SELECT node_id,peer_gateway FROM vpn_connectors WHERE id=?",
                      [this, &nodeId](db_result_t *result)
                      {
                         nodeId = DBGetFieldUInt32(result, 0, 0);
                         m_peerGateway = DBGetFieldUInt32(result, 0, 1);
                      }))
      return false;
   // A deleted connector is not linked, so it loads even if its node no longer exists.
   if (isDeleted())
      return true;
   // The node must already be loaded. An id that belongs to an object of another class is treated
   // as not found.
   std::shared_ptr<NetObj> node = FindObjectById(nodeId, OBJECT_NODE);
   if (node == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, L"obj.init", L"Inconsistent database: VPN connector %ls [%u] linked to non-existent node [%u]", name, id,
                      nodeId);
      return false;
   }
   // Node_id is not kept in a field of its own: a later save takes it from the parent node that
   // this link sets.
   linkObjects(node, self());
   return true;
}
