// A VPN connector: one end of a site-to-site VPN tunnel, a child of the
// node that terminates it, naming the local networks behind this node, the
// remote networks behind the other end and the node at the other end (the
// peer gateway). A client creates it; path tracing asks it whether an
// address lies in its local or remote networks and where its peer is.
//
// Its rows are `vpn_connectors` (its node and peer gateway) and
// `vpn_connector_networks` (one per network: type 0 local, 1 remote, the
// address as text and its prefix length), written when CHANGE_CLASS_DATA
// is set; a load without its row or its node fails.
//
// Thread-safety: as NetObj; the networks and the peer gateway are guarded
// by the object's mutex.
#pragma once

#include "ovcore-objects-netobj.h"

#include <ovinetaddr.h>

#include <vector>

class Node;
class OVCPMessage;
typedef struct json_t json_t;

class VPNConnector : public NetObj
{
 public:
   // For the load.
   VPNConnector();
   // A hidden connector stays out of clients' sight until it is published.
   explicit VPNConnector(bool hidden);

   int getObjectClass() const override { return OBJECT_VPNCONNECTOR; }

   // The peer gateway, the two counts, then the local networks from
   // VID_LIST_BASE on and the remote ones right after them.
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   // The lists are replaced only when both counts are present.
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   json_t *toJson(uint32_t flags) override;

   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;

   // The first parent node; null when there is none.
   std::shared_ptr<Node> getParentNode() const;
   // 0 without a parent node.
   uint32_t getParentNodeId() const;
   bool isLocalAddr(const InetAddress &address) const;
   bool isRemoteAddr(const InetAddress &address) const;
   // The peer gateway node's primary address; invalid when no node has the
   // identifier.
   InetAddress getPeerGatewayAddr() const;
   uint32_t getPeerGateway() const;
   std::vector<InetAddress> getLocalNetworks() const;
   std::vector<InetAddress> getRemoteNetworks() const;

 private:
   void readNetworks(db_result_t *result, int row);

   uint32_t m_peerGateway = 0;
   std::vector<InetAddress> m_localNetworks;
   std::vector<InetAddress> m_remoteNetworks;
};
