// The workers of the action types that wait on something outside the
// server: a local command, an agent action, an SSH command through the
// node's SSH proxy. Each runs on the main thread pool and ends its run.
#include "action-execution.h"

#include "ovcore-comm-agent-connection.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-server-key.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovprocexec.h>
#include <ovsrv-agent-errors.h>

#include <cwchar>

// Control characters of an argument written out, for commands that must
// get each argument on one line.
static String EscapeControlCharacters(const wchar_t *text)
{
   StringBuffer escaped;
   for (const wchar_t *p = text; *p != 0; p++)
   {
      if (*p == L'\t')
         escaped.append(L"\\t");
      else if (*p == L'\n')
         escaped.append(L"\\n");
      else if (*p == L'\r')
         escaped.append(L"\\r");
      else
         escaped.append(*p);
   }
   return escaped;
}

void RunCommandThread(ActionExecutionContext *context)
{
   std::unique_ptr<ActionExecutionContext> owner(context);
   StringList arguments;
   bool escape = ConfigReadBoolean(L"Server.EscapeLocalCommands", false);
   for (int i = 0; i < context->commandArguments.size(); i++)
      arguments.add(escape ? EscapeControlCharacters(context->commandArguments.get(i)) : String(context->commandArguments.get(i)));
   ovlog_debug_tag(ACTION_DEBUG_TAG, 3, L"Executing command \"%ls\"", context->data.cstr());
   // Once started, the executor deletes itself when the command ends.
   auto executor = new ProcessExecutor(arguments, true);
   context->success = executor->execute();
   if (!context->success)
   {
      delete executor;
      ovlog_debug_tag(ACTION_DEBUG_TAG, 5, L"RunCommandThread: failed to execute command \"%ls\"", context->data.cstr());
   }
}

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

void ExecuteAgentAction(ActionExecutionContext *context)
{
   std::unique_ptr<ActionExecutionContext> owner(context);
   std::shared_ptr<AgentConnectionEx> connection = ConnectToTarget(context->recipient);
   if (connection == nullptr)
   {
      context->success = false;
      return;
   }
   StringList &arguments = context->commandArguments;
   String name = arguments.get(0);
   arguments.remove(0);
   context->success = (connection->executeCommand(name, arguments, false) == 0);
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
      ovlog_debug_tag(ACTION_DEBUG_TAG, 4, L"SSH command for node %ls [%u] refused: the link to SSH proxy [%u] is not encrypted",
                      node.getName(), node.getId(), proxyId);
      return nullptr;
   }
   return connection;
}

void ExecuteSshAction(ActionExecutionContext *context)
{
   std::unique_ptr<ActionExecutionContext> owner(context);
   std::shared_ptr<Node> node = FindSshTarget(context->recipient);
   std::shared_ptr<AgentConnectionEx> connection = (node != nullptr) ? ConnectToSshProxy(*node) : nullptr;
   if (connection == nullptr)
   {
      context->success = false;
      return;
   }
   StringList arguments;
   arguments.add(node->getPrimaryIpAddress().toString());
   arguments.add(String::format(L"%u", static_cast<unsigned>(node->getSshPort())));
   arguments.add(node->getSshLogin());
   arguments.add(node->getSshPassword());
   arguments.add(context->data);
   arguments.add(String::format(L"%u", node->getSshKeyId()));
   uint32_t rcc = connection->executeCommand(L"SSH.Command", arguments, false);
   ovlog_debug_tag(ACTION_DEBUG_TAG, 4, L"Agent action execution result: %d (%ls)", static_cast<int>(rcc), AgentErrorCodeToText(rcc));
   context->success = (rcc == 0);
}
