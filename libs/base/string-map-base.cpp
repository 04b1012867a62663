#include "ovstrmap.h"

#include <cwctype>
#include <ovuthash.h>

// The hash covers hashKey: the key itself, or its upper-case copy when the
// map ignores case (so "Name" and "NAME" land on one entry).
struct StringMapEntry
{
   UT_hash_handle hh;
   wchar_t *key;
   wchar_t *hashKey;
   void *value;
};

namespace
{
// Upper-case copy of a lookup key; short keys stay on the stack.
class FoldedKey
{
   wchar_t m_local[64];
   wchar_t *m_text;
   size_t m_length;

public:
   explicit FoldedKey(const wchar_t *key) : m_length(wcslen(key))
   {
      m_text = (m_length < countof(m_local)) ? m_local : MemAllocArrayNoInit<wchar_t>(m_length + 1);
      for (size_t i = 0; i < m_length; i++)
         m_text[i] = towupper(key[i]);
      m_text[m_length] = 0;
   }
   FoldedKey(const FoldedKey &) = delete;
   FoldedKey &operator=(const FoldedKey &) = delete;
   ~FoldedKey()
   {
      if (m_text != m_local)
         MemFree(m_text);
   }
   const wchar_t *text() const { return m_text; }
   size_t bytes() const { return m_length * sizeof(wchar_t); }
   wchar_t *detach()
   {
      wchar_t *copy = (m_text == m_local) ? MemCopyStringW(m_local) : m_text;
      m_text = m_local;
      return copy;
   }
};

void FreeEntryKeys(StringMapEntry *entry)
{
   if (entry->hashKey != entry->key)
      MemFree(entry->hashKey);
   MemFree(entry->key);
}
} // namespace

StringMapBase::StringMapBase(Ownership objectOwner, ObjectDestructor destructor)
    : m_data(nullptr), m_objectOwner(objectOwner == Ownership::True), m_ignoreCase(false), m_objectDestructor(destructor)
{
}

StringMapBase::StringMapBase(StringMapBase &&src) noexcept
    : m_data(src.m_data), m_objectOwner(src.m_objectOwner), m_ignoreCase(src.m_ignoreCase), m_objectDestructor(src.m_objectDestructor)
{
   src.m_data = nullptr;
}

StringMapBase &StringMapBase::operator=(StringMapBase &&src) noexcept
{
   if (&src != this)
   {
      clear();
      m_data = src.m_data;
      m_objectOwner = src.m_objectOwner;
      m_ignoreCase = src.m_ignoreCase;
      m_objectDestructor = src.m_objectDestructor;
      src.m_data = nullptr;
   }
   return *this;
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

StringMapEntry *StringMapBase::find(const wchar_t *key) const
{
   if (key == nullptr)
      return nullptr;
   StringMapEntry *entry = nullptr;
   if (m_ignoreCase)
   {
      FoldedKey folded(key);
      HASH_FIND(hh, m_data, folded.text(), folded.bytes(), entry);
   }
   else
   {
      HASH_FIND(hh, m_data, key, wcslen(key) * sizeof(wchar_t), entry);
   }
   return entry;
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

   entry = MemAllocStruct<StringMapEntry>();
   if (entry == nullptr)
   {
      destroyObject(value);
      throw std::bad_alloc();
   }
   try
   {
      entry->key = keyPreallocated ? key : MemCopyStringW(key);
      entry->hashKey = m_ignoreCase ? FoldedKey(key).detach() : entry->key;
      entry->value = value;
      HASH_ADD_KEYPTR(hh, m_data, entry->hashKey, wcslen(entry->hashKey) * sizeof(wchar_t), entry);
   }
   catch (const std::bad_alloc &)
   {
      // The map took ownership of the value and the key; nothing of the
      // entry may stay.
      destroyObject(value);
      FreeEntryKeys(entry);
      MemFree(entry);
      throw;
   }
   keepChainsShort();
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

void StringMapBase::remove(const wchar_t *key)
{
   destroyObject(unlinkObject(key));
}

void *StringMapBase::unlinkObject(const wchar_t *key)
{
   StringMapEntry *entry = find(key);
   if (entry == nullptr)
      return nullptr;
   HASH_DEL(m_data, entry);
   void *value = entry->value;
   FreeEntryKeys(entry);
   MemFree(entry);
   return value;
}

void StringMapBase::clear()
{
   StringMapEntry *entry, *tmp;
   HASH_ITER(hh, m_data, entry, tmp)
   {
      HASH_DEL(m_data, entry);
      destroyObject(entry->value);
      FreeEntryKeys(entry);
      MemFree(entry);
   }
}

int StringMapBase::size() const
{
   return static_cast<int>(HASH_COUNT(m_data));
}

StringList StringMapBase::keys() const
{
   StringList list;
   for (StringMapEntry *entry = m_data; entry != nullptr; entry = static_cast<StringMapEntry *>(entry->hh.next))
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
   StringMapEntry *old = m_data;
   m_data = nullptr;
   StringMapEntry *entry, *tmp;
   HASH_ITER(hh, old, entry, tmp)
   {
      HASH_DELETE(hh, old, entry);
      wchar_t *key = entry->key;
      void *value = entry->value;
      if (entry->hashKey != entry->key)
         MemFree(entry->hashKey);
      MemFree(entry);
      setObject(key, value, true);
   }
}

void StringMapBase::copyFrom(const StringMapBase &src, void *(*copyValue)(const void *value))
{
   for (StringMapEntry *entry = src.m_data; entry != nullptr; entry = static_cast<StringMapEntry *>(entry->hh.next))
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
