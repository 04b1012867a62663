// The topology a node's network path check walks: a switch's forwarding
// database, and a path traced from one node to another through routers,
// VPN connectors, proxies and switches (the traces themselves are the
// nodes', ovcore-nodes-node.h).
//
// A switch's database is the one its last topology poll read.
//
// Thread-safety: a ForwardingDatabase does not change once made; a
// NetworkPath is filled by the trace that makes it and read only after.
// Each hop holds its node alive.
#pragma once

#include <ovarray.h>
#include <ovhash.h>
#include <ovinetaddr.h>
#include <ovmacaddr.h>
#include <ovsrvndd.h>
#include <ovstring.h>

#include <jansson.h>

#include <cstdint>
#include <ctime>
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
   // When the entries were read: the snapshot is made from a fresh read.
   time_t getTimestamp() const { return m_timestamp; }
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
   time_t m_timestamp;
   StructArray<ForwardingDatabaseEntry> m_entries;
};

// The display name of a forwarding-table entry type; "Unknown" for codes
// outside the bridge MIB's.
const wchar_t *ForwardingDatabaseEntryTypeName(uint16_t type);

// The kinds of hop of a traced path; the numbers are the protocol's.
enum NetworkPathElementType : uint32_t
{
   NETWORK_PATH_HOP_ROUTE = 0,
   NETWORK_PATH_HOP_VPN = 1,
   NETWORK_PATH_HOP_PROXY = 2,
   NETWORK_PATH_HOP_DESTINATION = 3,
   NETWORK_PATH_HOP_L2_LINK = 4
};

// "ROUTE", "VPN", "PROXY", "DESTINATION", "L2_LINK"; "UNKNOWN" past them.
const wchar_t *NetworkPathElementTypeName(uint32_t type);

struct NetworkPathElement
{
   NetworkPathElementType type;
   // The node the hop starts at; for the destination hop, the destination.
   std::shared_ptr<NetObj> object;
   // Route hops only: the gateway and the routing-table prefix used.
   InetAddress nextHop;
   InetAddress route;
   // The interface index of route and layer-2 hops, the connector's id of a
   // VPN hop, the proxy node's id of a proxy hop.
   uint32_t ifIndex;
   wchar_t name[64];
};

// A path from one node to another, hop by hop in path order, and whether
// it reached the destination.
class NetworkPath
{
 public:
   // Empty and incomplete.
   explicit NetworkPath(const InetAddress &sourceAddress) : m_sourceAddress(sourceAddress) {}

   // A route hop; name (an interface name) may be null.
   void addHop(const std::shared_ptr<NetObj> &object, const InetAddress &nextHop, const InetAddress &route, uint32_t ifIndex,
               const wchar_t *name);
   // A hop of another type, with no addresses.
   void addHop(const std::shared_ptr<NetObj> &object, NetworkPathElementType type, uint32_t objectId, const wchar_t *name);
   void setComplete() { m_complete = true; }

   const InetAddress &getSourceAddress() const { return m_sourceAddress; }
   bool isComplete() const { return m_complete; }
   int getHopCount() const { return static_cast<int>(m_hops.size()); }
   const NetworkPathElement &getHopInfo(int index) const { return m_hops[static_cast<size_t>(index)]; }

   // VID_HOP_COUNT, VID_IS_COMPLETE, then hop i from VID_LIST_BASE_4 + 10i:
   // object id, next hop, index, type, name.
   void fillMessage(OVCPMessage *msg) const;
   // {"hops": [...], "isComplete": bool}; the caller owns it.
   json_t *toJson() const;
   // One line per hop, each indented by indent blanks.
   void print(ServerConsole *console, int indent) const;

 private:
   InetAddress m_sourceAddress;
   bool m_complete = false;
   std::vector<NetworkPathElement> m_hops;
};
