// Sets of wide texts in a uthash table: adding, removing, joining and iteration.
#include "ovstrset.h"

#include <ovuthash.h>

// Keeps each distinct text once, in a heap entry that owns its copy and is linked into a uthash
// table whose head is m_data. Additions check for the text first and then go through insert(),
// which does not look for duplicates itself. Lookups hash the characters without the terminator,
// so case matters. Iteration follows uthash's own list of entries, which keeps the order of
// insertion, and join() and addAll() rely on that iteration.
struct StringSetEntry
{
   UT_hash_handle hh;
   wchar_t *text;
};

// The head must be null before the first insertion, as uthash takes that for an empty table.
StringSet::StringSet(const StringSet &src) : m_data(nullptr)
{
   addAll(src);
}

StringSet::~StringSet()
{
   clear();
}

StringSet &StringSet::operator=(const StringSet &src)
{
   if (&src != this)
   {
      clear();
      addAll(src);
   }
   return *this;
}

StringSet &StringSet::operator=(StringSet &&src) noexcept
{
   if (&src != this)
   {
      clear();
      m_data = src.m_data;
      // The source gives up the table, so that its destructor does not free the entries a second
      // time.
      src.m_data = nullptr;
   }
   return *this;
}

StringSetEntry *StringSet::find(const wchar_t *text) const
{
   if (text == nullptr)
      return nullptr;
   StringSetEntry *entry = nullptr;
   HASH_FIND(hh, m_data, text, wcslen(text) * sizeof(wchar_t), entry);
   return entry;
}

// Takes ownership of the text, which must be non-null and not yet in the set.
void StringSet::insert(wchar_t *text)
{
   StringSetEntry *entry = MemAllocStruct<StringSetEntry>();
   entry->text = text;
   // The table keeps a pointer to the key, not a copy, so the text must not be changed or freed
   // while the entry is linked.
   HASH_ADD_KEYPTR(hh, m_data, entry->text, wcslen(entry->text) * sizeof(wchar_t), entry);
}

void StringSet::add(const wchar_t *text)
{
   if (text != nullptr && !contains(text))
      insert(MemCopyStringW(text));
}

// The block belongs to the set from here on in either case: a duplicate is freed at once, a new
// text is kept.
void StringSet::addPreallocated(wchar_t *text)
{
   if (text == nullptr)
      return;
   if (contains(text))
      MemFree(text);
   else
      insert(text);
}

void StringSet::addAll(const StringSet &src)
{
   if (&src == this)
      return;
   for (const wchar_t *text : src)
      add(text);
}

void StringSet::addAll(const StringList &src)
{
   for (const wchar_t *text : src)
      add(text);
}

void StringSet::splitAndAdd(const wchar_t *text, const wchar_t *separator)
{
   addAll(StringList(text, separator));
}

void StringSet::remove(const wchar_t *text)
{
   StringSetEntry *entry = find(text);
   if (entry == nullptr)
      return;
   // Unlinking reads the entry and its key, so both may be freed only afterwards.
   HASH_DEL(m_data, entry);
   MemFree(entry->text);
   MemFree(entry);
}

void StringSet::clear()
{
   StringSetEntry *entry, *tmp;
   // The iteration saves the next entry in tmp beforehand, which allows the current one to be
   // freed in the body.
   HASH_ITER(hh, m_data, entry, tmp)
   {
      HASH_DEL(m_data, entry);
      MemFree(entry->text);
      MemFree(entry);
   }
}

int StringSet::size() const
{
   return static_cast<int>(HASH_COUNT(m_data));
}

String StringSet::join(const wchar_t *separator) const
{
   StringBuffer sb;
   bool first = true;
   for (const wchar_t *text : *this)
   {
      if (!first)
         sb.append(separator);
      sb.append(text);
      first = false;
   }
   return String(std::move(sb));
}

const wchar_t *StringSet::Iterator::operator*() const
{
   return m_entry->text;
}

StringSet::Iterator &StringSet::Iterator::operator++()
{
   m_entry = static_cast<StringSetEntry *>(m_entry->hh.next);
   return *this;
}
