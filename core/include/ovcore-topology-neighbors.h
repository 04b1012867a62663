// The link-layer neighbours of one node: which local port leads to which
// port of which peer, and how that was learned. A list is built once by
// BuildLinkLayerNeighborList and then only read; the node replaces its list
// whole, so holders of an older one keep it unchanged.
//
// Every source adds through one rule: each local port and each remote port
// takes part in at most one relation, the first reported. The sources, in
// that order: the node's driver, the LLDP remote tables, CDP, NDP, spanning
// tree, the node's forwarding database (ports that see one foreign MAC) and
// the peers already stored on its interfaces.
#pragma once

#include "ovcore-topology-link-layer.h"

#include <ovarray.h>
#include <ovhash.h>

#include <cstdint>
#include <memory>

class Node;

struct LL_NEIGHBOR_INFO
{
   uint32_t ifLocal;  // local ifIndex
   uint32_t ifRemote; // ifIndex on the peer; 1 for an access point
   uint32_t objectId; // peer node or access point
   bool pointToPoint;
   LinkLayerProtocol protocol;
   bool cached; // taken from peer data already stored on an interface
};

class LinkLayerNeighbors
{
 public:
   LinkLayerNeighbors() : m_connections(0, 16) {}

   // Takes the relation unless a port of it is zero or already taken.
   void addConnection(const LL_NEIGHBOR_INFO &neighbor);
   // The local port, or the peer's port, is in a relation already; a
   // conflicting relation is logged ("topology.link", level 5).
   bool isDuplicate(const LL_NEIGHBOR_INFO &neighbor) const;
   int size() const { return m_connections.size(); }
   const LL_NEIGHBOR_INFO *getConnection(int index) const { return m_connections.get(index); }

   // Local ports on which the forwarding database did not show exactly one
   // MAC address.
   void addMultipointInterface(uint32_t ifIndex) { m_multipointInterfaces.put(ifIndex); }
   bool isMultipointInterface(uint32_t ifIndex) const { return m_multipointInterfaces.contains(ifIndex); }
   const HashSet<uint32_t> &multipointInterfaces() const { return m_multipointInterfaces; }

 private:
   StructArray<LL_NEIGHBOR_INFO> m_connections;
   HashSet<uint32_t> m_multipointInterfaces;
};
