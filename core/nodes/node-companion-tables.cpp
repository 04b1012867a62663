// The order in which a node's companion tables are saved and loaded. Each
// table is rewritten whole when its change flag is set; a failed table ends
// the save, which the caller's transaction then rolls back.
#include "ovcore-nodes-node.h"
#include "node-persistence-internal.h"

#include <functional>

bool NodePersistence::saveCompanionTables(Node &node, db_handle_t *hdb)
{
   struct Table
   {
      uint32_t changeFlag;
      std::function<bool(Node &, db_handle_t *)> save;
   };
   static const Table tables[] = {{CHANGE_COMPONENTS, &NodePersistence::saveComponents},
                                  {CHANGE_SOFTWARE_INVENTORY, &NodePersistence::saveSoftwarePackages},
                                  {CHANGE_HARDWARE_INVENTORY, &NodePersistence::saveHardwareInventory},
                                  {CHANGE_SNMP_AGENTS, std::mem_fn(&Node::saveAdditionalSnmpAgents)},
                                  {CHANGE_OSPF_AREAS, &NodePersistence::saveOspfAreas},
                                  {CHANGE_OSPF_NEIGHBORS, &NodePersistence::saveOspfNeighbors},
                                  {CHANGE_ICMP_POLL_SETTINGS, &NodePersistence::saveIcmpData},
                                  {CHANGE_RADIO_INTERFACES, &NodePersistence::saveRadios}};
   for (const Table &table : tables)
   {
      if (node.isModified(table.changeFlag) && !table.save(node, hdb))
         return false;
   }
   return true;
}

bool NodePersistence::loadCompanionTables(Node &node, db_handle_t *hdb, db_statement_t **preparedStatements)
{
   return loadComponents(node, hdb, preparedStatements) && loadSoftwarePackages(node, hdb, preparedStatements) &&
          loadHardwareComponents(node, hdb, preparedStatements) && node.loadAdditionalSnmpAgents(hdb) && loadOspfData(node, hdb) &&
          loadIcmpStatCollectors(node, hdb) && loadIcmpTargets(node, hdb) && loadRadios(node, hdb);
}
