// The table behind OVSL_HashMap: entries kept in insertion order, found by a
// plain scan while the map is small and through an open-addressing index
// (linear probing, removal by backward shift) once it has grown.
#include "ovsl-hashmap.h"
#include "container-release.h"
#include "hashmap-entry.h"
#include <cstring>
#include <cwchar>
#include <new>

// Up to this many entries a scan over the stored hashes beats an index.
static const int32_t HASHMAP_SCAN_CAPACITY = 8;
static const int32_t HASHMAP_MAX_CAPACITY = 1 << 29;
static const int32_t HASHMAP_RECORD_CAPACITY = 4;

int32_t OVSL_HashMap::findPosition(const wchar_t *key, uint32_t length, uint32_t hash, uint32_t *slot) const
{
   if (m_index == nullptr)
   {
      for (int32_t i = 0; i < m_used; i++)
      {
         if (OVSLHashMapKeyMatches(m_entries[i], key, length, hash))
            return i;
      }
      return -1;
   }
   for (uint32_t s = hash & m_indexMask;; s = (s + 1) & m_indexMask)
   {
      uint32_t reference = m_index[s];
      if (reference == 0)
         return -1;
      if (OVSLHashMapKeyMatches(m_entries[reference - 1], key, length, hash))
      {
         *slot = s;
         return static_cast<int32_t>(reference - 1);
      }
   }
}

int32_t OVSL_HashMap::find(const wchar_t *key) const
{
   if (key == nullptr)
      return -1;
   uint32_t length;
   uint32_t hash = OVSLHashMapKeyHash(key, &length);
   uint32_t slot;
   return findPosition(key, length, hash, &slot);
}

// A string key keeps its hash for the next lookup (see OVSLHashMapKeyOf).
int32_t OVSL_HashMap::find(OVSL_Value *key) const
{
   uint32_t length, hash, slot;
   const wchar_t *text = OVSLHashMapKeyOf(key, &length, &hash);
   return findPosition(text, length, hash, &slot);
}

// Takes over the caller's reference to the value, also when it throws.
void OVSL_HashMap::store(const wchar_t *key, OVSL_Value *value)
{
   if (key == nullptr)
   {
      OVSLReleaseContainedValue(m_vm, value);
      return;
   }
   uint32_t length;
   uint32_t hash = OVSLHashMapKeyHash(key, &length);
   uint32_t slot;
   int32_t position = findPosition(key, length, hash, &slot);
   if (position >= 0)
   {
      OVSL_ArraySlot &stored = m_entries[position].value;
      if (stored.holdsCell() && stored.payload.cell == value)
      {
         value->onVariableSet();
         return;
      }
      OVSL_ArraySlot previous = stored;
      OVSLFillSlot(m_vm, &stored, value);
      releaseSlot(previous);
      return;
   }
   OVSL_ArraySlot stored;
   OVSLFillSlot(m_vm, &stored, value);
   try
   {
      append(key, length, hash, stored);
   }
   catch (const std::bad_alloc &)
   {
      releaseSlot(stored);
      throw;
   }
}

void OVSL_HashMap::releaseSlot(const OVSL_ArraySlot &slot)
{
   if (slot.holdsCell())
      OVSLReleaseContainedValue(m_vm, slot.payload.cell);
}

void OVSL_HashMap::append(const wchar_t *key, uint32_t length, uint32_t hash, const OVSL_ArraySlot &value)
{
   if (m_used == m_capacity)
      makeRoom();
   OVSL_HashMapEntry &entry = m_entries[m_used];
   if (!entry.setKey(key, length))
      throw std::bad_alloc();
   entry.hash = hash;
   entry.value = value;
   if (m_index != nullptr)
      indexEntry(m_used);
   m_used++;
   m_size++;
}

// The removed entry's value goes to the caller; false when the key is absent.
// Trailing holes go at once, so a map emptied by removals starts afresh.
bool OVSL_HashMap::unlink(const wchar_t *key, OVSL_ArraySlot *value)
{
   if (key == nullptr)
      return false;
   uint32_t length;
   uint32_t hash = OVSLHashMapKeyHash(key, &length);
   uint32_t slot;
   int32_t position = findPosition(key, length, hash, &slot);
   if (position < 0)
      return false;
   OVSL_HashMapEntry &entry = m_entries[position];
   *value = entry.value;
   entry.remove();
   if (m_index != nullptr)
      unindexSlot(slot);
   m_size--;
   while (m_used > 0 && m_entries[m_used - 1].isRemoved())
      m_used--;
   return true;
}

// Holes are reclaimed when they make up a quarter of the table, so that
// removing and setting keys in turn never grows it without bound; otherwise
// the table grows: a map of one entry keeps room for one, a second entry
// makes room for the few that records mostly have, and then it doubles.
void OVSL_HashMap::makeRoom()
{
   if (m_used - m_size >= m_capacity / 4 && m_used > m_size)
      compact();
   else if (m_capacity <= 1)
      reserve((m_capacity == 0) ? 1 : HASHMAP_RECORD_CAPACITY);
   else
      reserve(m_capacity * 2);
}

// Leaves the map as it was when memory runs out.
void OVSL_HashMap::reserve(int32_t capacity)
{
   if (capacity > HASHMAP_MAX_CAPACITY)
      throw std::bad_alloc();
   OVSL_HashMapEntry *entries = MemReallocArray(m_entries, capacity);
   if (entries == nullptr)
      throw std::bad_alloc();
   m_entries = entries;
   if (capacity > HASHMAP_SCAN_CAPACITY)
   {
      uint32_t slots = static_cast<uint32_t>(capacity) * 2;
      uint32_t *index = MemAllocArrayNoInit<uint32_t>(slots);
      if (index == nullptr)
         throw std::bad_alloc(); // the larger entry block is merely unused
      MemFree(m_index);
      m_index = index;
      m_indexMask = slots - 1;
      m_capacity = capacity;
      rebuildIndex();
   }
   else
   {
      m_capacity = capacity;
   }
}

void OVSL_HashMap::compact()
{
   int32_t target = 0;
   for (int32_t i = 0; i < m_used; i++)
   {
      if (!m_entries[i].isRemoved())
         m_entries[target++] = m_entries[i];
   }
   m_used = target;
   if (m_index != nullptr)
      rebuildIndex();
}

void OVSL_HashMap::rebuildIndex()
{
   memset(m_index, 0, (static_cast<size_t>(m_indexMask) + 1) * sizeof(uint32_t));
   for (int32_t i = 0; i < m_used; i++)
   {
      if (!m_entries[i].isRemoved())
         indexEntry(i);
   }
}

void OVSL_HashMap::indexEntry(int32_t position)
{
   uint32_t slot = m_entries[position].hash & m_indexMask;
   while (m_index[slot] != 0)
      slot = (slot + 1) & m_indexMask;
   m_index[slot] = static_cast<uint32_t>(position) + 1;
}

// Later slots of the same probe run move up into the freed one wherever
// their own probe passes it, so that no lookup stops short of its entry.
void OVSL_HashMap::unindexSlot(uint32_t slot)
{
   uint32_t hole = slot;
   for (uint32_t next = (hole + 1) & m_indexMask; m_index[next] != 0; next = (next + 1) & m_indexMask)
   {
      uint32_t home = m_entries[m_index[next] - 1].hash & m_indexMask;
      if (((next - home) & m_indexMask) >= ((next - hole) & m_indexMask))
      {
         m_index[hole] = m_index[next];
         hole = next;
      }
   }
   m_index[hole] = 0;
}

void OVSL_HashMap::releaseAll()
{
   forEachEntry([this](const OVSL_HashMapEntry &entry) {
      entry.releaseKey();
      releaseSlot(entry.value);
   });
   m_used = 0;
   m_size = 0;
}
