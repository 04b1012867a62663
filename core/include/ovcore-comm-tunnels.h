// Agent tunnels on the server side: the registry of every tunnel, bound to
// a node or waiting unbound, including the ones the server opens itself;
// the names of certificate mapping methods and the scheduled certificate
// renewal. Binding a waiting tunnel to a node (by an issued certificate or
// by the agent's own certificate's mapping data) and unbinding, which work
// on the node, are the nodes' (ovcore-nodes-tunnel-binding.h), as is the
// handling of idle unbound tunnels (ovcore-nodes-unbound-tunnels.h).
//
// Thread-safety: any thread. One mutex guards the registry; lookups hand
// out shared pointers, and no lock is held while an agent is waited for.
// Renewal blocks the caller for up to 60 s.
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

void GetAgentTunnels(OVCPMessage *msg);
json_t *GetAgentTunnelsAsJson();

void RenewAgentCertificates();
