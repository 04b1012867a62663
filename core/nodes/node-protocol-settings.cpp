// The settings a node's protocols are reached with.
#include "ovcore-nodes-node.h"

SNMP_Version Node::getSnmpVersion() const
{
   LockGuard guard(m_mutex);
   return m_snmpVersion;
}

uint16_t Node::getSnmpPort() const
{
   LockGuard guard(m_mutex);
   return m_snmpPort;
}

void Node::setSnmpPort(uint16_t port)
{
   LockGuard guard(m_mutex);
   m_snmpPort = port;
}

SNMP_SecurityContext *Node::getSnmpSecurityContext() const
{
   LockGuard guard(m_mutex);
   return new SNMP_SecurityContext(m_snmpSecurity);
}

void Node::setSnmpSecurityContext(const SNMP_SecurityContext &context)
{
   LockGuard guard(m_mutex);
   m_snmpSecurity = context;
}

uint16_t Node::getSshPort() const
{
   LockGuard guard(m_mutex);
   return m_sshPort;
}

void Node::setSshPort(uint16_t port)
{
   LockGuard guard(m_mutex);
   m_sshPort = port;
}

void Node::setNetconfPort(uint16_t port)
{
   LockGuard guard(m_mutex);
   m_netconfPort = port;
}

String Node::getSshLogin() const
{
   LockGuard guard(m_mutex);
   return m_sshLogin;
}

String Node::getSshPassword() const
{
   LockGuard guard(m_mutex);
   return m_sshPassword;
}

NetconfTarget Node::getSshTarget() const
{
   LockGuard guard(m_mutex);
   return NetconfTarget{m_primaryIpAddress, m_sshPort, m_sshLogin, m_sshPassword, m_sshKeyId};
}

void Node::setSshCredentials(const wchar_t *login, const wchar_t *password)
{
   {
      LockGuard guard(m_mutex);
      m_sshLogin = login;
      m_sshPassword = password;
   }
   setModified(CHANGE_NODE_PROPERTIES);
}

uint32_t Node::getSshKeyId() const
{
   LockGuard guard(m_mutex);
   return m_sshKeyId;
}

void Node::setSshKeyId(uint32_t keyId)
{
   LockGuard guard(m_mutex);
   m_sshKeyId = keyId;
}

uint16_t Node::getModbusUnitId() const
{
   LockGuard guard(m_mutex);
   return m_modbusUnitId;
}

void Node::setModbusUnitId(uint16_t unitId)
{
   LockGuard guard(m_mutex);
   m_modbusUnitId = unitId;
}

uint16_t Node::getModbusTcpPort() const
{
   LockGuard guard(m_mutex);
   return m_modbusTcpPort;
}

void Node::setModbusTcpPort(uint16_t port)
{
   LockGuard guard(m_mutex);
   m_modbusTcpPort = port;
}

uint16_t Node::getEtherNetIPPort() const
{
   LockGuard guard(m_mutex);
   return m_eipPort;
}

void Node::setEtherNetIPPort(uint16_t port)
{
   LockGuard guard(m_mutex);
   m_eipPort = port;
}

InetAddress Node::getEtherNetIPAddress() const
{
   LockGuard guard(m_mutex);
   return m_eipAddress.isValidUnicast() ? m_eipAddress : m_primaryIpAddress;
}

void Node::setEtherNetIPAddress(const InetAddress &address)
{
   LockGuard guard(m_mutex);
   m_eipAddress = address;
}

String Node::getSharedSecret() const
{
   LockGuard guard(m_mutex);
   return m_secret;
}

void Node::setSharedSecret(const wchar_t *secret)
{
   LockGuard guard(m_mutex);
   m_secret = secret;
}
