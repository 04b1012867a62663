// The VRRP virtual routers a node takes part in, which its configuration
// poll reads.
#pragma once

#include "ovcore-topology-vrrp.h"

#include <memory>

class Node;

// Null for a node without SNMP or VRRP, or when its router table cannot be
// walked.
std::shared_ptr<VrrpInfo> GetVRRPInfo(Node *node);
