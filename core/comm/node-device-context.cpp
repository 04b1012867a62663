/*
 * Answers which channels a node offers by testing its capability bits and flags afresh on each
 * call, so the answer can change between two calls on one context.
 */
#include "ovcore-comm-device-context.h"

NodeDeviceContext::NodeDeviceContext(const std::shared_ptr<Node> &node, SNMP_Transport *snmpTransport)
    : m_node(node), m_snmpTransport(snmpTransport)
{
}

bool NodeDeviceContext::isSSHCommandChannelAvailable()
{
   return (m_node->getCapabilities() & NC_SSH_COMMAND_CHANNEL) != 0;
}

bool NodeDeviceContext::isSSHInteractiveChannelAvailable()
{
   return (m_node->getCapabilities() & NC_SSH_INTERACTIVE_CHANNEL) != 0;
}

bool NodeDeviceContext::isSNMPAvailable()
{
   return (m_node->getCapabilities() & NC_IS_SNMP) != 0;
}

// The capability bit alone is not enough: either disable flag turns NETCONF off, so a
// NETCONF-capable node with only NF_DISABLE_SSH set yields false.
bool NodeDeviceContext::isNETCONFAvailable()
{
   return (m_node->getCapabilities() & NC_IS_NETCONF) != 0 && (m_node->getFlags() & (NF_DISABLE_SSH | NF_DISABLE_NETCONF)) == 0;
}

SSHInteractiveChannel *NodeDeviceContext::getInteractiveSSH()
{
   return nullptr;
}

bool NodeDeviceContext::executeSSHCommand(const char *command, ByteStream *output)
{
   return false;
}

// Passes on the constructor's pointer unchecked, so a null given there comes back here.
SNMP_Transport *NodeDeviceContext::getSNMPTransport()
{
   return m_snmpTransport;
}

int NodeDeviceContext::executeNETCONFRequests(int count, const char *const *requests, char **responses, uint32_t timeout)
{
   return 0;
}
