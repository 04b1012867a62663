// The interfaces a driver reads from a device, and their lookup by index, by physical location
// and by address.
#include "ovsrvndd.h"

#include <cstring>

// Starts interfaces with neutral values and finds them by scanning the list from its start, so the
// first of several matches wins and no match gives null. The list owns its entries; the pointers
// the lookups return are borrowed and must not be deleted by the caller.
InterfaceInfo::InterfaceInfo(uint32_t index)
    : index(index), name{}, description{}, alias{}, type(1), mtu(0), speed(0), maxSpeed(0), bridgePort(0), location{}, macAddr{},
      isPhysicalPort(false), excludeFromTopology(false), ifTableSuffix{}, ifTableSuffixLength(0), parentIndex(0)
{
}

InterfaceList::InterfaceList(int initialCapacity)
    : m_interfaces(initialCapacity, 32, Ownership::True), data(nullptr), needPrefixWalk(false)
{
}

InterfaceInfo *InterfaceList::findByIfIndex(uint32_t ifIndex) const
{
   for (int i = 0; i < m_interfaces.size(); i++)
      if (m_interfaces.get(i)->index == ifIndex)
         return m_interfaces.get(i);
   return nullptr;
}

InterfaceInfo *InterfaceList::findByPhysicalLocation(const InterfacePhysicalLocation &location) const
{
   for (int i = 0; i < m_interfaces.size(); i++)
   {
      InterfaceInfo *iface = m_interfaces.get(i);
      // The flag is tested first because the constructor leaves location zeroed; otherwise
      // interfaces without a real position could match a location of zeros.
      if (iface->isPhysicalPort && iface->location.equals(location))
         return iface;
   }
   return nullptr;
}

InterfaceInfo *InterfaceList::findByIpAddress(const InetAddress &address) const
{
   for (int i = 0; i < m_interfaces.size(); i++)
      if (m_interfaces.get(i)->ipAddrList.hasAddress(address))
         return m_interfaces.get(i);
   return nullptr;
}
