// The network device driver a node is polled with.
#include "ovcore-nodes-node.h"

NetworkDeviceDriver *Node::getDriver() const
{
   LockGuard guard(m_mutex);
   return m_driver;
}

void Node::setDriver(NetworkDeviceDriver *driver)
{
   LockGuard guard(m_mutex);
   m_driver = driver;
}
