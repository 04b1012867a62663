// SHOW views of one node's cached network data: ARP cache, components,
// forwarding database, LLDP, OSPF, routing table, topology and VLANs. Each
// takes the node's shared copy (or a copy under its lock) and prints it
// after the lock is released; nothing here polls the node.
#include "console-show.h"

#include "ovcore-classes-interface.h"
#include "ovcore-nodes-link-layer-neighbors.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-neighbors.h"
#include "ovcore-topology-ospf.h"
#include "ovcore-topology-paths.h"

#include <ovsrv-arp-cache.h>
#include <ovsrv-component.h>
#include <ovsrv-routing-table.h>
#include <ovsrv-vlan.h>
#include <ovtext.h>

// The node named by the first argument, or null after the error was printed.
// colour wraps each error text (VLANS prints its errors in red).
static std::shared_ptr<Node> FindConsoleNode(const wchar_t *arguments, ServerConsole *console, const wchar_t *colour = L"",
                                             const wchar_t *colourEnd = L"")
{
   wchar_t word[CONSOLE_WORD_SIZE];
   ExtractWordW(arguments, word);
   uint32_t id = ParseConsoleObjectId(word);
   if (id == 0)
   {
      console->printf(L"%lsERROR: Invalid or missing node ID%ls\n\n", colour, colourEnd);
      return nullptr;
   }
   std::shared_ptr<NetObj> object = FindObjectById(id);
   if (object == nullptr)
   {
      console->printf(L"%lsERROR: Object with ID %d does not exist%ls\n\n", colour, static_cast<int>(id), colourEnd);
      return nullptr;
   }
   if (object->getObjectClass() != OBJECT_NODE)
   {
      console->printf(L"%lsERROR: Object is not a node%ls\n\n", colour, colourEnd);
      return nullptr;
   }
   return std::static_pointer_cast<Node>(object);
}

static String InterfaceNameOrUnknown(const Node &node, uint32_t ifIndex)
{
   std::shared_ptr<Interface> iface = node.findInterfaceByIndex(ifIndex);
   return (iface != nullptr) ? String(iface->getName()) : String(L"\033[31;1mUNKNOWN\033[0m");
}

void ShowArpCache(const wchar_t *arguments, ServerConsole *console)
{
   std::shared_ptr<Node> node = FindConsoleNode(arguments, console);
   if (node == nullptr)
      return;
   std::shared_ptr<ArpCache> cache = node->getArpCache(false);
   if (cache == nullptr)
   {
      console->write(L"ERROR: Node does not have forwarding database information\n\n");
      return;
   }
   console->write(L"\33[1mIP address\33[0m               | \33[1mMAC address\33[0m       | \33[1mIfIndex\33[0m | \33[1mInterface\33[0m\n"
                  L"-------------------------+-------------------+---------+----------------------\n");
   for (const ArpEntry *entry : *cache)
      console->printf(L"%-24ls | %ls | %7d | %-20ls\n", entry->ipAddr.toString().cstr(), entry->macAddr.toString().cstr(),
                      static_cast<int>(entry->ifIndex), InterfaceNameOrUnknown(*node, entry->ifIndex).cstr());
   console->printf(L"\n%d entries\n\n", cache->size());
}

void ShowComponents(const wchar_t *arguments, ServerConsole *console)
{
   std::shared_ptr<Node> node = FindConsoleNode(arguments, console);
   if (node == nullptr)
      return;
   std::shared_ptr<ComponentTree> components = node->getComponents();
   if ((components == nullptr) || (components->root == nullptr))
   {
      console->write(L"ERROR: Node does not have physical component information\n\n");
      return;
   }
   components->root->print(console, 0);
}

void ShowForwardingDatabase(const wchar_t *arguments, ServerConsole *console)
{
   std::shared_ptr<Node> node = FindConsoleNode(arguments, console);
   if (node == nullptr)
      return;
   std::shared_ptr<ForwardingDatabase> database = node->getSwitchForwardingDatabase();
   if (database == nullptr)
      console->write(L"ERROR: Node does not have forwarding database information\n\n");
   else
      database->print(console, *node);
}

void ShowLldp(const wchar_t *arguments, ServerConsole *console)
{
   std::shared_ptr<Node> node = FindConsoleNode(arguments, console);
   if (node != nullptr)
      node->showLLDPInfo(console);
}

static void ShowOspfInterfaces(const Node &node, ServerConsole *console)
{
   console->write(L"\33[32;1mINTERFACES\33[0m\n\n");
   std::unique_ptr<SharedObjectArray<NetObj>> children(node.getChildren(OBJECT_INTERFACE));
   int shown = 0;
   for (int i = 0; i < children->size(); i++)
   {
      auto iface = static_cast<Interface *>(children->get(i));
      uint32_t area;
      int16_t type, state;
      if (!iface->getOSPFInformation(&area, &type, &state))
         continue;
      if (shown++ == 0)
         console->write(
             L" \33[1mifIndex\33[0m | \33[1mName\33[0m                           | \33[1mArea\33[0m            | \33[1mType\33[0m      | "
             L"\33[1mState\33[0m\n"
             L"---------+--------------------------------+-----------------+-----------+-----------\n");
      console->printf(L" %7u | %-30ls | %-15ls | %-9ls | %ls\n", iface->getIfIndex(), iface->getName(), InetAddress(area).toString().cstr(),
                      OSPFInterfaceTypeToText(type), OSPFInterfaceStateToText(state));
   }
   if (shown == 0)
      console->write(L"No known OSPF interfaces on this node\n");
   console->write(L"\n");
}

static void ShowOspfNeighbors(const Node &node, ServerConsole *console)
{
   console->write(L"\33[32;1mNEIGHBORS\33[0m\n\n");
   std::vector<OSPFNeighbor> neighbors = node.getOspfNeighbors();
   if (neighbors.empty())
   {
      console->write(L"No known OSPF neighbors on this node\n\n");
      return;
   }
   console->write(L" \33[1mID\33[0m              | \33[1mIP Address\33[0m      | \33[1mState\33[0m     | \33[1mifIndex\33[0m | "
                  L"\33[1mInterface\33[0m       "
                  L"         | \33[1mNode\33[0m\n"
                  L"-----------------+-----------------+-----------+---------+--------------------------+------------------------------\n");
   for (const OSPFNeighbor &neighbor : neighbors)
   {
      String interfaceName(L"VIRTUAL");
      if (!neighbor.isVirtual)
      {
         std::shared_ptr<Interface> iface = node.findInterfaceByIndex(neighbor.ifIndex);
         interfaceName = (iface != nullptr) ? String(iface->getName()) : String();
      }
      std::shared_ptr<NetObj> peer = (neighbor.nodeId != 0) ? FindObjectById(neighbor.nodeId, OBJECT_NODE) : nullptr;
      console->printf(L" %-15ls | %-15ls | %-9ls | %7u | %-24ls | %ls\n", InetAddress(neighbor.routerId).toString().cstr(),
                      neighbor.ipAddress.toString().cstr(), OSPFNeighborStateToText(neighbor.state), neighbor.ifIndex, interfaceName.cstr(),
                      (peer != nullptr) ? peer->getName() : L"");
   }
   console->write(L"\n");
}

void ShowOspf(const wchar_t *arguments, ServerConsole *console)
{
   std::shared_ptr<Node> node = FindConsoleNode(arguments, console);
   if (node == nullptr)
      return;
   if (!(node->getCapabilities() & NC_IS_OSPF))
   {
      console->write(L"OSPF is not detected on this node\n");
      return;
   }
   console->printf(L"OSPF router ID: \33[1m%ls\33[0m\n\n", InetAddress(node->getOspfRouterId()).toString().cstr());
   console->write(L"\33[32;1mAREAS\33[0m\n\n");
   std::vector<OSPFArea> areas = node->getOspfAreas();
   if (areas.empty())
   {
      console->write(L"No known OSPF areas on this node\n\n");
   }
   else
   {
      console->write(L" \33[1mID\33[0m              | \33[1mLSA\33[0m  | \33[1mABR\33[0m  | "
                     L"\33[1mASBR\33[0m\n-----------------+------+------+------\n");
      for (const OSPFArea &area : areas)
         console->printf(L" %-15ls | %4d | %4d | %4d\n", InetAddress(area.areaId).toString().cstr(), static_cast<int>(area.lsaCount),
                         static_cast<int>(area.areaBorderRouterCount), static_cast<int>(area.asBorderRouterCount));
      console->write(L"\n");
   }
   ShowOspfInterfaces(*node, console);
   ShowOspfNeighbors(*node, console);
}

void ShowRoutingTable(const wchar_t *arguments, ServerConsole *console)
{
   std::shared_ptr<Node> node = FindConsoleNode(arguments, console);
   if (node == nullptr)
      return;
   console->printf(L"Routing table for node %ls:\n\n", node->getName());
   std::shared_ptr<RoutingTable> table = node->getCachedRoutingTable();
   if (table == nullptr)
   {
      console->write(L"Node doesn't have cached routing table\n\n");
      return;
   }
   for (int i = 0; i < table->size(); i++)
   {
      const ROUTE *route = table->get(i);
      wchar_t destination[64];
      swprintf(destination, 64, L"%ls/%d", route->destination.toString().cstr(), route->destination.getMaskBits());
      console->printf(L"%-18ls %-15ls %-6d %-3d %-5d %d\n", destination, route->nextHop.toString().cstr(), static_cast<int>(route->ifIndex),
                      static_cast<int>(route->routeType), static_cast<int>(route->metric), static_cast<int>(route->protocol));
   }
   console->write(L"\n");
}

static String PeerText(uint32_t objectId)
{
   if (objectId == 0)
      return String();
   std::shared_ptr<NetObj> peer = FindObjectById(objectId);
   wchar_t text[192];
   if (peer != nullptr)
      swprintf(text, 192, L"%ls [%d]", peer->getName(), static_cast<int>(objectId));
   else
      swprintf(text, 192, L"[%d]", static_cast<int>(objectId));
   return String(text);
}

// Topology looks among nodes only, so another object reads as a missing node.
void ShowTopology(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t word[CONSOLE_WORD_SIZE];
   ExtractWordW(arguments, word);
   uint32_t id = ParseConsoleObjectId(word);
   if (id == 0)
   {
      console->write(L"ERROR: Invalid or missing node ID\n\n");
      return;
   }
   std::shared_ptr<NetObj> node = FindObjectById(id, OBJECT_NODE);
   if (node == nullptr)
   {
      console->printf(L"ERROR: Node with ID %d does not exist\n\n", static_cast<int>(id));
      return;
   }
   std::shared_ptr<LinkLayerNeighbors> neighbors = static_cast<Node &>(*node).getLinkLayerNeighbors();
   if (neighbors == nullptr)
   {
      console->write(L"ERROR: call to BuildLinkLayerNeighborList failed\n\n");
      return;
   }
   console->write(L"Proto   | PtP | ifLocal | ifRemote | Peer\n--------+-----+---------+----------+------------------------------------\n");
   for (int i = 0; i < neighbors->size(); i++)
   {
      const LL_NEIGHBOR_INFO *neighbor = neighbors->getConnection(i);
      console->printf(L"%-7ls | %lc   | %7d | %7d | %ls\n", GetLinkLayerProtocolName(neighbor->protocol), neighbor->pointToPoint ? L'Y' : L'N',
                      static_cast<int>(neighbor->ifLocal), static_cast<int>(neighbor->ifRemote), PeerText(neighbor->objectId).cstr());
   }
}

void ShowVlans(const wchar_t *arguments, ServerConsole *console)
{
   std::shared_ptr<Node> node = FindConsoleNode(arguments, console, L"\x1b[31m", L"\x1b[0m");
   if (node == nullptr)
      return;
   std::shared_ptr<VlanList> vlans = node->getVlans();
   if (vlans == nullptr)
   {
      console->write(L"\x1b[31mNode doesn't have VLAN information\x1b[0m\n\n");
      return;
   }
   console->write(L"\33[1mVLAN\33[0m | \33[1mName\33[0m             | \33[1mPorts\33[0m\n"
                  L"-----+------------------+-----------------------------------------------------------------\n");
   for (int i = 0; i < vlans->size(); i++)
   {
      const VlanInfo *vlan = vlans->get(i);
      console->printf(L"%4d | %-16ls |", vlan->getVlanId(), (vlan->getName() != nullptr) ? vlan->getName() : L"");
      for (int p = 0; p < vlan->getNumPorts(); p++)
      {
         const InterfacePhysicalLocation &location = vlan->getPort(p)->location;
         console->printf(L" %u/%u/%u/%u", location.chassis, location.module, location.pic, location.port);
      }
      console->write(L"\n");
   }
   console->write(L"\n");
}
