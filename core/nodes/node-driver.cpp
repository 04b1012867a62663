// The network device driver a node is polled with.
#include "ovcore-nodes-node.h"

NetworkDeviceDriver *Node::getDriver() const
{
   LockGuard guard(m_mutex);
   return m_device.driver;
}

void Node::setDriver(NetworkDeviceDriver *driver)
{
   LockGuard guard(m_mutex);
   m_device.driver = driver;
}
