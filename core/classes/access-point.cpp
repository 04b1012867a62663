#include "ovcore-classes-accesspoint.h"

#include "../events/event-builder.h"

#include <ovtext.h>

AccessPoint::AccessPoint(const wchar_t *accessPointName, const MacAddress &macAddress, const InetAddress &ipAddress)
    : m_macAddress(macAddress), m_ipAddress(ipAddress)
{
   wcslcpy(name, accessPointName, NAME_SIZE);
}

MacAddress AccessPoint::getMacAddress() const
{
   LockGuard guard(fieldLock());
   return m_macAddress;
}

InetAddress AccessPoint::getIpAddress() const
{
   LockGuard guard(fieldLock());
   return m_ipAddress;
}

uint32_t AccessPoint::getDeleteEventCode() const
{
   return SYS_ACCESSPOINT_DELETED;
}
