// Ordered lists of wide texts: adding, splitting, searching, sorting and joining, and the split
// of a String into one.
#include "ovstrlist.h"
#include "ovunicode.h"

#include <algorithm>

StringList::StringList(const StringList &src)
{
   addAll(src);
}

StringList::StringList(const wchar_t *text, const wchar_t *separator)
{
   splitAndAdd(text, separator);
}

StringList::~StringList()
{
   clear();
}

StringList &StringList::operator=(const StringList &src)
{
   if (&src != this)
   {
      clear();
      addAll(src);
   }
   return *this;
}

StringList &StringList::operator=(StringList &&src) noexcept
{
   if (&src != this)
   {
      clear();
      m_values = std::move(src.m_values);
   }
   return *this;
}

void StringList::add(const wchar_t *value)
{
   m_values.push_back(MemCopyStringW(value != nullptr ? value : L""));
}

void StringList::add(int32_t value) { add(String::toString(value)); }
void StringList::add(uint32_t value) { add(String::toString(value)); }
void StringList::add(int64_t value) { add(String::toString(value)); }
void StringList::add(uint64_t value) { add(String::toString(value)); }

void StringList::addPreallocated(wchar_t *value)
{
   m_values.push_back(value != nullptr ? value : MemCopyStringW(L""));
}

void StringList::addUTF8String(const char *value)
{
   m_values.push_back(WideStringFromUTF8String(value != nullptr ? value : ""));
}

void StringList::addAll(const StringList &src)
{
   m_values.reserve(m_values.size() + src.m_values.size());
   for (const wchar_t *v : src.m_values)
      add(v);
}

void StringList::merge(const StringList &src, bool allowDuplicates)
{
   for (const wchar_t *v : src.m_values)
      if (allowDuplicates || !contains(v))
         add(v);
}

void StringList::splitAndAdd(const wchar_t *text, const wchar_t *separator)
{
   if (text == nullptr || *text == 0)
      return;
   size_t sepLen = wcslen(separator);
   if (sepLen == 0)
   {
      add(text);
      return;
   }
   const wchar_t *curr = text;
   while (true)
   {
      const wchar_t *next = wcsstr(curr, separator);
      if (next == nullptr)
      {
         add(curr);
         break;
      }
      m_values.push_back(MemCopyStringW(String(curr, next - curr).cstr()));
      curr = next + sepLen;
   }
}

void StringList::insert(int index, const wchar_t *value)
{
   if (index >= 0 && static_cast<size_t>(index) <= m_values.size())
      m_values.insert(m_values.begin() + index, MemCopyStringW(value != nullptr ? value : L""));
}

void StringList::replace(int index, const wchar_t *value)
{
   if (!valid(index))
      return;
   MemFree(m_values[index]);
   m_values[index] = MemCopyStringW(value != nullptr ? value : L"");
}

void StringList::remove(int index)
{
   if (!valid(index))
      return;
   MemFree(m_values[index]);
   m_values.erase(m_values.begin() + index);
}

void StringList::clear()
{
   for (wchar_t *v : m_values)
      MemFree(v);
   m_values.clear();
}

char *StringList::getUTF8String(int index) const
{
   return valid(index) ? UTF8StringFromWideString(m_values[index]) : nullptr;
}

int StringList::indexOf(const wchar_t *value) const
{
   for (size_t i = 0; i < m_values.size(); i++)
      if (wcscmp(m_values[i], value) == 0)
         return static_cast<int>(i);
   return -1;
}

int StringList::indexOfIgnoreCase(const wchar_t *value) const
{
   for (size_t i = 0; i < m_values.size(); i++)
      if (wcscasecmp(m_values[i], value) == 0)
         return static_cast<int>(i);
   return -1;
}

void StringList::sort(bool ascending, bool caseSensitive)
{
   std::stable_sort(m_values.begin(), m_values.end(), [=](const wchar_t *a, const wchar_t *b) {
      int rc = caseSensitive ? wcscmp(a, b) : wcscasecmp(a, b);
      return ascending ? rc < 0 : rc > 0;
   });
}

String StringList::join(const wchar_t *separator) const
{
   StringBuffer sb;
   for (size_t i = 0; i < m_values.size(); i++)
   {
      if (i > 0)
         sb.append(separator);
      sb.append(m_values[i]);
   }
   return String(std::move(sb));
}

StringList String::split(const wchar_t *separator, bool trim) const
{
   StringList list(m_buffer, separator);
   if (trim)
      for (int i = 0; i < list.size(); i++)
         list.replace(i, String(list.get(i)).trimmed().cstr());
   return list;
}

String String::join(const StringList &list, const wchar_t *separator)
{
   return list.join(separator);
}
