// The order in which a node's companion tables are saved and loaded. Each
// table is rewritten whole when its change flag is set; a failed table ends
// the save, which the caller's transaction then rolls back.
#include "ovcore-nodes-node.h"

bool Node::saveCompanionTables(db_handle_t *hdb)
{
   struct Table
   {
      uint32_t changeFlag;
      bool (Node::*save)(db_handle_t *);
   };
   static const Table tables[] = {{CHANGE_COMPONENTS, &Node::saveComponents},
                                  {CHANGE_SOFTWARE_INVENTORY, &Node::saveSoftwarePackages},
                                  {CHANGE_HARDWARE_INVENTORY, &Node::saveHardwareInventory},
                                  {CHANGE_OSPF_AREAS, &Node::saveOspfAreas},
                                  {CHANGE_OSPF_NEIGHBORS, &Node::saveOspfNeighbors},
                                  {CHANGE_ICMP_POLL_SETTINGS, &Node::saveIcmpData},
                                  {CHANGE_RADIO_INTERFACES, &Node::saveRadios}};
   for (const Table &table : tables)
   {
      if (isModified(table.changeFlag) && !(this->*table.save)(hdb))
         return false;
   }
   return true;
}

bool Node::loadCompanionTables(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   return loadComponents(hdb, preparedStatements) && loadSoftwarePackages(hdb, preparedStatements) &&
          loadHardwareComponents(hdb, preparedStatements) && loadOspfData(hdb) && loadIcmpStatCollectors(hdb) && loadIcmpTargets(hdb) &&
          loadRadios(hdb);
}
