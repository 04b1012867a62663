#include "ovcore-nodes-node.h"

uint32_t Node::getEffectiveAgentProxy() const
{
   LockGuard guard(m_mutex);
   return m_agentProxy;
}

uint32_t Node::getEffectiveSnmpProxy(ProxySelection) const
{
   LockGuard guard(m_mutex);
   return m_snmpProxy;
}

uint32_t Node::getEffectiveIcmpProxy() const
{
   LockGuard guard(m_mutex);
   return m_icmpProxy;
}

uint32_t Node::getEffectiveModbusProxy(ProxySelection) const
{
   return 0;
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

void Node::setIcmpProxy(uint32_t proxyId)
{
   LockGuard guard(m_mutex);
   m_icmpProxy = proxyId;
}
