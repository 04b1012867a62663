// The map that keeps every established outbound tunnel alive until its
// reception ends. Thread-safe.
#pragma once

#include "ovsrv-outbound-tunnel.h"

void RegisterOutboundTunnel(const std::shared_ptr<OutboundAgentTunnel> &tunnel);
