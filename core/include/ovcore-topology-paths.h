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

#include <ovinetaddr.h>
#include <ovmacaddr.h>

#include <cstdint>
#include <memory>
#include <vector>

class Node;
class ServerConsole;
class Table;
struct BridgePort;
struct ForwardingDatabaseEntry;
template <class T> class StructArray;

class OVCPMessage;

class ForwardingDatabase
{
 public:
   struct Entry
   {
      MacAddress macAddress;
      uint32_t ifIndex;
      bool isStatic;
      uint32_t bridgePort = 0;
      uint16_t vlanId = 0;
   };

   explicit ForwardingDatabase(std::vector<Entry> entries) : m_entries(std::move(entries)) {}
   // The driver's entries of the node's switch; entries named by bridge
   // port take the ifIndex of that port from bridgePorts (null: the
   // entries carry their ifIndex already).
   ForwardingDatabase(uint32_t nodeId, const StructArray<ForwardingDatabaseEntry> &entries, const StructArray<BridgePort> *bridgePorts);

   uint32_t getNodeId() const { return m_nodeId; }
   const std::vector<Entry> &entries() const { return m_entries; }
   // One line per entry, with the name of the node's interface.
   void print(ServerConsole *console, const Node &node) const;

   // The interface index of the port where the address was learned; 0 when
   // it was not. isStatic may be null.
   uint32_t findMacAddress(const MacAddress &macAddress, bool *isStatic) const;
   // True when the address learned on the port is its only one; it is then
   // written to macAddress (which may be null).
   bool isSingleMacOnPort(uint32_t ifIndex, MacAddress *macAddress) const;
   // One row per entry, the MAC address as instance, with the switch's
   // interface name ("[ifIndex]" when it has none) and the node that owns
   // the address.
   std::shared_ptr<Table> getAsTable() const;
   // The entries for a client: VID_NUM_ELEMENTS, then entry k from
   // VID_LIST_BASE + 10k (MAC address, ifIndex, port, owning node, VLAN,
   // entry type 3 learned or 5 static, port name).
   void fillMessage(OVCPMessage *msg) const;

 private:
   uint32_t m_nodeId = 0;
   std::vector<Entry> m_entries;
};

// What changed between a switch's previous and new database: MAC
// addresses that appeared, disappeared or moved port. Nothing keeps a
// history yet, so the changes are only logged ("topology.fdb", level 6);
// skipped when either database is none.
void UpdateConnectionHistory(uint32_t nodeId, const std::shared_ptr<ForwardingDatabase> &newDatabase,
                             const std::shared_ptr<ForwardingDatabase> &previousDatabase);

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
