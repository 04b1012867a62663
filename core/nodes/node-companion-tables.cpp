// The order in which a node's companion tables are saved and loaded. Each
// table is rewritten whole when its change flag is set; a failed table ends
// the save, which the caller's transaction then rolls back.
#include "ovcore-nodes-node.h"

#include <functional>

bool Node::saveCompanionTables(db_handle_t *hdb)
{
   struct Table
   {
      uint32_t changeFlag;
      std::function<bool(Node *, db_handle_t *)> save;
   };
   static const Table tables[] = {{CHANGE_COMPONENTS, std::mem_fn(&Node::saveComponents)},
                                  {CHANGE_SOFTWARE_INVENTORY, std::mem_fn(&Node::saveSoftwarePackages)},
                                  {CHANGE_HARDWARE_INVENTORY, std::mem_fn(&Node::saveHardwareInventory)},
                                  {CHANGE_SNMP_AGENTS, std::mem_fn(&Node::saveAdditionalSnmpAgents)},
                                  {CHANGE_OSPF_AREAS, std::mem_fn(&Node::saveOspfAreas)},
                                  {CHANGE_OSPF_NEIGHBORS, std::mem_fn(&Node::saveOspfNeighbors)},
                                  {CHANGE_ICMP_POLL_SETTINGS, std::mem_fn(&Node::saveIcmpData)},
                                  {CHANGE_RADIO_INTERFACES, std::mem_fn(&Node::saveRadios)}};
   for (const Table &table : tables)
   {
      if (isModified(table.changeFlag) && !table.save(this, hdb))
         return false;
   }
   return true;
}

bool Node::loadCompanionTables(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   return loadComponents(hdb, preparedStatements) && loadSoftwarePackages(hdb, preparedStatements) &&
          loadHardwareComponents(hdb, preparedStatements) && loadAdditionalSnmpAgents(hdb) && loadOspfData(hdb) &&
          loadIcmpStatCollectors(hdb) && loadIcmpTargets(hdb) && loadRadios(hdb);
}
