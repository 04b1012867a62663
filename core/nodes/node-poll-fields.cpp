// What the node's polls find out and keep.
#include "ovcore-nodes-node.h"

#include <ovsnmp-oid.h>

time_t Node::getDecommissionTime() const
{
   LockGuard guard(m_mutex);
   return m_decommissionTime;
}

void Node::setDecommissionTime(time_t decommissionTime)
{
   LockGuard guard(m_mutex);
   m_decommissionTime = decommissionTime;
}

int Node::getIcmpPolling() const
{
   LockGuard guard(m_mutex);
   return m_icmp.polling;
}

void Node::setIcmpPolling(int icmpPolling)
{
   LockGuard guard(m_mutex);
   m_icmp.polling = icmpPolling;
}

SNMP_ObjectId Node::getSnmpObjectId() const
{
   LockGuard guard(m_mutex);
   return m_snmp.objectId;
}
