// The index of objects by a fixed-size binary key, such as the GUID: two hash tables changed in
// turn by one writer and swapped atomically, so readers never lock.
#include "ovcore-objects-hash-index.h"

#include "../kernel/index-copies.h"

#include <ovuthash.h>

#include <new>

// One heap block: the entry followed by its key bytes.
struct HashIndexEntry
{
   UT_hash_handle hh;
   std::shared_ptr<NetObj> object;

   // The key starts right behind the entry, which is why the entry must be allocated with keySize
   // extra bytes.
   uint8_t *key() { return reinterpret_cast<uint8_t *>(this + 1); }
};

static HashIndexEntry *CreateEntry(const void *key, size_t keySize, const std::shared_ptr<NetObj> &object)
{
   void *block = MemAllocZeroed(sizeof(HashIndexEntry) + keySize);
   // The block is raw memory, so placement new is needed to construct the shared_ptr before it is
   // assigned.
   HashIndexEntry *entry = new (block) HashIndexEntry();
   entry->object = object;
   memcpy(entry->key(), key, keySize);
   return entry;
}

static void DestroyEntry(HashIndexEntry *entry)
{
   // MemFree runs no destructor; without this explicit call the entry would never give up its
   // reference to the object.
   entry->~HashIndexEntry();
   MemFree(entry);
}

HashIndexBase::HashIndexBase(size_t keySize) : m_primary(nullptr), m_secondary(new HashIndexHead), m_keySize(keySize)
{
   m_primary.exchange(new HashIndexHead);
}

HashIndexBase::~HashIndexBase()
{
   destroyTable(m_primary.load());
   delete m_primary.load();
   destroyTable(m_secondary);
   delete m_secondary;
}

void HashIndexBase::destroyTable(HashIndexHead *index)
{
   HashIndexEntry *entry, *tmp;
   // HASH_ITER keeps the next entry in tmp, so the current one can be freed inside the loop.
   HASH_ITER(hh, index->table, entry, tmp)
   {
      HASH_DEL(index->table, entry);
      DestroyEntry(entry);
   }
}

// Each reader here pairs this with releaseIndex, and uses entries only between the two calls.
HashIndexHead *HashIndexBase::acquireIndex() const
{
   return EnterActiveCopy(m_primary);
}

void HashIndexBase::swapAndWait()
{
   SwapCopiesAndWait(m_primary, m_secondary);
}

HashIndexEntry *HashIndexBase::findEntry(const HashIndexHead *index, const void *key) const
{
   HashIndexEntry *entry;
   HASH_FIND(hh, index->table, key, m_keySize, entry);
   return entry;
}

// Returns whether the key was already there; if so, only the object is replaced and the entry
// keeps its key.
bool HashIndexBase::putInto(HashIndexHead *index, const void *key, const std::shared_ptr<NetObj> &object)
{
   HashIndexEntry *entry = findEntry(index, key);
   if (entry != nullptr)
   {
      entry->object = object;
      return true;
   }
   entry = CreateEntry(key, m_keySize, object);
   // The table stores a pointer to the key, not a copy, so it must be given the entry's own bytes
   // and not the caller's buffer.
   HASH_ADD_KEYPTR(hh, index->table, entry->key(), m_keySize, entry);
   return false;
}

void HashIndexBase::removeFrom(HashIndexHead *index, const void *key)
{
   HashIndexEntry *entry = findEntry(index, key);
   if (entry == nullptr)
      return;
   HASH_DEL(index->table, entry);
   DestroyEntry(entry);
}

// The change is made to the standby table, the tables are swapped, and the same change is made to
// the one just retired, so both match again. Both hold the same keys beforehand, so the second
// putInto also tells whether the key was present before the call.
bool HashIndexBase::put(const void *key, const std::shared_ptr<NetObj> &object)
{
   LockGuard lock(m_writerLock);
   putInto(m_secondary, key, object);
   swapAndWait();
   bool present = putInto(m_secondary, key, object);
   // Only after the second change is the retired copy's writerLock count lowered, when it matches
   // the active table again.
   m_secondary->writerLock.fetch_sub(1);
   return present;
}

void HashIndexBase::remove(const void *key)
{
   LockGuard lock(m_writerLock);
   removeFrom(m_secondary, key);
   swapAndWait();
   removeFrom(m_secondary, key);
   m_secondary->writerLock.fetch_sub(1);
}

std::shared_ptr<NetObj> HashIndexBase::get(const void *key)
{
   HashIndexHead *index = acquireIndex();
   HashIndexEntry *entry = findEntry(index, key);
   // The shared_ptr is copied before the release, since a writer may destroy the entry afterwards;
   // the copy keeps the object alive.
   std::shared_ptr<NetObj> object = (entry != nullptr) ? entry->object : std::shared_ptr<NetObj>();
   releaseIndex(index);
   return object;
}

// The filter runs while the table is held, so it must not call put or remove on this index: the
// writer would wait for this very reader.
std::shared_ptr<NetObj> HashIndexBase::find(bool (*filter)(NetObj *, void *), void *context)
{
   std::shared_ptr<NetObj> result;
   HashIndexHead *index = acquireIndex();
   for (HashIndexEntry *entry = index->table; entry != nullptr; entry = static_cast<HashIndexEntry *>(entry->hh.next))
   {
      if (filter(entry->object.get(), context))
      {
         result = entry->object;
         break;
      }
   }
   releaseIndex(index);
   return result;
}

int HashIndexBase::size()
{
   HashIndexHead *index = acquireIndex();
   int count = static_cast<int>(HASH_COUNT(index->table));
   releaseIndex(index);
   return count;
}

// The key and object pointers are borrowed for the length of the callback, and the callback must
// not change this index either.
void HashIndexBase::forEach(void (*callback)(const void *, NetObj *, void *), void *context)
{
   HashIndexHead *index = acquireIndex();
   for (HashIndexEntry *entry = index->table; entry != nullptr; entry = static_cast<HashIndexEntry *>(entry->hh.next))
      callback(entry->key(), entry->object.get(), context);
   releaseIndex(index);
}
