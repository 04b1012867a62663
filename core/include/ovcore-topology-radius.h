// How far an ad-hoc or map topology reaches from its root node.
#pragma once

// The requested number of hops when it is 1 to 255; otherwise the server
// variable "Topology.DefaultDiscoveryRadius" (default 5).
int EffectiveTopologyRadius(int radius);
