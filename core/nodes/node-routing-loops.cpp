// The routing loop events a node remembers per destination. Event
// processing threads may record them in parallel, so the list has a lock of
// its own.
#include "ovcore-nodes-node.h"

#include <algorithm>

void Node::setRoutingLoopEvent(const InetAddress &destination, uint32_t destinationNodeId, uint64_t eventId)
{
   std::lock_guard<std::mutex> lock(m_topology.routingLoopLock);
   auto previous = std::find_if(m_topology.routingLoopEvents.begin(), m_topology.routingLoopEvents.end(),
                                [&](const RoutingLoopEvent &e)
                                { return (e.destinationNodeId == destinationNodeId) || e.destination.equals(destination); });
   if (previous != m_topology.routingLoopEvents.end())
      m_topology.routingLoopEvents.erase(previous);
   m_topology.routingLoopEvents.push_back(RoutingLoopEvent{destination, destinationNodeId, eventId});
}
