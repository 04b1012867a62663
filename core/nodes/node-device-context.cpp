// What a device driver reaches a node through: an interactive SSH session made ready at its
// prompt, SSH commands through the node's proxy agent, SNMP, and NETCONF requests.
#include "ovcore-comm-device-context.h"
#include "ovcore-nodes-node.h"

#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovsnmp-transport.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-ssh-interactive-channel.h>

#include <algorithm>

#define DEBUG_TAG L"ndd"

static const uint32_t SESSION_READY_COMMAND_TIMEOUT = 5000;

NodeDeviceContext::NodeDeviceContext(const std::shared_ptr<Node> &node, SNMP_Transport *snmpTransport)
    : m_node(node), m_snmpTransport(snmpTransport)
{
}

NodeDeviceContext::~NodeDeviceContext()
{
   if (m_sshChannel != nullptr)
      m_sshChannel->close();
   if (m_ownsSnmpTransport)
      delete m_snmpTransport;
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

bool NodeDeviceContext::isNETCONFAvailable()
{
   return (m_node->getCapabilities() & NC_IS_NETCONF) != 0 && (m_node->getFlags() & (NF_DISABLE_SSH | NF_DISABLE_NETCONF)) == 0;
}

SSHInteractiveChannel *NodeDeviceContext::getInteractiveSSH()
{
   if (m_sshChannel == nullptr)
   {
      m_sshChannel = openSessionAtPrompt();
      if (m_sshChannel != nullptr)
         prepareSession(m_sshChannel.get());
   }
   return m_sshChannel.get();
}

std::shared_ptr<SSHInteractiveChannel> NodeDeviceContext::openSessionAtPrompt()
{
   std::shared_ptr<SSHInteractiveChannel> channel = m_node->openInteractiveSSHChannel(nullptr, nullptr, 0);
   if (channel == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"NodeDeviceContext: cannot open SSH channel to %ls [%u]", m_node->getName(), m_node->getId());
      return nullptr;
   }
   if (!channel->waitForPrompt(channel->getHints().connectTimeout))
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"NodeDeviceContext: timeout waiting for initial prompt from %ls [%u]", m_node->getName(),
                      m_node->getId());
      channel->close();
      return nullptr;
   }
   return channel;
}

// The channel was opened with the driver's hints, so they tell whether the
// device needs privileged mode and a command before work starts.
void NodeDeviceContext::prepareSession(SSHInteractiveChannel *channel)
{
   const SSHDriverHints &hints = channel->getHints();
   if ((hints.enableCommand != nullptr) && !channel->escalatePrivilege(m_node->getSshPassword()))
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"NodeDeviceContext: privilege escalation on %ls [%u] failed (%ls)", m_node->getName(), m_node->getId(),
                      channel->getLastErrorMessage().cstr());
   }
   if (hints.paginationDisableCommand != nullptr)
      channel->execute(hints.paginationDisableCommand, SESSION_READY_COMMAND_TIMEOUT);
}

bool NodeDeviceContext::executeSSHCommand(const char *command, ByteStream *output)
{
   uint32_t proxyId = m_node->getEffectiveProxy(ProxyKind::SSH);
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   if (proxy == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"NodeDeviceContext::executeSSHCommand(%ls [%u]): SSH proxy node [%u] not found", m_node->getName(),
                      m_node->getId(), proxyId);
      return false;
   }
   std::shared_ptr<AgentConnection> connection = proxy->createAgentConnection();
   if (connection == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"NodeDeviceContext::executeSSHCommand(%ls [%u]): cannot connect to SSH proxy node %ls [%u]",
                      m_node->getName(), m_node->getId(), proxy->getName(), proxyId);
      return false;
   }

   uint32_t rcc;
   if (connection->isLinkConfidential())
   {
      rcc = connection->executeSSHCommand(m_node->getPrimaryIpAddress(), m_node->getSshPort(), m_node->getSshLogin(),
                                          m_node->getSshPassword(), m_node->getSshKeyId(), command, output);
   }
   else
   {
      rcc = ERR_ENCRYPTION_REQUIRED;
   }
   connection->disconnect();
   if (rcc != ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"NodeDeviceContext::executeSSHCommand(%ls [%u]): command execution failed (%u: %ls)",
                      m_node->getName(), m_node->getId(), rcc, AgentErrorCodeToText(rcc));
      return false;
   }
   return true;
}

SNMP_Transport *NodeDeviceContext::getSNMPTransport()
{
   if (m_snmpTransport == nullptr)
   {
      m_snmpTransport = m_node->createSnmpTransport().release();
      m_ownsSnmpTransport = (m_snmpTransport != nullptr);
   }
   return m_snmpTransport;
}

int NodeDeviceContext::executeNETCONFRequests(int count, const char *const *requests, char **responses, uint32_t timeout)
{
   uint32_t error = ERR_SUCCESS;
   int completed = ExecuteNetconfRpcBatch(m_node.get(), count, requests, responses, timeout, &error);
   if (completed < count)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"NodeDeviceContext::executeNETCONFRequests(%ls [%u]): %d of %d RPCs executed (agent error %u: %ls)",
                      m_node->getName(), m_node->getId(), std::max(completed, 0), count, error, AgentErrorCodeToText(error));
   }
   return completed;
}
