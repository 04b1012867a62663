// The interface's fields the device reports and the configuration poll
// keeps in step.
#include "ovcore-classes-interface.h"

#include <ovmutex.h>

// Reads and writes single fields under the interface's mutex. Each setter stores the value without
// comparing it to the old one and marks CHANGE_INTERFACE_DATA, so even an unchanged value causes
// the next saveToDatabase to write the row and both lists again.
void Interface::setIfName(const wchar_t *ifName)
{
   LockGuard guard(m_mutex);
   m_ifName = SharedString(ifName);
   setModified(CHANGE_INTERFACE_DATA);
}

void Interface::setIfType(uint32_t ifType)
{
   LockGuard guard(m_mutex);
   m_ifType = ifType;
   setModified(CHANGE_INTERFACE_DATA);
}

uint64_t Interface::getMaxSpeed() const
{
   LockGuard guard(m_mutex);
   return m_maxSpeed;
}

void Interface::setMaxSpeed(uint64_t speed)
{
   LockGuard guard(m_mutex);
   m_maxSpeed = speed;
   setModified(CHANGE_INTERFACE_DATA);
}

uint32_t Interface::getParentInterfaceId() const
{
   LockGuard guard(m_mutex);
   return m_parentInterfaceId;
}

void Interface::setParentInterfaceId(uint32_t interfaceId)
{
   LockGuard guard(m_mutex);
   m_parentInterfaceId = interfaceId;
   setModified(CHANGE_INTERFACE_DATA);
}
