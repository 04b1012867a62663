// A VPN connector of a node: its peer gateway and the local and remote networks it joins,
// as clients and JSON set and see them, and whether an address lies in them.
#include "ovcore-classes-vpnconnector.h"

#include "ovcore-objects-lookup.h"

#include <ovcp-fields.h>
#include <ovcp.h>

#include <jansson.h>

#include <algorithm>

VPNConnector::VPNConnector() = default;

VPNConnector::VPNConnector(bool hidden)
{
   m_isHidden = hidden;
   m_creationTime = time(nullptr);
}

static bool InAnyNetwork(const std::vector<InetAddress> &networks, const InetAddress &address)
{
   return std::any_of(networks.begin(), networks.end(), [&address](const InetAddress &network) { return network.contains(address); });
}

bool VPNConnector::isLocalAddr(const InetAddress &address) const
{
   LockGuard guard(m_mutex);
   return InAnyNetwork(m_localNetworks, address);
}

bool VPNConnector::isRemoteAddr(const InetAddress &address) const
{
   LockGuard guard(m_mutex);
   return InAnyNetwork(m_remoteNetworks, address);
}

InetAddress VPNConnector::getPeerGatewayAddr() const
{
   std::shared_ptr<NetObj> peer = FindObjectById(getPeerGateway(), OBJECT_NODE);
   return (peer != nullptr) ? peer->getPrimaryIpAddress() : InetAddress();
}

uint32_t VPNConnector::getPeerGateway() const
{
   LockGuard guard(m_mutex);
   return m_peerGateway;
}

std::vector<InetAddress> VPNConnector::getLocalNetworks() const
{
   LockGuard guard(m_mutex);
   return m_localNetworks;
}

std::vector<InetAddress> VPNConnector::getRemoteNetworks() const
{
   LockGuard guard(m_mutex);
   return m_remoteNetworks;
}

void VPNConnector::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   NetObj::fillMessageLocked(msg, userId);
   msg->setField(VID_PEER_GATEWAY, m_peerGateway);
   msg->setField(VID_NUM_LOCAL_NETS, static_cast<uint32_t>(m_localNetworks.size()));
   msg->setField(VID_NUM_REMOTE_NETS, static_cast<uint32_t>(m_remoteNetworks.size()));
   uint32_t fieldId = VID_LIST_BASE;
   for (const InetAddress &network : m_localNetworks)
      msg->setField(fieldId++, network);
   for (const InetAddress &network : m_remoteNetworks)
      msg->setField(fieldId++, network);
}

// count networks from *fieldId on, which advances past them.
static std::vector<InetAddress> ReadNetworks(const OVCPMessage &msg, int count, uint32_t *fieldId)
{
   std::vector<InetAddress> networks;
   for (int i = 0; i < count; i++)
      networks.push_back(msg.getFieldAsInetAddress((*fieldId)++));
   return networks;
}

uint32_t VPNConnector::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   if (msg.isFieldExist(VID_PEER_GATEWAY))
      m_peerGateway = msg.getFieldAsUInt32(VID_PEER_GATEWAY);
   if (msg.isFieldExist(VID_NUM_LOCAL_NETS) && msg.isFieldExist(VID_NUM_REMOTE_NETS))
   {
      uint32_t fieldId = VID_LIST_BASE;
      m_localNetworks = ReadNetworks(msg, ReadListCount(msg, VID_NUM_LOCAL_NETS), &fieldId);
      m_remoteNetworks = ReadNetworks(msg, ReadListCount(msg, VID_NUM_REMOTE_NETS), &fieldId);
   }
   return NetObj::modifyFromMessageInternal(msg, session);
}

static json_t *NetworksToJson(const std::vector<InetAddress> &networks)
{
   json_t *array = json_array();
   for (const InetAddress &network : networks)
      json_array_append_new(array, network.toJson());
   return array;
}

json_t *VPNConnector::toJson(uint32_t flags)
{
   json_t *json = NetObj::toJson(flags);
   LockGuard guard(m_mutex);
   json_object_set_new(json, "peerGateway", json_integer(m_peerGateway));
   json_object_set_new(json, "localNetworks", NetworksToJson(m_localNetworks));
   json_object_set_new(json, "remoteNetworks", NetworksToJson(m_remoteNetworks));
   return json;
}
