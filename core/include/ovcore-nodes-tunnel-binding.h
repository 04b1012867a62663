// The nodes' side of agent tunnels that the tunnel code reaches through
// hooks: the recorder of certificates issued over a tunnel, which sets the
// new tunnel on the node the certificate names, and the attacher that finds
// the node a new tunnel's client certificate (or its address) names; and
// the binding of a waiting tunnel to a node and the unbinding.
//
// Thread-safety: the hooks are installed on the start-up thread
// (ConnectServerFolders); binding and unbinding run on any thread and block
// the caller for up to 60 s.
#pragma once

#include "ovcore-security-user-certificates.h"

#include <cstdint>

void InstallIssuedTunnelRecorder();
void InstallTunnelAttacher();

// Client result codes.
uint32_t BindAgentTunnel(uint32_t tunnelId, uint32_t nodeId, uint32_t userId, CertificateMappingMethod method);
uint32_t UnbindAgentTunnel(uint32_t nodeId, uint32_t userId);
