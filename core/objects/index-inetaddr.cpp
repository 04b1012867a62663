// The index of nodes, subnets and interfaces by IP address: an open-addressing table keyed by
// usable addresses, enumerated in the order the addresses were first put.
#include "ovcore-objects-inetaddr-index.h"
#include "index-inetaddr-key.h"
#include "ovcore-objects-usable-address.h"

#include <cstring>
#include <optional>
#include <vector>
#include <utility>

// The entries also form a list in the order their addresses were first
// put, which enumeration follows.
struct InetAddressIndexEntry
{
   InetAddress address;
   std::shared_ptr<NetObj> object;
   InetAddressIndexEntry *previous = nullptr;
   InetAddressIndexEntry *next = nullptr;
};

// Open addressing with linear probing in a table at most half full, the
// key in the slot: a lookup reads one slot, mostly, and then its entry.
// Removal shifts the following slots of the run back, so no slot is ever
// marked deleted.
struct InetAddressIndex::Table
{
   struct Slot
   {
      InetAddressKey key;
      InetAddressIndexEntry *entry = nullptr;
   };

   static constexpr size_t INITIAL_SLOTS = 16;

   std::vector<Slot> slots = std::vector<Slot>(INITIAL_SLOTS);
   size_t count = 0;
   InetAddressIndexEntry *first = nullptr;
   InetAddressIndexEntry *last = nullptr;

   ~Table()
   {
      while (first != nullptr)
         delete std::exchange(first, first->next);
   }

   size_t mask() const { return slots.size() - 1; }

   // The slot holding the key, or the empty slot that ends its run.
   size_t locate(const InetAddressKey &key) const
   {
      size_t i = HashOf(key) & mask();
      while ((slots[i].entry != nullptr) && !(slots[i].key == key))
         i = (i + 1) & mask();
      return i;
   }

   InetAddressIndexEntry *find(const InetAddress &address) const { return slots[locate(InetAddressKey(address))].entry; }

   // A new entry, at the end of the list; null when the address is present.
   InetAddressIndexEntry *add(const InetAddress &address)
   {
      InetAddressKey key(address);
      size_t i = locate(key);
      if (slots[i].entry != nullptr)
         return nullptr;
      if (2 * (count + 1) > slots.size())
      {
         grow();
         i = locate(key);
      }
      auto entry = new InetAddressIndexEntry();
      entry->address = address;
      entry->previous = last;
      (last != nullptr ? last->next : first) = entry;
      last = entry;
      slots[i] = Slot{key, entry};
      count++;
      return entry;
   }

   void grow()
   {
      std::vector<Slot> old(slots.size() * 2);
      old.swap(slots);
      for (const Slot &slot : old)
      {
         if (slot.entry != nullptr)
            slots[locate(slot.key)] = slot;
      }
   }

   // The entry's object, handed out so that the caller releases it.
   std::shared_ptr<NetObj> erase(InetAddressIndexEntry *entry)
   {
      size_t hole = locate(InetAddressKey(entry->address));
      for (size_t i = (hole + 1) & mask(); slots[i].entry != nullptr; i = (i + 1) & mask())
      {
         // A slot whose home lies cyclically after the hole, up to the slot
         // itself, is still found from its home; any other moves back.
         size_t home = HashOf(slots[i].key) & mask();
         bool reachable = (hole <= i) ? ((hole < home) && (home <= i)) : ((hole < home) || (home <= i));
         if (!reachable)
         {
            slots[hole] = slots[i];
            hole = i;
         }
      }
      slots[hole].entry = nullptr;
      count--;
      (entry->previous != nullptr ? entry->previous->next : first) = entry->next;
      (entry->next != nullptr ? entry->next->previous : last) = entry->previous;
      std::shared_ptr<NetObj> object = std::move(entry->object);
      delete entry;
      return object;
   }
};

InetAddressIndex::InetAddressIndex() : m_table(std::make_unique<Table>()) {}

InetAddressIndex::~InetAddressIndex() = default;

bool InetAddressIndex::put(const InetAddress &address, const std::shared_ptr<NetObj> &object)
{
   if (!IsUsableUnicastAddress(address))
      return false;
   // A replaced object is released after the lock: its destructor may be long.
   std::shared_ptr<NetObj> replaced;
   ScopedIndexLock lock(m_lock, true);
   InetAddressIndexEntry *entry = m_table->add(address);
   bool present = (entry == nullptr);
   if (present)
      entry = m_table->find(address);
   replaced = std::exchange(entry->object, object);
   return present;
}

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

void InetAddressIndex::remove(const InetAddress &address, uint32_t objectId)
{
   removeEntry(address, objectId);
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
   // The object reference is dropped outside the lock: its destructor may be long.
   std::shared_ptr<NetObj> removed;
   {
      ScopedIndexLock lock(m_lock, true);
      InetAddressIndexEntry *entry = m_table->find(address);
      if (entry != nullptr && objectId.has_value() && entry->object->getId() != *objectId)
         entry = nullptr;
      if (entry != nullptr)
         removed = m_table->erase(entry);
   }
}

std::shared_ptr<NetObj> InetAddressIndex::get(const InetAddress &address)
{
   if (!address.isValid())
      return std::shared_ptr<NetObj>();
   ScopedIndexLock lock(m_lock, false);
   InetAddressIndexEntry *entry = m_table->find(address);
   return (entry != nullptr) ? entry->object : std::shared_ptr<NetObj>();
}

std::shared_ptr<NetObj> InetAddressIndex::find(bool (*filter)(NetObj *, void *), void *context)
{
   ScopedIndexLock lock(m_lock, false);
   for (InetAddressIndexEntry *entry = m_table->first; entry != nullptr; entry = entry->next)
   {
      if (filter(entry->object.get(), context))
         return entry->object;
   }
   return std::shared_ptr<NetObj>();
}

int InetAddressIndex::size()
{
   ScopedIndexLock lock(m_lock, false);
   return static_cast<int>(m_table->count);
}

std::unique_ptr<SharedObjectArray<NetObj>> InetAddressIndex::getObjects(bool (*filter)(NetObj *, void *), void *context)
{
   auto objects = std::make_unique<SharedObjectArray<NetObj>>(0, 16);
   ScopedIndexLock lock(m_lock, false);
   for (InetAddressIndexEntry *entry = m_table->first; entry != nullptr; entry = entry->next)
   {
      if (filter == nullptr || filter(entry->object.get(), context))
         objects->add(entry->object);
   }
   return objects;
}

void InetAddressIndex::forEach(void (*callback)(const InetAddress &, NetObj *, void *), void *context)
{
   ScopedIndexLock lock(m_lock, false);
   for (InetAddressIndexEntry *entry = m_table->first; entry != nullptr; entry = entry->next)
      callback(entry->address, entry->object.get(), context);
}
