// A node's layer-2 and layer-3 surroundings as its topology and routing
// table polls last found them: the switch forwarding database, VLANs,
// link-layer neighbours and LLDP local ports, the ad-hoc layer-2 map with
// the radius it was built for, the routing table, the routing loops found,
// the ARP cache and the virtual routers. Each shared list is replaced
// whole, so a holder keeps a consistent copy.
//
// Thread-safety: a member of its node. lock guards the forwarding
// database, VLANs, neighbours and layer-2 map (it nests inside the poller
// mutex and outside the child list); routingTableLock the routing table;
// routingLoopLock the loop events; the LLDP ports, ARP cache and virtual
// routers are under the node's mutex.
#pragma once

#include "ovcore-topology-lldp.h"

#include <ctime>
#include <memory>
#include <mutex>
#include <vector>
#include <ovinetaddr.h>
#include <ovmutex.h>

class ArpCache;
class ForwardingDatabase;
class LinkLayerNeighbors;
class NetworkMapObjectList;
class RoutingTable;
class VlanList;
struct VrrpInfo;

// A routing loop found on the way to a destination, and the event that
// reported it.
struct RoutingLoopEvent
{
   InetAddress destination;
   uint32_t destinationNodeId;
   uint64_t eventId;
};

struct NodeTopologyCaches
{
   mutable Mutex lock;
   std::shared_ptr<ForwardingDatabase> forwardingDatabase;
   std::shared_ptr<VlanList> vlans;
   std::shared_ptr<LinkLayerNeighbors> linkLayerNeighbors;
   std::shared_ptr<NetworkMapObjectList> l2Topology;
   time_t l2TopologyBuildTime = 0;
   int l2TopologyRadius = 0;
   bool l2TopologyUsesL1 = false;
   std::vector<LLDP_LOCAL_PORT_INFO> lldpLocalPorts;
   mutable std::mutex routingTableLock;
   std::shared_ptr<RoutingTable> routingTable;
   mutable std::mutex routingLoopLock;
   std::vector<RoutingLoopEvent> routingLoopEvents;
   std::shared_ptr<ArpCache> arpCache;
   std::shared_ptr<VrrpInfo> vrrpInfo;
};
