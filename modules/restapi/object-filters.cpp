// Name and class filters of the object reads.
#include "object-filters.h"

#include <ovcore-objects-classes.h>
#include <ovstrlist.h>

NameFilter::NameFilter(const char *utf8)
{
   for (uint32_t c = 0; c < ASCII_SIZE; c++)
      m_asciiLower[c] = towlower(static_cast<wint_t>(c));
   if (utf8 == nullptr)
      return;
   String text(utf8);
   for (size_t i = 0; (i < text.length()) && (i < OBJECT_NAME_FILTER_LENGTH); i++)
      m_lower += static_cast<wchar_t>(towlower(text.cstr()[i]));
}

// What String::findIgnoreCase finds (wcsncasecmp at each place, which
// compares the towlower forms), without copying the text.
bool NameFilter::foundIn(const wchar_t *text) const
{
   size_t length = m_lower.size();
   for (; *text != 0; text++)
   {
      size_t matched = 0;
      while ((matched < length) && (text[matched] != 0) && (lower(text[matched]) == static_cast<wint_t>(m_lower[matched])))
         matched++;
      if (matched == length)
         return true;
   }
   return false;
}

// Most objects have no alias: that is known without copying it.
bool NameFilter::matches(const NetObj &object) const
{
   if (isEmpty() || foundIn(object.getName()))
      return true;
   return object.hasAlias() && foundIn(object.getAlias().cstr());
}

ObjectClassSet ClassSetFromList(const char *names)
{
   ObjectClassSet classes;
   if (names == nullptr)
      return classes;
   StringList parts = String(names).split(L",", true);
   for (int i = 0; i < parts.size(); i++)
   {
      int objectClass = NetObj::getObjectClassByNameW(parts.get(i));
      if (objectClass != OBJECT_GENERIC)
         classes.insert(objectClass);
   }
   return classes;
}

bool MatchesClassSet(const NetObj &object, const ObjectClassSet &classes)
{
   return classes.empty() || (classes.count(object.getObjectClass()) != 0);
}
