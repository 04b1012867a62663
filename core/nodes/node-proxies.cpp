#include "ovcore-classes-zone.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"

#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>

uint32_t Node::getEffectiveAgentProxy() const
{
   LockGuard guard(m_mutex);
   return m_agentProxy;
}

uint32_t Node::getEffectiveSnmpProxy(ProxySelection selection) const
{
   uint32_t ownProxy;
   {
      LockGuard guard(m_mutex);
      ownProxy = m_snmpProxy;
   }
   return ownOrZoneProxy(ownProxy, selection);
}

uint32_t Node::getEffectiveEtherNetIPProxy(ProxySelection selection) const
{
   uint32_t ownProxy;
   {
      LockGuard guard(m_mutex);
      ownProxy = m_eipProxy;
   }
   return ownOrZoneProxy(ownProxy, selection);
}

uint32_t Node::ownOrZoneProxy(uint32_t ownProxy, ProxySelection selection) const
{
   if (ownProxy != 0)
      return (selection == ProxySelection::BACKUP) ? 0 : ownProxy;
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
      return 0;
   std::shared_ptr<Zone> zone = FindZoneByUIN(m_zoneUIN);
   if (zone == nullptr)
      return 0;
   if (zone->isProxyNode(id))
      return id;
   // The zone records its choice in the node's proxy slots, which are
   // written whole without the node's locks.
   auto self = const_cast<Node *>(this);
   switch (selection)
   {
      case ProxySelection::PRIMARY:
         return zone->getProxyNodeId(self, false);
      case ProxySelection::BACKUP:
         return zone->getProxyNodeId(self, true);
      default:
         return zone->getAvailableProxyNodeId(self);
   }
}

void Node::onMgmtStatusChange(bool managed, int oldStatus)
{
   DataCollectionTarget::onMgmtStatusChange(managed, oldStatus);
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
      return;
   std::shared_ptr<Zone> zone = FindZoneByProxyId(id);
   if (zone != nullptr)
      zone->updateProxyStatus(std::static_pointer_cast<Node>(self()), true);
}

uint32_t Node::getEffectiveIcmpProxy() const
{
   LockGuard guard(m_mutex);
   return m_icmpProxy;
}

uint32_t Node::getEffectiveModbusProxy(ProxySelection selection) const
{
   LockGuard guard(m_mutex);
   return (selection == ProxySelection::BACKUP) ? 0 : m_modbusProxy;
}

uint32_t Node::zoneProxyUnlessSet(uint32_t ownProxy) const
{
   if ((ownProxy != 0) || !IsServerFlagSet(AF_ENABLE_ZONING))
      return ownProxy;
   std::shared_ptr<Zone> zone = FindZoneByUIN(m_zoneUIN);
   return (zone != nullptr) ? zone->getAvailableProxyNodeId(const_cast<Node *>(this)) : 0;
}

uint32_t Node::getEffectiveSshProxy() const
{
   uint32_t ownProxy;
   {
      LockGuard guard(m_mutex);
      ownProxy = m_sshProxy;
   }
   return zoneProxyUnlessSet(ownProxy);
}

uint32_t Node::getEffectiveMqttProxy() const
{
   uint32_t ownProxy;
   {
      LockGuard guard(m_mutex);
      ownProxy = m_mqttProxy;
   }
   return zoneProxyUnlessSet(ownProxy);
}

void Node::setSshProxy(uint32_t proxyId)
{
   LockGuard guard(m_mutex);
   m_sshProxy = proxyId;
}

void Node::setMqttProxy(uint32_t proxyId)
{
   LockGuard guard(m_mutex);
   m_mqttProxy = proxyId;
}

void Node::setAgentProxy(uint32_t proxyId)
{
   LockGuard guard(m_mutex);
   m_agentProxy = proxyId;
}

void Node::setSnmpProxy(uint32_t proxyId)
{
   LockGuard guard(m_mutex);
   m_snmpProxy = proxyId;
}

void Node::setEtherNetIPProxy(uint32_t proxyId)
{
   LockGuard guard(m_mutex);
   m_eipProxy = proxyId;
}

void Node::setModbusProxy(uint32_t proxyId)
{
   LockGuard guard(m_mutex);
   m_modbusProxy = proxyId;
}

void Node::setIcmpProxy(uint32_t proxyId)
{
   LockGuard guard(m_mutex);
   m_icmpProxy = proxyId;
}

Node::~Node()
{
   for (const std::shared_ptr<AgentConnectionEx> &connection : m_proxyConnections)
   {
      if (connection != nullptr)
         connection->disconnect();
   }
   if (m_agentConnection != nullptr)
      m_agentConnection->disconnect();
}

uint16_t Node::getAgentPort() const
{
   LockGuard guard(m_mutex);
   return m_agentPort;
}

void Node::setAgentPort(uint16_t port)
{
   LockGuard guard(m_mutex);
   m_agentPort = port;
}

String Node::getPlatformName() const
{
   LockGuard guard(m_mutex);
   return m_platformName;
}

void Node::setPlatformName(const wchar_t *platformName)
{
   LockGuard guard(m_mutex);
   m_platformName = platformName;
}

std::shared_ptr<AgentConnectionEx> Node::getAgentConnection(bool)
{
   return (getStatus() == STATUS_UNMANAGED) ? nullptr : acquireAgentConnection();
}

std::shared_ptr<AgentConnectionEx> Node::connectedAgent(std::shared_ptr<AgentConnectionEx> *slot)
{
   std::shared_ptr<AgentConnectionEx> &connection = *slot;
   if ((connection != nullptr) && !connection->isConnected())
      connection.reset();
   if (connection == nullptr)
      connection = connectToAgent();
   return connection;
}

std::shared_ptr<AgentConnectionEx> Node::connectToAgent() const
{
   String secret;
   {
      LockGuard guard(m_mutex);
      secret = m_secret;
   }
   auto created = std::make_shared<AgentConnectionEx>(getId(), getPrimaryIpAddress(), getAgentPort(), secret.isEmpty() ? nullptr : secret.cstr(), false);
   return created->connect() ? created : nullptr;
}

std::shared_ptr<AgentConnectionEx> Node::createAgentConnection()
{
   if ((getStatus() == STATUS_UNMANAGED) || ((getFlags() & NF_DISABLE_AGENT) != 0) || isPortBlocked(getAgentPort(), true))
      return nullptr;
   return connectToAgent();
}

std::shared_ptr<AgentConnectionEx> Node::acquireProxyConnection(ProxyType type, bool validate)
{
   LockGuard guard(m_proxyConnectionsLock);
   std::shared_ptr<AgentConnectionEx> &slot = m_proxyConnections[type];
   if (validate && (slot != nullptr) && slot->isConnected() && (slot->nop() != ERR_SUCCESS))
   {
      slot->disconnect();
      slot.reset();
   }
   return connectedAgent(&slot);
}

std::shared_ptr<AgentConnectionEx> Node::acquireAgentConnection()
{
   LockGuard guard(m_proxyConnectionsLock);
   return connectedAgent(&m_agentConnection);
}

// Another worker may have connected anew meanwhile: that connection stays.
void Node::dropAgentConnection(const std::shared_ptr<AgentConnectionEx> &connection)
{
   LockGuard guard(m_proxyConnectionsLock);
   if (m_agentConnection == connection)
      m_agentConnection.reset();
}
