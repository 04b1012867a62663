// The link-layer neighbours of one node: which local port leads to which
// port of which peer, and how that was learned. A list is built once by
// BuildLinkLayerNeighborList and then only read; the node replaces its list
// whole, so holders of an older one keep it unchanged.
//
// Of the neighbour protocols only two sources exist so far: the node's
// forwarding database (ports that see one foreign MAC) and the peers
// already stored on its interfaces. LLDP, CDP, NDP and STP neighbours are
// not read yet.
#pragma once

#include "ovcore-topology-link-layer.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class Node;

struct LL_NEIGHBOR_INFO
{
   uint32_t ifLocal;  // local ifIndex
   uint32_t ifRemote; // ifIndex on the peer
   uint32_t objectId; // peer node or access point
   bool isPtToPt;
   LinkLayerProtocol protocol;
   bool isCached; // taken from peer data already stored on an interface
};

class LinkLayerNeighbors
{
 public:
   void addConnection(const LL_NEIGHBOR_INFO &neighbor) { m_connections.push_back(neighbor); }
   // The same local port, peer and peer port is listed already.
   bool isDuplicate(const LL_NEIGHBOR_INFO &neighbor) const;
   int size() const { return static_cast<int>(m_connections.size()); }
   const LL_NEIGHBOR_INFO &get(int index) const { return m_connections[index]; }
   const std::vector<LL_NEIGHBOR_INFO> &connections() const { return m_connections; }

   // Local ports on which the forwarding database did not show exactly one
   // MAC address.
   void addPortWithoutSingleMac(uint32_t ifIndex) { m_portsWithoutSingleMac.insert(ifIndex); }
   bool isPortWithoutSingleMac(uint32_t ifIndex) const { return m_portsWithoutSingleMac.count(ifIndex) > 0; }
   const std::set<uint32_t> &portsWithoutSingleMac() const { return m_portsWithoutSingleMac; }

 private:
   std::vector<LL_NEIGHBOR_INFO> m_connections;
   std::set<uint32_t> m_portsWithoutSingleMac;
};

// The node's neighbours from the sources above; never none so far.
std::shared_ptr<LinkLayerNeighbors> BuildLinkLayerNeighborList(Node *node);
