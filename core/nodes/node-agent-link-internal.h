// The node's own steps of its agent link: the tunnels the server opens,
// the certificate check, the direct link and the hand-shake of a new one,
// and the retried requests of the agent reads. Only the node's .cpp files
// include it.
#pragma once

#include "ovcore-nodes-node.h"

struct NodeAgentLinkSteps
{
   static std::shared_ptr<AgentConnectionEx> newTunnelAgentConnection(const Node &node, const std::shared_ptr<AgentTunnel> &tunnel);
   // Whether a server-opened tunnel is to be tried now, by the node's TLS
   // mode and the server's reverse tunnel mode.
   static bool isReverseTunnelWanted(Node &node);
   static std::shared_ptr<AgentTunnel> openReverseAgentTunnel(Node &node, const InetAddress &address, bool *plainAllowed);
   static void reportAgentCertificateMismatch(Node &node, const uint8_t *actual, const InetAddress &address);
   // The link of createAgentConnection once its channel is chosen: settings,
   // connect, and the TLS retry of a refused direct link.
   static std::shared_ptr<AgentConnectionEx> connectAgentLink(Node &node, std::shared_ptr<AgentConnectionEx> connection, bool direct,
                                                              bool announce);
   // After a direct link was refused for want of TLS: a link through a
   // tunnel the server opens, ready to connect; empty when none opens.
   static std::shared_ptr<AgentConnectionEx> tunnelLinkAfterTlsRefusal(Node &node, const wchar_t *caller);
   // A new, unconnected link to the agent on the primary address and agent
   // port with the node's secret and compression mode.
   static std::shared_ptr<AgentConnectionEx> newDirectAgentConnection(const Node &node, const InetAddress &address);
   // The new link's hand-shake of connectToAgent: server id, data
   // collection configuration, traps and the modules' hooks.
   static void onAgentConnected(Node &node, const std::shared_ptr<AgentConnectionEx> &connection);
   // Runs one request on the node's primary agent connection, at most
   // three times: a lost link or time-out reconnects, an answer other than
   // success, unknown or unsupported metric, internal error or no such
   // instance asks again. Returns the agent's last error code.
   static uint32_t requestFromAgent(Node &node, const std::function<uint32_t(AgentConnection &)> &request);
   // Runs one request as the agent reads do (see getMetricFromAgent) and
   // answers its data collection error; debugFormat takes the node name,
   // the read's name, the agent error and the result.
   static DataCollectionError readFromAgent(Node &node, const wchar_t *debugFormat, const wchar_t *name,
                                            const std::function<uint32_t(AgentConnection &)> &request);
   // Points a new link of the node at its agent proxy (see
   // getEffectiveProxy with ProxyKind::AGENT); false when that node does not exist.
   static bool setAgentProxy(Node &node, AgentConnectionEx *connection);
   // What the agent reported of TLS tunnel support; saved with the node.
   static void updateTlsTunnelCapability(Node &node, bool supported);
   // The "AgentEnv:<name>" custom attributes as the agent's environment.
   static void syncEnvironmentWithAgent(Node &node, AgentConnection *connection);
};
