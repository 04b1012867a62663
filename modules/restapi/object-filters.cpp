// Name and class filters of the object reads.
#include "object-filters.h"

#include <ovcore-objects-classes.h>
#include <ovstrlist.h>

#include <cwctype>
#include <wchar.h>

String NameFilterFromUTF8(const char *text)
{
   if (text == nullptr)
      return String();
   String filter(text);
   return (filter.length() > OBJECT_NAME_FILTER_LENGTH) ? filter.left(OBJECT_NAME_FILTER_LENGTH) : filter;
}

namespace
{
// What String::findIgnoreCase finds, without copying the text: a search
// looks at every object's name, most of which do not match at the first
// letter.
bool ContainsIgnoreCase(const wchar_t *text, const String &part)
{
   wint_t first = towlower(part.cstr()[0]);
   size_t length = part.length();
   for (; *text != 0; text++)
   {
      if ((towlower(*text) == first) && (wcsncasecmp(text, part.cstr(), length) == 0))
         return true;
   }
   return false;
}
} // namespace

bool MatchesNameFilter(const NetObj &object, const String &filter)
{
   if (filter.isEmpty() || ContainsIgnoreCase(object.getName(), filter))
      return true;
   SharedString alias = object.getAlias();
   return !alias.isEmpty() && ContainsIgnoreCase(alias.cstr(), filter);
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
