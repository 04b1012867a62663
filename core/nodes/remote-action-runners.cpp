// Agent actions and SSH commands of server actions, run through a node's
// agent connection and its SSH proxy. An address that no node has gets a
// direct link to an agent there.
#include "ovcore-nodes-remote-actions.h"

#include "ovcore-comm-agent-connection.h"
#include "ovcore-events-remote-actions.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-server-key.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovsrv-agent-errors.h>

#include <cwchar>

static const wchar_t REMOTE_ACTION_DEBUG_TAG[] = L"action";

static std::shared_ptr<Node> FindTargetNodeByReference(const wchar_t *target)
{
   if (target[0] == L'#')
      return std::static_pointer_cast<Node>(FindObjectById(static_cast<uint32_t>(wcstoul(&target[1], nullptr, 0)), OBJECT_NODE));
   if (target[0] == L'@')
      return std::static_pointer_cast<Node>(FindObjectByName(&target[1], OBJECT_NODE));
   return nullptr;
}

static bool IsNodeReference(const wchar_t *target)
{
   return (target[0] == L'#') || (target[0] == L'@');
}

// An address no node has: a direct link to an agent there, without a
// shared secret.
static std::shared_ptr<AgentConnectionEx> ConnectToAddress(const InetAddress &address)
{
   auto connection = std::make_shared<AgentConnectionEx>(0, address, 4700, nullptr, false);
   connection->setCommandTimeout(g_agentCommandTimeout);
   connection->setConnectionTimeout(g_agentConnectionTimeout);
   connection->setConnectionRetries(g_agentConnectionRetries);
   return connection->connect(g_serverKey) ? connection : nullptr;
}

static std::shared_ptr<AgentConnectionEx> ConnectToTarget(const wchar_t *target)
{
   if (IsNodeReference(target))
   {
      std::shared_ptr<Node> node = FindTargetNodeByReference(target);
      return (node != nullptr) ? node->getAgentConnection(false) : nullptr;
   }
   InetAddress address = InetAddress::resolveHostName(target);
   if (!address.isValid())
      return nullptr;
   std::shared_ptr<Node> node = FindNodeByIP(0, address);
   return (node != nullptr) ? node->createAgentConnection() : ConnectToAddress(address);
}

static bool RunAgentAction(const wchar_t *recipient, const StringList &commandLine)
{
   std::shared_ptr<AgentConnectionEx> connection = ConnectToTarget(recipient);
   if (connection == nullptr)
      return false;
   StringList arguments(commandLine);
   String name = arguments.get(0);
   arguments.remove(0);
   return connection->executeCommand(name, arguments, false) == 0;
}

static std::shared_ptr<Node> FindSshTarget(const wchar_t *target)
{
   if (IsNodeReference(target))
      return FindTargetNodeByReference(target);
   InetAddress address = InetAddress::resolveHostName(target);
   return address.isValid() ? FindNodeByIP(0, address) : nullptr;
}

// The node's login and password travel as arguments of the request, so
// they go only over a link no one else can read.
static std::shared_ptr<AgentConnectionEx> ConnectToSshProxy(const Node &node)
{
   uint32_t proxyId = node.getEffectiveProxy(ProxyKind::SSH);
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   std::shared_ptr<AgentConnectionEx> connection = (proxy != nullptr) ? proxy->getAgentConnection(false) : nullptr;
   if ((connection != nullptr) && !connection->isLinkConfidential())
   {
      ovlog_debug_tag(REMOTE_ACTION_DEBUG_TAG, 4, L"SSH command for node %ls [%u] refused: the link to SSH proxy [%u] is not encrypted",
                      node.getName(), node.getId(), proxyId);
      return nullptr;
   }
   return connection;
}

static bool RunSshCommand(const wchar_t *recipient, const wchar_t *command)
{
   std::shared_ptr<Node> node = FindSshTarget(recipient);
   std::shared_ptr<AgentConnectionEx> connection = (node != nullptr) ? ConnectToSshProxy(*node) : nullptr;
   if (connection == nullptr)
      return false;
   StringList arguments;
   arguments.add(node->getPrimaryIpAddress().toString());
   arguments.add(String::format(L"%u", static_cast<unsigned>(node->getSshPort())));
   arguments.add(node->getSshLogin());
   arguments.add(node->getSshPassword());
   arguments.add(command);
   arguments.add(String::format(L"%u", node->getSshKeyId()));
   uint32_t rcc = connection->executeCommand(L"SSH.Command", arguments, false);
   ovlog_debug_tag(REMOTE_ACTION_DEBUG_TAG, 4, L"Agent action execution result: %d (%ls)", static_cast<int>(rcc), AgentErrorCodeToText(rcc));
   return rcc == 0;
}

void InstallRemoteActionRunners()
{
   SetRemoteActionRunners({RunAgentAction, RunSshCommand});
}
