// The map that keeps every established outbound tunnel alive until its
// reception ends. Thread-safe.
#pragma once

#include "ovsrv-outbound-tunnel.h"

// Named apart from the server's registry call of the same argument, which
// would otherwise take its place across the shared libraries.
void KeepOutboundTunnel(const std::shared_ptr<OutboundAgentTunnel> &tunnel);
