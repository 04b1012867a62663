// The topology poll's own steps and the ARP cache reads: VLANs,
// forwarding database, link-layer peers, wireless stations, OSPF and the
// network path. Only the node's .cpp files include it.
#pragma once

#include "ovcore-nodes-node.h"

enum LinkLayerProtocol : int32_t;

struct NodeTopologySteps
{
   static bool isArpCacheFresh(const Node &node);
   static std::shared_ptr<ArpCache> readArpCache(Node &node);
   static std::shared_ptr<ArpCache> readArpCacheFromDriver(Node &node);
   static MacAddress readMacAddressOverSnmp(Node &node, const InetAddress &address);
   static MacAddress lookUpArpCache(const Node &node, const ArpCache &cache, const InetAddress &address, const wchar_t *which);
   static void readVlans(Node &node, PollerInfo *poller);
   static void readForwardingDatabase(Node &node, PollerInfo *poller);
   static void updateLinkLayerNeighbors(Node &node, PollerInfo *poller);
   static void linkPeers(Node &node, const LinkLayerNeighbors &neighbors);
   static void linkPeerNode(Node &node, Node &peer, uint32_t localIfIndex, uint32_t remoteIfIndex, LinkLayerProtocol protocol);
   static void linkPeerAccessPoint(Node &node, AccessPoint &accessPoint, uint32_t localIfIndex, LinkLayerProtocol protocol);
   static void cleanUpPeers(Node &node, const LinkLayerNeighbors &neighbors);
   static void readWirelessStations(Node &node, PollerInfo *poller);
   static void fillWirelessStation(Node &node, WirelessStationInfo *station, WirelessDomain *domain);
   static void updateOspfInformation(Node &node, PollerInfo *poller);
   static void updateNetworkPath(Node &node, PollerInfo *poller);
   static void callTopologyPollHooks(Node &node, ClientSession *session, uint32_t requestId, PollerInfo *poller);
   static void checkInterfaceNamesAgainst(Node &node, const InterfaceList &interfaces);
   // A fresh read from the agent, else over SNMP, sorted longest prefix
   // first; the cache is not touched. None when neither gives a table.
   static std::shared_ptr<RoutingTable> readRoutingTable(Node &node);
   // VLAN member ports resolved to interfaces, each interface given its
   // VLAN ids.
   static void resolveVlanPorts(Node &node, VlanList *vlans);
   // Called while a neighbour list is built: ports where the forwarding
   // database sees one foreign MAC, and the peers stored on interfaces.
   static void addHostConnections(Node &node, LinkLayerNeighbors *neighbors);
   static void addExistingConnections(Node &node, LinkLayerNeighbors *neighbors);
};
