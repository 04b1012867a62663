// Agent tunnels on the server side: the registry of every tunnel, bound to
// a node or waiting unbound, including the ones the server opens itself;
// binding a waiting tunnel to a node (by an issued certificate or by the
// agent's own certificate's mapping data), unbinding, and the scheduled
// certificate renewal. Binding and unbinding, which work on the node, are
// defined with the nodes (core/nodes/tunnel-node-binding.cpp), as is the
// handling of idle unbound tunnels (ovcore-nodes-unbound-tunnels.h).
//
// Thread-safety: any thread. One mutex guards the registry; lookups hand
// out shared pointers, and no lock is held while an agent is waited for.
// Bind and renewal block the caller for up to 60 s.
#pragma once

#include "ovcore-security-user-certificates.h"

#include <cstdint>
#include <memory>

class AgentTunnel;
class OutboundAgentTunnel;
class OVCPMessage;
typedef struct json_t json_t;

const wchar_t *CertificateMappingMethodToName(CertificateMappingMethod method);
// Letter case ignored; false for any other name.
bool CertificateMappingMethodFromName(const wchar_t *name, CertificateMappingMethod *method);

// Empty when no tunnel is bound to the node.
std::shared_ptr<AgentTunnel> GetTunnelForNode(uint32_t nodeId);
// The tunnel that serves the node afterwards: the given one, the one
// registered before it (the new one is then shut down), or empty when the
// new one closed meanwhile.
std::shared_ptr<AgentTunnel> RegisterOutboundTunnel(const std::shared_ptr<OutboundAgentTunnel> &tunnel);
void UnregisterAgentTunnel(AgentTunnel *tunnel);

// Client result codes.
uint32_t BindAgentTunnel(uint32_t tunnelId, uint32_t nodeId, uint32_t userId, CertificateMappingMethod method);
uint32_t UnbindAgentTunnel(uint32_t nodeId, uint32_t userId);

void GetAgentTunnels(OVCPMessage *msg);
json_t *GetAgentTunnelsAsJson();

void RenewAgentCertificates();
