// The index of object identifiers by IP address where one address may belong to several objects,
// each address with a short sorted list of identifiers.
#include "index-inetaddr-key.h"
#include "ovcore-objects-inetaddr-multi-index.h"
#include "ovcore-objects-usable-address.h"

#include <algorithm>
#include <unordered_map>

// Few objects share an address, so each keeps a short sorted list.
struct InetAddressMultiIndex::Table
{
   // Each list is ascending and free of duplicates, which the binary searches in add and remove
   // depend on. A list that loses its last identifier is erased with its key, so an address in the
   // map has at least one holder.
   std::unordered_map<InetAddressKey, std::vector<uint32_t>, InetAddressKeyHash> holders;
};

InetAddressMultiIndex::InetAddressMultiIndex() : m_table(std::make_unique<Table>()) {}

// Defaulted here, where Table is a complete type, because the owning pointer must see it whole to
// delete it.
InetAddressMultiIndex::~InetAddressMultiIndex() = default;

void InetAddressMultiIndex::add(const InetAddress &address, uint32_t objectId)
{
   if (!IsUsableUnicastAddress(address))
      return;
   ScopedIndexLock lock(m_lock, true);
   // Creates an empty list for a new address, hence the write lock.
   std::vector<uint32_t> &ids = m_table->holders[InetAddressKey(address)];
   // With {3, 7, 12}, adding 9 stops at 12 and inserts before it; adding 7 stops at 7 and changes
   // nothing.
   auto at = std::lower_bound(ids.begin(), ids.end(), objectId);
   if ((at == ids.end()) || (*at != objectId))
      ids.insert(at, objectId);
}

void InetAddressMultiIndex::add(const InetAddressList &addresses, uint32_t objectId)
{
   // The lock is taken per address, so a reader may see the list half added.
   for (int i = 0; i < addresses.size(); i++)
      add(addresses.get(i), objectId);
}

void InetAddressMultiIndex::remove(const InetAddress &address, uint32_t objectId)
{
   if (!IsUsableUnicastAddress(address))
      return;
   ScopedIndexLock lock(m_lock, true);
   auto entry = m_table->holders.find(InetAddressKey(address));
   if (entry == m_table->holders.end())
      return;
   std::vector<uint32_t> &ids = entry->second;
   auto at = std::lower_bound(ids.begin(), ids.end(), objectId);
   if ((at != ids.end()) && (*at == objectId))
      ids.erase(at);
   // The reference ids dies with the entry and must not be used afterwards.
   if (ids.empty())
      m_table->holders.erase(entry);
}

void InetAddressMultiIndex::remove(const InetAddressList &addresses, uint32_t objectId)
{
   for (int i = 0; i < addresses.size(); i++)
      remove(addresses.get(i), objectId);
}

std::vector<uint32_t> InetAddressMultiIndex::get(const InetAddress &address)
{
   if (!IsUsableUnicastAddress(address))
      return std::vector<uint32_t>();
   ScopedIndexLock lock(m_lock, false);
   auto entry = m_table->holders.find(InetAddressKey(address));
   // The list is copied while the read lock is still held, so the caller's result is unaffected by
   // later changes.
   return (entry != m_table->holders.end()) ? entry->second : std::vector<uint32_t>();
}
