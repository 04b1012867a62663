// Storage under the wide-text maps: a few entries in a small array, more in a uthash table kept
// to short chains, keys folded to upper case when the map ignores case.
#include "ovstrmap.h"
#include "ovobject-memory.h"
#include "ovunicode.h"

#include <cwctype>
#include <ovuthash.h>
#include <vector>

// The hash covers hashKey: the key itself, or its upper-case copy when the
// map ignores case (so "Name" and "NAME" land on one entry). A key the map
// copies follows the entry in the same allocation, so a lookup finds the
// key text beside the value; a preallocated key stays where it was given.
struct StringMapEntry
{
   UT_hash_handle hh;
   wchar_t *key;
   wchar_t *hashKey;
   void *value;

   wchar_t *inlineKey() { return reinterpret_cast<wchar_t *>(this + 1); }
};

namespace
{
// A lookup key's own copy of a given length; short keys stay on the stack.
class KeyCopy
{
protected:
   wchar_t m_local[64];
   wchar_t *m_text;
   size_t m_length;

   explicit KeyCopy(size_t length)
       : m_text((length < countof(m_local)) ? m_local : MemAllocArrayNoInit<wchar_t>(length + 1)), m_length(length)
   {
   }

public:
   KeyCopy(const KeyCopy &) = delete;
   KeyCopy &operator=(const KeyCopy &) = delete;
   ~KeyCopy()
   {
      if (m_text != m_local)
         MemFree(m_text);
   }
   const wchar_t *text() const { return m_text; }
   size_t length() const { return m_length; }
};

// Upper-case copy of a lookup key.
class FoldedKey : public KeyCopy
{
public:
   explicit FoldedKey(const wchar_t *key) : KeyCopy(wcslen(key))
   {
      for (size_t i = 0; i < m_length; i++)
         m_text[i] = towupper(key[i]);
      m_text[m_length] = 0;
   }
   wchar_t *detach()
   {
      wchar_t *copy = (m_text == m_local) ? MemCopyStringW(m_local) : m_text;
      m_text = m_local;
      return copy;
   }
};

// Wide copy of a UTF-8 lookup key.
class WideKey : public KeyCopy
{
public:
   explicit WideKey(const char *key) : KeyCopy(utf8_wchar_len(key, -1)) { utf8_to_wchar(key, -1, m_text, m_length + 1); }
};

// FNV-1a over the characters: cheap for the short keys of small maps.
constexpr uint32_t FNV_OFFSET_BASIS = 2166136261u;

uint32_t HashStep(uint32_t hash, uint32_t character)
{
   return (hash ^ character) * 16777619u;
}

uint32_t SmallHash(const wchar_t *text, size_t length)
{
   uint32_t hash = FNV_OFFSET_BASIS;
   for (size_t i = 0; i < length; i++)
      hash = HashStep(hash, static_cast<uint32_t>(text[i]));
   return hash;
}

// The length and hash of a key of ASCII characters only, which hashes as
// its wide form; false for any other key.
bool HashAsciiKey(const char *key, size_t *length, uint32_t *hash)
{
   uint32_t value = FNV_OFFSET_BASIS;
   size_t i = 0;
   for (; key[i] != 0; i++)
   {
      auto character = static_cast<unsigned char>(key[i]);
      if (character >= 0x80)
         return false;
      value = HashStep(value, character);
   }
   *length = i;
   *hash = value;
   return true;
}

bool SameAsciiKey(const wchar_t *wide, const char *ascii, size_t length)
{
   for (size_t i = 0; i < length; i++)
      if (wide[i] != static_cast<wchar_t>(ascii[i]))
         return false;
   return wide[length] == 0;
}

size_t InlineKeySize(const wchar_t *key)
{
   return (wcslen(key) + 1) * sizeof(wchar_t);
}

// Null when there is no memory, from whichever heap.
void *AllocateEntryBlock(size_t size, bool inObjectMemory)
{
   if (!inObjectMemory)
      return MemAllocZeroed(size);
   try
   {
      return memset(AllocateObjectMemory(size), 0, size);
   }
   catch (const std::bad_alloc &)
   {
      return nullptr;
   }
}

StringMapEntry *NewEntry(const wchar_t *key, bool keyPreallocated, bool inObjectMemory)
{
   size_t keySize = keyPreallocated ? 0 : InlineKeySize(key);
   auto entry = static_cast<StringMapEntry *>(AllocateEntryBlock(sizeof(StringMapEntry) + keySize, inObjectMemory));
   if (entry != nullptr && !keyPreallocated)
      memcpy(entry->inlineKey(), key, keySize);
   return entry;
}

// The entry's own block, whose size follows from its inline key; its keys
// are no longer the entry's.
void FreeEntryBlock(StringMapEntry *entry, bool inObjectMemory)
{
   if (!inObjectMemory)
   {
      MemFree(entry);
      return;
   }
   size_t keySize = (entry->key == entry->inlineKey()) ? InlineKeySize(entry->key) : 0;
   FreeObjectMemory(entry, sizeof(StringMapEntry) + keySize);
}
} // namespace

StringMapBase::StringMapBase(Ownership objectOwner, ObjectDestructor destructor)
    : m_data(nullptr), m_objectOwner(objectOwner == Ownership::True), m_ignoreCase(false), m_entriesInObjectMemory(false), m_smallCount(0),
      m_objectDestructor(destructor)
{
}

StringMapBase::StringMapBase(StringMapBase &&src) noexcept : m_data(nullptr), m_entriesInObjectMemory(false), m_smallCount(0)
{
   takeOver(src);
}

StringMapBase &StringMapBase::operator=(StringMapBase &&src) noexcept
{
   if (&src != this)
   {
      clear();
      takeOver(src);
   }
   return *this;
}

// The entries live on the heap, so their chain stays valid in the new map.
void StringMapBase::takeOver(StringMapBase &src)
{
   m_data = src.m_data;
   m_smallCount = src.m_smallCount;
   for (int i = 0; i < m_smallCount; i++)
   {
      m_small[i] = src.m_small[i];
      m_smallHashes[i] = src.m_smallHashes[i];
   }
   m_objectOwner = src.m_objectOwner;
   m_ignoreCase = src.m_ignoreCase;
   m_entriesInObjectMemory = src.m_entriesInObjectMemory;
   m_objectDestructor = src.m_objectDestructor;
   src.m_data = nullptr;
   src.m_smallCount = 0;
}

StringMapBase::~StringMapBase()
{
   clear();
}

void StringMapBase::destroyObject(void *object)
{
   if (m_objectOwner && object != nullptr && m_objectDestructor != nullptr)
      m_objectDestructor(object, this);
}

// The block's size is read from the inline key, which goes last.
void StringMapBase::freeEntry(StringMapEntry *entry)
{
   if (entry->hashKey != entry->key)
      MemFree(entry->hashKey);
   if (entry->key != entry->inlineKey())
      MemFree(entry->key);
   FreeEntryBlock(entry, m_entriesInObjectMemory);
}

StringMapEntry *StringMapBase::find(const wchar_t *key) const
{
   if (key == nullptr)
      return nullptr;
   if (m_ignoreCase)
   {
      FoldedKey folded(key);
      return findHashKey(folded.text(), folded.length());
   }
   return findHashKey(key, wcslen(key));
}

StringMapEntry *StringMapBase::findHashKey(const wchar_t *hashKey, size_t length) const
{
   if (m_data != nullptr)
   {
      StringMapEntry *entry = nullptr;
      HASH_FIND(hh, m_data, hashKey, length * sizeof(wchar_t), entry);
      return entry;
   }
   uint32_t hash = SmallHash(hashKey, length);
   for (int i = 0; i < m_smallCount; i++)
      if (m_smallHashes[i] == hash && wcscmp(m_small[i]->hashKey, hashKey) == 0)
         return m_small[i];
   return nullptr;
}

void StringMapBase::setObject(wchar_t *key, void *value, bool keyPreallocated)
{
   if (key == nullptr)
   {
      destroyObject(value);
      return;
   }
   StringMapEntry *entry = find(key);
   if (entry != nullptr)
   {
      if (entry->value != value)
         destroyObject(entry->value);
      entry->value = value;
      if (keyPreallocated)
         MemFree(key);
      return;
   }

   entry = NewEntry(key, keyPreallocated, m_entriesInObjectMemory);
   if (entry == nullptr)
   {
      destroyObject(value);
      throw std::bad_alloc();
   }
   try
   {
      entry->key = keyPreallocated ? key : entry->inlineKey();
      entry->hashKey = m_ignoreCase ? FoldedKey(key).detach() : entry->key;
      entry->value = value;
      insert(entry);
   }
   catch (const std::bad_alloc &)
   {
      // The map took ownership of the value and the key; nothing of the
      // entry may stay.
      destroyObject(value);
      freeEntry(entry);
      throw;
   }
}

void StringMapBase::insert(StringMapEntry *entry)
{
   if (m_data == nullptr && m_smallCount < SMALL_SIZE)
   {
      m_small[m_smallCount] = entry;
      m_smallHashes[m_smallCount] = SmallHash(entry->hashKey, wcslen(entry->hashKey));
      m_smallCount++;
      chainSmallEntries();
      return;
   }
   if (m_data == nullptr)
      moveSmallIntoTable();
   HASH_ADD_KEYPTR(hh, m_data, entry->hashKey, wcslen(entry->hashKey) * sizeof(wchar_t), entry);
   keepChainsShort();
}

// Only the first addition allocates (the table); the others fit in its
// initial buckets. When the table finds no memory, uthash has taken the
// first entry out again and the array still holds them all.
void StringMapBase::moveSmallIntoTable()
{
   try
   {
      for (int i = 0; i < m_smallCount; i++)
         HASH_ADD_KEYPTR(hh, m_data, m_small[i]->hashKey, wcslen(m_small[i]->hashKey) * sizeof(wchar_t), m_small[i]);
   }
   catch (const std::bad_alloc &)
   {
      chainSmallEntries();
      throw;
   }
   m_smallCount = 0;
}

void StringMapBase::removeSmall(StringMapEntry *entry)
{
   int i = 0;
   while (m_small[i] != entry)
      i++;
   for (m_smallCount--; i < m_smallCount; i++)
   {
      m_small[i] = m_small[i + 1];
      m_smallHashes[i] = m_smallHashes[i + 1];
   }
   chainSmallEntries();
}

void StringMapBase::chainSmallEntries()
{
   for (int i = 0; i < m_smallCount; i++)
      m_small[i]->hh.next = (i + 1 < m_smallCount) ? m_small[i + 1] : nullptr;
}

// The table on its own grows only once some chain reaches ten entries, and by
// then an average lookup walks three or four cache-missing links. Lookups far
// outnumber insertions here, so the buckets double whenever entries
// outnumber them twice over.
void StringMapBase::keepChainsShort()
{
   UT_hash_table *table = m_data->hh.tbl;
   if (table->num_items <= 2 * table->num_buckets || table->noexpand)
      return;
   // Buckets that found no memory leave the table as it was: longer chains,
   // the same entries.
   int oomed = 0;
   HASH_EXPAND_BUCKETS(&m_data->hh, table, oomed);
   (void)oomed;
}

void *StringMapBase::getObject(const wchar_t *key) const
{
   StringMapEntry *entry = find(key);
   return (entry != nullptr) ? entry->value : nullptr;
}

bool StringMapBase::findSmallAscii(const char *key, StringMapEntry **entry) const
{
   if (m_data != nullptr || m_ignoreCase)
      return false;
   size_t length;
   uint32_t hash;
   if (!HashAsciiKey(key, &length, &hash))
      return false;
   *entry = findSmallAscii(key, length, hash);
   return true;
}

// A wide key of ASCII characters hashes as its bytes do.
StringMapEntry *StringMapBase::findSmallAscii(const char *key, size_t length, uint32_t hash) const
{
   for (int i = 0; i < m_smallCount; i++)
      if (m_smallHashes[i] == hash && SameAsciiKey(m_small[i]->hashKey, key, length))
         return m_small[i];
   return nullptr;
}

void *StringMapBase::getObjectByUtf8(const char *key) const
{
   if (key == nullptr)
      return nullptr;
   StringMapEntry *entry;
   if (!findSmallAscii(key, &entry))
      entry = find(WideKey(key).text());
   return (entry != nullptr) ? entry->value : nullptr;
}

void *StringMapBase::getObjectByAsciiKey(const char *key, size_t length, uint32_t hash) const
{
   if (m_data != nullptr || m_ignoreCase)
      return getObjectByUtf8(key);
   StringMapEntry *entry = findSmallAscii(key, length, hash);
   return (entry != nullptr) ? entry->value : nullptr;
}

void StringMapBase::remove(const wchar_t *key)
{
   destroyObject(unlinkObject(key));
}

void *StringMapBase::unlinkObject(const wchar_t *key)
{
   StringMapEntry *entry = find(key);
   if (entry == nullptr)
      return nullptr;
   if (m_data != nullptr)
      HASH_DEL(m_data, entry);
   else
      removeSmall(entry);
   void *value = entry->value;
   freeEntry(entry);
   return value;
}

void StringMapBase::clear()
{
   StringMapEntry *entry, *tmp;
   HASH_ITER(hh, m_data, entry, tmp)
   {
      HASH_DEL(m_data, entry);
      destroyObject(entry->value);
      freeEntry(entry);
   }
   while (m_smallCount > 0)
   {
      entry = m_small[--m_smallCount];
      destroyObject(entry->value);
      freeEntry(entry);
   }
}

int StringMapBase::size() const
{
   return (m_data != nullptr) ? static_cast<int>(HASH_COUNT(m_data)) : m_smallCount;
}

StringList StringMapBase::keys() const
{
   StringList list;
   for (StringMapEntry *entry = firstEntry(); entry != nullptr; entry = static_cast<StringMapEntry *>(entry->hh.next))
      list.add(entry->key);
   return list;
}

void StringMapBase::setIgnoreCase(bool ignore)
{
   if (ignore == m_ignoreCase)
      return;
   m_ignoreCase = ignore;
   rebuildIndex();
}

// Takes every entry out of the old index and sets it again, in order, so
// that the hash keys follow the current case rule.
void StringMapBase::rebuildIndex()
{
   std::vector<StringMapEntry *> entries;
   for (StringMapEntry *entry = firstEntry(); entry != nullptr; entry = static_cast<StringMapEntry *>(entry->hh.next))
      entries.push_back(entry);
   HASH_CLEAR(hh, m_data);
   m_smallCount = 0;
   for (StringMapEntry *entry : entries)
   {
      if (entry->hashKey != entry->key)
         MemFree(entry->hashKey);
      setObject(entry->key, entry->value, entry->key != entry->inlineKey());
      FreeEntryBlock(entry, m_entriesInObjectMemory);
   }
}

void StringMapBase::copyFrom(const StringMapBase &src, void *(*copyValue)(const void *value))
{
   for (StringMapEntry *entry = src.firstEntry(); entry != nullptr; entry = static_cast<StringMapEntry *>(entry->hh.next))
      setObject(entry->key, (entry->value != nullptr) ? copyValue(entry->value) : nullptr, false);
}

const wchar_t *StringMapBase::IteratorBase::key() const
{
   return m_entry->key;
}

void *StringMapBase::IteratorBase::value() const
{
   return m_entry->value;
}

void StringMapBase::IteratorBase::advance()
{
   m_entry = static_cast<StringMapEntry *>(m_entry->hh.next);
}
