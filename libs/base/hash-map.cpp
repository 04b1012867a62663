// Storage under the hash containers: a uthash table of entries keyed by raw bytes, each key
// held in its entry's own allocation.
#include "ovhash.h"

#include <cstddef>
#include <ovuthash.h>

// The key bytes follow the entry in the same allocation.
struct HashEntry
{
   UT_hash_handle hh;
   void *value;
   // Aligned for any ordinary type, because IteratorBase::key hands out a pointer straight into
   // the entry.
   alignas(std::max_align_t) unsigned char key[];
};

HashMapBase::HashMapBase(size_t keySize, Ownership objectOwner, ObjectDestructor destructor)
    : m_data(nullptr), m_keySize(keySize), m_objectOwner(objectOwner == Ownership::True), m_objectDestructor(destructor)
{
}

HashMapBase::~HashMapBase()
{
   clear();
}

void HashMapBase::destroyObject(void *object)
{
   if (m_objectOwner && object != nullptr && m_objectDestructor != nullptr)
      m_objectDestructor(object);
}

HashEntry *HashMapBase::find(const void *key) const
{
   HashEntry *entry = nullptr;
   HASH_FIND(hh, m_data, key, m_keySize, entry);
   return entry;
}

void *HashMapBase::getObject(const void *key) const
{
   HashEntry *entry = find(key);
   // Null means either that the key is absent or that a null value is stored under it.
   return (entry != nullptr) ? entry->value : nullptr;
}

void HashMapBase::setObject(const void *key, void *value)
{
   HashEntry *entry = find(key);
   if (entry != nullptr)
   {
      // Storing the pointer that is already there must not destroy the object the map goes on
      // holding.
      if (entry->value != value)
         destroyObject(entry->value);
      entry->value = value;
      return;
   }
   // The find above keeps keys unique, as HASH_ADD does not look for duplicates. The key is copied
   // in before HASH_ADD, which hashes those bytes and keeps a pointer to them.
   entry = static_cast<HashEntry *>(MemAllocZeroed(sizeof(HashEntry) + m_keySize));
   memcpy(entry->key, key, m_keySize);
   entry->value = value;
   HASH_ADD(hh, m_data, key, m_keySize, entry);
}

void *HashMapBase::unlinkObject(const void *key)
{
   HashEntry *entry = find(key);
   if (entry == nullptr)
      return nullptr;
   // Only the entry is freed. The value goes back to the caller undestroyed, even when the map
   // owns its objects.
   HASH_DEL(m_data, entry);
   void *value = entry->value;
   MemFree(entry);
   return value;
}

void HashMapBase::clear()
{
   HashEntry *entry, *tmp;
   // HASH_ITER holds the next entry in tmp, which is why the current one can be freed inside the
   // loop.
   HASH_ITER(hh, m_data, entry, tmp)
   {
      HASH_DEL(m_data, entry);
      destroyObject(entry->value);
      MemFree(entry);
   }
}

int HashMapBase::size() const
{
   return static_cast<int>(HASH_COUNT(m_data));
}

const void *HashMapBase::IteratorBase::key() const
{
   return m_entry->key;
}

void *HashMapBase::IteratorBase::value() const
{
   return m_entry->value;
}

void HashMapBase::IteratorBase::advance()
{
   m_entry = static_cast<HashEntry *>(m_entry->hh.next);
}
