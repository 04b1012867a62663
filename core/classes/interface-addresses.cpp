// An interface's addresses and their entries in the address indexes: the
// zone's index while zoning is on, else the global one. Entries are only
// ever removed where they point at this interface, so a duplicate address
// on another interface keeps its entry.
#include "ovcore-classes-interface.h"
#include "ovcore-classes-zone.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"

#include "../objects/object-zone-member.h"

#include <ovlog.h>
#include <ovsrvflags.h>

// Keeps an interface's address list and the indexes built from it in step. g_idxInterfacesByAddr
// records interface ids by address, while the global or zone index is used only when
// isIndexedByAddress() holds. An interface that is not found under its own id touches no index, so
// one still being set up can be given addresses freely. The methods that change the list lock
// m_mutex, and entries are taken out by the old list and put in by the new one.
bool Interface::isInStore() const
{
   return (id != 0) && (FindObjectById(id, OBJECT_INTERFACE).get() == this);
}

void Interface::addToAddressIndex(const InetAddressList &addresses)
{
   if (!isInStore())
      return;
   auto thisInterface = std::static_pointer_cast<Interface>(self());
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
   {
      g_idxInterfaceByAddr.put(&addresses, thisInterface);
      return;
   }
   // The zone index takes the interface itself, not the address list that the global index is
   // given.
   std::shared_ptr<Zone> zone = ZoneOfMember(*this, L"interface");
   if (zone != nullptr)
      zone->addToIndex(thisInterface);
}

void Interface::removeFromAddressIndex(const InetAddressList &addresses)
{
   if (!isInStore())
      return;
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
   {
      g_idxInterfaceByAddr.remove(&addresses, id);
      return;
   }
   std::shared_ptr<Zone> zone = FindZoneByUIN(getZoneUIN());
   if (zone != nullptr)
      zone->removeFromIndex(*this);
   else
      ovlog_debug_tag(L"poll.conf", 2, L"Cannot find zone object with UIN=%d for interface object %ls [%u]", getZoneUIN(), name, id);
}

void Interface::addIpAddress(const InetAddress &address)
{
   LockGuard guard(m_mutex);
   m_ipAddressList.add(address);
   setModified(CHANGE_INTERFACE_DATA);
   if (!isInStore())
      return;
   g_idxInterfacesByAddr.add(address, id);
   // The list already contains the new address here, so the whole list is put into the index
   // again.
   if (isIndexedByAddress())
      addToAddressIndex(m_ipAddressList);
}

// The address is taken by value, so it stays usable for the index removal below even if the caller
// passed an element of the list it is removed from.
void Interface::deleteIpAddress(InetAddress address)
{
   LockGuard guard(m_mutex);
   // Read once before the list changes, so taking out and putting back go together. With addresses
   // A and B, deleting A takes both out of the index and puts B back.
   bool indexed = isIndexedByAddress();
   if (indexed)
      removeFromAddressIndex(m_ipAddressList);
   m_ipAddressList.remove(address);
   setModified(CHANGE_INTERFACE_DATA);
   if (isInStore())
      g_idxInterfacesByAddr.remove(address, id);
   if (indexed)
      addToAddressIndex(m_ipAddressList);
}

void Interface::clearIpAddresses()
{
   LockGuard guard(m_mutex);
   // The list names the entries to remove, so both indexes are cleaned before it is cleared.
   if (isInStore())
      g_idxInterfacesByAddr.remove(m_ipAddressList, id);
   if (isIndexedByAddress())
      removeFromAddressIndex(m_ipAddressList);
   m_ipAddressList.clear();
   setModified(CHANGE_INTERFACE_DATA);
}

void Interface::setIpAddress(const InetAddress &address)
{
   InetAddress oldAddress;
   {
      LockGuard guard(m_mutex);
      // Replaces the address only when there is exactly one; with none or several the call changes
      // nothing.
      if (m_ipAddressList.size() != 1)
         return;
      oldAddress = m_ipAddressList.get(0);
      m_ipAddressList.clear();
      m_ipAddressList.add(address);
      setModified(CHANGE_INTERFACE_DATA);
      if (!isInStore())
         return;
      g_idxInterfacesByAddr.remove(oldAddress, id);
      g_idxInterfacesByAddr.add(address, id);
      if (!isIndexedByAddress())
         return;
   }
   // Runs after the block above has released m_mutex, which is why oldAddress is declared outside
   // it.
   UpdateInterfaceIndex(oldAddress, address, std::static_pointer_cast<Interface>(self()));
}

void Interface::setNetMask(const InetAddress &address)
{
   LockGuard guard(m_mutex);
   m_ipAddressList.replace(address);
   setModified(CHANGE_INTERFACE_DATA);
}

bool Interface::hasAddressInSubnet(const InetAddress &subnet) const
{
   LockGuard guard(m_mutex);
   for (int i = 0; i < m_ipAddressList.size(); i++)
      if (subnet.contains(m_ipAddressList.get(i)))
         return true;
   return false;
}

bool Interface::hasAddressInSameSubnet(const InetAddress &address) const
{
   LockGuard guard(m_mutex);
   return m_ipAddressList.findSameSubnetAddress(address).isValid();
}

void Interface::updateZoneUIN()
{
   std::shared_ptr<NetObj> node = getParentNodeObject();
   if (node == nullptr)
      return;
   LockGuard guard(m_mutex);
   // Only zone indexes depend on the zone, so with zoning off the entry in the global index can
   // stay.
   bool indexed = isIndexedByAddress() && IsServerFlagSet(AF_ENABLE_ZONING);
   if (indexed)
      removeFromAddressIndex(m_ipAddressList);
   // The removal above finds the zone through getZoneUIN(), so it must run while the old value is
   // still set, and the adding below must come after.
   m_zoneUIN = node->getZoneUIN();
   setModified(CHANGE_INTERFACE_DATA);
   if (indexed)
      addToAddressIndex(m_ipAddressList);
}
