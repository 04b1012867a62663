// One entry of a hash map's table, the key hash shared by lookups and
// stores, and the walk over the entries in the map's order.
#pragma once

#include "ovsl-hashmap.h"
#include "ovsl-array.h"
#include <cstring>
#include <cwchar>

// The key's length and hash sit beside it, so that a probe compares two
// numbers before it reads any text. A key as short as record keys mostly
// are is kept in the entry itself, which then fills one cache line: a
// lookup reads no other memory, and a map of such keys allocates none for
// them. A removed entry has the length REMOVED, which no key has.
struct OVSL_HashMapEntry
{
   static constexpr uint32_t INLINE_CHARS = 10;
   static constexpr uint32_t REMOVED = UINT32_MAX;

   uint32_t hash;
   uint32_t length;
   OVSL_ArraySlot value;
   union
   {
      wchar_t *heap;
      wchar_t chars[INLINE_CHARS];
   } key;

   static bool fitsInline(uint32_t length) { return length < INLINE_CHARS; }
   bool isRemoved() const { return length == REMOVED; }
   const wchar_t *text() const { return fitsInline(length) ? key.chars : key.heap; }
   // Takes a copy of the key; false when there is no memory for it.
   bool setKey(const wchar_t *text, uint32_t textLength)
   {
      length = textLength;
      wchar_t *target = key.chars;
      if (!fitsInline(textLength))
      {
         target = key.heap = MemAllocArrayNoInit<wchar_t>(textLength + 1);
         if (target == nullptr)
            return false;
      }
      wmemcpy(target, text, textLength + 1);
      return true;
   }
   void releaseKey() const
   {
      if (!fitsInline(length))
         MemFree(key.heap);
   }
   void remove()
   {
      releaseKey();
      length = REMOVED;
   }
};

// Keys are mostly a few characters long: two characters at a time in a loop
// here are quicker than a call. A removed entry's length matches no key's.
inline bool OVSLHashMapKeyMatches(const OVSL_HashMapEntry &entry, const wchar_t *key, uint32_t length, uint32_t hash)
{
   if (entry.hash != hash || entry.length != length)
      return false;
   static_assert(sizeof(wchar_t) == 4, "two characters fill a word");
   const wchar_t *stored = entry.text();
   uint32_t i = 0;
   for (; i + 2 <= length; i += 2)
   {
      uint64_t have, wanted;
      memcpy(&have, stored + i, 8);
      memcpy(&wanted, key + i, 8);
      if (have != wanted)
         return false;
   }
   return i == length || stored[i] == key[i];
}

// One pass over the key gives its hash and its length: FNV-1a over the wide
// characters, whose low bits (the index slot) mix poorly on their own, so
// the high half of a final multiplication is taken.
inline uint32_t OVSLHashMapKeyHash(const wchar_t *key, uint32_t *length)
{
   uint64_t hash = 0xcbf29ce484222325ULL;
   const wchar_t *end = key;
   for (; *end != 0; end++)
      hash = (hash ^ static_cast<uint32_t>(*end)) * 0x100000001b3ULL;
   *length = static_cast<uint32_t>(end - key);
   return static_cast<uint32_t>(((hash ^ (hash >> 29)) * 0x9e3779b97f4a7c15ULL) >> 32);
}

// The text of a key value with its length and hash as OVSLHashMapKeyHash
// gives them; a string value that outlives the lookup (a constant, a
// variable's value) keeps the two for its next one.
inline const wchar_t *OVSLHashMapKeyOf(OVSL_Value *key, uint32_t *length, uint32_t *hash)
{
   uint64_t cache = key->getKeyHashCache();
   if (cache != 0)
   {
      *hash = static_cast<uint32_t>(cache);
      *length = static_cast<uint32_t>(cache >> 32) - 1;
      return key->getStringText();
   }
   const wchar_t *text = key->getValueAsCString();
   *hash = OVSLHashMapKeyHash(text, length);
   if (key->isShared())
      key->setKeyHashCache((static_cast<uint64_t>(*length + 1) << 32) | *hash);
   return text;
}

// Inline: fused steps read records by constant keys this way, mostly
// finding the key where it was last.
[[gnu::always_inline]] inline const OVSL_ArraySlot *OVSL_HashMap::getSlotNear(OVSL_Value *key, uint32_t *position) const
{
   uint32_t length, hash, slot;
   const wchar_t *text = OVSLHashMapKeyOf(key, &length, &hash);
   if (*position < static_cast<uint32_t>(m_used) && OVSLHashMapKeyMatches(m_entries[*position], text, length, hash))
      return &m_entries[*position].value;
   int32_t found = findPosition(text, length, hash, &slot);
   if (found < 0)
      return nullptr;
   *position = static_cast<uint32_t>(found);
   return &m_entries[found].value;
}

template <typename Visit> void OVSL_HashMap::forEachEntry(Visit visit) const
{
   for (int32_t i = 0; i < m_used; i++)
   {
      if (!m_entries[i].isRemoved())
         visit(m_entries[i]);
   }
}
