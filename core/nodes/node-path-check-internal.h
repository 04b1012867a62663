// The network path check's own steps: layer 3 along the route from the
// management node, the layer-2 trace through a router's switches and the
// check of one upstream element. Only the node's .cpp files include it.
#pragma once

#include "ovcore-nodes-node.h"

struct NodePathCheckSteps
{
   static NetworkPathCheckResult checkNetworkPathLayer3(Node &node, uint32_t requestId, bool secondPass);
   static NetworkPathCheckResult checkNetworkPathLayer2Trace(Node &node, const std::shared_ptr<Node> &router, uint32_t ifIndex,
                                                             uint32_t requestId, bool secondPass);
   static NetworkPathCheckResult checkNetworkPathElement(Node &node, uint32_t nodeId, const wchar_t *elementType, bool isProxy,
                                                         bool isSwitch, uint32_t requestId, bool secondPass);
};
