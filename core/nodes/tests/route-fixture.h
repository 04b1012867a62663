// Routing tables, VPN connectors and interface peers that the path tests
// give their nodes in place of the polls and clients that would set them.
#pragma once

#include "lookup-tree.h"

#include <ovcore-classes-interface.h>
#include <ovcore-classes-vpnconnector.h>
#include <ovcore-nodes-node.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrv-routing-table.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

// A route of metric 1, as a routing table poll would keep it.
inline ROUTE TestRoute(const wchar_t *network, int maskBits, const wchar_t *nextHop, uint32_t ifIndex)
{
   return ROUTE{Address(network, maskBits), Address(nextHop), ifIndex, 4, 1, 2};
}

inline void SetRoutes(const std::shared_ptr<Node> &router, std::initializer_list<ROUTE> routes)
{
   auto table = std::make_shared<RoutingTable>(4);
   for (const ROUTE &r : routes)
      table->add(r);
   router->setCachedRoutingTable(table);
}

// Two interfaces that see each other over LLDP.
inline void ConnectPeers(const std::shared_ptr<Node> &a, const std::shared_ptr<Interface> &aPort, const std::shared_ptr<Node> &b,
                         const std::shared_ptr<Interface> &bPort)
{
   aPort->setPeer(b.get(), bPort.get(), LL_PROTO_LLDP, false);
   bPort->setPeer(a.get(), aPort.get(), LL_PROTO_LLDP, false);
}

// A tunnel of the node from its local network to the remote one through the
// peer's gateway, set as a client sets it.
inline std::shared_ptr<VPNConnector> AddVpnConnector(const std::shared_ptr<Node> &node, const wchar_t *name, const Node &peer,
                                                     const InetAddress &localNetwork, const InetAddress &remoteNetwork)
{
   auto connector = Insert(std::make_shared<VPNConnector>(false));
   connector->setName(name);
   NetObj::linkObjects(node, connector);
   OVCPMessage networks;
   networks.setField(VID_PEER_GATEWAY, peer.getId());
   networks.setField(VID_NUM_LOCAL_NETS, static_cast<int32_t>(1));
   networks.setField(VID_NUM_REMOTE_NETS, static_cast<int32_t>(1));
   networks.setField(VID_LIST_BASE, localNetwork);
   networks.setField(VID_LIST_BASE + 1, remoteNetwork);
   EXPECT_EQ(connector->modifyFromMessage(networks, nullptr), 0u);
   return connector;
}
