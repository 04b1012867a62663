/*
 * Maps addresses to shared objects in a uthash table keyed by the bytes that buildHashKey
 * produces. Insertion and removal run under the write lock, while lookups and walks share the read
 * lock. Filters and callbacks are called with that read lock held, so they must not put into or
 * remove from the same index, which would wait for their own lock.
 */
#include "ovcore-inetaddr-index.h"
#include "ovcore-topology-addresses.h"

#include <ovuthash.h>

#include <optional>
#include <utility>

struct InetAddressIndexEntry
{
   UT_hash_handle hh;
   // uthash keeps a pointer to these bytes, so they live in the entry and must not change while it
   // is linked.
   uint8_t key[INET_ADDRESS_HASH_KEY_SIZE];
   InetAddress address;
   std::shared_ptr<NetObj> object;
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

static InetAddressIndexEntry *FindEntry(InetAddressIndexEntry *root, const uint8_t *key)
{
   InetAddressIndexEntry *entry;
   HASH_FIND(hh, root, key, INET_ADDRESS_HASH_KEY_SIZE, entry);
   return entry;
}

// Takes no lock, so no other thread may still be using the index. HASH_ITER fetches the next entry
// into tmp beforehand, which allows deleting the current one.
InetAddressIndex::~InetAddressIndex()
{
   InetAddressIndexEntry *entry, *tmp;
   HASH_ITER(hh, m_root, entry, tmp)
   {
      HASH_DEL(m_root, entry);
      delete entry;
   }
}

// True means the address already had an entry, whose object is now replaced; false means either a
// new entry or an address that was refused.
bool InetAddressIndex::put(const InetAddress &address, const std::shared_ptr<NetObj> &object)
{
   if (!IsUsableUnicastAddress(address))
      return false;
   uint8_t key[INET_ADDRESS_HASH_KEY_SIZE];
   address.buildHashKey(key);

   // A replaced object is released after the lock: its destructor may be long.
   std::shared_ptr<NetObj> replaced;
   // Declared after the replaced pointer, so it is destroyed first and the lock is gone when the
   // old reference drops.
   ScopedIndexLock lock(m_lock, true);
   InetAddressIndexEntry *entry = FindEntry(m_root, key);
   bool present = (entry != nullptr);
   if (!present)
   {
      entry = new InetAddressIndexEntry();
      memcpy(entry->key, key, INET_ADDRESS_HASH_KEY_SIZE);
      entry->address = address;
      HASH_ADD(hh, m_root, key, INET_ADDRESS_HASH_KEY_SIZE, entry);
   }
   replaced = std::exchange(entry->object, object);
   return present;
}

// An address listed twice counts as present on its second put, even if the index was empty before.
bool InetAddressIndex::put(const InetAddressList *addresses, const std::shared_ptr<NetObj> &object)
{
   bool anyPresent = false;
   for (int i = 0; i < addresses->size(); i++)
   {
      if (put(addresses->get(i), object))
         anyPresent = true;
   }
   return anyPresent;
}

void InetAddressIndex::remove(const InetAddress &address)
{
   removeEntry(address, std::nullopt);
}

void InetAddressIndex::remove(const InetAddressList *addresses, uint32_t objectId)
{
   for (int i = 0; i < addresses->size(); i++)
      removeEntry(addresses->get(i), objectId);
}

void InetAddressIndex::removeEntry(const InetAddress &address, std::optional<uint32_t> objectId)
{
   if (!IsUsableUnicastAddress(address))
      return;
   uint8_t key[INET_ADDRESS_HASH_KEY_SIZE];
   address.buildHashKey(key);

   // The object reference is dropped outside the lock: its destructor may be long.
   InetAddressIndexEntry *entry;
   {
      ScopedIndexLock lock(m_lock, true);
      entry = FindEntry(m_root, key);
      // If object 7 has replaced object 5 at this address, removing with id 5 leaves the entry of
      // 7 alone.
      if (entry != nullptr && objectId.has_value() && entry->object->getId() != *objectId)
         entry = nullptr;
      if (entry != nullptr)
         HASH_DEL(m_root, entry);
   }
   // Once unlinked, the entry can't be reached by other threads; when nothing matched, the pointer
   // is null and delete does nothing.
   delete entry;
}

std::shared_ptr<NetObj> InetAddressIndex::get(const InetAddress &address)
{
   if (!address.isValid())
      return std::shared_ptr<NetObj>();
   uint8_t key[INET_ADDRESS_HASH_KEY_SIZE];
   address.buildHashKey(key);

   ScopedIndexLock lock(m_lock, false);
   InetAddressIndexEntry *entry = FindEntry(m_root, key);
   // The shared pointer is copied before the lock is released, so the object outlives a removal
   // that follows.
   return (entry != nullptr) ? entry->object : std::shared_ptr<NetObj>();
}

// Returns the first match in the order the addresses were added; unlike in getObjects, the filter
// must not be null.
std::shared_ptr<NetObj> InetAddressIndex::find(bool (*filter)(NetObj *, void *), void *context)
{
   ScopedIndexLock lock(m_lock, false);
   for (InetAddressIndexEntry *entry = m_root; entry != nullptr; entry = static_cast<InetAddressIndexEntry *>(entry->hh.next))
   {
      if (filter(entry->object.get(), context))
         return entry->object;
   }
   return std::shared_ptr<NetObj>();
}

int InetAddressIndex::size()
{
   ScopedIndexLock lock(m_lock, false);
   return static_cast<int>(HASH_COUNT(m_root));
}

// An object stored under three addresses is added three times, since the walk goes by entry.
std::unique_ptr<SharedObjectArray<NetObj>> InetAddressIndex::getObjects(bool (*filter)(NetObj *, void *), void *context)
{
   auto objects = std::make_unique<SharedObjectArray<NetObj>>(0, 16);
   ScopedIndexLock lock(m_lock, false);
   for (InetAddressIndexEntry *entry = m_root; entry != nullptr; entry = static_cast<InetAddressIndexEntry *>(entry->hh.next))
   {
      if (filter == nullptr || filter(entry->object.get(), context))
         objects->add(entry->object);
   }
   return objects;
}

// The raw pointer is kept alive by the entry during the call; a callback that stores it needs a
// reference of its own.
void InetAddressIndex::forEach(void (*callback)(const InetAddress &, NetObj *, void *), void *context)
{
   ScopedIndexLock lock(m_lock, false);
   for (InetAddressIndexEntry *entry = m_root; entry != nullptr; entry = static_cast<InetAddressIndexEntry *>(entry->hh.next))
      callback(entry->address, entry->object.get(), context);
}
