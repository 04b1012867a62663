// The agent's view of its host's network: interfaces, ARP cache and
// routing table.
#include "ovsrv-agent-connection.h"
#include "ovsrv-agent-network.h"

#include <ovstrlist.h>
#include <ovtable.h>

#include <memory>

InterfaceList *AgentConnection::getInterfaceList()
{
   Table *table;
   if (getTable(L"Net.Interfaces", &table) == ERR_SUCCESS)
   {
      std::unique_ptr<Table> owner(table);
      return ParseAgentInterfaceTable(*table);
   }
   StringList *lines;
   if (getList(L"Net.InterfaceList", &lines) != ERR_SUCCESS)
      return nullptr;
   std::unique_ptr<StringList> owner(lines);
   return ParseAgentInterfaceList(*lines);
}

std::shared_ptr<ArpCache> AgentConnection::getArpCache()
{
   StringList *lines;
   if (getList(L"Net.ArpCache", &lines) != ERR_SUCCESS)
      return nullptr;
   std::unique_ptr<StringList> owner(lines);
   return ParseAgentArpCache(*lines);
}

std::shared_ptr<RoutingTable> AgentConnection::getRoutingTable(size_t maxRoutes)
{
   StringList *lines;
   if (getList(L"Net.IP.RoutingTable", &lines) != ERR_SUCCESS)
      return nullptr;
   std::unique_ptr<StringList> owner(lines);
   if ((maxRoutes != 0) && (static_cast<size_t>(lines->size()) > maxRoutes))
      return nullptr;
   return ParseAgentRoutingTable(*lines);
}
