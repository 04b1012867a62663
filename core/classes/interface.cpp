#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-lookup.h"

#include <ovtext.h>

Interface::Interface() = default;

Interface::Interface(const wchar_t *interfaceName, uint32_t parentNodeId, int32_t zoneUIN) : m_parentNodeId(parentNodeId), m_zoneUIN(zoneUIN)
{
   wcslcpy(name, interfaceName, NAME_SIZE);
}

std::shared_ptr<Node> Interface::getParentNode() const
{
   return std::static_pointer_cast<Node>(FindObjectById(m_parentNodeId, OBJECT_NODE));
}

InetAddressList Interface::getIpAddressList() const
{
   LockGuard guard(m_mutex);
   return m_ipAddressList;
}

void Interface::addIpAddress(const InetAddress &address)
{
   LockGuard guard(m_mutex);
   m_ipAddressList.add(address);
}

void Interface::setIpAddress(const InetAddress &oldAddress, const InetAddress &newAddress)
{
   {
      LockGuard guard(m_mutex);
      m_ipAddressList.remove(oldAddress);
      m_ipAddressList.add(newAddress);
   }
   UpdateInterfaceIndex(oldAddress, newAddress, std::static_pointer_cast<Interface>(shared_from_this()));
}

MacAddress Interface::getMacAddress() const
{
   LockGuard guard(m_mutex);
   return m_macAddress;
}

void Interface::setMacAddress(const MacAddress &address)
{
   LockGuard guard(m_mutex);
   m_macAddress = address;
}

String Interface::getDescription() const
{
   LockGuard guard(m_mutex);
   return m_description;
}

void Interface::setDescription(const wchar_t *description)
{
   LockGuard guard(m_mutex);
   m_description = description;
}

uint32_t Interface::getFlags() const
{
   LockGuard guard(m_mutex);
   return m_flags;
}

void Interface::setFlags(uint32_t flags)
{
   LockGuard guard(m_mutex);
   m_flags = flags;
}

bool Interface::isExcludedFromTopology() const
{
   return (getFlags() & (IF_EXCLUDE_FROM_TOPOLOGY | IF_LOOPBACK)) != 0;
}

uint32_t Interface::getIfIndex() const
{
   LockGuard guard(m_mutex);
   return m_ifIndex;
}

void Interface::setIfIndex(uint32_t ifIndex)
{
   LockGuard guard(m_mutex);
   m_ifIndex = ifIndex;
}

uint64_t Interface::getSpeed() const
{
   LockGuard guard(m_mutex);
   return m_speed;
}

void Interface::setSpeed(uint64_t speed)
{
   LockGuard guard(m_mutex);
   m_speed = speed;
}

int16_t Interface::getInboundUtilization() const
{
   LockGuard guard(m_mutex);
   return m_inboundUtilization;
}

void Interface::setInboundUtilization(int16_t utilization)
{
   LockGuard guard(m_mutex);
   m_inboundUtilization = utilization;
}

int16_t Interface::getOutboundUtilization() const
{
   LockGuard guard(m_mutex);
   return m_outboundUtilization;
}

void Interface::setOutboundUtilization(int16_t utilization)
{
   LockGuard guard(m_mutex);
   m_outboundUtilization = utilization;
}

bool Interface::isPhysicalPort() const
{
   LockGuard guard(m_mutex);
   return m_isPhysicalPort;
}

InterfacePhysicalLocation Interface::getPhysicalLocation() const
{
   LockGuard guard(m_mutex);
   return m_physicalLocation;
}

void Interface::setPhysicalPort(const InterfacePhysicalLocation &location)
{
   LockGuard guard(m_mutex);
   m_isPhysicalPort = true;
   m_physicalLocation = location;
}
