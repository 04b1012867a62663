// What the address indexes share: an address as a hash key and the
// scoped hold of an index's read/write lock.
#pragma once

#include <ovinetaddr.h>
#include <ovmutex.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// An address as the table's key: the family and the address bytes.
struct InetAddressKey
{
   uint64_t high = 0;
   uint64_t low = 0;
   int family = 0;

   InetAddressKey() = default;
   explicit InetAddressKey(const InetAddress &address) : family(address.getFamily())
   {
      if (family == AF_INET)
         low = address.getAddressV4();
      else if (family == AF_INET6)
      {
         memcpy(&high, address.getAddressV6(), 8);
         memcpy(&low, address.getAddressV6() + 8, 8);
      }
   }
   bool operator==(const InetAddressKey &other) const { return (low == other.low) && (high == other.high) && (family == other.family); }
};

// Neighbouring addresses (a subnet's hosts) spread over the whole table.
inline size_t HashOf(const InetAddressKey &key)
{
   uint64_t h = (key.high * 0x9E3779B97F4A7C15ULL) ^ key.low ^ static_cast<uint64_t>(key.family);
   h ^= h >> 31;
   h *= 0xBF58476D1CE4E5B9ULL;
   h ^= h >> 29;
   return static_cast<size_t>(h);
}

struct InetAddressKeyHash
{
   size_t operator()(const InetAddressKey &key) const { return HashOf(key); }
};

// Holds the lock for the scope; read or write as asked.
class ScopedIndexLock
{
 public:
   ScopedIndexLock(RWLock &lock, bool write) : m_lock(lock)
   {
      if (write)
         m_lock.writeLock();
      else
         m_lock.readLock();
   }
   ~ScopedIndexLock() { m_lock.unlock(); }
   ScopedIndexLock(const ScopedIndexLock &) = delete;
   ScopedIndexLock &operator=(const ScopedIndexLock &) = delete;

 private:
   RWLock &m_lock;
};
