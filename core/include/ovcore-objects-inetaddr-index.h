// Index of server objects by IP address (IPv4 and IPv6): nodes by their
// addresses, subnets by their network address, interfaces by theirs.
//
// Only usable addresses (IsUsableUnicastAddress, ovcore-objects-usable-address.h)
// are indexed; others are ignored by put and remove and never found, so
// callers may hand in any address. Each address occurs at most once; entries
// are enumerated in the order their address was first put.
//
// Thread-safety: a read/write lock; any number of readers, writers
// exclusive. Callbacks run with the read lock held and must not change this
// index. Lookups return shared pointers, valid after the lock is released.
#pragma once

#include "ovcore-objects-netobj.h"

#include <ovarray.h>
#include <ovinetaddr.h>
#include <ovmutex.h>

#include <memory>
#include <optional>

class ServerConsole;

class InetAddressIndex
{
 public:
   InetAddressIndex();
   ~InetAddressIndex();
   InetAddressIndex(const InetAddressIndex &) = delete;
   InetAddressIndex &operator=(const InetAddressIndex &) = delete;

   // True when the address was present (its object is replaced; the entry
   // keeps its place and stored address); false when added or not indexable.
   bool put(const InetAddress &address, const std::shared_ptr<NetObj> &object);
   // True when any address of the list was present.
   bool put(const InetAddressList *addresses, const std::shared_ptr<NetObj> &object);
   void remove(const InetAddress &address);
   // Removes the address only while its entry is the object of that identifier.
   void remove(const InetAddress &address, uint32_t objectId);
   // Removes each address of the list whose entry is the object of that
   // identifier; an address another object took over meanwhile stays.
   void remove(const InetAddressList *addresses, uint32_t objectId);

   std::shared_ptr<NetObj> get(const InetAddress &address);
   std::shared_ptr<NetObj> find(bool (*filter)(NetObj *, void *), void *context);
   int size();
   // A new array owned by the caller; all objects when the filter is null.
   std::unique_ptr<SharedObjectArray<NetObj>> getObjects(bool (*filter)(NetObj *, void *) = nullptr, void *context = nullptr);
   // callback(stored address, object, context) for every entry.
   void forEach(void (*callback)(const InetAddress &, NetObj *, void *), void *context);


 private:
   struct Table;
   std::unique_ptr<Table> m_table;
   RWLock m_lock;

   // Any object's entry when objectId is empty.
   void removeEntry(const InetAddress &address, std::optional<uint32_t> objectId);
};

// Prints every address of the index with the object it points to.
void DumpIndex(ServerConsole *console, InetAddressIndex *index);
