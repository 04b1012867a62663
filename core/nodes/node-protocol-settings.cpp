// The settings a node's protocols are reached with.
#include "ovcore-nodes-node.h"

SNMP_Version Node::getSnmpVersion() const
{
   LockGuard guard(m_mutex);
   return m_snmp.version;
}

uint16_t Node::getSnmpPort() const
{
   LockGuard guard(m_mutex);
   return m_snmp.port;
}

void Node::setSnmpPort(uint16_t port)
{
   LockGuard guard(m_mutex);
   m_snmp.port = port;
}

SNMP_SecurityContext *Node::getSnmpSecurityContext() const
{
   LockGuard guard(m_mutex);
   return new SNMP_SecurityContext(m_snmp.security);
}

void Node::setSnmpSecurityContext(const SNMP_SecurityContext &context)
{
   LockGuard guard(m_mutex);
   m_snmp.security = context;
}

uint16_t Node::getSshPort() const
{
   LockGuard guard(m_mutex);
   return m_remoteAccess.sshPort;
}

void Node::setSshPort(uint16_t port)
{
   LockGuard guard(m_mutex);
   m_remoteAccess.sshPort = port;
}

uint16_t Node::getVncPort() const
{
   LockGuard guard(m_mutex);
   return m_remoteAccess.vncPort;
}

void Node::setVncPort(uint16_t port)
{
   LockGuard guard(m_mutex);
   m_remoteAccess.vncPort = port;
}

void Node::setNetconfPort(uint16_t port)
{
   LockGuard guard(m_mutex);
   m_remoteAccess.netconfPort = port;
}

String Node::getSshLogin() const
{
   LockGuard guard(m_mutex);
   return m_remoteAccess.sshLogin;
}

String Node::getSshPassword() const
{
   LockGuard guard(m_mutex);
   return m_remoteAccess.sshPassword;
}

NetconfTarget Node::getSshTarget() const
{
   LockGuard guard(m_mutex);
   return NetconfTarget{m_primaryIpAddress, m_remoteAccess.sshPort, m_remoteAccess.sshLogin, m_remoteAccess.sshPassword, m_remoteAccess.sshKeyId};
}

void Node::setSshCredentials(const wchar_t *login, const wchar_t *password)
{
   {
      LockGuard guard(m_mutex);
      m_remoteAccess.sshLogin = login;
      m_remoteAccess.sshPassword = password;
   }
   setModified(CHANGE_NODE_PROPERTIES);
}

uint32_t Node::getSshKeyId() const
{
   LockGuard guard(m_mutex);
   return m_remoteAccess.sshKeyId;
}

void Node::setSshKeyId(uint32_t keyId)
{
   LockGuard guard(m_mutex);
   m_remoteAccess.sshKeyId = keyId;
}

uint16_t Node::getModbusUnitId() const
{
   LockGuard guard(m_mutex);
   return m_industrial.modbusUnitId;
}

void Node::setModbusUnitId(uint16_t unitId)
{
   LockGuard guard(m_mutex);
   m_industrial.modbusUnitId = unitId;
}

uint16_t Node::getModbusTcpPort() const
{
   LockGuard guard(m_mutex);
   return m_industrial.modbusTcpPort;
}

void Node::setModbusTcpPort(uint16_t port)
{
   LockGuard guard(m_mutex);
   m_industrial.modbusTcpPort = port;
}

uint16_t Node::getEtherNetIPPort() const
{
   LockGuard guard(m_mutex);
   return m_industrial.eipPort;
}

void Node::setEtherNetIPPort(uint16_t port)
{
   LockGuard guard(m_mutex);
   m_industrial.eipPort = port;
}

InetAddress Node::getEtherNetIPAddress() const
{
   LockGuard guard(m_mutex);
   return m_industrial.eipAddress.isValidUnicast() ? m_industrial.eipAddress : m_primaryIpAddress;
}

void Node::setEtherNetIPAddress(const InetAddress &address)
{
   LockGuard guard(m_mutex);
   m_industrial.eipAddress = address;
}

String Node::getSharedSecret() const
{
   LockGuard guard(m_mutex);
   return m_agent.secret;
}

void Node::setSharedSecret(const wchar_t *secret)
{
   LockGuard guard(m_mutex);
   m_agent.secret = secret;
}
