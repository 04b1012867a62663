// Name and class filters of the object reads.
#include "object-filters.h"

#include <ovcore-objects-classes.h>
#include <ovstrlist.h>

String NameFilterFromUTF8(const char *text)
{
   if (text == nullptr)
      return String();
   String filter(text);
   return (filter.length() > OBJECT_NAME_FILTER_LENGTH) ? filter.left(OBJECT_NAME_FILTER_LENGTH) : filter;
}

bool MatchesNameFilter(const NetObj &object, const String &filter)
{
   if (filter.isEmpty())
      return true;
   if (String(object.getName()).findIgnoreCase(filter.cstr()) != String::npos)
      return true;
   SharedString alias = object.getAlias();
   return !alias.isEmpty() && (String(alias.cstr()).findIgnoreCase(filter.cstr()) != String::npos);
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
