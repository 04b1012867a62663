// The topology a node's network path check walks: a switch's forwarding
// database, and the path traced from one node to another through routers
// and VPN connectors.
//
// A switch's database is the one its last topology poll read. No route is
// traced yet: a traced path is the one last recorded for that pair of
// nodes.
//
// Thread-safety: a ForwardingDatabase and a NetworkPath do not change once
// made; the path registry is guarded by its own mutex.
#pragma once

#include <ovarray.h>
#include <ovhash.h>
#include <ovinetaddr.h>
#include <ovmacaddr.h>
#include <ovsrvndd.h>
#include <ovstring.h>

#include <cstdint>
#include <memory>
#include <vector>

class NetObj;
class Node;
class ServerConsole;
class Table;

class OVCPMessage;

// One snapshot of a switch's forwarding table: each MAC address once (the
// driver's first entry for it wins), sorted by address, with the port's
// interface index and the owning node filled in where they can be found.
class ForwardingDatabase
{
 public:
   // Entries naming only a bridge port take the interface of that port from
   // bridgePorts, else from the switch's own interfaces; bridgePorts may be
   // null.
   ForwardingDatabase(uint32_t nodeId, const StructArray<ForwardingDatabaseEntry> &entries, const StructArray<BridgePort> *bridgePorts);

   uint32_t getNodeId() const { return m_nodeId; }
   const StructArray<ForwardingDatabaseEntry> &entries() const { return m_entries; }

   // The interface index of the port where the address was learned; 0 when
   // it was not (isStatic is then left as it is). isStatic may be null.
   uint32_t findMacAddress(const MacAddress &macAddress, bool *isStatic) const;
   // Adds every address whose first six bytes contain the pattern.
   void findMacAddressByPattern(const uint8_t *pattern, size_t length, HashSet<MacAddress> *result) const;
   // True when exactly one address is learned on the port; it is then
   // written to macAddress (which may be null).
   bool isSingleMacOnPort(uint32_t ifIndex, MacAddress *macAddress) const;
   int getMacCountOnPort(uint32_t ifIndex) const;

   // A port's display name: a member of an Ethernet or aggregated parent is
   // named after the parent; "[ifIndex]" when the node has no such port.
   static String interfaceIndexToName(const std::shared_ptr<NetObj> &node, uint32_t ifIndex);

   // One line per entry, with the name of the node's interface.
   void print(ServerConsole *console, const Node &node) const;
   // One row per entry, the MAC address as instance, with the port's name
   // and the node (and zone) that owns the address.
   std::shared_ptr<Table> getAsTable() const;
   // VID_NUM_ELEMENTS, then entry k from VID_LIST_BASE + 10k.
   void fillMessage(OVCPMessage *msg) const;

 private:
   void resolvePorts(const StructArray<BridgePort> *bridgePorts);
   void resolveOwners();

   uint32_t m_nodeId;
   StructArray<ForwardingDatabaseEntry> m_entries;
};

// The display name of a forwarding-table entry type; "Unknown" for codes
// outside the bridge MIB's.
const wchar_t *ForwardingDatabaseEntryTypeName(uint16_t type);

// Hop types of a traced path.
#define NETWORK_PATH_HOP_ROUTE 0
#define NETWORK_PATH_HOP_VPN 1
#define NETWORK_PATH_HOP_PROXY 2
#define NETWORK_PATH_HOP_DESTINATION 3
#define NETWORK_PATH_HOP_L2_LINK 4

class OVCPMessage;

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

   // VID_HOP_COUNT, VID_IS_COMPLETE, then per hop from 0x40000000, ten ids
   // each: node id, next hop, index, type. Hops carry no name yet, so the
   // name at +4 is left out (clients read it as empty).
   void fillMessage(OVCPMessage *msg) const;
};

// The path from one node to the other; none when no path is known.
std::shared_ptr<NetworkPath> TraceRoute(const std::shared_ptr<Node> &fromNode, const std::shared_ptr<Node> &toNode);
// Records the path between the two nodes (ids) that TraceRoute then gives;
// null forgets it.
void RecordNetworkPath(uint32_t fromNodeId, uint32_t toNodeId, std::shared_ptr<NetworkPath> path);
// The layer-2 path through switches; none when no path is known. No
// forwarding database is followed yet: the path is the one last recorded.
std::shared_ptr<NetworkPath> TraceL2Path(const std::shared_ptr<Node> &fromNode, const std::shared_ptr<Node> &toNode);
void RecordL2NetworkPath(uint32_t fromNodeId, uint32_t toNodeId, std::shared_ptr<NetworkPath> path);
