// StringList: an ordered list of wide texts owned by the list. Values read
// back are the list's own buffers and stay valid until the element changes.
// Not thread-safe.
#pragma once

#include "ovstring.h"
#include <vector>

struct json_t;
class OVCPMessage;

class StringList
{
   std::vector<wchar_t *> m_values;

   bool valid(int index) const { return index >= 0 && static_cast<size_t>(index) < m_values.size(); }

public:
   StringList() = default;
   StringList(const StringList &src);
   StringList(StringList &&src) noexcept : m_values(std::move(src.m_values)) {}
   // Splits the text at the separator (every occurrence).
   StringList(const wchar_t *text, const wchar_t *separator);
   // The list in a message, as fillMessage writes it.
   StringList(const OVCPMessage &msg, uint32_t baseId, uint32_t countId);
   ~StringList();
   StringList &operator=(const StringList &src);
   StringList &operator=(StringList &&src) noexcept;

   void add(const wchar_t *value);
   void add(const String &value) { add(value.cstr()); }
   void add(int32_t value);
   void add(uint32_t value);
   void add(int64_t value);
   void add(uint64_t value);
   void addPreallocated(wchar_t *value); // takes over a heap text
   void addUTF8String(const char *value);
   void addMBString(const char *value) { addUTF8String(value); }
   void addAll(const StringList &src);
   // Appends every value of src not already present.
   void merge(const StringList &src, bool allowDuplicates);
   void splitAndAdd(const wchar_t *text, const wchar_t *separator);
   // Appends the values of a list in message form. A missing value reads as
   // an empty text; a count beyond the message's field count is cut to it.
   void addAllFromMessage(const OVCPMessage &msg, uint32_t baseId, uint32_t countId);
   void insert(int index, const wchar_t *value);
   void replace(int index, const wchar_t *value);
   void remove(int index);
   void clear();

   const wchar_t *get(int index) const { return valid(index) ? m_values[index] : nullptr; }
   const wchar_t *first() const { return m_values.empty() ? nullptr : m_values.front(); }
   const wchar_t *last() const { return m_values.empty() ? nullptr : m_values.back(); }
   char *getUTF8String(int index) const; // heap copy
   int size() const { return static_cast<int>(m_values.size()); }
   bool isEmpty() const { return m_values.empty(); }
   int indexOf(const wchar_t *value) const;
   int indexOfIgnoreCase(const wchar_t *value) const;
   bool contains(const wchar_t *value) const { return indexOf(value) != -1; }
   bool containsIgnoreCase(const wchar_t *value) const { return indexOfIgnoreCase(value) != -1; }

   void sort(bool ascending = true, bool caseSensitive = false);
   String join(const wchar_t *separator) const;
   // JSON array of the values in order (new reference for the caller).
   json_t *toJson() const;
   // Message form: value i as a string field at baseId + i, the number of
   // values as an int32 in countId.
   void fillMessage(OVCPMessage *msg, uint32_t baseId, uint32_t countId) const;

   const wchar_t *const *begin() const { return m_values.data(); }
   const wchar_t *const *end() const { return m_values.data() + m_values.size(); }
};
