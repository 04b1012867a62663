// The topology a node's network path check walks: a switch's forwarding
// database, and the path traced from one node to another through routers
// and VPN connectors.
//
// No topology poll reads forwarding databases or traces routes yet: a
// switch's database is the one last given to its node, and a traced path
// is the one last recorded for that pair of nodes.
//
// Thread-safety: a ForwardingDatabase and a NetworkPath do not change once
// made; the path registry is guarded by its own mutex.
#pragma once

#include <ovinetaddr.h>
#include <ovmacaddr.h>

#include <cstdint>
#include <memory>
#include <vector>

class Node;
class Table;

class ForwardingDatabase
{
 public:
   struct Entry
   {
      MacAddress macAddress;
      uint32_t ifIndex;
      bool isStatic;
   };

   explicit ForwardingDatabase(std::vector<Entry> entries) : m_entries(std::move(entries)) {}

   // The interface index of the port where the address was learned; 0 when
   // it was not. isStatic may be null.
   uint32_t findMacAddress(const MacAddress &macAddress, bool *isStatic) const;
   // True when the address learned on the port is its only one; it is then
   // written to macAddress (which may be null).
   bool isSingleMacOnPort(uint32_t ifIndex, MacAddress *macAddress) const;
   // One row per entry, the MAC address as instance, with the node that owns
   // the address. Entries keep no bridge port, VLAN or switch yet: PORT and
   // VLAN are 0 and IF_NAME is "[ifIndex]".
   std::shared_ptr<Table> getAsTable() const;

 private:
   std::vector<Entry> m_entries;
};

// Hop types of a traced path.
#define NETWORK_PATH_HOP_ROUTE 0
#define NETWORK_PATH_HOP_VPN 1

struct NetworkPathHop
{
   std::shared_ptr<Node> node;
   int type;
   // The route's outgoing interface index, or the VPN connector id.
   uint32_t ifIndexOrConnectorId;
   InetAddress nextHop;
   // Destination prefix of the route taken: the address with its length.
   InetAddress route;
};

struct NetworkPath
{
   InetAddress sourceAddress;
   bool complete = false;
   std::vector<NetworkPathHop> hops;
};

// The path from one node to the other; none when no path is known.
std::shared_ptr<NetworkPath> TraceRoute(const std::shared_ptr<Node> &fromNode, const std::shared_ptr<Node> &toNode);
// Records the path between the two nodes (ids) that TraceRoute then gives;
// null forgets it.
void RecordNetworkPath(uint32_t fromNodeId, uint32_t toNodeId, std::shared_ptr<NetworkPath> path);
