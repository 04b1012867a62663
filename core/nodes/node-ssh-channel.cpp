// The interactive session on a node's command line, opened by the agent of
// its SSH proxy. The login and password go to that agent, so the link must
// be one the network cannot read; neither is ever logged.
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-ssh-interactive-channel.h>

static const int TERMINAL_WIDTH = 200;
static const int TERMINAL_HEIGHT = 24;

static SSHDriverHints DriverHints(const NetworkDeviceDriver *driver)
{
   SSHDriverHints hints;
   if (driver != nullptr)
      driver->getSSHDriverHints(&hints);
   return hints;
}

// An interactive session on the node's command line through its SSH
// proxy's agent, with the node's own login, password and key where null
// or 0 are given, and the driver's hints; not yet waiting for the first
// prompt. Empty, with a log line, when the node has no SSH, the proxy is
// missing, unreachable or its link not safe for the password, or the
// session does not open.
std::shared_ptr<SSHInteractiveChannel> Node::openInteractiveSSHChannel(const wchar_t *login, const wchar_t *password, uint32_t keyId)
{
   if ((getCapabilities() & NC_IS_SSH) == 0)
   {
      ovlog_debug_tag(L"ssh", 5, L"Node::openSSHInteractiveChannel(%ls [%u]): node does not support SSH", getName(), getId());
      return nullptr;
   }
   uint32_t proxyId = getEffectiveProxy(ProxyKind::SSH);
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   if (proxy == nullptr)
   {
      ovlog_debug_tag(L"ssh", 5, L"Node::openSSHInteractiveChannel(%ls [%u]): SSH proxy node [%u] not found", getName(), getId(), proxyId);
      return nullptr;
   }
   std::shared_ptr<AgentConnection> connection = proxy->createAgentConnection();
   if (connection == nullptr)
   {
      ovlog_debug_tag(L"ssh", 5, L"Node::openSSHInteractiveChannel(%ls [%u]): cannot connect to SSH proxy node %ls [%u]", getName(),
                      getId(), proxy->getName(), proxyId);
      return nullptr;
   }
   if (!connection->isLinkConfidential())
   {
      ovlog_debug_tag(L"ssh", 5,
                      L"Node::openSSHInteractiveChannel(%ls [%u]): link to SSH proxy node %ls [%u] is not encrypted, credentials not sent",
                      getName(), getId(), proxy->getName(), proxyId);
      return nullptr;
   }

   auto channel = std::make_shared<SSHInteractiveChannel>(connection, DriverHints(getDriver()));
   uint32_t rcc = channel->open(getPrimaryIpAddress(), getSshPort(), (login != nullptr) ? login : getSshLogin().cstr(),
                                (password != nullptr) ? password : getSshPassword().cstr(), (keyId != 0) ? keyId : getSshKeyId(),
                                TERMINAL_WIDTH, TERMINAL_HEIGHT);
   if (rcc != ERR_SUCCESS)
   {
      ovlog_debug_tag(L"ssh", 5,
                      L"Node::openSSHInteractiveChannel(%ls [%u]): cannot open interactive SSH channel via proxy node %ls [%u] (%u: %ls)",
                      getName(), getId(), proxy->getName(), proxyId, rcc, AgentErrorCodeToText(rcc));
      return nullptr;
   }
   return channel;
}
