// StringSet: a set of wide texts, each held once, compared exactly. The set
// owns copies of its members. Enumeration follows insertion order.
//
// Not thread-safe: owners lock around it. Member pointers read from the set
// stay valid until the member is removed.
#pragma once

#include "ovstrlist.h"

struct StringSetEntry;
class OVCPMessage;

class StringSet
{
   StringSetEntry *m_data;

   StringSetEntry *find(const wchar_t *text) const;
   void insert(wchar_t *text);

public:
   class Iterator
   {
      StringSetEntry *m_entry;

   public:
      explicit Iterator(StringSetEntry *entry) : m_entry(entry) {}
      const wchar_t *operator*() const;
      Iterator &operator++();
      bool operator!=(const Iterator &other) const { return m_entry != other.m_entry; }
      bool operator==(const Iterator &other) const { return m_entry == other.m_entry; }
   };

   StringSet() : m_data(nullptr) {}
   StringSet(const StringSet &src);
   StringSet(StringSet &&src) noexcept : m_data(src.m_data) { src.m_data = nullptr; }
   ~StringSet();
   StringSet &operator=(const StringSet &src);
   StringSet &operator=(StringSet &&src) noexcept;

   // Null texts are ignored.
   void add(const wchar_t *text);
   // Takes over a heap text (freed at once when already present).
   void addPreallocated(wchar_t *text);
   void addAll(const StringSet &src);
   void addAll(const StringList &src);
   // Adds each piece of the text between separators (empty pieces too).
   void splitAndAdd(const wchar_t *text, const wchar_t *separator);
   // Adds the members of a set (or list) in message form; see StringList.
   void addAllFromMessage(const OVCPMessage &msg, uint32_t baseId, uint32_t countId);
   void remove(const wchar_t *text);
   void clear();

   bool contains(const wchar_t *text) const { return find(text) != nullptr; }
   int size() const;
   bool isEmpty() const { return m_data == nullptr; }
   // Members in enumeration order with the separator between them.
   String join(const wchar_t *separator) const;
   // Message form of StringList: members in enumeration order from baseId,
   // their number in countId.
   void fillMessage(OVCPMessage *msg, uint32_t baseId, uint32_t countId) const;

   Iterator begin() const { return Iterator(m_data); }
   Iterator end() const { return Iterator(nullptr); }
};
