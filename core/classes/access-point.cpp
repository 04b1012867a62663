#include "ovcore-classes-accesspoint.h"

#include "../events/event-builder.h"

#include <ovtext.h>

AccessPoint::AccessPoint() = default;

AccessPoint::AccessPoint(const wchar_t *accessPointName, const MacAddress &macAddress) : m_macAddress(macAddress)
{
   wcslcpy(name, accessPointName, NAME_SIZE);
}

MacAddress AccessPoint::getMacAddress() const
{
   LockGuard guard(m_mutex);
   return m_macAddress;
}

uint32_t AccessPoint::getDeleteEventCode() const
{
   return SYS_ACCESSPOINT_DELETED;
}
