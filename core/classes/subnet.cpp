#include "ovcore-classes-subnet.h"

#include "ovcore-events-builder.h"

#include <ovtext.h>

Subnet::Subnet() = default;

Subnet::Subnet(const wchar_t *subnetName, const InetAddress &address, int32_t zoneUIN)
    : m_ipAddress(address.getSubnetAddress()), m_zoneUIN(zoneUIN)
{
   wcslcpy(name, subnetName, NAME_SIZE);
}

InetAddress Subnet::getIpAddress() const
{
   LockGuard guard(m_mutex);
   return m_ipAddress;
}

uint32_t Subnet::getDeleteEventCode() const
{
   return SYS_SUBNET_DELETED;
}
