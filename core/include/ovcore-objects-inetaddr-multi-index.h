// Index of object identifiers by IP address where one address may belong to
// several objects: every interface holding an address, where the topology's
// address indexes keep one object per address.
//
// Only usable addresses (IsUsableUnicastAddress) are indexed; others are
// ignored by add and remove and never found. An identifier occurs at most
// once per address.
//
// Thread-safety: a read/write lock; any number of readers, writers
// exclusive.
#pragma once

#include <ovinetaddr.h>
#include <ovmutex.h>

#include <cstdint>
#include <memory>
#include <vector>

class InetAddressMultiIndex
{
 public:
   InetAddressMultiIndex();
   ~InetAddressMultiIndex();
   InetAddressMultiIndex(const InetAddressMultiIndex &) = delete;
   InetAddressMultiIndex &operator=(const InetAddressMultiIndex &) = delete;

   void add(const InetAddress &address, uint32_t objectId);
   void add(const InetAddressList &addresses, uint32_t objectId);
   void remove(const InetAddress &address, uint32_t objectId);
   void remove(const InetAddressList &addresses, uint32_t objectId);
   // The identifiers holding the address, in ascending order.
   std::vector<uint32_t> get(const InetAddress &address);

 private:
   struct Table;
   std::unique_ptr<Table> m_table;
   RWLock m_lock;
};
